// The composite's own premultiplied source-over against the painter it
// stands in for: every route, opacity, offset and clip gives the painter's
// bytes.

#include "raster_test_util.h"

#include "kernel/raster/raster_utilities.h"
#include "kernel/raster/source_over_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace source_over_rows_test {

using namespace krel;

// Premultiplied pixels of every kind: clear, opaque, zero-alpha and the
// partly covered in between, no colour above its alpha.
void fillPremultiplied(Raster& r, std::uint32_t seed)
{
    std::mt19937 random(seed);
    for (unsigned y = 0; y < r.height(); ++y)
        for (unsigned x = 0; x < r.width(); ++x) {
            // Drawn for every pixel, even when the switch then replaces it, so two of the six
            // draws force a clear or opaque pixel and the other four keep this value.
            unsigned a = random() % 256;
            switch (random() % 6) {
            case 0: a = 0; break;
            case 1: a = 255; break;
            default: break;
            }
            unsigned char* p = krel::test::pixelAt(r, x, y);
            // Drawing from 0 to the alpha keeps each colour at or below it: with an alpha of 10
            // the colours run from 0 to 10. A clear pixel gets zero colours and takes no further
            // numbers from the generator.
            for (int c = 0; c < 3; ++c)
                p[c] = std::uint8_t(a ? random() % (a + 1) : 0);
            p[3] = std::uint8_t(a);
        }
    // The bytes went straight into the buffer, so the raster has to be told that they are
    // premultiplied.
    r.setIsPremultiplied(true);
}

// Blocks of four or eight pixels that are all opaque or all clear take the
// vector routes' shortcuts.
void addUniformRuns(Raster& r)
{
    // Every third row gets blocks of sixteen pixels with eight random ones between them. In a
    // raster 45 wide the blocks start at 0 and 24; one narrower than 16 is left as it was.
    for (unsigned y = 0; y < r.height(); y += 3)
        for (unsigned x = 0; x + 16 <= r.width(); x += 24)
            for (unsigned i = 0; i < 16; ++i) {
                unsigned char* p = krel::test::pixelAt(r, x + i, y);
                // The marked rows alternate: row 0 is clear, row 3 opaque, row 6 clear again.
                const std::uint8_t v = (y / 3) % 2 ? 255 : 0;
                std::memset(p, 0, 3);
                // The ramp from 0 to 135 makes neighbouring opaque pixels differ, so a block
                // copied to the wrong place shows in the bytes.
                p[0] = v ? std::uint8_t(i * 9) : 0;
                p[3] = v;
            }
}

// The arguments of one composite call that vary, with the name printed when its result differs.
struct Case
{
    const char* name;
    point_i placement;
    bounds_i clip;
    double opacity;
};

// The parameter is the number of the route to force. The route and painter overrides are set
// through free functions and outlast the call that sets them, so each test takes them back as soon
// as its composites are done, and TearDown does it again however the body ended.
class SourceOverRoutes : public ::testing::TestWithParam<int>
{
protected:
    void TearDown() override
    {
        // -1 withdraws the forced route and leaves the choice to the blend code.
        blend::forceSourceOverRoute(-1);
        RasterUtilities::forcePainterComposite(false);
    }
};

TEST_P(SourceOverRoutes, GiveThePaintersBytes)
{
    const int route = GetParam();
    // Routes are compared as numbers: one above the number reported while nothing is forced is
    // skipped. The question therefore comes before the first forceSourceOverRoute call.
    if (route > blend::sourceOverRoute())
        GTEST_SKIP() << "this processor lacks the route";
    // The source is 45 x 29 and the destination 61 x 37, so a placement at 40, 30 runs past the
    // right and bottom edges and one at x = 80 misses the picture. The backwards clip is the plain
    // one with its corners swapped. An opacity of 1.7 is outside the usual range and must still
    // match the painter.
    const Case cases[] = {
        {"inside", point_i(5, 7), bounds_i(), 1.0},
        {"over the left and top edges", point_i(-9, -4), bounds_i(), 1.0},
        {"over the right and bottom edges", point_i(40, 30), bounds_i(), 1.0},
        {"clipped", point_i(3, 2), bounds_i(10, 8, 47, 33), 1.0},
        {"clip given backwards", point_i(3, 2), bounds_i(47, 33, 10, 8), 1.0},
        {"clip outside the picture", point_i(3, 2), bounds_i(-30, -20, 70, 90), 1.0},
        {"empty clip area", point_i(3, 2), bounds_i(20, 8, 20, 33), 1.0},
        {"wholly outside", point_i(80, 3), bounds_i(), 1.0},
        {"half opacity", point_i(1, 1), bounds_i(), 0.5},
        {"odd opacity", point_i(-2, 5), bounds_i(4, 4, 50, 30), 0.37},
        {"nearly opaque", point_i(2, 3), bounds_i(), 0.999},
        {"nearly clear", point_i(2, 3), bounds_i(), 0.003},
        {"clear", point_i(2, 3), bounds_i(), 0.0},
        {"opacity beyond one", point_i(2, 3), bounds_i(), 1.7},
    };
    // A width of 45 is a multiple of neither four nor eight, so full rows end in a tail shorter
    // than a vector step.
    Raster source(45, 29, RGBA8, Color(0.0, 0.0, 0.0, 0.0, 0.0));
    fillPremultiplied(source, 11);
    addUniformRuns(source);
    Raster start(61, 37, RGBA8, Color(0.0, 0.0, 0.0, 0.0, 0.0));
    fillPremultiplied(start, 29);
    for (const point_d& origin : {point_d(0, 0), point_d(-6, 4)}) {
        start.position = origin;
        for (const Case& c : cases) {
            // Composite writes into its first argument, so each call works on its own copy and
            // every case begins from the same pixels.
            Raster painted(start);
            RasterUtilities::forcePainterComposite(true);
            RasterUtilities::composite(&painted, &source, SourceOver, c.placement, c.clip, c.opacity);
            // The painter has to be released before the second composite, which would otherwise
            // take the painter's way too and compare it with itself.
            RasterUtilities::forcePainterComposite(false);
            Raster blended(start);
            blend::forceSourceOverRoute(route);
            RasterUtilities::composite(&blended, &source, SourceOver, c.placement, c.clip, c.opacity);
            blend::forceSourceOverRoute(-1);
            // One byte count, taken from the painted raster, serves both buffers below, so unequal
            // row widths must stop the test before memcmp reads them.
            ASSERT_EQ(blended.scanWidth(), painted.scanWidth());
            // The whole buffer is compared, not just the area drawn on, so a byte changed outside
            // the clip or beside the source fails as well.
            EXPECT_EQ(std::memcmp(blended.pixelData(), painted.pixelData(),
                                  std::size_t(painted.scanWidth()) * painted.height()),
                      0)
                << c.name << " at origin " << origin.x << "," << origin.y;
        }
    }
}

// A seeded table of sources, placements, clips and opacities, drawn as a
// scene's layers are (onto a raster that may sit off the origin): each
// route gives the painter's bytes and the scalar route's. Sources are one
// to forty pixels wide, so rows end at every point of the vector steps;
// placements and clips reach past every border, clips down to one pixel;
// opacities include 0, 1 and the near ones; pixels are clear, opaque and
// between.
TEST_P(SourceOverRoutes, SeededTableGivesThePaintersAndTheScalarBytes)
{
    const int route = GetParam();
    if (route > blend::sourceOverRoute())
        GTEST_SKIP() << "this processor lacks the route";
    // The seed is fixed, so every route meets the same three hundred trials.
    std::mt19937 random(4711);
    // 1.0 stands twice, which gives full opacity two draws in seven.
    const double opacities[] = {0.0, 1.0, 1.0, 0.5, 0.37, 0.003, 0.999};
    Raster start(43, 23, RGBA8, Color(0.0, 0.0, 0.0, 0.0, 0.0));
    fillPremultiplied(start, 5);
    for (int trial = 0; trial < 300; ++trial) {
        const unsigned w = 1 + unsigned(random() % 40);
        const unsigned h = 1 + unsigned(random() % 12);
        Raster source(w, h, RGBA8, Color(0.0, 0.0, 0.0, 0.0, 0.0));
        // Each source gets a seed of its own from the table's generator. Only sources at least
        // sixteen pixels wide are changed by addUniformRuns below.
        fillPremultiplied(source, std::uint32_t(random()));
        if (trial % 3 == 0)
            addUniformRuns(source);
        start.position = trial % 4 == 0 ? point_d(-3, 2) : point_d(0, 0);
        // x runs from -15 to 44 and y from -10 to 23 over a picture of 43 x 23, so some sources
        // lie partly or wholly outside it.
        const point_i placement(int(random() % 60) - 15, int(random() % 34) - 10);
        bounds_i clip;
        switch (random() % 4) {
        case 0: break; // no clip
        // x runs from -2 to 44 and y from -2 to 24, while the picture's last pixel is 42, 22, so
        // the single pixel sometimes misses it.
        case 1: {
            // One pixel, somewhere on or near the picture.
            const int x = int(random() % 47) - 2;
            const int y = int(random() % 27) - 2;
            clip = bounds_i(x, y, x + 1, y + 1);
            break;
        }
        case 2: clip = bounds_i(-5, -5, 48, 28); break; // past every border
        default: {
            // The sizes added to this corner start at zero, so clips without any width or height
            // come up among the ordinary ones.
            const int x1 = int(random() % 50) - 5;
            const int y1 = int(random() % 30) - 5;
            clip = bounds_i(x1, y1, x1 + int(random() % 30), y1 + int(random() % 20));
            break;
        }
        }
        // Trials 7, 15, 23 and so on draw an opacity in thousandths from 0 to 1; the others pick
        // from the list.
        const double opacity = trial % 8 == 7 ? double(random() % 1001) / 1000.0
                                              : opacities[random() % (sizeof(opacities) / sizeof(opacities[0]))];
        Raster painted(start);
        RasterUtilities::forcePainterComposite(true);
        RasterUtilities::composite(&painted, &source, SourceOver, placement, clip, opacity);
        RasterUtilities::forcePainterComposite(false);
        Raster scalar(start);
        // Route 0 is the scalar one. With it as a second reference, a failure tells whether a
        // route departs from the painter alone or also from the scalar code. When the parameter is
        // itself 0, this second comparison sets the route against itself.
        blend::forceSourceOverRoute(0);
        RasterUtilities::composite(&scalar, &source, SourceOver, placement, clip, opacity);
        Raster blended(start);
        blend::forceSourceOverRoute(route);
        RasterUtilities::composite(&blended, &source, SourceOver, placement, clip, opacity);
        blend::forceSourceOverRoute(-1);
        const std::size_t bytes = std::size_t(painted.scanWidth()) * painted.height();
        // The clip can be found again from the trial number, as the seed fixes every draw before
        // it.
        const std::string where = "trial " + std::to_string(trial) + ": " + std::to_string(w) + " x "
                                + std::to_string(h) + " at " + std::to_string(placement.x) + ","
                                + std::to_string(placement.y) + ", opacity " + std::to_string(opacity);
        EXPECT_EQ(std::memcmp(blended.pixelData(), painted.pixelData(), bytes), 0) << where;
        EXPECT_EQ(std::memcmp(blended.pixelData(), scalar.pixelData(), bytes), 0) << where;
    }
}

// The list applies to every TEST_P of this suite, including those defined further down. Route 0
// runs too, which holds the scalar code to the painter's bytes.
INSTANTIATE_TEST_SUITE_P(Routes, SourceOverRoutes, ::testing::Values(0, 2, 3, 4));

TEST(SourceOverRows, EveryAlphaOverEveryDestinationByteMatchesThePainter)
{
    // A 256 x 256 source of one grey per column and alpha per row over a
    // destination of the transposed pattern: every pair of bytes meets.
    Raster source(256, 256, RGBA8, Color(0.0, 0.0, 0.0, 0.0, 0.0));
    Raster start(256, 256, RGBA8, Color(0.0, 0.0, 0.0, 0.0, 0.0));
    for (unsigned y = 0; y < 256; ++y)
        for (unsigned x = 0; x < 256; ++x) {
            unsigned char* s = krel::test::pixelAt(source, x, y);
            const std::uint8_t a = std::uint8_t(y);
            // Scaling by the alpha keeps the colour premultiplied: column 128 in row 100 gives
            // 12800 / 255 = 50. The other two channels are then 25 and 50, also within the alpha
            // of 100. In the last row the colour equals the column, so it takes every value from 0
            // to 255.
            const std::uint8_t c = std::uint8_t(x * a / 255);
            s[0] = c;
            s[1] = std::uint8_t(c / 2);
            s[2] = std::uint8_t(a - c);
            s[3] = a;
            unsigned char* d = krel::test::pixelAt(start, x, y);
            // The destination keeps the same rule: each of its three colours is at most y, its
            // alpha.
            d[0] = std::uint8_t(y * x / 255);
            d[1] = std::uint8_t(y / 3);
            d[2] = std::uint8_t(y - y * x / 255);
            d[3] = std::uint8_t(y);
        }
    source.setIsPremultiplied(true);
    start.setIsPremultiplied(true);
    for (double opacity : {1.0, 0.61}) {
        Raster painted(start);
        RasterUtilities::forcePainterComposite(true);
        RasterUtilities::composite(&painted, &source, SourceOver, point_i(0, 0), bounds_i(), opacity);
        // This test has no fixture to tidy up after it, so the painter must be released here, for
        // the next composite and for later tests alike.
        RasterUtilities::forcePainterComposite(false);
        Raster blended(start);
        // No route is forced, so this checks the one chosen by default on the processor at hand.
        RasterUtilities::composite(&blended, &source, SourceOver, point_i(0, 0), bounds_i(), opacity);
        EXPECT_EQ(std::memcmp(blended.pixelData(), painted.pixelData(),
                              std::size_t(painted.scanWidth()) * painted.height()),
                  0)
            << opacity;
    }
}

// Blocks a few pixels wide (glyphs), through the routes handed out for
// many small blocks: every width across the vector steps and their tails,
// with row strides of their own, against the scalar route.
TEST_P(SourceOverRoutes, SmallBlocksHandedOutGiveTheScalarBytes)
{
    const int route = GetParam();
    if (route > blend::sourceOverRoute())
        GTEST_SKIP() << "this processor lacks the route";
    std::mt19937 random(7);
    for (unsigned width = 1; width <= 37; ++width) {
        for (unsigned opacity : {256u, 200u}) {
            const unsigned rows = 5;
            // Three spare pixels end each source row, while destination rows are always 48 pixels
            // long. The widest block, 37 pixels starting two pixels in, ends at 39 and stays
            // within its row.
            const std::ptrdiff_t srcStride = std::ptrdiff_t(width + 3) * 4;
            const std::ptrdiff_t dstStride = 48 * 4;
            std::vector<std::uint8_t> src(std::size_t(srcStride) * rows);
            for (std::size_t i = 0; i < src.size(); i += 4) {
                // Premultiplied, with blank and opaque pixels among them.
                const unsigned kind = random() % 4;
                // One pixel in four is clear, one in four opaque, and the rest take any alpha.
                const std::uint8_t a = kind == 0 ? 0 : kind == 1 ? 255 : std::uint8_t(random() % 256);
                for (int c = 0; c < 3; ++c)
                    src[i + std::size_t(c)] = a ? std::uint8_t(random() % (a + 1u)) : 0;
                src[i + 3] = a;
            }
            std::vector<std::uint8_t> start(std::size_t(dstStride) * rows);
            // The destination is plain noise, not premultiplied, so the routes must also agree
            // where a colour exceeds its alpha.
            for (std::uint8_t& b : start)
                b = std::uint8_t(random());
            std::vector<std::uint8_t> expected = start;
            blend::forceSourceOverRoute(0);
            // The block function is fetched after the route is forced, not kept from before.
            // Starting eight bytes in leaves two pixels before each row that no route may touch.
            blend::sourceOverBlock()(expected.data() + 8, dstStride, src.data(), srcStride, width, rows, opacity);
            std::vector<std::uint8_t> got = start;
            std::vector<std::uint8_t> dense = start;
            blend::forceSourceOverRoute(route);
            blend::sourceOverBlock()(got.data() + 8, dstStride, src.data(), srcStride, width, rows, opacity);
            blend::sourceOverDenseBlock()(dense.data() + 8, dstStride, src.data(), srcStride, width, rows,
                                          opacity);
            blend::forceSourceOverRoute(-1);
            // The vectors are compared whole, so writes into the gaps between rows count as
            // differences.
            EXPECT_EQ(got, expected) << "width " << width << ", opacity " << opacity;
            EXPECT_EQ(dense, expected) << "dense, width " << width << ", opacity " << opacity;
        }
    }
}

// Rows built of runs, each run one kind of pixel, with run lengths around
// the vector steps (so that whole steps of one kind meet steps that mix
// kinds), over rows of odd widths starting at odd pixel and byte offsets:
// each route, through the automatic call and the block routes handed
// out, gives the scalar route's bytes. Seeded, so a failure repeats.
TEST_P(SourceOverRoutes, RunsOfOneKindGiveTheScalarBytes)
{
    const int route = GetParam();
    if (route > blend::sourceOverRoute())
        GTEST_SKIP() << "this processor lacks the route";
    // The order must match kindNames, and the draw modulo 6 below relies on there being six kinds.
    enum Kind { Clear, Opaque, Partial, ClearAlphaWithColour, OneAlpha, Mixed };
    const char* const kindNames[] = {"clear", "opaque", "partial", "clear alpha with colour", "one alpha", "mixed"};
    const unsigned runLengths[] = {1, 3, 4, 7, 8, 9, 15, 16, 17, 23, 24, 31, 32, 33, 48};
    // Byte offsets such as 1, 3 or 5 put the pixels themselves off a four-byte boundary; offsets
    // such as 12 and 28 only shift the row by whole pixels.
    struct Layout
    {
        unsigned width;
        unsigned rows;
        unsigned dstByteOffset;
        unsigned srcByteOffset;
    };
    const Layout layouts[] = {
        {1, 3, 0, 0}, {7, 2, 4, 0}, {8, 3, 0, 4}, {9, 2, 1, 0}, {15, 4, 0, 3}, {16, 2, 2, 2},
        {17, 3, 12, 28}, {31, 2, 5, 7}, {33, 3, 0, 0}, {47, 2, 16, 4}, {64, 3, 32, 0}, {67, 4, 3, 1},
        {129, 2, 8, 12}, {257, 2, 0, 0},
    };
    const unsigned opacities[] = {256, 255, 200, 128, 3};
    std::mt19937 random(20240611);
    // A pixel of the kind, premultiplied unless the kind says otherwise.
    const auto pixel = [&random](Kind kind, std::uint8_t* p, std::uint8_t runAlpha) {
        std::uint8_t a = 0;
        switch (kind) {
        case Clear: a = 0; break;
        case Opaque: a = 255; break;
        // 1 to 254, so a partial pixel can't turn out clear or opaque.
        case Partial: a = std::uint8_t(1 + random() % 254); break;
        case ClearAlphaWithColour: a = 0; break;
        case OneAlpha: a = runAlpha; break;
        case Mixed: {
            const unsigned k = random() % 3;
            a = k == 0 ? 0 : k == 1 ? 255 : std::uint8_t(random());
            break;
        }
        }
        // ClearAlphaWithColour breaks the premultiplied rule on purpose, with colours from 1 to
        // 255 over a zero alpha. It separates a shortcut that looks at the alpha alone from one
        // that looks at the whole pixel.
        for (int c = 0; c < 3; ++c)
            p[c] = kind == ClearAlphaWithColour ? std::uint8_t(1 + random() % 255)
                                                : a ? std::uint8_t(random() % (a + 1u)) : 0;
        p[3] = a;
    };
    for (const Layout& layout : layouts) {
        for (int trial = 0; trial < 6; ++trial) {
            // Strides are multiples of four, so a row keeps the byte offset of the first within a
            // pixel, while the random part moves its place relative to wider vector steps.
            const std::ptrdiff_t srcStride = std::ptrdiff_t(layout.width) * 4 + 4 * std::ptrdiff_t(random() % 5) + 64;
            const std::ptrdiff_t dstStride = std::ptrdiff_t(layout.width) * 4 + 4 * std::ptrdiff_t(random() % 7) + 32;
            // The 64 extra bytes cover the start offsets, the largest being 28 here and 32 in the
            // destination.
            std::vector<std::uint8_t> src(std::size_t(srcStride) * layout.rows + 64);
            std::string kinds;
            for (unsigned y = 0; y < layout.rows; ++y) {
                std::uint8_t* row = src.data() + layout.srcByteOffset + std::size_t(y) * std::size_t(srcStride);
                // x is advanced by the inner loop, which cuts the last run at the row's end.
                for (unsigned x = 0; x < layout.width;) {
                    const Kind kind = Kind(random() % 6);
                    const unsigned length = runLengths[random() % (sizeof(runLengths) / sizeof(runLengths[0]))];
                    const std::uint8_t runAlpha = std::uint8_t(1 + random() % 254);
                    // The text holds the length drawn, not the length that fitted: a row one pixel
                    // wide may read "x48".
                    kinds += std::string(kindNames[kind]) + " x" + std::to_string(length) + ", ";
                    for (unsigned i = 0; i < length && x < layout.width; ++i, ++x)
                        pixel(kind, row + 4 * std::size_t(x), runAlpha);
                }
                kinds += "| ";
            }
            std::vector<std::uint8_t> start(std::size_t(dstStride) * layout.rows + 64);
            for (std::uint8_t& b : start)
                b = std::uint8_t(random());
            for (unsigned opacity : opacities) {
                const std::uint8_t* from = src.data() + layout.srcByteOffset;
                // Every call gets a fresh copy of the same noise, so results of one opacity don't
                // feed the next.
                std::vector<std::uint8_t> expected = start;
                blend::forceSourceOverRoute(0);
                blend::sourceOverRowsPre8(expected.data() + layout.dstByteOffset, dstStride, from, srcStride,
                                          layout.width, layout.rows, opacity);
                blend::forceSourceOverRoute(route);
                std::vector<std::uint8_t> automatic = start;
                blend::sourceOverRowsPre8(automatic.data() + layout.dstByteOffset, dstStride, from, srcStride,
                                          layout.width, layout.rows, opacity);
                std::vector<std::uint8_t> block = start;
                blend::sourceOverBlock()(block.data() + layout.dstByteOffset, dstStride, from, srcStride,
                                         layout.width, layout.rows, opacity);
                std::vector<std::uint8_t> dense = start;
                blend::sourceOverDenseBlock()(dense.data() + layout.dstByteOffset, dstStride, from, srcStride,
                                              layout.width, layout.rows, opacity);
                blend::forceSourceOverRoute(-1);
                const std::string where = "width " + std::to_string(layout.width) + ", opacity "
                                        + std::to_string(opacity) + ", runs " + kinds;
                EXPECT_EQ(automatic, expected) << where;
                EXPECT_EQ(block, expected) << "block, " << where;
                EXPECT_EQ(dense, expected) << "dense, " << where;
            }
        }
    }
}

} // namespace source_over_rows_test
