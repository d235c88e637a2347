/*
 * Strokes outlines whose width is given in screen pixels, solid and dashed, and checks the exact
 * coverage they leave in a buffer. The first tests call renderAggPath and renderDashedAggPath
 * directly and cover snapping, dash length, zoom, empty input and huge coordinates. The later ones
 * send long zigzags through OverlayStrokeCache, which keeps an outline from one frame to the next,
 * and demand the same bytes as a stroke made from scratch. There a frame is one stroke call
 * followed by endFrame.
 */
#include "render_fixtures.h"

#include "kernel/render/graphic_renderer.h"
#include "kernel/render/overlay_stroke_cache.h"

#include <cmath>

namespace overlay_strokes_test {

using namespace krel;
using namespace krel::test;

// The colour is given as red, green, blue, alpha, while the buffer holds blue first, so this reads
// back as {0, 0, 255, 255}.
const rgba8 opaqueRed(255, 0, 0, 255);

VertexPath line(double x1, double y1, double x2, double y2)
{
    VertexPath p;
    p.move_to(x1, y1);
    p.line_to(x2, y2);
    return p;
}

std::vector<unsigned> rowAlpha(const Buffer& b, unsigned y)
{
    std::vector<unsigned> out;
    for (unsigned x = 0; x < b.width; ++x)
        out.push_back(b.alpha(x, y));
    return out;
}

TEST(OverlayStrokeTest, VerticesSnapToPixelCentres)
{
    Buffer buf(14, 10);
    // The ends snap to (2.5, 4.5) and (9.5, 4.5), so a stroke one pixel wide fills row 4 exactly.
    // Unsnapped, the left end would cover y from about 4.2 to 5.2 and spill into row 5.
    VertexPath p = line(2.3, 4.7, 9.8, 4.2);
    GraphicRenderer().renderAggPath(buf.rows, p, trans_affine(), opaqueRed, 1.0);
    for (unsigned y = 0; y < buf.height; ++y) {
        if (y == 4)
            continue;
        for (unsigned x = 0; x < buf.width; ++x)
            EXPECT_EQ(buf.alpha(x, y), 0u) << x << "," << y;
    }
    const std::vector<unsigned> expected {0, 0, 181, 255, 255, 255, 255, 255, 255, 181, 0, 0, 0, 0};
    EXPECT_EQ(rowAlpha(buf, 4), expected);
    EXPECT_EQ(buf.at(5, 4), (std::array<unsigned, 4> {0, 0, 255, 255}));

    // The path can be drawn again: its vertices are unchanged.
    Buffer again(14, 10);
    GraphicRenderer().renderAggPath(again.rows, p, trans_affine(), opaqueRed, 1.0);
    EXPECT_EQ(again.bytes, buf.bytes);
}

TEST(OverlayStrokeTest, DashesAreFourWidthsLong)
{
    Buffer buf(34, 14);
    VertexPath p = line(0.5, 10.5, 30.5, 10.5);
    GraphicRenderer().renderDashedAggPath(buf.rows, p, trans_affine(), opaqueRed, 1.5);
    for (unsigned x = 0; x < 34; ++x) {
        // A width of 1.5 gives dashes and gaps of 4 * 1.5 = 6 pixels. From x = 0.5 the dashes run
        // to 6.5, from 12.5 to 18.5 and from 24.5 to 30.5. Pixels 0, 6, 12, 18, 24 and 30 contain
        // a dash end and are only partly covered, so they are not checked.
        const bool on = (x >= 1 && x <= 5) || (x >= 13 && x <= 17) || (x >= 25 && x <= 29);
        if (on) {
            EXPECT_EQ(buf.alpha(x, 10), 255u) << x;
            EXPECT_EQ(buf.alpha(x, 9), 128u) << x;
            EXPECT_EQ(buf.alpha(x, 11), 128u) << x;
        } else if (x > 30 || (x >= 7 && x <= 11) || (x >= 19 && x <= 23)) {
            EXPECT_EQ(buf.alpha(x, 10), 0u) << x;
        }
    }
}

TEST(OverlayStrokeTest, WidthAndDashesStayInScreenPixelsUnderZoom)
{
    Buffer one(70, 24);
    VertexPath p = line(0.25, 5.25, 15.25, 5.25);
    GraphicRenderer().renderDashedAggPath(one.rows, p, trans_affine::scaling(2.0), opaqueRed, 1.5);
    // Doubled extent (x from 0.5 to 30.5 at row 10), same dash pattern.
    EXPECT_EQ(one.alpha(3, 10), 255u);
    // This pixel lies in the gap from 6.5 to 12.5. Had the dashes grown with the zoom, the first
    // would run from 0.5 to 12.5 and cover it.
    EXPECT_EQ(one.alpha(9, 10), 0u);
    EXPECT_EQ(one.alpha(15, 10), 255u);
    EXPECT_EQ(one.alpha(3, 8), 0u);
}

TEST(OverlayStrokeTest, NothingToDrawLeavesTheTargetAlone)
{
    Buffer buf(10, 10);
    VertexPath p = line(1, 1, 8, 8);
    GraphicRenderer r;
    // The calls share one buffer, checked once at the end: a colour with zero alpha, a path
    // without vertices, a single vertex, and a width of zero.
    r.renderAggPath(buf.rows, p, trans_affine(), rgba8(255, 0, 0, 0), 2.0);
    VertexPath empty;
    r.renderAggPath(buf.rows, empty, trans_affine(), opaqueRed, 2.0);
    VertexPath single;
    single.move_to(4, 4);
    r.renderDashedAggPath(buf.rows, single, trans_affine(), opaqueRed, 2.0);
    r.renderDashedAggPath(buf.rows, p, trans_affine(), opaqueRed, 0.0);
    // The width is above zero, but dashes of 4e-300 could not be stepped along a line about 9.9
    // long, so the call has to come back without drawing.
    r.renderDashedAggPath(buf.rows, p, trans_affine(), opaqueRed, 1e-300);
    EXPECT_TRUE(buf.allZero());
    // A target without columns; returning from the call is the whole check.
    Buffer none(0, 5);
    r.renderAggPath(none.rows, p, trans_affine(), opaqueRed, 2.0);
}

TEST(OverlayStrokeTest, OverlapsCoverOnceWithATranslucentColour)
{
    Buffer buf(20, 20);
    VertexPath p = line(2, 10, 18, 10);
    // The second bar is a subpath of the same path, so both are covered in one go. Blended one
    // after the other, the crossing would reach about 128 + 128 * 127 / 255 = 192 instead of 128.
    p.move_to(10, 2);
    p.line_to(10, 18);
    GraphicRenderer().renderAggPath(buf.rows, p, trans_affine(), rgba8(0, 0, 255, 128), 3.0);
    EXPECT_EQ(buf.alpha(10, 10), buf.alpha(5, 10));
    EXPECT_EQ(buf.alpha(5, 10), 128u);
}

// The parameter chooses the dashed stroke when true and the solid one when false.
class FarAwayOverlayTest : public ::testing::TestWithParam<bool> {};

TEST_P(FarAwayOverlayTest, HugeCoordinatesStayInsideTheBuffer)
{
    // Rows wider than the picture: the padding must never be written.
    const unsigned w = 16;
    const unsigned h = 12;
    const unsigned stride = (w + 4) * 4;
    // One spare row above the picture and one below, beside the four spare pixels at the end of
    // each row, catch writes on those sides. The accessor therefore starts one stride into the
    // vector.
    std::vector<std::uint8_t> bytes(std::size_t(stride) * (h + 2), 0);
    row_accessor<unsigned char> rows(bytes.data() + stride, w, h, int(stride));
    VertexPath p;
    p.move_to(-1, -1);
    p.line_to(1, 1);
    p.line_to(1, -1);
    p.end_poly(agg::path_flags_close);
    p.move_to(-1, 0.00000001);
    p.line_to(1, 0.00000001);
    // Scales first and then moves, so the origin lands on (8, 6) and the triangle's diagonal
    // crosses the picture there. The separate line ends up at y = 1e-8 * 1e9 + 6 = 16, just below
    // the 12 rows.
    const trans_affine far = trans_affine::scaling(1e9) * trans_affine::translation(8, 6);
    GraphicRenderer r;
    if (GetParam())
        r.renderDashedAggPath(rows, p, far, opaqueRed, 1.0);
    else
        r.renderAggPath(rows, p, far, opaqueRed, 1.0);
    bool inside = false;
    for (unsigned y = 0; y < h + 2; ++y) {
        for (unsigned x = 0; x < stride; ++x) {
            // Picture rows are counted from 1 because of the spare row on top, and x counts bytes,
            // so the picture ends at 16 * 4 = 64 of 80.
            const bool inPicture = y >= 1 && y <= h && x < w * 4;
            if (!inPicture)
                EXPECT_EQ(bytes[std::size_t(y) * stride + x], 0u) << x << "," << y;
            else
                inside = inside || bytes[std::size_t(y) * stride + x] != 0;
        }
    }
    // Without this, a renderer that dropped the far path altogether would pass.
    EXPECT_TRUE(inside);
}

INSTANTIATE_TEST_SUITE_P(SolidAndDashed, FarAwayOverlayTest, ::testing::Bool());

} // namespace overlay_strokes_test

namespace overlay_strokes_test {

// A zigzag of `n` vertices over a 200 x 120 buffer, going to and fro over
// the same few lines, with one vertex moved by `nudge` pixels down.
VertexPath zigzag(unsigned n, double nudge = 0.0)
{
    VertexPath p;
    for (unsigned i = 0; i < n; ++i) {
        const double x = i % 2 ? 185.3 : 14.6;
        // The heights repeat after eleven vertices, from 8.2 to 105.2. Of 2100 vertices the nudge
        // moves number 1050, whose height is 8.2 + 5 * 9.7 = 56.7; a nudge of 4 takes it to 60.7,
        // far enough to survive snapping to pixel centres.
        const double y = 8.2 + (i % 11) * 9.7 + (i == n / 2 ? nudge : 0.0);
        if (i == 0)
            p.move_to(x, y);
        else
            p.line_to(x, y);
    }
    return p;
}

// Something under the outline, so that the blend is checked, not only the
// coverage.
Buffer backdrop()
{
    Buffer b(200, 120);
    // The values depend only on the position, so two backdrops are identical and buffers drawn
    // over them can be compared byte for byte. Alpha runs from 128 to 255 by pixel number: pixel
    // 130 gets 128 + 2.
    for (std::size_t i = 0; i + 4 <= b.bytes.size(); i += 4) {
        b.bytes[i] = std::uint8_t(i * 7);
        b.bytes[i + 1] = std::uint8_t(i / 3);
        b.bytes[i + 2] = 40;
        b.bytes[i + 3] = std::uint8_t(128 + (i / 4) % 128);
    }
    return b;
}

// The yardstick for the cache: a new renderer on a new backdrop, with nothing kept from an earlier
// stroke. The path is taken by value, so the caller's own is left alone.
Buffer fresh(VertexPath p, const trans_affine& m, const rgba8& color, double width, bool dashed)
{
    Buffer b = backdrop();
    if (dashed)
        GraphicRenderer().renderDashedAggPath(b.rows, p, m, color, width);
    else
        GraphicRenderer().renderAggPath(b.rows, p, m, color, width);
    return b;
}

TEST(OverlayStrokeCacheTest, AKeptOutlineGivesThePixelsOfAFreshStroke)
{
    struct Case {
        const char* name;
        unsigned vertices;
        bool dashed;
        double width;
        trans_affine transform;
    };
    const Case cases[] = {
        {"long solid", 2100, false, 1.5, trans_affine()},
        {"long dashed", 2100, true, 1.5, trans_affine()},
        {"long, wide and scaled", 2100, false, 3.0, trans_affine(0.8, 0.0, 0.0, 0.8, 7.0, 3.0)},
        {"short, stroked each time", 40, false, 1.5, trans_affine()},
    };
    const rgba8 colours[] = {rgba8(255, 0, 0, 255), rgba8(0, 200, 255, 128), rgba8(10, 20, 30, 255)};
    for (const Case& c : cases) {
        // A new cache for each case, so no outline carries over from the case before.
        OverlayStrokeCache cache;
        // Frame after frame, in a new colour each time: the first strokes,
        // the others blend what was kept.
        for (const rgba8& colour : colours) {
            Buffer kept = backdrop();
            VertexPath p = zigzag(c.vertices);
            cache.stroke(kept.rows, p, c.transform, colour, c.width, c.dashed);
            cache.endFrame();
            EXPECT_EQ(kept.bytes, fresh(zigzag(c.vertices), c.transform, colour, c.width, c.dashed).bytes) << c.name;
        }
    }
}

TEST(OverlayStrokeCacheTest, AnythingThatShapesTheOutlineStrokesItAnew)
{
    const rgba8 red(255, 0, 0, 255);
    struct Case {
        const char* name;
        double nudge;
        bool dashed;
        double width;
        trans_affine transform;
    };
    // Each case differs from the first stroke, which is solid, 1.5 wide and untransformed, in one
    // respect only.
    const Case cases[] = {
        {"a moved vertex", 4.0, false, 1.5, trans_affine()},
        {"dashes", 0.0, true, 1.5, trans_affine()},
        {"another width", 0.0, false, 3.0, trans_affine()},
        {"another transform", 0.0, false, 1.5, trans_affine(1.0, 0.0, 0.0, 1.0, 4.0, 0.0)},
    };
    for (const Case& c : cases) {
        OverlayStrokeCache cache;
        Buffer first = backdrop();
        VertexPath p = zigzag(2100);
        cache.stroke(first.rows, p, trans_affine(), red, 1.5, false);
        cache.endFrame();
        Buffer second = backdrop();
        VertexPath q = zigzag(2100, c.nudge);
        cache.stroke(second.rows, q, c.transform, red, c.width, c.dashed);
        cache.endFrame();
        const Buffer expected = fresh(zigzag(2100, c.nudge), c.transform, red, c.width, c.dashed);
        EXPECT_EQ(second.bytes, expected.bytes) << c.name;
        // Shows that the change is visible at all; if it were not, reusing the old outline would
        // go unnoticed.
        EXPECT_NE(second.bytes, first.bytes) << c.name;
    }
    // A smaller target: nothing is drawn outside it.
    OverlayStrokeCache cache;
    Buffer big = backdrop();
    VertexPath p = zigzag(2100);
    cache.stroke(big.rows, p, trans_affine(), red, 1.5, false);
    cache.endFrame();
    Buffer small(50, 30);
    VertexPath q = zigzag(2100);
    // The kept outline was made for a target of 200 x 120 and now meets one of 50 x 30. The path
    // and settings are the same, so only the size of the target differs, and the result must equal
    // a direct stroke into a small buffer.
    cache.stroke(small.rows, q, trans_affine(), red, 1.5, false);
    Buffer expected(50, 30);
    VertexPath r = zigzag(2100);
    GraphicRenderer().renderAggPath(expected.rows, r, trans_affine(), red, 1.5);
    EXPECT_EQ(small.bytes, expected.bytes);
}

} // namespace overlay_strokes_test
