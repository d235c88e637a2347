#include "render_fixtures.h"

#include "kernel/render/graphic_renderer.h"

namespace overlay_strokes_test {

using namespace krel;
using namespace krel::test;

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
    EXPECT_EQ(one.alpha(9, 10), 0u);
    EXPECT_EQ(one.alpha(15, 10), 255u);
    EXPECT_EQ(one.alpha(3, 8), 0u);
}

TEST(OverlayStrokeTest, NothingToDrawLeavesTheTargetAlone)
{
    Buffer buf(10, 10);
    VertexPath p = line(1, 1, 8, 8);
    GraphicRenderer r;
    r.renderAggPath(buf.rows, p, trans_affine(), rgba8(255, 0, 0, 0), 2.0);
    VertexPath empty;
    r.renderAggPath(buf.rows, empty, trans_affine(), opaqueRed, 2.0);
    VertexPath single;
    single.move_to(4, 4);
    r.renderDashedAggPath(buf.rows, single, trans_affine(), opaqueRed, 2.0);
    r.renderDashedAggPath(buf.rows, p, trans_affine(), opaqueRed, 0.0);
    r.renderDashedAggPath(buf.rows, p, trans_affine(), opaqueRed, 1e-300);
    EXPECT_TRUE(buf.allZero());
    Buffer none(0, 5);
    r.renderAggPath(none.rows, p, trans_affine(), opaqueRed, 2.0);
}

TEST(OverlayStrokeTest, OverlapsCoverOnceWithATranslucentColour)
{
    Buffer buf(20, 20);
    VertexPath p = line(2, 10, 18, 10);
    p.move_to(10, 2);
    p.line_to(10, 18);
    GraphicRenderer().renderAggPath(buf.rows, p, trans_affine(), rgba8(0, 0, 255, 128), 3.0);
    EXPECT_EQ(buf.alpha(10, 10), buf.alpha(5, 10));
    EXPECT_EQ(buf.alpha(5, 10), 128u);
}

class FarAwayOverlayTest : public ::testing::TestWithParam<bool> {};

TEST_P(FarAwayOverlayTest, HugeCoordinatesStayInsideTheBuffer)
{
    // Rows wider than the picture: the padding must never be written.
    const unsigned w = 16;
    const unsigned h = 12;
    const unsigned stride = (w + 4) * 4;
    std::vector<std::uint8_t> bytes(std::size_t(stride) * (h + 2), 0);
    row_accessor<unsigned char> rows(bytes.data() + stride, w, h, int(stride));
    VertexPath p;
    p.move_to(-1, -1);
    p.line_to(1, 1);
    p.line_to(1, -1);
    p.end_poly(agg::path_flags_close);
    p.move_to(-1, 0.00000001);
    p.line_to(1, 0.00000001);
    const trans_affine far = trans_affine::scaling(1e9) * trans_affine::translation(8, 6);
    GraphicRenderer r;
    if (GetParam())
        r.renderDashedAggPath(rows, p, far, opaqueRed, 1.0);
    else
        r.renderAggPath(rows, p, far, opaqueRed, 1.0);
    bool inside = false;
    for (unsigned y = 0; y < h + 2; ++y) {
        for (unsigned x = 0; x < stride; ++x) {
            const bool inPicture = y >= 1 && y <= h && x < w * 4;
            if (!inPicture)
                EXPECT_EQ(bytes[std::size_t(y) * stride + x], 0u) << x << "," << y;
            else
                inside = inside || bytes[std::size_t(y) * stride + x] != 0;
        }
    }
    EXPECT_TRUE(inside);
}

INSTANTIATE_TEST_SUITE_P(SolidAndDashed, FarAwayOverlayTest, ::testing::Bool());

} // namespace overlay_strokes_test
