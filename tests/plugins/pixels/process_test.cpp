// The raster processes applied as the process stack applies them: each to
// a raster with a snapshot of its values.

#include "pixels_fixture.h"

#include "plugins/pixels/process/process_add_bg_color.h"
#include "plugins/pixels/process/process_flip.h"
#include "plugins/pixels/process/process_gradient_remap.h"
#include "plugins/pixels/process/process_resize.h"
#include "plugins/pixels/process/process_rotate.h"
#include "plugins/pixels/process/process_trim.h"

#include "kernel/paint/gradient.h"
#include "kernel/raster/color.h"

#include <gtest/gtest.h>

namespace krel::test {
namespace process_test {

using namespace krel::pixels;

// A raster whose pixel (x, y) holds B = x, G = y, R = 7, A = 255.
Raster* coordinateRaster(unsigned w, unsigned h)
{
    // The caller takes ownership; the tests hold the result in a unique_ptr.
    auto* r = new Raster(w, h, RGBA8, Color());
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            // Rows are stepped by scanWidth, not by w * 4, so the fill stays right if a row
            // carries padding. The casts widen the offset before the multiplication.
            unsigned char* p = r->pixelData() + std::size_t(y) * r->scanWidth() + std::size_t(x) * 4;
            // Coordinates are cut to one byte, so a side over 256 would repeat values and pixels
            // would no longer name their own position.
            p[0] = std::uint8_t(x);
            p[1] = std::uint8_t(y);
            p[2] = 7;
            p[3] = 255;
        }
    return r;
}

TEST(ProcessResize, RelativeAndAbsoluteSizes)
{
    ensurePixelKinds();
    ProcessResize resize;
    EXPECT_EQ(resize.parameterData(0, Parameter::NameRole).toString(), QStringLiteral("Dimensions"));
    EXPECT_EQ(resize.parameterData(2, Parameter::NameRole).toString(), QStringLiteral("Mode"));
    EXPECT_EQ(resize.parameter(2)->dirty(), 0x40082u);
    std::unique_ptr<Raster> input(solidRaster(200, 100, RGBA8, {10, 20, 30, 255}));
    // The default values are the relative mode at half size: 200x100 becomes 100x50.
    Raster half = resize.process(*input, resize.parameterValues());
    EXPECT_EQ(half.width(), 100u);
    EXPECT_EQ(half.height(), 50u);
    EXPECT_EQ(pixelAt(half, 50, 25), (std::vector<int> {10, 20, 30, 255}));

    QHash<unsigned int, QVariant> values = resize.parameterValues();
    // Only the mode changes here, so the 100x100 result is the default absolute size, and the 2:1
    // shape of the source is not kept.
    values[ProcessResize::ModeParameter] = 1;
    Raster square = resize.process(*input, values);
    EXPECT_EQ(square.width(), 100u);
    EXPECT_EQ(square.height(), 100u);

    // No size, a negative size and a missing value give an empty raster;
    // a huge factor stops at the raster limit.
    values[ProcessResize::PixelParameter] = QVariant::fromValue(point_d(0.0, 10.0));
    EXPECT_TRUE(resize.process(*input, values).isNull());
    values[ProcessResize::PixelParameter] = QVariant::fromValue(point_d(-5.0, 10.0));
    EXPECT_TRUE(resize.process(*input, values).isNull());
    EXPECT_TRUE(resize.process(*input, {}).isNull());
    std::unique_ptr<Raster> line(solidRaster(2, 1, RGBA8, {1, 2, 3, 255}));
    // Back to the relative mode. The negative pixel size set above is still in the values and must
    // have no effect on this result.
    values[ProcessResize::ModeParameter] = 0;
    // 1e12 percent of 2 pixels is 2e10, more than 32 bits hold, so the limit has to apply before
    // the width becomes an unsigned. The source is one row high and stays so at 100 percent, which
    // keeps the widest raster small in memory.
    values[ProcessResize::PercentParameter] = QVariant::fromValue(point_d(1e12, 100.0));
    const Raster wide = resize.process(*line, values);
    EXPECT_EQ(wide.width(), Raster::MaxDimension);
    EXPECT_EQ(wide.height(), 1u);
}

TEST(ProcessRotateAndFlip, TurnsAndMirrors)
{
    ensurePixelKinds();
    // Unequal sides make a swap of width and height visible, and each pixel's B and G tell which
    // source pixel it came from.
    std::unique_ptr<Raster> input(coordinateRaster(4, 3));
    ProcessRotate rotate;
    EXPECT_EQ(rotate.parameterData(0, Parameter::NameRole).toString(), QStringLiteral("Mode"));
    const Raster same = rotate.process(*input, {{0u, 0}});
    EXPECT_TRUE(samePixels(same, *input));
    // Mode 2 is the half turn: output (x, y) reads input (3 - x, 2 - y), so opposite corners trade
    // places.
    const Raster half = rotate.process(*input, {{0u, 2}});
    ASSERT_EQ(half.width(), 4u);
    ASSERT_EQ(half.height(), 3u);
    EXPECT_EQ(pixelAt(half, 0, 0), pixelAt(*input, 3, 2));
    EXPECT_EQ(pixelAt(half, 3, 2), pixelAt(*input, 0, 0));
    // A quarter turn swaps the sides; y runs down, so "90" turns clockwise.
    const Raster quarter = rotate.process(*input, {{0u, 1}});
    // The sizes are asserted, not just expected, because the reads below go to row 3, which a
    // raster still 4x3 would not have.
    ASSERT_EQ(quarter.width(), 3u);
    ASSERT_EQ(quarter.height(), 4u);
    // Output (x, y) reads input (y, 2 - x): the bottom left pixel lands top left, and (2, 3) takes
    // the top right one.
    EXPECT_EQ(pixelAt(quarter, 0, 0), pixelAt(*input, 0, 2));
    EXPECT_EQ(pixelAt(quarter, 2, 3), pixelAt(*input, 3, 0));
    const Raster threeQuarters = rotate.process(*input, {{0u, 3}});
    ASSERT_EQ(threeQuarters.width(), 3u);
    ASSERT_EQ(threeQuarters.height(), 4u);
    // The turn the other way reads input (3 - y, x), so the top right pixel lands top left.
    EXPECT_EQ(pixelAt(threeQuarters, 0, 0), pixelAt(*input, 3, 0));

    ProcessFlip flip;
    // Flip mode 2 mirrors both axes, which puts the same pixel at the origin as the half turn
    // above.
    const Raster both = flip.process(*input, {{0u, 2}});
    EXPECT_EQ(pixelAt(both, 0, 0), pixelAt(*input, 3, 2));
    const Raster horizontal = flip.process(*input, {{0u, 0}});
    EXPECT_EQ(pixelAt(horizontal, 0, 1), pixelAt(*input, 3, 1));
    const Raster vertical = flip.process(*input, {{0u, 1}});
    EXPECT_EQ(pixelAt(vertical, 1, 0), pixelAt(*input, 1, 2));
    // A mode outside the known ones falls back to the horizontal flip; it neither fails nor copies
    // the input.
    const Raster unknown = flip.process(*input, {{0u, 9}});
    EXPECT_TRUE(samePixels(unknown, horizontal));
}

TEST(ProcessTrim, CutsToTheContentWithPadding)
{
    ensurePixelKinds();
    ProcessTrim trim;
    EXPECT_EQ(trim.parameterData(0, Parameter::NameRole).toString(), QStringLiteral("Padding"));
    EXPECT_EQ(trim.parameter(0)->dirty(), 0u);
    std::unique_ptr<Raster> input(solidRaster(10, 10, RGBA8, {0, 0, 0, 0}));
    unsigned char* p = input->pixelData() + 4 * input->scanWidth() + 5 * 4;
    // The pixel at column 5, row 4 becomes opaque but stays black like its surroundings, so only
    // alpha can mark it as content.
    p[3] = 255;
    const Raster tight = trim.process(*input, {{0u, 0}});
    EXPECT_EQ(tight.width(), 1u);
    EXPECT_EQ(tight.height(), 1u);
    // Padding is added on every side: 1 + 2 + 2 = 5. The pixel lies far enough inside the 10x10
    // raster for the padding to fit within it.
    const Raster padded = trim.process(*input, {{0u, 2}});
    EXPECT_EQ(padded.width(), 5u);
    EXPECT_EQ(padded.height(), 5u);
    // The trim returns a new raster and leaves the size of its input alone.
    EXPECT_EQ(input->width(), 10u);
}

TEST(ProcessAddBGColor, CompositesOverTheColour)
{
    ensurePixelKinds();
    ProcessAddBGColor fill;
    EXPECT_EQ(fill.parameterData(0, Parameter::NameRole).toString(), QStringLiteral("Color"));
    const auto values = fill.parameterValues(); // opaque red
    // Grey and colour without alpha are copied unchanged.
    std::unique_ptr<Raster> grey(solidRaster(3, 2, Gray8, {77}));
    EXPECT_TRUE(samePixels(fill.process(*grey, values), *grey));
    std::unique_ptr<Raster> rgb(solidRaster(3, 2, RGB8, {1, 2, 3}));
    EXPECT_TRUE(samePixels(fill.process(*rgb, values), *rgb));

    std::unique_ptr<Raster> transparent(solidRaster(2, 2, RGBA8, {0, 0, 0, 0}, {}));
    transparent->setIsPremultiplied(true);
    const QHash<unsigned int, QVariant> halfBlue {
        {0u, QVariant::fromValue(Color(0.0, 0.0, 1.0, 0.0, 0.5, Color::RGB))}};
    const Raster filled = fill.process(*transparent, halfBlue);
    // The fill is stored premultiplied in B, G, R, A order: 1.0 * 0.5 * 255 = 127.5, cut to 127
    // and not rounded up, in both blue and alpha.
    EXPECT_EQ(pixelAt(filled, 1, 1), (std::vector<int> {127, 0, 0, 127}));
    EXPECT_TRUE(filled.isPremultiplied());

    std::unique_ptr<Raster> opaque(solidRaster(2, 2, RGBA8, {9, 99, 199, 255}));
    EXPECT_EQ(pixelAt(fill.process(*opaque, values), 0, 0), (std::vector<int> {9, 99, 199, 255}));

    // Straight white at half alpha over red is premultiplied first: no
    // channel wraps past full scale.
    std::unique_ptr<Raster> straight(solidRaster(1, 1, RGBA8, {255, 255, 255, 128}));
    straight->setIsPremultiplied(false);
    // White at alpha 128 premultiplies to 128 per channel, and red shows through with the
    // remaining 127: red and alpha reach 128 + 127 = 255, blue and green stay 128. Unmultiplied,
    // red would be 255 + 127 = 382, too much for a byte.
    EXPECT_EQ(pixelAt(fill.process(*straight, values), 0, 0), (std::vector<int> {128, 128, 255, 255}));

    std::unique_ptr<Raster> deep(solidRaster(1, 1, RGBA16, {0, 0, 0, 0}));
    deep->setIsPremultiplied(true);
    // Sixteen-bit pixels are filled at their own full scale, 65535, not 255.
    EXPECT_EQ(pixelAt(fill.process(*deep, values), 0, 0), (std::vector<int> {0, 0, 65535, 65535}));
}

TEST(ProcessGradientRemap, LooksUpLuminanceScaledByAlpha)
{
    ensurePixelKinds();
    ProcessGradientRemap remap;
    const auto values = remap.parameterValues();
    // White has luminance 1.0, so it takes the colour at the gradient's end. The default Gradient
    // stands for the one in the process's default values.
    const Color last = Gradient().colorAtPosition(1.0).convertedTo(Color::RGB);
    std::unique_ptr<Raster> white(solidRaster(120, 100, RGBA8, {255, 255, 255, 255}));
    const Raster out = remap.process(*white, values);
    EXPECT_TRUE(out.isPremultiplied());
    const std::vector<int> expected {int(last.blue() * last.alpha() * 255.0), int(last.green() * last.alpha() * 255.0),
                                     int(last.red() * last.alpha() * 255.0), int(last.alpha() * 255.0)};
    // The last pixel of the last row is read, so a loop that stops short would show.
    EXPECT_EQ(pixelAt(out, 119, 99), expected);
    std::unique_ptr<Raster> clear(solidRaster(3, 3, RGBA8, {40, 50, 60, 0}));
    // With alpha 0 the output is clear whatever colour the lookup finds, since the result is
    // scaled by the pixel's alpha.
    EXPECT_EQ(pixelAt(remap.process(*clear, values), 1, 1), (std::vector<int> {0, 0, 0, 0}));
    std::unique_ptr<Raster> grey(solidRaster(3, 3, Gray8, {40}));
    EXPECT_TRUE(samePixels(remap.process(*grey, values), *grey));
}

// Random straight pixels of every alpha through a translucent three-stop
// gradient, on rasters above and below the size where the process builds
// its byte tables: every byte is the per-pixel arithmetic's.
TEST(ProcessGradientRemap, EveryPixelIsTheLookupOfItsStraightLuminance)
{
    ensurePixelKinds();
    Gradient gradient(Color(0.1, 0.8, 0.3, 0.0, 0.6, Color::RGB), Color(0.9, 0.2, 0.7, 0.0, 1.0, Color::RGB));
    gradient.addColor(Color(0.5, 0.5, 1.0, 0.0, 0.3, Color::RGB), 0.4, 0.5);
    ProcessGradientRemap remap;
    auto values = remap.parameterValues();
    values.insert(0, QVariant::fromValue(gradient));
    struct Entry {
        double blue, green, red, alpha;
    };
    std::vector<Entry> table;
    // One entry for each luminance byte, with entry i taken at position i / 255, so both ends of
    // the gradient are included.
    for (int i = 0; i < 256; ++i) {
        const Color c = gradient.colorAtPosition(double(i) / 255.0).convertedTo(Color::RGB);
        table.push_back({c.blue(), c.green(), c.red(), c.alpha()});
    }
    // With 250 rows these widths give 75000 and 5000 pixels, one raster on each side of the size
    // limit.
    for (unsigned width : {300u, 20u}) {
        SCOPED_TRACE(width);
        std::unique_ptr<Raster> in(randomRaster(width, 250, RGBA8, 31));
        const Raster out = remap.process(*in, values);
        for (unsigned y = 0; y < in->height(); ++y)
            for (unsigned x = 0; x < in->width(); ++x) {
                const std::vector<int> p = pixelAt(*in, x, y);
                const double a = p[3] / 255.0;
                double b = p[0] / 255.0;
                double g = p[1] / 255.0;
                double r = p[2] / 255.0;
                // Alpha 0 is left out because it would divide by zero, and alpha 1 because
                // dividing would change nothing.
                if (a > 0.0 && a < 1.0) {
                    b /= a;
                    g /= a;
                    r /= a;
                }
                const double luminance = 0.21 * r + 0.72 * g + 0.07 * b;
                // Random colour can exceed its alpha, so the quotient can pass 1: bytes of 200 at
                // alpha 50 give luminance 4.0 and index 1020, which the clamp brings to 255.
                const Entry& c = table[std::size_t(std::min(255, std::max(0, int(255.0 * luminance))))];
                // The pixel's alpha times the gradient's; it scales the colours as well, which
                // makes the expected pixel premultiplied.
                const double alpha = a * c.alpha;
                // The conversion truncates, so a product just under a whole number loses one. The
                // order of the multiplications therefore matters when matching the process byte
                // for byte.
                const std::vector<int> want {int(std::min(255.0, c.blue * alpha * 255.0)),
                                             int(std::min(255.0, c.green * alpha * 255.0)),
                                             int(std::min(255.0, c.red * alpha * 255.0)),
                                             int(std::min(255.0, alpha * 255.0))};
                // The assertion ends the test at the first wrong pixel and names its position,
                // where an expectation could report thousands.
                ASSERT_EQ(pixelAt(out, x, y), want) << x << "," << y;
            }
    }
}

} // namespace process_test
} // namespace krel::test
