// Colour sliders, the colour box and the hue box: track geometry, values
// from presses, what each gesture emits, and what the tracks show.

#include "studio/widgets/color_box.h"
#include "studio/widgets/color_slider.h"
#include "studio/widgets/hue_box.h"
#include "paint_counter.h"
#include "screenshot_compare.h"
#include "widget_fixture.h"

#include <QSignalSpy>

#include <random>

namespace krel::test {
namespace color_slider_test {

// HSL has three components, so the fourth argument is 0 and alpha comes fifth, the same order as
// in the direct Color calls below. Hue, like the rest, runs from 0 to 1: 1/3 is green.
Color hsl(double h, double s, double l, double a = 1.0)
{
    return Color(h, s, l, 0.0, a, Color::HSL);
}

// Shared base for the slider tests and, through ColorBoxTest, for the box tests. Its helpers build
// a shown slider and send single mouse events, so a test can inspect the state between press, move
// and release.
class ColorSliderTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Lets QSignalSpy record colour signals.
        qRegisterMetaType<Color>();
    }

    ColorSlider* makeSlider(ColorSlider::ColorMode mode, const Color& color, QSize size = QSize(150, 20))
    {
        auto* slider = new ColorSlider(color, mode, 0.0);
        // A horizontal slider is held to a height of 20, so the orientation has to change before a
        // tall size such as 20 x 120 is applied. A square size stays horizontal.
        if (size.height() > size.width())
            slider->setOrientation(Qt::Vertical);
        return show(slider, size);
    }

    // Delivers one mouse event straight to the widget and returns once it is handled. Because no
    // window system picks the target, a position outside the widget, such as x = 400 on a 150
    // pixel slider, still arrives, as it would while dragging with the button held.
    static void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        // Qt reports the buttons held after the event: a press and a move include the button, a
        // release no longer does. A handler that tests buttons() during a move depends on this.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        // A move is not caused by a button, so its button() is NoButton and only the held set
        // tells a drag from a hover.
        QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : button,
                      held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};

TEST_F(ColorSliderTest, AHorizontalSliderHasARoundedTrackInsideItsMargins)
{
    ColorSlider* slider = makeSlider(ColorSlider::RgbRed, Color(0.5, 0.2, 0.1, 0.0, 1.0));
    // A margin of 3 on each side of 150 x 20 leaves 144 x 14.
    EXPECT_EQ(slider->trackRect(), QRect(3, 3, 144, 14));
    EXPECT_EQ(slider->trackRadius(), -1);
    // The stored radius of -1 means automatic, which here gives half the track's thickness: 14 / 2
    // = 7.
    EXPECT_EQ(slider->trackRadiusInUse(), 7);
    EXPECT_DOUBLE_EQ(slider->value(), 0.5) << "the value comes from the colour's red";
}

// One press position in widget coordinates and the value it must produce, for a slider of 150 x 20
// or, when vertical, 20 x 150.
struct SliderClick
{
    Qt::Orientation orientation;
    QPoint at;
    double value;
};

class ColorSliderClickTest : public ColorSliderTest, public ::testing::WithParamInterface<SliderClick>
{
};

TEST_P(ColorSliderClickTest, AClickMapsThePositionOntoTheTrack)
{
    const SliderClick& c = GetParam();
    ColorSlider* slider = makeSlider(ColorSlider::HsvSaturation, hsl(0.3, 0.4, 0.5),
                                     c.orientation == Qt::Horizontal ? QSize(150, 20) : QSize(20, 150));
    // All three signals append to one list, so the comparison below checks their order as well as
    // their number. Separate spies could not show that begin comes before the value.
    QStringList events;
    QObject::connect(slider, &ColorSlider::beginEditing, [&] { events << QStringLiteral("begin"); });
    QObject::connect(slider, &ColorSlider::valueChange, [&](double v) { events << QString::number(v); });
    QObject::connect(slider, &ColorSlider::endEditing, [&] { events << QStringLiteral("end"); });
    // A click is a press and a release with no move between, so exactly one valueChange is
    // expected, from the press.
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, c.at);
    EXPECT_DOUBLE_EQ(slider->value(), c.value);
    // The expected number goes through the same QString::number formatting as the recorded one, so
    // the two strings agree whenever the values do.
    EXPECT_EQ(events, QStringList({"begin", QString::number(c.value), "end"}));
    EXPECT_EQ(slider->window()->focusWidget(), slider) << "a press takes the focus";
}

// With the automatic radius of 7 the value range starts at 3 + 7 = 10 and ends at 147 - 7 = 140,
// so x = 75 gives (75 - 10) / 130 = 0.5. Presses at 1 and 149 lie beyond the ends and clamp. A
// vertical slider runs upwards, with 1 at y = 10 and 0 at y = 140.
INSTANTIATE_TEST_SUITE_P(Positions, ColorSliderClickTest,
                         ::testing::Values(SliderClick {Qt::Horizontal, QPoint(10, 10), 0.0},
                                           SliderClick {Qt::Horizontal, QPoint(140, 10), 1.0},
                                           SliderClick {Qt::Horizontal, QPoint(75, 10), 0.5},
                                           SliderClick {Qt::Horizontal, QPoint(1, 10), 0.0},
                                           SliderClick {Qt::Horizontal, QPoint(149, 10), 1.0},
                                           SliderClick {Qt::Vertical, QPoint(10, 1), 1.0},
                                           SliderClick {Qt::Vertical, QPoint(10, 10), 1.0},
                                           SliderClick {Qt::Vertical, QPoint(10, 140), 0.0},
                                           SliderClick {Qt::Vertical, QPoint(10, 149), 0.0}));

TEST_F(ColorSliderTest, ADragReportsEveryMoveAndTheReleaseOnlyEnds)
{
    ColorSlider* slider = makeSlider(ColorSlider::RgbGreen, Color(0.1, 0.2, 0.3, 0.0, 1.0));
    QSignalSpy values(slider, &ColorSlider::valueChange);
    QSignalSpy ends(slider, &ColorSlider::endEditing);
    mouse(slider, QEvent::MouseButtonPress, QPoint(10, 10));
    mouse(slider, QEvent::MouseMove, QPoint(75, 10));
    // Far past the right edge of the 150 pixel slider: the drag goes on and the value clamps to 1.
    mouse(slider, QEvent::MouseMove, QPoint(400, 10));
    mouse(slider, QEvent::MouseButtonRelease, QPoint(400, 10));
    // One value from the press and one from each of the two moves. The release repeats the last
    // position and must add no fourth.
    ASSERT_EQ(values.count(), 3);
    EXPECT_DOUBLE_EQ(values.at(1).at(0).toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(values.at(2).at(0).toDouble(), 1.0);
    EXPECT_EQ(ends.count(), 1);
}

TEST_F(ColorSliderTest, SetValueClampsAndAnEqualValueDoesNotRepaint)
{
    ColorSlider* slider = makeSlider(ColorSlider::RgbBlue, Color(0.1, 0.2, 0.3, 0.0, 1.0));
    QSignalSpy values(slider, &ColorSlider::valueChange);
    slider->setValue(1.5);
    EXPECT_DOUBLE_EQ(slider->value(), 1.0);
    slider->setValue(-2.0);
    EXPECT_DOUBLE_EQ(slider->value(), 0.0);
    slider->setValue(0.25);
    // The repaint caused by the earlier setValue calls has to be over before the counter is
    // attached, or it would be counted against the near-equal value below.
    settle();
    auto* paints = new PaintCounter(slider);
    // This differs from 0.25 by about 2.5e-14, the size of a rounding error, so the slider has to
    // treat it as no change. An exact comparison would repaint here.
    slider->setValue(0.25 * (1.0 + 1e-13));
    settle();
    EXPECT_EQ(paints->count, 0);
    slider->setValue(0.75);
    settle();
    // A lower bound, because the number of paint events that follow one update is not fixed; what
    // matters is that a real change causes at least one.
    EXPECT_GE(paints->count, 1);
    EXPECT_EQ(values.count(), 0) << "setValue emits nothing";
}

TEST_F(ColorSliderTest, SetColorTakesTheValueFromTheModesChannel)
{
    const Color rgb(0.2, 0.4, 0.6, 0.0, 0.3);
    // The expected channels come from Color's own conversion, so this test checks which channel
    // each mode picks and not the conversion arithmetic.
    const Color asHsv = rgb.convertedTo(Color::HSV);
    const Color asHsl = rgb.convertedTo(Color::HSL);
    const struct
    {
        ColorSlider::ColorMode mode;
        double value;
    } cases[] = {
        {ColorSlider::RgbRed, 0.2},
        {ColorSlider::RgbBlue, 0.6},
        {ColorSlider::RgbGreen, 0.4},
        {ColorSlider::RgbAlpha, 0.3},
        {ColorSlider::HsvHue, asHsv.channels[0]},
        {ColorSlider::HsvSaturation, asHsv.channels[1]},
        {ColorSlider::HsvValue, asHsv.channels[2]},
        {ColorSlider::HsvAlpha, 0.3},
        {ColorSlider::HslHue, asHsl.channels[0]},
        {ColorSlider::HslSaturation, asHsl.channels[1]},
        {ColorSlider::HslLightness, asHsl.channels[2]},
        {ColorSlider::HslAlpha, 0.3},
    };
    for (const auto& c : cases) {
        // The constructor's colour supplies the value compared here. The spy is attached
        // afterwards, so what it can record comes from the setColor call that follows.
        ColorSlider slider(rgb, c.mode, 0.0);
        QSignalSpy values(&slider, &ColorSlider::valueChange);
        EXPECT_NEAR(slider.value(), c.value, 1e-12) << "mode " << int(c.mode);
        slider.setColor(Color(0.9, 0.9, 0.9, 0.0, 1.0));
        EXPECT_EQ(values.count(), 0);
    }
}

// The track's colour at a fraction of its length, on its middle row.
QColor trackColorAt(const QImage& picture, const QRect& track, double fraction)
{
    // For a track at x = 3 with width 144, a fraction of 0.5 gives int(3.5 + 71.5) = 75. Image
    // pixels are taken as widget coordinates, which holds at a device pixel ratio of 1.
    const int x = int(track.x() + 0.5 + fraction * (track.width() - 1));
    // The clamp keeps the sample one pixel inside each end: fraction 0 reads column 4 and fraction
    // 1 column 145 of that track. It needs a track at least 3 pixels wide, since std::clamp
    // requires its lower bound not to exceed the upper. The middle row is used because rounded
    // ends reach their full length there.
    return picture.pixelColor(std::clamp(x, track.left() + 1, track.left() + track.width() - 2),
                              track.y() + track.height() / 2);
}

// Compares red, green and blue separately and ignores alpha; the tolerance is in 8-bit steps and
// inclusive.
bool closeTo(QColor got, QColor expected, int tolerance)
{
    return std::abs(got.red() - expected.red()) <= tolerance && std::abs(got.green() - expected.green()) <= tolerance &&
           std::abs(got.blue() - expected.blue()) <= tolerance;
}

TEST_F(ColorSliderTest, ALightnessSliderShowsBlackThePureColourAndWhiteWhateverTheLightness)
{
    // These two values put the value line near columns 36 and 114, clear of the sampled columns 4,
    // 75 and 145, so the line cannot be mistaken for the gradient.
    for (double lightness : {0.2, 0.8}) {
        ColorSlider* slider = makeSlider(ColorSlider::HslLightness, hsl(1.0 / 3.0, 1.0, lightness));
        EXPECT_DOUBLE_EQ(slider->value(), lightness);
        const QImage picture = slider->grab().toImage();
        const QRect track = slider->trackRect();
        EXPECT_TRUE(closeTo(trackColorAt(picture, track, 0.0), Qt::black, 10))
            << trackColorAt(picture, track, 0.0).name().toStdString();
        EXPECT_TRUE(closeTo(trackColorAt(picture, track, 0.5), QColor(0, 255, 0), 10))
            << trackColorAt(picture, track, 0.5).name().toStdString();
        EXPECT_TRUE(closeTo(trackColorAt(picture, track, 1.0), Qt::white, 10))
            << trackColorAt(picture, track, 1.0).name().toStdString();
    }
}

TEST_F(ColorSliderTest, AHueSliderShowsTheSameRainbowForEveryColour)
{
    ColorSlider* a = makeSlider(ColorSlider::HslHue, hsl(0.1, 0.3, 0.2));
    ColorSlider* b = makeSlider(ColorSlider::HslHue, hsl(0.1, 0.9, 0.7));
    // Both sliders get the same value so that their value lines coincide and the whole pictures
    // can be compared. At 0.9 the line is also far from the column sampled for green.
    a->setValue(0.9);
    b->setValue(0.9);
    const QImage pa = a->grab().toImage();
    EXPECT_EQ(pa, b->grab().toImage());
    // A full rainbow over 144 pixels changes a channel by about 6 x 255 / 143, or 11 steps, per
    // pixel. The tolerance of 24 therefore allows a shift of about two pixels.
    EXPECT_TRUE(closeTo(trackColorAt(pa, a->trackRect(), 1.0 / 3.0), QColor(0, 255, 0), 24))
        << trackColorAt(pa, a->trackRect(), 1.0 / 3.0).name().toStdString();
}

TEST_F(ColorSliderTest, TheValueLineIsWhiteThenBlackOverTheWholeHeight)
{
    ColorSlider* slider = makeSlider(ColorSlider::RgbRed, Color(0.5, 0.0, 0.0, 0.0, 1.0));
    const QImage picture = slider->grab().toImage();
    // The range starts at 3 + 7 = 10 and is 130 wide, so 0.5 falls at 75. The white column is the
    // one before it, 74, and the black one is 75.
    const int x = int(3 + 7 + 0.5 * 130 - 1);
    // Rows 0 and 19 lie in the margins outside the track, which covers rows 3 to 16, so they prove
    // that the line spans the widget and not just the track.
    for (int y : {0, 10, 19}) {
        EXPECT_EQ(picture.pixelColor(x, y), QColor(Qt::white)) << y;
        EXPECT_EQ(picture.pixelColor(x + 1, y), QColor(Qt::black)) << y;
    }
}

TEST_F(ColorSliderTest, AnExplicitRadiusIsUsedAndANegativeOneIsAutomaticAgain)
{
    ColorSlider* slider = makeSlider(ColorSlider::RgbRed, Color(0.5, 0.0, 0.0, 0.0, 1.0));
    slider->setTrackRadius(0);
    EXPECT_EQ(slider->trackRadius(), 0);
    EXPECT_EQ(slider->trackRadiusInUse(), 0);
    // Without rounding the range fills the track, from x = 3 to x = 3 + 144 = 147. With the
    // automatic radius both ends would sit 7 pixels further in.
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(3, 10));
    EXPECT_DOUBLE_EQ(slider->value(), 0.0);
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(147, 10));
    EXPECT_DOUBLE_EQ(slider->value(), 1.0);
    slider->setTrackRadius(-5);
    // The getter returns the negative number as it was set; only trackRadiusInUse turns it into
    // the automatic 7.
    EXPECT_EQ(slider->trackRadius(), -5);
    EXPECT_EQ(slider->trackRadiusInUse(), 7);
}

TEST_F(ColorSliderTest, TheMiddleButtonChangesAndEmitsNothing)
{
    ColorSlider* slider = makeSlider(ColorSlider::RgbRed, Color(0.5, 0.0, 0.0, 0.0, 1.0));
    QSignalSpy values(slider, &ColorSlider::valueChange);
    QSignalSpy begins(slider, &ColorSlider::beginEditing);
    QSignalSpy ends(slider, &ColorSlider::endEditing);
    mouse(slider, QEvent::MouseButtonPress, QPoint(140, 10), Qt::MiddleButton);
    // The move carries the middle button as held, so a handler that starts a drag on any held
    // button would change the value here.
    mouse(slider, QEvent::MouseMove, QPoint(10, 10), Qt::MiddleButton);
    mouse(slider, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::MiddleButton);
    // Counts cannot be negative, so a sum of 0 means that none of the three signals was emitted.
    EXPECT_EQ(values.count() + begins.count() + ends.count(), 0);
    EXPECT_DOUBLE_EQ(slider->value(), 0.5);
}

TEST_F(ColorSliderTest, OrientationSetsTheSizeLimits)
{
    ColorSlider slider(Color(), ColorSlider::RgbRed, 0.0);
    EXPECT_EQ(slider.minimumHeight(), 20);
    EXPECT_EQ(slider.maximumHeight(), 20);
    slider.setOrientation(Qt::Vertical);
    EXPECT_EQ(slider.orientation(), Qt::Vertical);
    EXPECT_EQ(slider.minimumWidth(), 20);
    EXPECT_EQ(slider.maximumWidth(), 20);
    // Turning the slider must also lift the old height limit of 20, or it could not grow along its
    // new direction. QWIDGETSIZE_MAX is Qt's value for no maximum.
    EXPECT_EQ(slider.minimumHeight(), 40);
    EXPECT_EQ(slider.maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(slider.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

TEST_F(ColorSliderTest, SlidersMatchTheirReferences)
{
    ColorSlider* lightness = makeSlider(ColorSlider::HslLightness, hsl(0.6, 0.8, 0.3));
    EXPECT_TRUE(matchesReference(lightness, QStringLiteral("color_slider_lightness")));
    ColorSlider* alpha = makeSlider(ColorSlider::HsvAlpha, Color(0.1, 0.9, 0.9, 0.0, 0.35, Color::HSV), QSize(20, 120));
    EXPECT_TRUE(matchesReference(alpha, QStringLiteral("color_slider_alpha_vertical")));
}

// ---- the colour box -------------------------------------------------------

class ColorBoxTest : public ColorSliderTest
{
};

TEST_F(ColorBoxTest, APressSetsSaturationAndValueFromThePosition)
{
    auto* box = show(new ColorBox(), QSize(200, 100));
    // The HSL colour is converted to HSV by the box. Its hue of 0.5 has to survive the press,
    // which may change only saturation and value.
    box->setValue(hsl(0.5, 1.0, 0.5));
    QStringList events;
    Color reported;
    QObject::connect(box, &ColorBox::beginEditing, [&] { events << QStringLiteral("begin"); });
    QObject::connect(box, &ColorBox::colorChange, [&](const Color& c) {
        events << QStringLiteral("colorChange");
        reported = c;
    });
    QObject::connect(box, &ColorBox::endEditing, [&] { events << QStringLiteral("end"); });
    // QImage's cache key changes when the image is replaced or its pixels are modified, so an
    // equal key after the drag shows that nothing was rendered. The picture depends on the hue
    // alone, which a drag leaves as it is.
    const qint64 key = box->image().cacheKey();
    // Saturation is x / width = 100 / 200 = 0.5 and value is 1 - y / height = 1 - 25 / 100 = 0.75.
    mouse(box, QEvent::MouseButtonPress, QPoint(100, 25));
    EXPECT_EQ(events, QStringList({"begin", "colorChange"}));
    EXPECT_EQ(reported.format, Color::HSV);
    EXPECT_DOUBLE_EQ(reported.getSaturation(), 0.5);
    EXPECT_DOUBLE_EQ(reported.getValue(), 0.75);
    EXPECT_NEAR(reported.getHue(), 0.5, 1e-12);
    // Left of the box and below it: both coordinates clamp, giving saturation 0 and value 0 and no
    // numbers outside the range.
    mouse(box, QEvent::MouseMove, QPoint(-50, 500));
    EXPECT_DOUBLE_EQ(box->value().getSaturation(), 0.0);
    EXPECT_DOUBLE_EQ(box->value().getValue(), 0.0);
    mouse(box, QEvent::MouseButtonRelease, QPoint(-50, 500));
    EXPECT_EQ(events.last(), QStringLiteral("end"));
    EXPECT_EQ(box->image().cacheKey(), key) << "a drag does not re-render the image";
}

// No setValue call comes first, so the default colour must already be HSV. If it were in another
// format, the pressed saturation and value would be written into the wrong channels.
TEST_F(ColorBoxTest, AFreshBoxReportsThePressedSaturationAndValue)
{
    auto* box = show(new ColorBox(), QSize(200, 100));
    EXPECT_EQ(box->value().format, Color::HSV);
    Color reported;
    QObject::connect(box, &ColorBox::colorChange, [&](const Color& c) { reported = c; });
    mouse(box, QEvent::MouseButtonPress, QPoint(100, 25));
    EXPECT_EQ(reported.format, Color::HSV);
    EXPECT_DOUBLE_EQ(reported.getSaturation(), 0.5);
    EXPECT_DOUBLE_EQ(reported.getValue(), 0.75);
    mouse(box, QEvent::MouseButtonRelease, QPoint(100, 25));
}

TEST_F(ColorBoxTest, TheImageRunsSaturationAcrossAndValueDown)
{
    auto* box = show(new ColorBox(), QSize(200, 100));
    box->setValue(Color(0.0, 1.0, 1.0, 0.0, 1.0, Color::HSV));
    const QImage& image = box->image();
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 255, 255));
    // The last column stops one step short of saturation 1: 255 x (1/200).
    EXPECT_EQ(image.pixelColor(199, 0), QColor(255, 1, 1));
    // Half way down 100 rows the value is 0.5, and 255 x 0.5 = 127.5 is truncated to 127, not
    // rounded to 128.
    EXPECT_EQ(image.pixelColor(0, 50), QColor(127, 127, 127));
    const QImage shown = box->grab().toImage();
    // Seeing the same corner in the grabbed widget shows that the image is painted pixel for
    // pixel, without scaling or an offset.
    EXPECT_EQ(shown.pixelColor(199, 0), QColor(255, 1, 1));
}

TEST_F(ColorBoxTest, TheImageAgreesWithQtsHsvConversionOnRandomHues)
{
    // Neither 97 nor 61 divides evenly into the channel range, so the samples meet many fractional
    // values where truncation and rounding can differ.
    auto* box = show(new ColorBox(), QSize(97, 61));
    // The fixed seed repeats the same hues on every run with the same standard library, so a
    // failure can be reproduced. Round 0 uses hue 0 exactly, the start of the range, which random
    // numbers would hardly hit.
    std::mt19937 random(46);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 12; ++round) {
        const double hue = round == 0 ? 0.0 : unit(random);
        // Saturation and value stay at 0.3 because they do not affect the image, which covers the
        // full range of both for whatever hue is set.
        box->setValue(Color(hue, 0.3, 0.3, 0.0, 1.0, Color::HSV));
        const QImage& image = box->image();
        int worst = 0;
        for (int i = 0; i < image.height(); i += 3) {
            for (int j = 0; j < image.width(); j += 2) {
                // Repeats the box's own mapping: saturation j / width and value 1 - i / height.
                // The casts to double matter, as integer division would give 0 for every sample.
                const QColor qt = QColor::fromHsvF(hue, double(j) / image.width(), 1.0 - double(i) / image.height());
                const QColor got = image.pixelColor(j, i);
                worst = std::max({worst, std::abs(got.red() - qt.red()), std::abs(got.green() - qt.green()),
                                  std::abs(got.blue() - qt.blue())});
            }
        }
        // The box truncates each channel; Qt rounds through 16 bits.
        EXPECT_LE(worst, 1) << "hue " << hue;
    }
}

// A widget that has not been shown has received no resize event. Setting a colour and even calling
// renderBox directly must then leave the image null, while the colour itself is still stored,
// converted to HSV.
TEST_F(ColorBoxTest, NothingIsRenderedBeforeTheFirstResize)
{
    ColorBox box;
    box.setValue(hsl(0.2, 0.5, 0.5));
    EXPECT_TRUE(box.image().isNull());
    box.renderBox();
    EXPECT_TRUE(box.image().isNull());
    EXPECT_EQ(box.value().format, Color::HSV);
}

TEST_F(ColorBoxTest, AMiddleButtonPressDoesNothingButItsReleaseEndsTheEdit)
{
    auto* box = show(new ColorBox(), QSize(200, 100));
    box->setValue(hsl(0.5, 1.0, 0.5));
    const Color before = box->value();
    QSignalSpy changes(box, &ColorBox::colorChange);
    QSignalSpy begins(box, &ColorBox::beginEditing);
    QSignalSpy ends(box, &ColorBox::endEditing);
    mouse(box, QEvent::MouseButtonPress, QPoint(10, 10), Qt::MiddleButton);
    mouse(box, QEvent::MouseMove, QPoint(50, 50), Qt::MiddleButton);
    EXPECT_EQ(changes.count() + begins.count(), 0);
    EXPECT_EQ(box->value(), before);
    // Unlike the slider, the box emits endEditing here although no beginEditing came before it, so
    // a receiver must not rely on the two signals arriving in pairs.
    mouse(box, QEvent::MouseButtonRelease, QPoint(50, 50), Qt::MiddleButton);
    EXPECT_EQ(ends.count(), 1);
}

// ---- the hue box ------------------------------------------------------------

TEST_F(ColorBoxTest, TheHueBoxsSlidersHaveSquareEnds)
{
    auto* hueBox = show(new HueBox(), QSize(200, 150));
    EXPECT_EQ(hueBox->hueSlider()->trackRadius(), 0);
    EXPECT_EQ(hueBox->hueSlider()->trackRadiusInUse(), 0);
    EXPECT_EQ(hueBox->alphaSlider()->trackRadiusInUse(), 0);
    EXPECT_EQ(hueBox->alphaSlider()->orientation(), Qt::Vertical);
    EXPECT_EQ(hueBox->hueSlider()->colorMode(), ColorSlider::HsvHue);
    // Alpha is the same number in each colour format, so this slider can use the RGB mode beside
    // an HSV hue slider.
    EXPECT_EQ(hueBox->alphaSlider()->colorMode(), ColorSlider::RgbAlpha);
    // With radius 0 the ends of the track are the ends of the range.
    ColorSlider* hue = hueBox->hueSlider();
    QTest::mouseClick(hue, Qt::LeftButton, Qt::NoModifier, QPoint(3, 10));
    EXPECT_DOUBLE_EQ(hue->value(), 0.0);
    // This is one pixel past the last column of the track, the position that maps to exactly 1;
    // the last column itself would give slightly less.
    QTest::mouseClick(hue, Qt::LeftButton, Qt::NoModifier, QPoint(hue->trackRect().x() + hue->trackRect().width(), 10));
    EXPECT_DOUBLE_EQ(hue->value(), 1.0);
}

TEST_F(ColorBoxTest, HueBoxSetValueEmitsNothingAndUpdatesEveryPart)
{
    auto* hueBox = show(new HueBox(), QSize(200, 150));
    QSignalSpy changes(hueBox, &HueBox::colorChange);
    QSignalSpy begins(hueBox, &HueBox::beginEditing);
    QSignalSpy ends(hueBox, &HueBox::endEditing);
    hueBox->setValue(Color(0.25, 0.5, 0.75, 0.0, 0.4, Color::HSV));
    EXPECT_EQ(changes.count() + begins.count() + ends.count(), 0);
    EXPECT_NEAR(hueBox->value().getHue(), 0.25, 1e-12);
    EXPECT_NEAR(hueBox->hueSlider()->value(), 0.25, 1e-12);
    EXPECT_NEAR(hueBox->alphaSlider()->value(), 0.4, 1e-12);
    // A block left in place after setValue would silence all later edits by the user, so both
    // objects must be free to emit again.
    EXPECT_FALSE(hueBox->signalsBlocked());
    EXPECT_FALSE(hueBox->colorBox()->signalsBlocked());
}

TEST_F(ColorBoxTest, HueBoxPassesEditsOnAsColours)
{
    auto* hueBox = show(new HueBox(), QSize(200, 150));
    hueBox->setValue(Color(0.0, 1.0, 1.0, 0.0, 1.0, Color::HSV));
    QStringList events;
    Color reported;
    QObject::connect(hueBox, &HueBox::beginEditing, [&] { events << QStringLiteral("begin"); });
    QObject::connect(hueBox, &HueBox::colorChange, [&](const Color& c) {
        events << QStringLiteral("colorChange");
        reported = c;
    });
    QObject::connect(hueBox, &HueBox::endEditing, [&] { events << QStringLiteral("end"); });

    ColorSlider* hue = hueBox->hueSlider();
    // Half of an odd width is rounded down, so the hue is only close to 0.5. The checks below
    // therefore compare with the slider's own value and not with a fixed number.
    const int middle = hue->trackRect().x() + hue->trackRect().width() / 2;
    QTest::mouseClick(hue, Qt::LeftButton, Qt::NoModifier, QPoint(middle, 10));
    // One click gives one colorChange. The hue edit also updates the colour box, and that inner
    // update must not come out as a second signal.
    EXPECT_EQ(events, QStringList({"begin", "colorChange", "end"}));
    EXPECT_NEAR(reported.getHue(), hue->value(), 1e-12);
    EXPECT_NEAR(hueBox->value().getHue(), hue->value(), 1e-12);
    // The box shows the new hue: its top-right corner is that hue, nearly
    // fully saturated.
    const QColor corner = hueBox->colorBox()->image().pixelColor(hueBox->colorBox()->width() - 1, 0);
    // The hue is worked back from 8-bit channels that were truncated, in a corner just short of
    // full saturation, so it can only match approximately.
    EXPECT_NEAR(corner.hueF(), hue->value(), 0.02);

    events.clear();
    ColorSlider* alpha = hueBox->alphaSlider();
    // The bottom row lies in the margin below the track and clamps to the low end of the vertical
    // range, which is alpha 0.
    QTest::mouseClick(alpha, Qt::LeftButton, Qt::NoModifier, QPoint(10, alpha->height() - 1));
    EXPECT_EQ(events, QStringList({"begin", "colorChange", "end"}));
    EXPECT_DOUBLE_EQ(reported.alpha(), 0.0);
    EXPECT_DOUBLE_EQ(hueBox->value().alpha(), 0.0);

    events.clear();
    QWidget* box = hueBox->colorBox();
    // The middle of the top row means saturation near 0.5 at full value. An odd width falls
    // slightly short, for example 75 / 151 = 0.497, which the tolerance of 0.01 covers.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->width() / 2, 0));
    EXPECT_EQ(events, QStringList({"begin", "colorChange", "end"}));
    EXPECT_NEAR(reported.getSaturation(), 0.5, 0.01);
}

TEST_F(ColorBoxTest, TheHueBoxMatchesItsReference)
{
    auto* hueBox = show(new HueBox(), QSize(200, 150));
    hueBox->setValue(Color(0.55, 0.6, 0.7, 0.0, 0.6, Color::HSV));
    EXPECT_TRUE(matchesReference(hueBox, QStringLiteral("hue_box")));
}

TEST_F(ColorBoxTest, HidingTheAlphaSlider)
{
    auto* hueBox = show(new HueBox(), QSize(200, 150));
    EXPECT_TRUE(hueBox->showAlpha());
    // isVisible is true only while the parents are shown too, so the hue box must be on screen for
    // this check to say anything about the slider.
    EXPECT_TRUE(hueBox->alphaSlider()->isVisible());
    hueBox->setShowAlpha(false);
    EXPECT_FALSE(hueBox->showAlpha());
    EXPECT_FALSE(hueBox->alphaSlider()->isVisible());
}

} // namespace color_slider_test
} // namespace krel::test
