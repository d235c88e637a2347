/*
 * Checks stroke geometry from stored paths to painted pixels. Most shape tests build an
 * adv_compound_shape_stroke from a graphic and hand it with a Stroke to addOffsetStrokesTo, where
 * Collect takes the rasteriser's place and keeps the vertices for measuring; others read the
 * shape's records or pull the curve converter by hand. The dash tests, and the end of the taper
 * test, go through GraphicRenderer and count covered pixels in a Buffer.
 */
#include "render_fixtures.h"

#include "kernel/render/adv_compound_shape_stroke.h"
#include "kernel/render/stroke_pipelines.h"

#include <limits>

namespace stroke_pipelines_test {

using namespace krel;
using namespace krel::test;

const trans_affine identity;

struct Out {
    double x;
    double y;
    unsigned cmd;
};

// Records what a chain adds, in the rasteriser's protocol.
struct Collect {
    // Holds commands as well as positions, without the final stop; repeated add_path calls append
    // to the same list.
    std::vector<Out> out;

    template <class VertexSource>
    void add_path(VertexSource& source, unsigned pathId)
    {
        double x = 0;
        double y = 0;
        // A vertex source has to be rewound before its first vertex() call. A command without a
        // position need not write x and y, so such an entry may hold the previous vertex's values;
        // readers must test is_vertex first.
        source.rewind(pathId);
        for (unsigned cmd = source.vertex(&x, &y); !agg::is_stop(cmd); cmd = source.vertex(&x, &y))
            out.push_back(Out {x, y, cmd});
    }

    bounds_d box() const
    {
        bounds_d b;
        for (const Out& o : out)
            if (agg::is_vertex(o.cmd))
                b.include(o.x, o.y);
        return b;
    }
};

void paintStroke(Graphic& g, double thickness)
{
    Material m;
    m.setFill(NoFill);
    m.setStrokeColor(rgb(0, 0, 0));
    m.setStrokeFill(ColorFill);
    Stroke s;
    s.setThickness(thickness);
    m.setStroke(s);
    g.material = m;
}

// Splits collected output into contours (by move-to) and gives each one's
// bounds and vertex count.
std::vector<std::pair<bounds_d, std::size_t>> contours(const Collect& c)
{
    std::vector<std::pair<bounds_d, std::size_t>> out;
    for (const Out& o : c.out) {
        // A move-to is a vertex too, so it opens a contour and is then counted in it: one move-to
        // and three line-tos give a count of 4. Vertices ahead of the first move-to are dropped.
        if (agg::is_move_to(o.cmd))
            out.emplace_back(bounds_d(), 0);
        if (agg::is_vertex(o.cmd) && !out.empty()) {
            out.back().first.include(o.x, o.y);
            ++out.back().second;
        }
    }
    return out;
}

bool near(const bounds_d& b, double x1, double y1, double x2, double y2)
{
    return std::fabs(b.x1 - x1) < 1e-9 && std::fabs(b.y1 - y1) < 1e-9 && std::fabs(b.x2 - x2) < 1e-9 &&
           std::fabs(b.y2 - y2) < 1e-9;
}

TEST(CompoundShapeStroke, ClosedSquareIsOffsetByTheHalfWidth)
{
    // The closed square has a path each way round: the one running as the
    // offset example grows by 2 with the outer (miter) join, the other
    // shrinks by 2 with the inner join; together the two rims of the stroke.
    Graphic g = polygon({point_d(0, 0), point_d(10, 0), point_d(10, 10), point_d(0, 10)});
    adv_compound_shape_stroke shape(&g, nullptr, 2.0, identity, 1.0);
    ASSERT_EQ(shape.strokePaths.size(), g.paths.size());
    Collect c;
    addOffsetStrokesTo(c, shape, Stroke());
    const auto parts = contours(c);
    ASSERT_EQ(parts.size(), 2u);
    int grown = 0;
    int shrunk = 0;
    for (const auto& part : parts) {
        EXPECT_EQ(part.second, 4u);
        grown += near(part.first, -2, -2, 12, 12);
        shrunk += near(part.first, 2, 2, 8, 8);
    }
    EXPECT_EQ(grown, 1);
    EXPECT_EQ(shrunk, 1);
    EXPECT_EQ(c.out.back().cmd, unsigned(agg::path_cmd_end_poly | agg::path_flags_close | agg::path_flags_ccw));
}

TEST(CompoundShapeStroke, BevelJoinsBevelOutsideAndChamferInside)
{
    Graphic g = polygon({point_d(0, 0), point_d(10, 0), point_d(10, 10), point_d(0, 10)});
    Stroke bevel;
    bevel.setOuterJoin(Stroke::OuterJoinBevel);
    bevel.setInnerJoin(Stroke::InnerJoinBevel);
    adv_compound_shape_stroke shape(&g, nullptr, 2.0, identity, 1.0);
    Collect c;
    addOffsetStrokesTo(c, shape, bevel);
    const auto parts = contours(c);
    ASSERT_EQ(parts.size(), 2u);
    for (const auto& part : parts) {
        // Two points per corner either way.
        EXPECT_EQ(part.second, 8u);
        // Bevels stay on the grown square's sides; chamfers cut back to 2
        // from the inner corner.
        EXPECT_TRUE(near(part.first, -2, -2, 12, 12) || near(part.first, 2, 2, 8, 8))
            << part.first.x1 << " " << part.first.y1 << " " << part.first.x2 << " " << part.first.y2;
    }
}

TEST(CompoundShapeStroke, ThicknessVariableTapersAStraightSpan)
{
    Graphic g = polygon({point_d(0, 0), point_d(100, 0)}, false);
    paintStroke(g, 4.0);
    DoubleVariable* t = g.variable<double>("thickness", PointComponent, 1.0);
    // The items are factors on the half-width of 2: 1.0 gives 2 at the first point and 3.0 gives 6
    // at the second.
    t->items.assign(g.points.size(), 1.0);
    t->items[1] = 3.0;
    ASSERT_FALSE(g.paths.empty());
    adv_compound_shape_stroke shape(&g, t, 2.0, identity, 1.0);
    ASSERT_FALSE(shape.strokePaths.empty());
    // Records carry 2 at the first point and 6 at the second.
    bool sawTwo = false;
    bool sawSix = false;
    for (unsigned i = 0; i < shape.strokePaths[0]->size(); ++i) {
        const adv_vertex_dist& v = (*shape.strokePaths[0])[i];
        if (v.x == 0.0) {
            EXPECT_FLOAT_EQ(v.width, 2.0f);
        }
        if (v.x == 100.0) {
            EXPECT_FLOAT_EQ(v.width, 6.0f);
        }
        // The checks above run only when an end record is met, so the flags keep a loop that met
        // neither from passing.
        sawTwo = sawTwo || v.width == 2.0f;
        sawSix = sawSix || v.width == 6.0f;
    }
    EXPECT_TRUE(sawTwo && sawSix);
    Stroke butt;
    butt.setCap(Stroke::ButtCap);
    Collect c;
    addOffsetStrokesTo(c, shape, butt);
    // The outline reaches 2 from the line at its start and 6 at its end.
    double atStart = 0.0;
    double atEnd = 0.0;
    for (const Out& o : c.out) {
        if (!agg::is_vertex(o.cmd))
            continue;
        if (std::fabs(o.x) < 1e-9)
            atStart = std::max(atStart, std::fabs(o.y));
        if (std::fabs(o.x - 100) < 1e-9)
            atEnd = std::max(atEnd, std::fabs(o.y));
    }
    EXPECT_NEAR(atStart, 2.0, 1e-6);
    EXPECT_NEAR(atEnd, 6.0, 1e-6);
    // Rasterised, the band is about 4 wide at the middle.
    Buffer buf(120, 20);
    GraphicRenderer r;
    // The shift puts the line on y = 10 from x = 10 to 110. Column 60 is its middle, where the
    // half-width is 4 and the band about 8 rows high; at column 12 the half-width is about 2.08,
    // giving some 4 rows.
    r.render(buf.rows, &g, trans_affine::translation(10, 10), bounds_d());
    unsigned rowsAtStart = 0;
    unsigned rowsAtMiddle = 0;
    for (unsigned y = 0; y < 20; ++y) {
        rowsAtStart += buf.alpha(12, y) > 128;
        rowsAtMiddle += buf.alpha(60, y) > 128;
    }
    EXPECT_LT(rowsAtStart, rowsAtMiddle);
    EXPECT_NEAR(double(rowsAtMiddle), 8.0, 1.0);
}

TEST(CompoundShapeStroke, CurvesInterpolateTheWidthAlongTheirPosition)
{
    Graphic g;
    g.addPoint(point_d(0, 0));
    g.addPoint(point_d(100, 0));
    std::vector<Span> spans;
    spans.emplace_back(0u, 0u, 1u, point_d(0, 0), vector_d(30, 40), vector_d(-30, 40), point_d(100, 0));
    for (Span& s : spans)
        s.recalculate();
    g.createSegment(spans);
    g.recalculate();
    DoubleVariable* t = g.variable<double>("thickness", PointComponent, 1.0);
    t->items = {1.0, 3.0};
    adv_compound_shape_stroke shape(&g, t, 2.0, identity, 1.0);
    ASSERT_FALSE(shape.strokePaths.empty());
    shape.pathIndex = 0;
    shape.rewind(0);
    adv_conv_curve<adv_compound_shape_stroke> curve(shape);
    curve.rewind(0);
    double x = 0;
    double y = 0;
    float w = 0;
    float s = 0;
    std::vector<float> widths;
    for (unsigned cmd = curve.vertex(&x, &y, &w, &s); !agg::is_stop(cmd); cmd = curve.vertex(&x, &y, &w, &s)) {
        widths.push_back(w);
        if (widths.size() > 10000)
            break;
    }
    ASSERT_GT(widths.size(), 6u);
    EXPECT_FLOAT_EQ(widths.front(), 2.0f);
    // Along the curve the width rises from 2 to 6 monotonically.
    bool reachedSix = false;
    for (std::size_t i = 1; i < widths.size(); ++i) {
        // The flag is set before the comparison, so neither the step onto 6 nor what follows is
        // compared. The exact match needs the end record's width to come through unchanged.
        if (widths[i] == 6.0f)
            reachedSix = true;
        if (!reachedSix) {
            EXPECT_GE(widths[i], widths[i - 1]) << i;
        }
    }
    EXPECT_TRUE(reachedSix);
}

TEST(CompoundShapeStroke, CreateStrokePathsAppends)
{
    Graphic g = rectangle(0, 0, 10, 10);
    adv_compound_shape_stroke shape(&g, nullptr, 1.0, identity, 1.0);
    const std::size_t once = shape.strokePaths.size();
    ASSERT_GT(once, 0u);
    // The constructor has already made the paths once; a second call adds another set and does not
    // replace the first.
    shape.createStrokePaths();
    EXPECT_EQ(shape.strokePaths.size(), 2 * once);
}

struct DashCase {
    double dash;
    double gap;
};

class UnwalkableDashes : public ::testing::TestWithParam<DashCase> {};

// A line stroked with the pattern; returns how many pixels along it are
// covered.
unsigned coveredAlongLine(const std::vector<Stroke::Dash>& dashes)
{
    Graphic g = polygon({point_d(2, 5), point_d(78, 5)}, false);
    paintStroke(g, 2.0);
    Stroke s = g.material.stroke();
    s.setCap(Stroke::ButtCap);
    s.setDashes(dashes);
    s.setDashMode(Stroke::Absolute);
    g.material.setStroke(s);
    Buffer buf(80, 10);
    GraphicRenderer r;
    r.render(buf.rows, &g, identity, bounds_d());
    unsigned covered = 0;
    // Columns 3 to 76 are 74 pixels, one in from either end of the line. Partly covered pixels at
    // dash ends do not count, so 74 means an unbroken line.
    for (unsigned x = 3; x < 77; ++x)
        covered += buf.alpha(x, 5) == 255;
    return covered;
}

TEST_P(UnwalkableDashes, AreDrawnSolid)
{
    const DashCase c = GetParam();
    EXPECT_EQ(coveredAlongLine({{c.dash, c.gap}}), 74u);
}

// A zero period, a NaN in either place, a negative dash, a tiny period and an infinite dash. The
// 1e-9 pair would need 76 / 2e-9, or 3.8e10, periods to cover the line.
INSTANTIATE_TEST_SUITE_P(Patterns, UnwalkableDashes,
                         ::testing::Values(DashCase {0, 0}, DashCase {std::numeric_limits<double>::quiet_NaN(), 4},
                                           DashCase {4, std::numeric_limits<double>::quiet_NaN()},
                                           DashCase {-4, 4}, DashCase {1e-9, 1e-9},
                                           DashCase {std::numeric_limits<double>::infinity(), 1}));

TEST(StrokePipelines, WalkableDashesLeaveGaps)
{
    const unsigned covered = coveredAlongLine({{4, 4}});
    // With a dash starting at x = 2, 38 of the 74 counted pixels are covered: 3 in the first and
    // last dash, 4 in the eight between. The limits leave room for another phase.
    EXPECT_GT(covered, 25u);
    EXPECT_LT(covered, 50u);
}

TEST(StrokePipelines, HugeDashOffsetStillDashes)
{
    Graphic g = polygon({point_d(2, 5), point_d(78, 5)}, false);
    paintStroke(g, 2.0);
    Stroke s = g.material.stroke();
    s.setDashes({{4, 4}});
    s.setDashMode(Stroke::Absolute);
    // Taking 8 off a double of this size leaves it unchanged, so reducing the offset by repeated
    // subtraction would not end. The check below asks only that something is drawn, not at which
    // phase.
    s.setDashOffset(1e300);
    g.material.setStroke(s);
    Buffer buf(80, 10);
    GraphicRenderer r;
    r.render(buf.rows, &g, identity, bounds_d());
    EXPECT_FALSE(buf.allZero());
}

} // namespace stroke_pipelines_test
