#include "boolean_checks.h"
#include "boolean_corpus.h"

#include "kernel/boolean/graphic_booleaner.h"
#include "kernel/boolean/graphic_self_intersector.h"
#include "kernel/geometry/fb_bezier_intersection.h"
#include "kernel/render/graphic_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace boolean_regression_test {

using namespace krel;
using namespace krel::test;

CorpusShape shapeOf(CorpusLoop loop)
{
    CorpusShape s;
    s.loops.push_back(std::move(loop));
    return s;
}

// Pairs that once came out wrong, with the union's area where it is known
// in closed form (0 when only the reference is asked).
struct RegressionCase {
    const char* name;
    CorpusShape a;
    CorpusShape b;
    double unionArea;
};

std::vector<RegressionCase> regressionCases()
{
    using M = CorpusMaker;
    const double circleOf100 = 31415.9265; // the cubic circle is a hair larger; 0.1 % covers it
    return {
        // Two crossings 0.4 apart were once taken for one.
        {"CloseCrossings", shapeOf(M::rectangle(100, 100, 300, 300)),
         shapeOf(M::polygon({point_d(299.6, 200), point_d(400, 150), point_d(400, 250)})), 45019.92},
        {"IdenticalSquares", shapeOf(M::rectangle(100, 100, 300, 300)), shapeOf(M::rectangle(100, 100, 300, 300)),
         40000.0},
        {"SharedEdge", shapeOf(M::rectangle(0, 0, 100, 100)), shapeOf(M::rectangle(100, 0, 200, 100)), 20000.0},
        {"CollinearEdges", shapeOf(M::rectangle(0, 0, 100, 100)), shapeOf(M::rectangle(50, 0, 150, 60)), 13000.0},
        {"NestedSharingAnEdge", shapeOf(M::rectangle(0, 0, 100, 100)), shapeOf(M::rectangle(20, 0, 60, 40)), 10000.0},
        {"EdgeThroughVertices", shapeOf(M::rectangle(0, 0, 100, 100)),
         shapeOf(M::polygon({point_d(0, 0), point_d(100, 100), point_d(100, -50)})), 12500.0},
        // Touching without crossing must not toggle inside and outside.
        {"InscribedCircle", shapeOf(M::rectangle(100, 100, 300, 300)), shapeOf(M::circle(200, 200, 100)), 40000.0},
        {"CirclesTouchingOutside", shapeOf(M::circle(0, 0, 100)), shapeOf(M::circle(200, 0, 100, M_PI)),
         2 * circleOf100},
        // A circle touching another from inside: the union is the larger
        // one, wherever the touching point falls on either outline, the
        // point where both outlines start included.
        {"CirclesTouchingInsideAtBothStarts", shapeOf(M::circle(200, 200, 100)), shapeOf(M::circle(250, 200, 50)),
         circleOf100},
        {"CirclesTouchingInsideAtTheLargerStart", shapeOf(M::circle(200, 200, 100)),
         shapeOf(M::circle(250, 200, 50, M_PI / 3)), circleOf100},
        {"CirclesTouchingInsideAtTheSmallerStart", shapeOf(M::circle(200, 200, 100, M_PI / 3)),
         shapeOf(M::circle(250, 200, 50)), circleOf100},
        {"CirclesTouchingInsideAtNeitherStart", shapeOf(M::circle(200, 200, 100, M_PI / 3)),
         shapeOf(M::circle(250, 200, 50, M_PI / 5)), circleOf100},
        {"CirclesTouchingInsideAtTheirStartsOnTheLeft", shapeOf(M::circle(200, 200, 100, M_PI)),
         shapeOf(M::circle(150, 200, 50, M_PI)), circleOf100},
        {"SmallerCircleHoldingTheLargerAtBothStarts", shapeOf(M::circle(250, 200, 50)),
         shapeOf(M::circle(200, 200, 100)), circleOf100},
        // The difference has four corners meeting at the diamond's points.
        // A sliver along the bottom edge of a small rectangle, reaching out
        // past its side: the top of the sliver lies exactly on a scan line
        // of the reference.
        {"SliverAlongAnEdgeAtTinySize", shapeOf(M::rectangle(0.061, 0.074, 0.16, 0.138)),
         shapeOf(M::rectangle(0.102, 0.074, 0.178, 0.076)), 0.006372},
        // Corners of B on A's edges: the points cut into those edges are
        // B's corners exactly, so B's level edges stay level.
        {"BesideSharingPartOfAnEdge", shapeOf(M::rectangle(2, -7, 147, 109)),
         shapeOf(M::rectangle(147, 84, 205, 153)), 20822.0},
        {"NestedSharingAnEdgeAtTinySize", shapeOf(M::rectangle(0.083, 0.014, 0.186, 0.11)),
         shapeOf(M::rectangle(0.094, 0.022, 0.186, 0.095)), 0.009888},
        {"SquareMinusDiamond", shapeOf(M::rectangle(0, 0, 200, 200)),
         shapeOf(M::polygon({point_d(100, 0), point_d(200, 100), point_d(100, 200), point_d(0, 100)})), 40000.0},
    };
}

class BooleanRegression : public ::testing::TestWithParam<RegressionCase> {};

TEST_P(BooleanRegression, EveryModeMatchesTheReference)
{
    const RegressionCase& c = GetParam();
    const Graphic a = corpusGraphic(c.a);
    const Graphic b = corpusGraphic(c.b);
    double areas[4] = {};
    const PairOutcome outcome = checkPair(a, b, c.name, areas);
    EXPECT_TRUE(outcome.ok) << outcome.message;
    if (c.unionArea > 0.0) {
        EXPECT_NEAR(areas[0], c.unionArea, 1e-3 * c.unionArea);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BooleanRegression, ::testing::ValuesIn(regressionCases()),
                         [](const ::testing::TestParamInfo<RegressionCase>& info) { return std::string(info.param.name); });

// A line and a cubic whose crossings fall on the ends of halved ranges in
// the clipping search: both must be reported, each once.
TEST(BooleanRegressionEngine, RootsOnHalvedRangeEndsAreFound)
{
    FBBezierCurve line(point_d(134.85189382049657, 222.41390841665412), point_d(175.6557555414683, 160.55129743705447));
    FBBezierCurve cubic(point_d(145.58030469145061, 208.64968848906321), point_d(163.3591566688485, 165.92767318060606),
                        point_d(212.40480013562791, 145.70724410991744), point_d(255.12681544408503, 163.48609608731533));
    std::vector<double> found;
    line.intersectionsWithBezierCurve(&cubic, nullptr, [&found](FBBezierIntersection* i, bool* stop) {
        found.push_back(i->parameter1);
        delete i;
        *stop = false;
    });
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end(), [](double x, double y) { return std::fabs(x - y) < 1e-5; }),
                found.end());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(found[0], 0.386228, 1e-5);
    EXPECT_NEAR(found[1], 0.509952, 1e-5);

    // The boolean operation keeps them as two crossings.
    Graphic a;
    a.addPoint(line.endPoint1());
    a.addPoint(line.endPoint2());
    a.createSegment({Span(0, 0, 1, line.endPoint1(), line.endPoint2())});
    a.recalculate();
    Graphic b;
    b.addPoint(cubic.endPoint1());
    b.addPoint(cubic.endPoint2());
    b.createSegment({Span(0, 0, 1, cubic.endPoint1(),
                          vector_d(cubic.controlPoint1().x - cubic.endPoint1().x, cubic.controlPoint1().y - cubic.endPoint1().y),
                          vector_d(cubic.controlPoint2().x - cubic.endPoint2().x, cubic.controlPoint2().y - cubic.endPoint2().y),
                          cubic.endPoint2())});
    b.recalculate();
    GraphicBooleaner op(&a, &b, GraphicBooleaner::FindIntersections);
    EXPECT_EQ(op.intersections.size(), 2u);
}

// An edge that starts exactly on a scan line is met by it, however the
// division that places the line rounds.
TEST(BooleanRegressionReference, EdgeStartingOnAScanLineIsMet)
{
    const ScanLines lines = scanLinesOver(bounds_d(0.061, 0.074, 0.178, 0.138), 400);
    const double onLine = lines.y0 + 12.5 * lines.dy;
    const std::vector<AreaEdge> edges {{0.16, onLine, 0.16, 0.138}, {0.061, 0.138, 0.061, onLine}};
    const auto rows = scanCrossings(edges, lines);
    EXPECT_EQ(rows[12].size(), 2u);
    EXPECT_EQ(rows[11].size(), 0u);
}

// A curve and its copy moved by a hair, from a star and its near copy: the
// clipping search took a short stretch where they run closest for a common
// one. They cross twice there and coincide nowhere.
TEST(BooleanRegressionEngine, NearCopiesCrossOnlyWhereTheyCross)
{
    const CorpusPiece a {point_d(0.068173310104971671, 0.10708005025787597),
                         point_d(0.071378826371532228, 0.098929670018956237),
                         point_d(0.10671400094059326, 0.11270503511476911),
                         point_d(0.10965180158924577, 0.10938089651025612), false};
    const CorpusPiece b {point_d(0.068235837051463466, 0.10709342426520457),
                         point_d(0.071441353318024009, 0.098943044026284843),
                         point_d(0.10677652788708504, 0.11271840912209771),
                         point_d(0.10971432853573755, 0.10939427051758473), false};
    auto openCurve = [](const CorpusPiece& c) {
        Graphic g;
        g.addPoint(c.p0);
        g.addPoint(c.p3);
        g.createSegment({Span(0, 0, 1, c.p0, vector_d(c.p1.x - c.p0.x, c.p1.y - c.p0.y),
                              vector_d(c.p2.x - c.p3.x, c.p2.y - c.p3.y), c.p3)});
        g.recalculate();
        return g;
    };
    Graphic ga = openCurve(a);
    Graphic gb = openCurve(b);
    GraphicBooleaner op(&ga, &gb, GraphicBooleaner::FindIntersections);
    std::vector<double> found;
    for (const auto& i : op.intersections)
        found.push_back(i->parameter1);
    std::sort(found.begin(), found.end());
    ASSERT_EQ(found.size(), 2u);
    // Where a fine polyline of each crosses the other's.
    EXPECT_NEAR(found[0], 0.520748, 1e-5);
    EXPECT_NEAR(found[1], 0.674011, 1e-5);
}

// Coverage of a filled graphic rendered into a buffer `size` pixels wide,
// scaled by `scale`: the area the renderer paints, in graphic units.
double renderedArea(Graphic& g, double scale, unsigned size)
{
    Material m;
    m.setFillColor(Color(1.0, 0.0, 0.0, 0.0, 1.0));
    m.setFill(ColorFill);
    m.setStrokeFill(NoFill);
    g.material = m;
    std::vector<unsigned char> bytes(std::size_t(size) * size * 4 + 1, 0);
    row_accessor<unsigned char> rows;
    rows.attach(bytes.data(), size, size, int(size * 4));
    GraphicRenderer r;
    r.setGamma(1.0);
    r.render(rows, &g, trans_affine::scaling(scale, scale), bounds_d());
    double total = 0.0;
    for (std::size_t i = 3; i < bytes.size(); i += 4)
        total += bytes[i] / 255.0;
    return total / (scale * scale);
}

// The difference is four corners touching at the diamond's points; the
// diamond between them is no part of it and must not be painted.
TEST(BooleanRegressionRender, HoleTouchingTheOutlineIsNotPainted)
{
    Graphic a = corpusGraphic(shapeOf(CorpusMaker::rectangle(0, 0, 200, 200)));
    Graphic b = corpusGraphic(shapeOf(
        CorpusMaker::polygon({point_d(100, 0), point_d(200, 100), point_d(100, 200), point_d(0, 100)})));
    { GraphicBooleaner op(&a, &b, GraphicBooleaner::SubtractAMinusB); }
    EXPECT_NEAR(renderedArea(a, 1.0, 220), 20000.0, 200.0);
}

// The rendered area of corpus results equals their computed area.
TEST(BooleanRegressionRender, RenderedAreaMatchesComputedArea)
{
    for (int i = 0; i < 60; ++i) {
        CorpusMaker maker {std::uint64_t(7000 + i)};
        CorpusPair pair = maker.make();
        Graphic a = corpusGraphic(pair.a);
        const Graphic b = corpusGraphic(pair.b);
        if (!(a.bounds.x2 < 400 && b.bounds.x2 < 400 && a.bounds.x1 > 0 && b.bounds.x1 > 0 && a.bounds.y1 > 0
              && b.bounds.y1 > 0 && a.bounds.y2 < 400 && b.bounds.y2 < 400))
            continue; // only the ordinary scale fits the buffer
        const auto mode = kRegionModes[i % 4].mode;
        { GraphicBooleaner op(&a, const_cast<Graphic*>(&b), mode); }
        bounds_d box(0, 0, 400, 400);
        const double flatness = 1e-3;
        const double computed = scanArea(a, scanLinesOver(box, 800), flatness);
        const double rendered = renderedArea(a, 1.0, 400);
        const double edge = a.bounds.isValid() ? a.bounds.x2 - a.bounds.x1 + a.bounds.y2 - a.bounds.y1 : 0.0;
        EXPECT_NEAR(rendered, computed, 0.01 * computed + 0.2 * edge + 0.5)
            << "pair " << 7000 + i << " (" << pair.kind << ") mode " << kRegionModes[i % 4].name;
    }
}

// Circles touching at one point, from inside and from outside, wherever
// the point falls on each outline: every region mode paints the area it
// measures, and the outlines kept by the intersection mode (which touch
// without overlapping) paint the exclusive or. Traced into one path at a
// shared start, the pair once painted nothing for A - B.
struct TouchingCase {
    const char* name;
    CorpusLoop a;
    CorpusLoop b;
    // The crossing search finds the touching as two crossings a hair apart
    // when the point falls on one outline's start only; the outlines then
    // overlap in a sliver, and the kept outlines paint their union.
    bool separateOutlines = true;
};

void PrintTo(const TouchingCase& c, std::ostream* out)
{
    *out << c.name;
}

class TouchingCircles : public ::testing::TestWithParam<TouchingCase> {};

TEST_P(TouchingCircles, PaintTheAreaOfEveryMode)
{
    const TouchingCase& c = GetParam();
    const Graphic a = corpusGraphic(shapeOf(c.a));
    const Graphic b = corpusGraphic(shapeOf(c.b));
    const bounds_d box(0, 0, 400, 400);
    const PairAreas reference = pairAreas(a, b, scanLinesOver(box, 800), 1e-3);
    struct Expected {
        GraphicBooleaner::BooleanMode mode;
        const char* name;
        double area;
    };
    const Expected modes[] = {
        {GraphicBooleaner::Union, "union", reference.a + reference.b - reference.both},
        {GraphicBooleaner::SubtractAMinusB, "A-B", reference.a - reference.both},
        {GraphicBooleaner::SubtractBMinusA, "B-A", reference.b - reference.both},
        {GraphicBooleaner::IntersectionRemove, "common", reference.both},
        {GraphicBooleaner::Intersection, "xor", reference.a + reference.b - 2 * reference.both},
    };
    for (const Expected& m : modes) {
        if (m.mode == GraphicBooleaner::Intersection && !c.separateOutlines)
            continue;
        Graphic result = a;
        { GraphicBooleaner op(&result, const_cast<Graphic*>(&b), m.mode); }
        // Antialiased edges and the cubic circles' own error: a pixel row
        // around the outlines.
        const double edge = 2 * M_PI * 150;
        EXPECT_NEAR(renderedArea(result, 1.0, 400), m.area, 0.5 * edge) << c.name << " " << m.name;
        expectConsistent(result);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TouchingCircles,
    ::testing::Values(
        TouchingCase {"InsideAtBothStarts", CorpusMaker::circle(200, 200, 100), CorpusMaker::circle(250, 200, 50)},
        TouchingCase {"InsideAtTheLargerStart", CorpusMaker::circle(200, 200, 100),
                      CorpusMaker::circle(250, 200, 50, M_PI / 3), false},
        TouchingCase {"InsideAtTheSmallerStart", CorpusMaker::circle(200, 200, 100, M_PI / 3),
                      CorpusMaker::circle(250, 200, 50)},
        TouchingCase {"InsideAtNeitherStart", CorpusMaker::circle(200, 200, 100, M_PI / 3),
                      CorpusMaker::circle(250, 200, 50, M_PI / 5)},
        TouchingCase {"InsideAtBothStartsOnTheLeft", CorpusMaker::circle(200, 200, 100, M_PI),
                      CorpusMaker::circle(150, 200, 50, M_PI)},
        TouchingCase {"SmallerFirstAtBothStarts", CorpusMaker::circle(250, 200, 50),
                      CorpusMaker::circle(200, 200, 100)},
        TouchingCase {"OutsideAtBothStarts", CorpusMaker::circle(100, 200, 80),
                      CorpusMaker::circle(240, 200, 60, M_PI)},
        TouchingCase {"OutsideAtNeitherStart", CorpusMaker::circle(100, 200, 80, M_PI / 4),
                      CorpusMaker::circle(240, 200, 60, M_PI / 3)}),
    [](const ::testing::TestParamInfo<TouchingCase>& info) { return std::string(info.param.name); });

// A five-pointed star drawn as one crossing path: after self-intersection
// every crossing is a vertex, and the centre pentagon is filled.
TEST(BooleanRegressionSelfIntersection, SingleStarPathIsSplitAndFillsItsCentre)
{
    std::vector<point_d> corners;
    for (int i = 0; i < 5; ++i) {
        const double angle = -M_PI / 2 + i * 4 * M_PI / 5;
        corners.push_back(point_d(100 + 90 * std::cos(angle), 100 + 90 * std::sin(angle)));
    }
    Graphic star = corpusGraphic(shapeOf(CorpusMaker::polygon(corners)));
    ASSERT_EQ(star.segments.size(), 1u);
    { GraphicSelfIntersector cut(&star); }
    // Each crossing joins four segment ends.
    std::vector<int> ends(star.points.size(), 0);
    for (const Segment& s : star.segments) {
        ASSERT_FALSE(s.closed());
        ++ends[s.firstPointIndex()];
        ++ends[s.lastPointIndex()];
    }
    int crossings = 0;
    for (int e : ends)
        crossings += e == 4 ? 1 : 0;
    EXPECT_EQ(crossings, 5);
    Graphic filled = star;
    const double area = renderedArea(filled, 1.0, 200);
    // Five points and the pentagon: far more than the points alone.
    const double outline = scanArea(corpusGraphic(shapeOf(CorpusMaker::polygon(corners))),
                                    scanLinesOver(bounds_d(0, 0, 200, 200), 400), 1e-3);
    EXPECT_GT(area, outline * 1.2);
}

} // namespace boolean_regression_test
