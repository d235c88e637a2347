// The gradient bar driven with the mouse: adding, selecting, moving and
// removing stops, mid-point knobs, and what the strip shows.

#include "studio/widgets/gradient_bar.h"
#include "widget_fixture.h"

#include <QMouseEvent>

namespace krel::test {
namespace gradient_bar_test {

// The fourth component stays 0 and the alpha goes last, so a call names three components and, if
// it matters, the opacity.
Color barColor(double r, double g, double b, double a = 1.0)
{
    return Color(r, g, b, 0.0, a);
}

// Three stops in pure red, green and blue: after a drag the colour alone tells which stop ended up
// at which index.
Gradient threeStops(Gradient::Interpolation interpolation = Gradient::LinearInterpolation)
{
    Gradient g;
    g.clear();
    g.addColor(barColor(1, 0, 0), 0.0, 0.5);
    g.addColor(barColor(0, 1, 0), 0.5, 0.5);
    g.addColor(barColor(0, 0, 1), 1.0, 0.5);
    g.interpolation = interpolation;
    return g;
}

Gradient twoStops()
{
    Gradient g(barColor(1, 0, 0), barColor(0, 0, 1));
    g.interpolation = Gradient::LinearInterpolation;
    return g;
}

// Records the bar's signals in order.
struct BarLog
{
    // The lambdas write into this object, but the connections end with the bar. A log therefore
    // has to live as long as the bar can still emit. What the bar emitted before the log was built
    // is not recorded.
    explicit BarLog(GradientBar* bar)
    {
        QObject::connect(bar, &GradientBar::gradientChanged, bar, [this](const Gradient& g) {
            events << QStringLiteral("changed");
            gradients << g;
        });
        QObject::connect(bar, &GradientBar::stopSelected, bar,
                         [this](unsigned i) { events << QStringLiteral("selected %1").arg(i); });
        QObject::connect(bar, &GradientBar::stopDeselected, bar, [this] { events << QStringLiteral("deselected"); });
        QObject::connect(bar, &GradientBar::beginEditing, bar, [this] { events << QStringLiteral("begin"); });
        QObject::connect(bar, &GradientBar::endEditing, bar, [this] { events << QStringLiteral("end"); });
    }
    QStringList events;
    QList<Gradient> gradients;
};

class GradientBarTest : public WidgetTest
{
protected:
    // 310 wide: a strip of 300 columns from x = 5.
    GradientBar* showBar(const Gradient& gradient)
    {
        return show(new GradientBar(gradient), QSize(310, 70));
    }

    static void sendMouse(GradientBar* bar, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        // The global cursor is moved along with the event, so code that asks QCursor sees the same
        // place as code that reads the event.
        QCursor::setPos(bar->mapToGlobal(at));
        // Qt's convention: a move has no causing button, while a press or release names the left
        // one. The buttons argument is the state after the event, hence NoButton for a release. A
        // drag and a hover differ only in that argument.
        QMouseEvent event(type, QPointF(at), QPointF(bar->mapToGlobal(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        // sendEvent() delivers before it returns, so a test can check signals and state on the
        // next line without running the event loop.
        QApplication::sendEvent(bar, &event);
    }
    static void pressAt(GradientBar* bar, QPoint at) { sendMouse(bar, QEvent::MouseButtonPress, at, Qt::LeftButton); }
    static void dragTo(GradientBar* bar, QPoint at) { sendMouse(bar, QEvent::MouseMove, at, Qt::LeftButton); }
    static void hoverAt(GradientBar* bar, QPoint at) { sendMouse(bar, QEvent::MouseMove, at, Qt::NoButton); }
    static void releaseAt(GradientBar* bar, QPoint at)
    {
        sendMouse(bar, QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    static void clickAt(GradientBar* bar, QPoint at)
    {
        pressAt(bar, at);
        releaseAt(bar, at);
    }
    // The middle of a stop's handle on a 300-column strip.
    static QPoint handleAt(double position) { return QPoint(5 + int(300 * position), 50); }
};

TEST_F(GradientBarTest, AClickOnTheStripAddsAStopOfTheColourThere)
{
    auto* bar = showBar(twoStops());
    const Gradient before = bar->gradient();
    // Read after the bar is shown, so renders made while showing it do not count.
    const int renders = bar->renderCount();
    BarLog log(bar);
    clickAt(bar, QPoint(5 + 75, 20));
    // The order matters to listeners: the gradient that holds the new stop arrives before the
    // index that refers to it, and both lie inside one edit.
    EXPECT_EQ(log.events, QStringList({QStringLiteral("begin"), QStringLiteral("changed"),
                                       QStringLiteral("selected 1"), QStringLiteral("end")}));
    const Gradient after = bar->gradient();
    ASSERT_EQ(after.stops.size(), 3u);
    EXPECT_DOUBLE_EQ(after.stops[1].position, 0.25);
    EXPECT_DOUBLE_EQ(after.stops[1].midpoint, 0.5);
    // Column 75 of 300 is position 0.25. The expected colour comes from the gradient as it was
    // before the stop went in.
    EXPECT_EQ(after.stops[1].color, before.colorAtPosition(0.25));
    ASSERT_EQ(log.gradients.size(), 1);
    EXPECT_EQ(log.gradients[0], after);
    EXPECT_EQ(bar->handles().size(), 3);
    // Adding by a click does not render the strip again.
    EXPECT_EQ(bar->renderCount(), renders);
}

class GradientBarMissTest : public GradientBarTest, public ::testing::WithParamInterface<QPoint>
{
};

TEST_P(GradientBarMissTest, APressThatHitsNothingOutsideTheStripDeselectsAndAddsNothing)
{
    auto* bar = showBar(threeStops());
    // Something has to be selected first, or there would be nothing to deselect. The log starts
    // only afterwards.
    clickAt(bar, handleAt(0.5));
    ASSERT_EQ(bar->selectedHandle(), 1);
    BarLog log(bar);
    clickAt(bar, GetParam());
    // The press still brackets an edit, but no "changed" is sent because the stops stay as they
    // were.
    EXPECT_EQ(log.events, QStringList({QStringLiteral("begin"), QStringLiteral("deselected"), QStringLiteral("end")}));
    EXPECT_EQ(bar->gradient().stops.size(), 3u);
    EXPECT_EQ(bar->selectedHandle(), -1);
}

// The strip covers x from 5 up to 305 and y from 0 up to 40. The first two points lie left and
// right of it, the third on the first row below it, the fourth lower down. Column 100 is clear of
// the handles at 0, 150 and 300 and of the knob at 75.
INSTANTIATE_TEST_SUITE_P(Places, GradientBarMissTest,
                         ::testing::Values(QPoint(2, 20), QPoint(307, 20), QPoint(5 + 100, 40), QPoint(5 + 100, 60)));

TEST_F(GradientBarTest, TheLastTwoStopsStayWhenDraggedFarOff)
{
    auto* bar = showBar(twoStops());
    pressAt(bar, handleAt(1.0));
    // With only two stops the vertical distance removes nothing, below or above, while the
    // horizontal part still counts: column 150 gives position 0.5.
    dragTo(bar, QPoint(5 + 150, 300));
    EXPECT_EQ(bar->gradient().stops.size(), 2u);
    dragTo(bar, QPoint(5 + 150, -200));
    releaseAt(bar, QPoint(5 + 150, -200));
    const Gradient after = bar->gradient();
    ASSERT_EQ(after.stops.size(), 2u);
    EXPECT_DOUBLE_EQ(after.stops[1].position, 0.5);
    EXPECT_EQ(after.stops[1].color, barColor(0, 0, 1));
}

TEST_F(GradientBarTest, AStopDraggedOffVanishesAtOnceComesBackAndGoesForGoodOnRelease)
{
    auto* bar = showBar(threeStops());
    pressAt(bar, handleAt(0.5));
    BarLog log(bar);
    dragTo(bar, QPoint(5 + 150, 70));
    ASSERT_FALSE(log.gradients.isEmpty());
    EXPECT_EQ(log.gradients.last().stops.size(), 2u);
    // Back near the strip the stop returns with its own green, so the bar has to keep it for as
    // long as the drag lasts.
    dragTo(bar, QPoint(5 + 150, 30));
    EXPECT_EQ(log.gradients.last().stops.size(), 3u);
    EXPECT_EQ(log.gradients.last().stops[1].color, barColor(0, 1, 0));
    dragTo(bar, QPoint(5 + 150, 70));
    // Only the events are cleared. What follows shows that the release sends no further "changed":
    // the gradient without the stop was already reported during the drag.
    log.events.clear();
    releaseAt(bar, QPoint(5 + 150, 70));
    EXPECT_EQ(log.events, QStringList({QStringLiteral("deselected"), QStringLiteral("end")}));
    EXPECT_EQ(bar->gradient().stops.size(), 2u);
    EXPECT_EQ(bar->handles().size(), 2);
    EXPECT_EQ(bar->selectedHandle(), -1);
    EXPECT_EQ(bar->gradient().stops[1].color, barColor(0, 0, 1));
}

TEST_F(GradientBarTest, AStopDraggedPastANeighbourReportsItsNewIndexOnce)
{
    auto* bar = showBar(threeStops());
    BarLog log(bar);
    pressAt(bar, handleAt(0.0));
    dragTo(bar, QPoint(5 + 100, 45));
    // Column 200 is position 0.67, past the neighbour at 0.5, so the index becomes 1. Column 210
    // keeps that index and must not report it again.
    dragTo(bar, QPoint(5 + 200, 45));
    dragTo(bar, QPoint(5 + 210, 45));
    releaseAt(bar, QPoint(5 + 210, 45));
    // filter() matches substrings, and "deselected" contains "selected", so this also shows that
    // the selection was never dropped on the way.
    EXPECT_EQ(log.events.filter(QStringLiteral("selected")),
              QStringList({QStringLiteral("selected 0"), QStringLiteral("selected 1")}));
    const Gradient after = bar->gradient();
    ASSERT_EQ(after.stops.size(), 3u);
    EXPECT_EQ(after.stops[1].color, barColor(1, 0, 0));
    EXPECT_DOUBLE_EQ(after.stops[1].position, 0.7);
    // The handles follow the stops again: the selection is the moved stop.
    ASSERT_EQ(bar->selectedHandle(), 1);
    EXPECT_EQ(bar->handles()[1].color, barColor(1, 0, 0));
}

TEST_F(GradientBarTest, PressingTheSelectedHandleOnlyBracketsAnEdit)
{
    auto* bar = showBar(threeStops());
    clickAt(bar, handleAt(0.5));
    BarLog log(bar);
    clickAt(bar, handleAt(0.5));
    EXPECT_EQ(log.events, QStringList({QStringLiteral("begin"), QStringLiteral("end")}));
}

class GradientBarKnobTest : public GradientBarTest, public ::testing::WithParamInterface<Gradient::Interpolation>
{
};

TEST_P(GradientBarKnobTest, AKnobDragStaysWithinItsLimits)
{
    auto* bar = showBar(threeStops(GetParam()));
    // Knob 1 sits halfway between the first two stops, 5 below the strip.
    ASSERT_EQ(bar->midPoints()[1].pos, QPoint(75, 40));
    pressAt(bar, QPoint(5 + 75, 45));
    // The knob's value is a fraction of the 150 columns between stops 0 and 1. Column -40 is held
    // at 0.05, column 60 gives 60 / 150 = 0.4, and column 290, which would be 1.93, is held at
    // 0.95.
    dragTo(bar, QPoint(5 - 40, 45));
    EXPECT_DOUBLE_EQ(bar->gradient().stops[1].midpoint, 0.05);
    dragTo(bar, QPoint(5 + 60, 45));
    EXPECT_DOUBLE_EQ(bar->gradient().stops[1].midpoint, 0.4);
    dragTo(bar, QPoint(5 + 290, 45));
    EXPECT_DOUBLE_EQ(bar->gradient().stops[1].midpoint, 0.95);
    releaseAt(bar, QPoint(5 + 290, 45));
    // The stops themselves did not move.
    EXPECT_DOUBLE_EQ(bar->gradient().stops[1].position, 0.5);
    EXPECT_EQ(bar->gradient().stops.size(), 3u);
    // The first stop's knob is never hit.
    EXPECT_FALSE(bar->midPoints()[0].visible);
}

INSTANTIATE_TEST_SUITE_P(Interpolations, GradientBarKnobTest,
                         ::testing::Values(Gradient::LinearInterpolation, Gradient::BezierInterpolation));

TEST_F(GradientBarTest, HoveringRepaintsWithoutRendering)
{
    auto* bar = showBar(threeStops());
    const int renders = bar->renderCount();
    hoverAt(bar, handleAt(0.5));
    EXPECT_TRUE(bar->handles()[1].hovered);
    hoverAt(bar, QPoint(5 + 100, 20));
    EXPECT_FALSE(bar->handles()[1].hovered);
    EXPECT_EQ(bar->renderCount(), renders);
    // A real change of gradient raises the counter by exactly one, which shows that the equal
    // counts before it were not those of a counter that never moves.
    bar->setGradient(twoStops());
    EXPECT_EQ(bar->renderCount(), renders + 1);
}

TEST_F(GradientBarTest, AHalfTransparentStopShowsTheSixPixelChecker)
{
    // Both stops have the same colour, so differences between pixels can come only from the
    // checker behind them.
    Gradient seeThrough(barColor(1, 0, 0, 0.5), barColor(1, 0, 0, 0.5));
    auto* bar = showBar(seeThrough);
    const QImage strip = bar->image();
    ASSERT_EQ(strip.size(), QSize(300, 40));
    // Cells of 3 x 3: black at (0, 0) and (3, 3), white at (3, 0) and (0, 3).
    const QColor overBlack = strip.pixelColor(1, 1);
    const QColor overWhite = strip.pixelColor(4, 1);
    EXPECT_NE(overBlack, overWhite);
    // Two cells of 3 make a period of 6, so column 7 matches column 1. One cell down, at row 4,
    // the colours swap.
    EXPECT_EQ(strip.pixelColor(7, 1), overBlack);
    EXPECT_EQ(strip.pixelColor(1, 4), overWhite);
    EXPECT_GT(overWhite.red(), 200);
    // Half red over white keeps red full and leaves green at about 128; over black, red itself
    // drops to about 128. The tolerance of 3 leaves room for rounding.
    EXPECT_NEAR(overWhite.green(), 128, 3);
    EXPECT_NEAR(overBlack.red(), 128, 3);
    // The widget shows the strip 5 pixels from its left edge.
    const QImage shown = bar->grab().toImage();
    EXPECT_EQ(shown.pixelColor(5 + 1, 1).rgb(), overBlack.rgb());
    EXPECT_EQ(shown.pixelColor(5 + 4, 1).rgb(), overWhite.rgb());
}

TEST_F(GradientBarTest, TheStripIsAPlainClampedLinearStripWhateverTheLayout)
{
    Gradient plain = threeStops(Gradient::BezierInterpolation);
    // Eight equal bands over 300 columns are 37.5 wide, so columns 2 and 30 fall in the same one.
    plain.steps = 8;
    Gradient laidOut = plain;
    // Type, overshoot and rotation describe how a gradient is laid out on a shape. The strip must
    // ignore them, or its columns would no longer stand for positions from 0 to 1.
    laidOut.type = Gradient::Radial;
    laidOut.overshoot = Gradient::Repeat;
    laidOut.rotation = 70.0;
    auto* a = showBar(plain);
    auto* b = showBar(laidOut);
    EXPECT_EQ(a->image(), b->image());
    // Eight steps: the strip holds bands of one colour.
    EXPECT_EQ(a->image().pixelColor(2, 10), a->image().pixelColor(30, 10));
}

} // namespace gradient_bar_test
} // namespace krel::test
