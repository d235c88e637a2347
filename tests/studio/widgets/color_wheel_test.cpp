// The colour wheel: ring and triangle geometry, hue and saturation/lightness
// from presses and drags, what each gesture emits, and its pictures.

#include "studio/widgets/color_wheel.h"
#include "screenshot_compare.h"
#include "widget_fixture.h"

#include <QImage>

namespace krel::test {
namespace color_wheel_test {

// Logs the wheel's signals by name, in order of arrival, and keeps the last reported colour. The
// press, move and release helpers act on the wheel member, so makeWheel() has to come first.
class ColorWheelTest : public WidgetTest
{
protected:
    // A test may call this repeatedly: wheel then points at the newest one, but events is not
    // cleared and earlier wheels stay connected to the same log.
    ColorWheel* makeWheel(QSize size)
    {
        wheel = show(new ColorWheel(), size);
        QObject::connect(wheel, &ColorWheel::colorChange, [this](const Color& c) {
            events << QStringLiteral("colorChange");
            last = c;
        });
        QObject::connect(wheel, &ColorWheel::beginEditing, [this] { events << QStringLiteral("beginEditing"); });
        QObject::connect(wheel, &ColorWheel::endEditing, [this] { events << QStringLiteral("endEditing"); });
        return wheel;
    }

    void pressAt(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(wheel, button, Qt::NoModifier, p);
    }

    // The event is built by hand so that it can carry held buttons and positions far outside the
    // widget. A move has no causing button, hence NoButton, while the held ones go in buttons.
    // sendEvent delivers it before returning.
    void moveTo(QPoint p, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(wheel->mapToGlobal(p)), Qt::NoButton, buttons,
                         Qt::NoModifier);
        QApplication::sendEvent(wheel, &move);
    }

    void releaseAt(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(wheel, button, Qt::NoModifier, p);
    }

    ColorWheel* wheel = nullptr;
    QStringList events;
    Color last;
};

TEST_F(ColorWheelTest, ARingOfRadiusFortyAroundATriangleOfRadiusThirtySixAtOneHundredPixels)
{
    makeWheel(QSize(100, 100));
    // The sizes fit an outer radius of half the short side less 10, here 100 / 2 - 10 = 40, an
    // inner radius of nine tenths of that, 36, and a square image twice the outer radius wide, 80.
    EXPECT_DOUBLE_EQ(wheel->outerRadius(), 40.0);
    EXPECT_DOUBLE_EQ(wheel->innerRadius(), 36.0);
    EXPECT_EQ(wheel->triangleImage().size(), QSize(80, 80));
}

TEST_F(ColorWheelTest, APressStraightRightOnTheRingGivesHue360AndReportsOne)
{
    makeWheel(QSize(100, 100));
    // 38 pixels from the centre lies between the radii 36 and 40, so the ring takes the press. The
    // angle straight right is reported as 360 and not 0, which makes the hue channel 360 / 360 =
    // 1.
    pressAt(QPoint(50 + 38, 50));
    EXPECT_DOUBLE_EQ(wheel->hue(), 360.0);
    EXPECT_DOUBLE_EQ(wheel->value().channels[0], 1.0);
    EXPECT_EQ(wheel->value().format, Color::HSL);
    // The new colour is reported before beginEditing, so a listener that stores an undo state on
    // beginEditing would already see the changed colour.
    EXPECT_EQ(events, QStringList({"colorChange", "beginEditing"}));
    EXPECT_DOUBLE_EQ(last.channels[0], 1.0);
    releaseAt(QPoint(50 + 38, 50));
    EXPECT_EQ(events.last(), QStringLiteral("endEditing"));
}

TEST_F(ColorWheelTest, APressOnTheRingsInnerOrOuterCircleIsNoRingPress)
{
    makeWheel(QSize(100, 100));
    // Straight up: at d = r and d = R neither the ring nor the triangle
    // takes the press; in between the ring does (hue 90 at the top).
    for (int y : {50 - 36, 50 - 40}) {
        // Drops the endEditing that the previous round's release logged.
        events.clear();
        pressAt(QPoint(50, y));
        // A press that hits neither part still opens a gesture, so beginEditing comes without a
        // colour change and the hue keeps its initial 0.
        EXPECT_EQ(events, QStringList({"beginEditing"})) << "y " << y;
        EXPECT_DOUBLE_EQ(wheel->hue(), 0.0) << "y " << y;
        releaseAt(QPoint(50, y));
    }
    events.clear();
    pressAt(QPoint(50, 50 - 38));
    EXPECT_EQ(events, QStringList({"colorChange", "beginEditing"}));
    EXPECT_DOUBLE_EQ(wheel->hue(), 90.0);
    releaseAt(QPoint(50, 50 - 38));
}

TEST_F(ColorWheelTest, AHueDragFollowsTheAngleWhereverThePointerGoes)
{
    makeWheel(QSize(100, 100));
    pressAt(QPoint(50 + 38, 50));
    moveTo(QPoint(-300, 50)); // far left, outside the widget
    // From the centre (50, 50) the pointer is at (-350, 0), which is 180 degrees. The next target
    // is at (0, 450), and as y grows downwards while hue runs anticlockwise, below means 270.
    EXPECT_DOUBLE_EQ(wheel->hue(), 180.0);
    moveTo(QPoint(50, 500)); // far below
    EXPECT_DOUBLE_EQ(wheel->hue(), 270.0);
    releaseAt(QPoint(50, 500));
    // One change for the press and one for each of the two moves; the release adds none.
    EXPECT_EQ(events.count(QStringLiteral("colorChange")), 3);
}

TEST_F(ColorWheelTest, ADragFromTheTriangleToFarOutsideStaysOnItsBorder)
{
    makeWheel(QSize(100, 100));
    pressAt(QPoint(50, 50));
    EXPECT_EQ(events, QStringList({"colorChange", "beginEditing"}));
    const double hueBefore = wheel->hue();
    // The targets surround the wheel, so the point is pulled back from different directions. The
    // last, (90, 20), is inside the widget but 50 pixels from the centre, beyond the outer radius
    // of 40.
    const QPoint targets[] = {{-400, -400}, {600, 50}, {50, 700}, {-300, 60}, {700, -500}, {50, -900}, {90, 20}};
    for (const QPoint& target : targets) {
        moveTo(target);
        const double s = wheel->saturation();
        const double l = wheel->lightness();
        EXPECT_GE(s, 0.0);
        EXPECT_LE(s, 1.0);
        // Inside the triangle the lightness of saturation s spans s/2 .. 1 - s/2;
        // a point outside lands on that span's end or on a side.
        EXPECT_GE(l, s / 2 - 1e-12) << target.x() << "," << target.y();
        EXPECT_LE(l, 1 - s / 2 + 1e-12) << target.x() << "," << target.y();
        // The sides in terms of s and l: s = 0 is the left side, l = s/2 the lower one and l = 1 -
        // s/2 the upper one, while s = 1 is the right corner. At s = 0.4, for example, the border
        // is at l = 0.2 and l = 0.8.
        const bool onBorder = s == 0.0 || s == 1.0 || std::abs(l - s / 2) < 1e-9 || std::abs(l - (1 - s / 2)) < 1e-9;
        EXPECT_TRUE(onBorder) << target.x() << "," << target.y() << " s " << s << " l " << l;
    }
    EXPECT_DOUBLE_EQ(wheel->hue(), hueBefore) << "a triangle drag never changes the hue";
    releaseAt(QPoint(50, -900));
}

TEST_F(ColorWheelTest, TheTrianglesCornersMapToTheirColours)
{
    makeWheel(QSize(100, 100));
    // The right corner is full saturation at lightness 0.5; the left side
    // runs from white at the top to black at the bottom.
    pressAt(QPoint(50 + 35, 50));
    // The triangle runs from x = 50 - 18 = 32 to 50 + 36 = 86, so it is 54 pixels wide. The press
    // at 85 is one pixel short of the corner, about 1/54 = 0.019 of the width, which the 0.03
    // allows for. The press lies on the horizontal axis, so the lightness is exact.
    EXPECT_NEAR(wheel->saturation(), 1.0, 0.03);
    EXPECT_DOUBLE_EQ(wheel->lightness(), 0.5);
    releaseAt(QPoint(50 + 35, 50));
    pressAt(QPoint(50 - 17, 50 - 30));
    EXPECT_NEAR(wheel->saturation(), 0.0, 0.03);
    EXPECT_NEAR(wheel->lightness(), 1.0, 0.05);
    releaseAt(QPoint(50 - 17, 50 - 30));
    pressAt(QPoint(50 - 17, 50 + 30));
    EXPECT_NEAR(wheel->saturation(), 0.0, 0.03);
    EXPECT_NEAR(wheel->lightness(), 0.0, 0.05);
    releaseAt(QPoint(50 - 17, 50 + 30));
}

TEST_F(ColorWheelTest, SetValueKeepsHueSaturationAndLightnessButNotAlpha)
{
    makeWheel(QSize(100, 100));
    wheel->setValue(Color(0.25, 0.6, 0.3, 0.0, 0.5, Color::HSL));
    const Color v = wheel->value();
    EXPECT_NEAR(v.channels[0], 0.25, 1e-12);
    EXPECT_NEAR(v.channels[1], 0.6, 1e-12);
    EXPECT_NEAR(v.channels[2], 0.3, 1e-12);
    EXPECT_DOUBLE_EQ(v.alpha(), 1.0);
    // Code that copies a colour into the wheel therefore gets no colorChange back and cannot start
    // a loop through it.
    EXPECT_TRUE(events.isEmpty()) << "setValue emits nothing";

    // An RGB colour goes through its HSL form.
    wheel->setValue(Color(0.0, 0.0, 1.0, 0.0, 1.0, Color::RGB));
    EXPECT_NEAR(wheel->hue(), 240.0, 1e-9);
    EXPECT_NEAR(wheel->saturation(), 1.0, 1e-12);
    EXPECT_NEAR(wheel->lightness(), 0.5, 1e-12);
}

TEST_F(ColorWheelTest, SetValueBeforeTheFirstResizeStoresAndTheResizeRenders)
{
    // Built directly and not shown, as makeWheel() would show and size the wheel before the value
    // could be set.
    ColorWheel early;
    early.setValue(Color(0.5, 1.0, 0.5, 0.0, 1.0, Color::HSL));
    EXPECT_TRUE(early.triangleImage().isNull());
    EXPECT_DOUBLE_EQ(early.hue(), 180.0);
    early.resize(100, 100);
    // Qt holds back the resize event of a hidden widget until it is shown, so resize() alone would
    // not bring about the render. The event is sent by hand.
    QResizeEvent resize(QSize(100, 100), QSize());
    QApplication::sendEvent(&early, &resize);
    ASSERT_FALSE(early.triangleImage().isNull());
    // The right corner carries the stored hue (cyan).
    const QColor corner = early.triangleImage().pixelColor(39 + 33, 39);
    // The triangle's centre is at (39, 39) in the 80 x 80 image and its right corner 36 pixels
    // further on. Sampling at 33 keeps three pixels clear of the tip.
    EXPECT_LT(corner.red(), 40);
    EXPECT_GT(corner.green(), 200);
    EXPECT_GT(corner.blue(), 200);
}

TEST_F(ColorWheelTest, AShortSideOfTwentyOrLessDrawsNothing)
{
    for (const QSize size : {QSize(20, 100), QSize(100, 12), QSize(20, 20)}) {
        makeWheel(size);
        // A short side of 20 gives 20 / 2 - 10 = 0 and one of 12 gives -4, so the radius may be
        // negative and not just zero.
        EXPECT_LE(wheel->outerRadius(), 0.0);
        EXPECT_TRUE(wheel->triangleImage().isNull());
        const QImage picture = wheel->grab().toImage();
        const QRgb background = picture.pixel(0, 0);
        // The top left pixel stands for the background, and every other pixel has to equal it.
        int differing = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                differing += picture.pixel(x, y) != background;
        EXPECT_EQ(differing, 0) << size.width() << "x" << size.height();
        events.clear();
        pressAt(QPoint(size.width() / 2, size.height() / 2));
        // With no ring or triangle to hit, the press still begins a gesture but changes no colour.
        EXPECT_EQ(events, QStringList({"beginEditing"}));
        releaseAt(QPoint(size.width() / 2, size.height() / 2));
    }
}

TEST_F(ColorWheelTest, TheMiddleButtonChangesAndEmitsNothing)
{
    makeWheel(QSize(100, 100));
    pressAt(QPoint(50 + 38, 50), Qt::MiddleButton);
    moveTo(QPoint(50, 50 - 38), Qt::MiddleButton);
    releaseAt(QPoint(50, 50 - 38), Qt::MiddleButton);
    EXPECT_TRUE(events.isEmpty()) << events.join(QLatin1Char(',')).toStdString();
    // Hue 0, saturation 1 and lightness 1 are what a new wheel holds, so the press on the ring and
    // the move to its top left no trace.
    EXPECT_DOUBLE_EQ(wheel->hue(), 0.0);
    EXPECT_DOUBLE_EQ(wheel->saturation(), 1.0);
    EXPECT_DOUBLE_EQ(wheel->lightness(), 1.0);
}

TEST_F(ColorWheelTest, AMoveWithoutAGestureDoesNothing)
{
    makeWheel(QSize(100, 100));
    // moveTo() reports the left button as held by default, so this shows that a held button
    // without a press on the wheel does not start a drag.
    moveTo(QPoint(50 + 38, 50));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_DOUBLE_EQ(wheel->hue(), 0.0);
}

// The point a fraction of the way from a corner to the triangle's centre.
QPoint towardsCentre(QPointF corner, QPointF centre, double fraction)
{
    // Fraction 0 is the corner and 1 the centre. From (181, 100) towards (100, 100), 0.05 gives x
    // = 181 - 4.05 = 176.95, rounded to the pixel (177, 100).
    return (corner + (centre - corner) * fraction).toPoint();
}

// The hue is in degrees and is divided by 360 for the colour channel; pure is the colour expected
// near the triangle's right corner.
struct WheelPicture
{
    double hue;
    const char* reference;
    QColor pure;
};

class ColorWheelPictureTest : public ColorWheelTest, public ::testing::WithParamInterface<WheelPicture>
{
};

TEST_P(ColorWheelPictureTest, MatchesItsReferenceWithPureHueBlackAndWhiteCorners)
{
    const ReferenceFont font;
    const WheelPicture& param = GetParam();
    makeWheel(QSize(200, 200));
    wheel->setValue(Color(param.hue / 360.0, 1.0, 0.5, 0.0, 1.0, Color::HSL));
    const QImage picture = wheel->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(matchesReference(picture, QString::fromLatin1(param.reference)));

    // R = 90, r = 81; the 180 x 180 triangle image is drawn at (11, 11)
    // with its centre (89, 89) on the wheel's centre (100, 100).
    const QPointF centre(100, 100);
    const double r = 81;
    const QPointF right(100 + r, 100);
    // The corners lie 120 degrees apart on the inner circle, and 0.866 is the sine of 60 degrees.
    // With r = 81 this one is at about (59.5, 170.1); adding to y moves down the screen, so this
    // is the black corner.
    const QPointF lowerLeft(100 - 0.5 * r, 100 + 0.8660254037844386 * r);
    const QPointF upperLeft(100 - 0.5 * r, 100 - 0.8660254037844386 * r);
    // The samples sit 5% in from the corners, where a little of the other corners' colours is
    // mixed in, so each channel may be off by 16.
    const auto near = [&](QPoint at, QColor expected) {
        const QColor got = picture.pixelColor(at);
        return std::abs(got.red() - expected.red()) <= 16 && std::abs(got.green() - expected.green()) <= 16 &&
               std::abs(got.blue() - expected.blue()) <= 16;
    };
    const QPoint pureAt = towardsCentre(right, centre, 0.05);
    const QPoint blackAt = towardsCentre(lowerLeft, centre, 0.05);
    const QPoint whiteAt = towardsCentre(upperLeft, centre, 0.05);
    EXPECT_TRUE(near(pureAt, param.pure)) << picture.pixelColor(pureAt).name().toStdString();
    EXPECT_TRUE(near(blackAt, Qt::black)) << picture.pixelColor(blackAt).name().toStdString();
    EXPECT_TRUE(near(whiteAt, Qt::white)) << picture.pixelColor(whiteAt).name().toStdString();
}

// Hue 200 lies a third of the way from cyan (180) to blue (240): green has fallen to two thirds,
// 255 * 2/3 = 170, with blue full and red 0.
INSTANTIATE_TEST_SUITE_P(Hues, ColorWheelPictureTest,
                         ::testing::Values(WheelPicture {0.0, "color_wheel_hue0", QColor(255, 0, 0)},
                                           WheelPicture {200.0, "color_wheel_hue200", QColor(0, 170, 255)}));

TEST_F(ColorWheelTest, OnlyAHueChangeSetValueOrAResizeRendersTheTriangle)
{
    makeWheel(QSize(100, 100));
    // Every render writes the image, which gives it a new cache key.
    qint64 key = wheel->triangleImage().cacheKey();
    pressAt(QPoint(50, 50));
    moveTo(QPoint(40, 60));
    moveTo(QPoint(55, 45));
    releaseAt(QPoint(55, 45));
    // repaint() paints at once, so a render made while painting would show up in the key as well.
    wheel->repaint();
    EXPECT_EQ(wheel->triangleImage().cacheKey(), key) << "a saturation and lightness drag renders nothing";

    pressAt(QPoint(50 + 38, 50));
    releaseAt(QPoint(50 + 38, 50));
    // This press takes the hue from 0 to 360, which looks the same, yet it still renders.
    EXPECT_NE(wheel->triangleImage().cacheKey(), key);
    key = wheel->triangleImage().cacheKey();
    wheel->setValue(Color(0.3, 0.5, 0.5, 0.0, 1.0, Color::HSL));
    EXPECT_NE(wheel->triangleImage().cacheKey(), key);
}

TEST_F(ColorWheelTest, ACopyOfTheTriangleImageDoesNotKeepLaterRenders)
{
    makeWheel(QSize(100, 100));
    const QPoint corner(39 + 33, 39);
    QImage copy = wheel->triangleImage();
    wheel->setValue(Color(1.0 / 3.0, 1.0, 0.5, 0.0, 1.0, Color::HSL));
    // The QImage copy shares its pixels with the wheel's image, so the render for green must write
    // to pixels of its own and leave the copy red.
    EXPECT_GT(copy.pixelColor(corner).red(), 200) << "the copy keeps the red it was given";
    // Lets go of the shared pixels, so the next render may reuse the wheel's own buffer. Blue with
    // little green at the corner shows that nothing of the green render is left there.
    copy = QImage();
    wheel->setValue(Color(2.0 / 3.0, 1.0, 0.5, 0.0, 1.0, Color::HSL));
    const QColor blue = wheel->triangleImage().pixelColor(corner);
    EXPECT_GT(blue.blue(), 200);
    EXPECT_LT(blue.green(), 40);
}

TEST_F(ColorWheelTest, Hue360FromAPressLooksLikeHue0)
{
    makeWheel(QSize(120, 120));
    // Sets saturation 1 and lightness 0.5 before the first picture; the hue press leaves both
    // alone, so the two pictures can differ through the hue alone.
    wheel->setValue(Color(0.0, 1.0, 0.5, 0.0, 1.0, Color::HSL));
    const QImage atZero = wheel->grab().toImage();
    // At 120 pixels the outer radius is 50 and the inner 45, so 47 is on the ring.
    pressAt(QPoint(60 + 47, 60));
    releaseAt(QPoint(60 + 47, 60));
    ASSERT_DOUBLE_EQ(wheel->hue(), 360.0);
    const ImageDifference diff = compareImages(wheel->grab().toImage(), atZero, 0);
    EXPECT_EQ(diff.matching, diff.pixels) << "the marker and the triangle stay where hue 0 put them; worst "
                                          << diff.worstChannel << ", " << diff.pixels - diff.matching << " pixels";
}

TEST_F(ColorWheelTest, AHuePressRecoloursTheTrianglesPureCorner)
{
    makeWheel(QSize(200, 200));
    const QPoint pureAt = towardsCentre(QPointF(181, 100), QPointF(100, 100), 0.05);
    EXPECT_GT(wheel->grab().toImage().pixelColor(pureAt).red(), 200);
    pressAt(QPoint(100, 100 - 85)); // the top of the ring: hue 90
    releaseAt(QPoint(100, 100 - 85));
    const QColor corner = wheel->grab().toImage().pixelColor(pureAt);
    EXPECT_GT(corner.green(), 200);
    EXPECT_LT(corner.blue(), 40);
    // Hue 90 is halfway from yellow (60) to green (120), so red is at about half, 128, with green
    // full and blue 0.
    EXPECT_GT(corner.red(), 100);
    EXPECT_LT(corner.red(), 160);
}

} // namespace color_wheel_test
} // namespace krel::test
