// The material fill widget: its one-row form for no paint, the fading
// switch between the colour, gradient and pattern editors with the signals
// it reports, the pushes from its owner, and the fill-type buttons' faces.

#include "paint_counter.h"
#include "studio/widgets/color_selector_widget.h"
#include "studio/widgets/gradient_editor.h"
#include "studio/widgets/material_fill_widget.h"
#include "studio/widgets/pattern_editor.h"
#include "studio/widgets/vertical_text_widget.h"
#include "widget_fixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSettings>

#include <cstdlib>

namespace krel::test {
namespace material_fill_widget_test {

// Clears the new gradient first, so that it holds exactly these two stops. Each call builds the
// same value, which lets a test compare an editor's gradient with a fresh one.
Gradient twoStops()
{
    Gradient g;
    g.clear();
    g.addColor(Color(1, 0, 0, 0, 1), 0.0, 0.5);
    g.addColor(Color(0, 0, 1, 0, 1), 1.0, 0.5);
    return g;
}

// Shows a fill widget of a chosen type and logs its main signals as short strings, so that a test
// can check their order as well as their number. The colour and auto-close signals are connected
// by the tests that need them.
class MaterialFillWidgetTest : public WidgetTest
{
protected:
    MaterialFillWidget* showFill(FillType type, const QString& title = QStringLiteral("Fill"))
    {
        auto* fill = new MaterialFillWidget(title, type, Color(0.2, 0.6, 0.4, 0, 1), twoStops(), Pattern(), false);
        show(fill, QSize(380, 60));
        // Settling before the connections keeps anything emitted while the widget is first laid
        // out from entering the log.
        settle();
        QObject::connect(fill, &MaterialFillWidget::beginEditing, fill, [this] { events << "begin"; });
        QObject::connect(fill, &MaterialFillWidget::endEditing, fill, [this] { events << "end"; });
        QObject::connect(fill, &MaterialFillWidget::resized, fill, [this] { events << "resized"; });
        // The type is logged as its number; the tests below expect 0 for colour, 1 for gradient
        // and 2 for pattern.
        QObject::connect(fill, &MaterialFillWidget::fillTypeChanged, fill,
                         [this](FillType t) { events << QStringLiteral("type %1").arg(int(t)); });
        return fill;
    }

    // Returns null if no button has the type, and most callers use the result without a check.
    static MaterialPushButton* button(MaterialFillWidget* fill, FillType type)
    {
        // The fill-type button is no Q_OBJECT of its own: look past its base.
        for (QPushButton* candidate : fill->findChildren<QPushButton*>()) {
            // qobject_cast needs a meta-object of the class's own, so the C++ cast is used.
            auto* b = dynamic_cast<MaterialPushButton*>(candidate);
            if (b && b->fillType() == type)
                return b;
        }
        return nullptr;
    }

    // The switch's running fade, or null once it has ended.
    static QPropertyAnimation* fade(MaterialFillWidget* fill)
    {
        // Only direct children are searched, so an animation owned by a button or an editor deeper
        // down is not taken for the switch's fade.
        return fill->findChild<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly);
    }

    static VerticalTextWidget* verticalTitle(MaterialFillWidget* fill)
    {
        return fill->findChild<VerticalTextWidget*>();
    }

    QStringList events;
};

// The title exists twice: as a plain label for the one-row form and as vertical text beside an
// editor. With no paint only the label shows, and the three editors are absent altogether, not
// just hidden.
TEST_F(MaterialFillWidgetTest, WithNoPaintItIsOneRowWithNoneChecked)
{
    auto* fill = showFill(NoFill);
    EXPECT_TRUE(button(fill, NoFill)->isChecked());
    for (FillType t : {ColorFill, GradientFill, PatternFill})
        EXPECT_FALSE(button(fill, t)->isChecked());
    EXPECT_FALSE(verticalTitle(fill)->isVisible());
    QLabel* title = nullptr;
    for (QLabel* label : fill->findChildren<QLabel*>())
        if (label->text() == QLatin1String("Fill"))
            title = label;
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(fill->findChild<ColorSelectorWidget*>(), nullptr);
    EXPECT_EQ(fill->findChild<GradientEditor*>(), nullptr);
    EXPECT_EQ(fill->findChild<PatternEditor*>(), nullptr);
    EXPECT_EQ(button(fill, ColorFill)->toolTip(), QStringLiteral("Color"));
    EXPECT_EQ(button(fill, NoFill)->toolTip(), QStringLiteral("None"));
}

// Runs two switches: the first from the one-row form, the second from a shown editor, whose
// fade-out is timed.
TEST_F(MaterialFillWidgetTest, TheGradientButtonFadesOverToTheGradientEditor)
{
    auto* fill = showFill(NoFill);
    QElapsedTimer clock;
    clock.start();
    click(button(fill, GradientFill));
    EXPECT_TRUE(events.isEmpty()) << "nothing is reported before the fade-out has run";
    ASSERT_TRUE(spinUntil([&] { return events.contains(QStringLiteral("resized")); }));
    // The begin and end pair encloses the type change, and the resize comes last, so waiting for
    // "resized" means that the other reports are in.
    EXPECT_EQ(events, (QStringList{"begin", "type 1", "end", "resized"}));
    auto* editor = fill->findChild<GradientEditor*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->gradient(), twoStops());
    EXPECT_EQ(fill->fillType(), GradientFill);
    EXPECT_TRUE(button(fill, GradientFill)->isChecked());
    EXPECT_FALSE(button(fill, NoFill)->isChecked());
    EXPECT_TRUE(verticalTitle(fill)->isVisible());

    // From a shown editor the fade-out lasts 150 ms.
    events.clear();
    clock.restart();
    click(button(fill, PatternFill));
    ASSERT_TRUE(spinUntil([&] { return events.contains(QStringLiteral("resized")); }));
    // Ten milliseconds of slack allow for timers that fire slightly early.
    EXPECT_GE(clock.elapsed(), 140);
    // Let the fade-in end: the area keeps no effect afterwards.
    ASSERT_TRUE(spinUntil([&] { return fade(fill) == nullptr; }));
    EXPECT_NE(fill->findChild<PatternEditor*>(), nullptr);
    // The fade works through a graphics effect, and one left on any child would go on affecting
    // how it is painted.
    for (QWidget* child : fill->findChildren<QWidget*>())
        EXPECT_EQ(child->graphicsEffect(), nullptr) << child->metaObject()->className();
}

// The absence of a fade is checked right after the click, before events run. The selector's
// unchanged address then shows that the editor was not rebuilt.
TEST_F(MaterialFillWidgetTest, ClickingTheCurrentTypeChangesNothing)
{
    auto* fill = showFill(ColorFill);
    auto* selector = fill->findChild<ColorSelectorWidget*>();
    ASSERT_NE(selector, nullptr);
    click(button(fill, ColorFill));
    EXPECT_EQ(fade(fill), nullptr) << "no switch started";
    settle();
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(button(fill, ColorFill)->isChecked());
    EXPECT_EQ(fill->findChild<ColorSelectorWidget*>(), selector);
}

// The owner can push a colour while the colour editor does not exist. The button must show it at
// once, and the editor built later must start from it.
TEST_F(MaterialFillWidgetTest, APushedColourRepaintsItsButtonWhileTheGradientShows)
{
    auto* fill = showFill(GradientFill);
    int colorReports = 0;
    QObject::connect(fill, &MaterialFillWidget::colorChanged, fill, [&] { ++colorReports; });
    auto* paints = new PaintCounter(button(fill, ColorFill));
    settle();
    // Reset only after settling, so that paints still pending from the first showing are not
    // credited to the push.
    paints->count = 0;
    const Color red(1, 0, 0, 0, 1);
    fill->setSolidColor(red);
    settle();
    EXPECT_GE(paints->count, 1);
    EXPECT_EQ(fill->solidColor(), red);
    const QImage face = button(fill, ColorFill)->grab().toImage();
    const QColor middle = face.pixelColor(face.width() / 2, face.height() / 2);
    EXPECT_EQ(middle, QColor(255, 0, 0));

    click(button(fill, ColorFill));
    ASSERT_TRUE(spinUntil([&] { return fill->findChild<ColorSelectorWidget*>() != nullptr; }));
    // Compared through rgba() because QColor's equality also looks at the colour model and the
    // wider components, which may differ for the same visible red.
    EXPECT_EQ(QColor(fill->findChild<ColorSelectorWidget*>()->color()).rgba(), QColor(Qt::red).rgba());
    EXPECT_EQ(colorReports, 0) << "a push is no user change";
}

TEST_F(MaterialFillWidgetTest, TheNoneButtonShowsARedFrameAndDiagonal)
{
    auto* fill = showFill(ColorFill);
    MaterialPushButton* none = button(fill, NoFill);
    const QImage face = none->grab().toImage();
    const int w = face.width();
    const int h = face.height();
    ASSERT_GT(w, 12);
    ASSERT_GT(h, 12);
    const QColor red(200, 0, 0);
    // A tolerance of 60 per channel accepts pixels that antialiasing has blended, yet still
    // rejects a light or grey background.
    auto near = [&](QPointF p) {
        const QColor c = face.pixelColor(p.toPoint());
        return std::abs(c.red() - red.red()) < 60 && c.green() < 60 && c.blue() < 60;
    };
    // The frame runs from (3, 3) to (w - 4, h - 4); the diagonal from its
    // top-right corner to its bottom-left one.
    const auto along = [&](double t, bool rising) {
        return rising ? QPointF(w - 4 - t * (w - 7), 3 + t * (h - 7)) : QPointF(3 + t * (w - 7), 3 + t * (h - 7));
    };
    EXPECT_TRUE(near(QPointF(3, h / 2)));
    EXPECT_TRUE(near(QPointF(w / 2, 3)));
    EXPECT_TRUE(near(along(0.5, true)));
    EXPECT_TRUE(near(along(0.3, true)));
    // Taken at a quarter of the way, because the two diagonals cross in the middle, where the
    // pixel is red in any case.
    EXPECT_FALSE(near(along(0.25, false))) << "the other diagonal stays empty";
}

// The toggle exists from the start but stays hidden until the owner asks for it. The owner's
// setAutoClose(true) checks it silently, so the user's click then turns it off and the only report
// is false.
TEST_F(MaterialFillWidgetTest, TheAutoCloseToggleReportsOnlyTheUsersClick)
{
    auto* fill = showFill(ColorFill);
    QPushButton* toggle = nullptr;
    for (QPushButton* b : fill->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Fill Open Paths"))
            toggle = b;
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isVisible());
    QList<bool> reports;
    QObject::connect(fill, &MaterialFillWidget::autoCloseChanged, fill, [&](bool on) { reports << on; });
    fill->setShowAutoClose(true);
    settle();
    EXPECT_TRUE(toggle->isVisible());
    fill->setAutoClose(true);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(reports.isEmpty());
    click(toggle);
    EXPECT_EQ(reports, QList<bool>{false});
}

// Covers three ways to interrupt a switch: by another switch, by a return to the shown type, and
// by deleting the widget.
TEST_F(MaterialFillWidgetTest, ASecondSwitchDuringTheFadeWinsAndNothingStaleRuns)
{
    auto* fill = showFill(ColorFill);
    click(button(fill, GradientFill));
    ASSERT_NE(fade(fill), nullptr) << "the first switch fades out";
    click(button(fill, PatternFill));
    ASSERT_TRUE(spinUntil([&] { return events.contains(QStringLiteral("resized")); }));
    ASSERT_TRUE(spinUntil([&] { return fade(fill) == nullptr; }));
    settle();
    EXPECT_EQ(fill->fillType(), PatternFill);
    EXPECT_NE(fill->findChild<PatternEditor*>(), nullptr);
    // The overtaken switch must not build its editor, neither at once nor after the winning one
    // has finished.
    EXPECT_EQ(fill->findChild<GradientEditor*>(), nullptr);
    EXPECT_TRUE(events.filter(QStringLiteral("type")).size() >= 1);
    EXPECT_EQ(events.filter(QStringLiteral("type")).last(), QStringLiteral("type 2"));
    EXPECT_TRUE(button(fill, PatternFill)->isChecked());
    EXPECT_FALSE(button(fill, GradientFill)->isChecked());

    // A switch asked for during the fade-in of another, then back to the
    // shown type, ends on the shown type with no further report.
    events.clear();
    click(button(fill, ColorFill));
    ASSERT_TRUE(spinUntil([&] { return events.contains(QStringLiteral("resized")); }));
    // "resized" arrives before the fade-in has ended, so the next click is sure to land in the
    // middle of it.
    ASSERT_NE(fade(fill), nullptr) << "the colour editor fades in";
    click(button(fill, GradientFill));
    ASSERT_NE(fade(fill), nullptr);
    click(button(fill, ColorFill));
    // Checked without running events, so the click itself has to remove the fade.
    EXPECT_EQ(fade(fill), nullptr) << "back to the shown type: no fade is left";
    settle();
    EXPECT_EQ(fill->fillType(), ColorFill);
    // The gradient never appears in the log, because a type is reported only once the old editor
    // has faded out, and that fade was cut short.
    EXPECT_EQ(events.filter(QStringLiteral("type")), QStringList{QStringLiteral("type 0")});
    EXPECT_NE(fill->findChild<ColorSelectorWidget*>(), nullptr);
    EXPECT_TRUE(button(fill, ColorFill)->isChecked());

    // Deleting the widget in the middle of a fade stops it first.
    click(button(fill, PatternFill));
    QPointer<QPropertyAnimation> running = fade(fill);
    ASSERT_TRUE(running);
    delete fill;
    // Checked before any event runs, so the animation has to go together with the widget and not
    // by a deferred delete. The settle that follows gives anything left behind the chance to fire.
    EXPECT_TRUE(running.isNull()) << "nothing of the fade is left to run";
    settle();
}

} // namespace material_fill_widget_test
} // namespace krel::test
