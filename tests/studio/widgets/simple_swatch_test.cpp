// The colour swatch: repaints only on a different colour, and shows the
// checkerboard through a translucent colour only.

#include "studio/widgets/simple_swatch.h"
#include "paint_counter.h"
#include "widget_fixture.h"

namespace krel::test {
namespace simple_swatch_test {

// Looks at the swatch from two sides: a PaintCounter tells whether setColor() led to a repaint,
// and grabbed pictures tell what was painted. The fixture adds nothing to WidgetTest and serves as
// the base of the parameterized alpha tests. Paints arrive through the event loop, so settle() has
// to run before a count is read.
class SimpleSwatchTest : public WidgetTest
{
};

TEST_F(SimpleSwatchTest, AnEqualColourDoesNotRepaint)
{
    auto* swatch = show(new SimpleSwatch(Color(0.2, 0.4, 0.6, 0.0, 1.0)), QSize(60, 40));
    // Lets the paints caused by showing the widget pass before the counter is attached.
    settle();
    auto* paints = new PaintCounter(swatch);
    // Equal channels and alpha in another form are the same colour.
    swatch->setColor(Color(0.2, 0.4, 0.6 * (1.0 + 1e-14), 0.0, 1.0));
    Color sameInHsv(0.2, 0.4, 0.6, 0.0, 1.0, Color::HSV);
    swatch->setColor(sameInHsv);
    settle();
    EXPECT_EQ(paints->count, 0);
    // Still RGB: the HSV colour with equal numbers was dropped whole, so its form was not taken
    // over either.
    EXPECT_EQ(swatch->color().format, Color::RGB);
    swatch->setColor(Color(0.2, 0.4, 0.7, 0.0, 1.0));
    settle();
    // At least one, since the window system may ask for further paints of its own.
    EXPECT_GE(paints->count, 1);
    EXPECT_DOUBLE_EQ(swatch->color().channels[2], 0.7);
}

struct SwatchCase
{
    Color color;
    bool checkerShows;
};

class SimpleSwatchAlphaTest : public SimpleSwatchTest, public ::testing::WithParamInterface<SwatchCase>
{
};

TEST_P(SimpleSwatchAlphaTest, TheCheckerboardShowsOnlyThroughATranslucentColour)
{
    auto* swatch = show(new SimpleSwatch(GetParam().color), QSize(60, 40));
    const QImage picture = swatch->grab().toImage();
    // The settings' checkerboard has 5-pixel cells: two neighbouring cells
    // differ under a translucent colour.
    const QColor first = picture.pixelColor(2, 2);
    const QColor second = picture.pixelColor(7, 2);
    EXPECT_EQ(first != second, GetParam().checkerShows)
        << first.name().toStdString() << " " << second.name().toStdString();
}

// Alpha is the fifth number. The CMYK case has 0.2 as its fourth channel and is still opaque, so
// it would fail if that channel were taken for alpha.
INSTANTIATE_TEST_SUITE_P(
    Alphas, SimpleSwatchAlphaTest,
    ::testing::Values(SwatchCase {Color(1.0, 0.0, 0.0, 0.0, 0.5), true},
                      SwatchCase {Color(0.5, 1.0, 0.5, 0.0, 0.5, Color::HSL), true},
                      SwatchCase {Color(1.0, 0.0, 0.0, 0.0, 1.0), false},
                      SwatchCase {Color(0.0, 1.0, 1.0, 0.0, 1.0, Color::HSV), false},
                      SwatchCase {Color(0.0, 1.0, 0.0, 0.2, 1.0, Color::CMYK), false}));

TEST_F(SimpleSwatchTest, EachFormIsShownAsItsOwnModel)
{
    // The last three cases would look different if their channels were read as RGB: the HSL red
    // would be a green, the HSV green a light cyan and the CMYK cyan a red. Hue is a fraction of
    // the full circle, so 1/3 is 120 degrees, which is green.
    const struct
    {
        Color color;
        QColor shown;
    } cases[] = {
        {Color(0.0, 0.0, 1.0, 0.0, 1.0), QColor(0, 0, 255)},
        {Color(0.0, 1.0, 0.5, 0.0, 1.0, Color::HSL), QColor(255, 0, 0)},
        {Color(1.0 / 3.0, 1.0, 1.0, 0.0, 1.0, Color::HSV), QColor(0, 255, 0)},
        {Color(1.0, 0.0, 0.0, 0.0, 1.0, Color::CMYK), QColor(0, 255, 255)},
    };
    for (const auto& c : cases) {
        auto* swatch = show(new SimpleSwatch(c.color), QSize(30, 30));
        EXPECT_EQ(swatch->grab().toImage().pixelColor(15, 15), c.shown) << c.shown.name().toStdString();
    }
}

} // namespace simple_swatch_test
} // namespace krel::test
