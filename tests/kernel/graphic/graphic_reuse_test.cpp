// Merging without measuring again and copying into a graphic that already
// holds lists must leave exactly what the plain merge and the copy
// constructor leave.

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/segment.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace graphic_reuse_test {

using namespace krel;

void expectSameBounds(const bounds_d& a, const bounds_d& b, const char* what)
{
    EXPECT_EQ(a.isValid(), b.isValid()) << what;
    if (a.isValid() && b.isValid()) {
        EXPECT_EQ(a.x1, b.x1) << what;
        EXPECT_EQ(a.y1, b.y1) << what;
        EXPECT_EQ(a.x2, b.x2) << what;
        EXPECT_EQ(a.y2, b.y2) << what;
    }
}

void expectSameGraphic(const Graphic& a, const Graphic& b)
{
    ASSERT_EQ(a.points.size(), b.points.size());
    for (std::size_t i = 0; i < a.points.size(); ++i) {
        EXPECT_EQ(a.points[i].x, b.points[i].x) << "point " << i;
        EXPECT_EQ(a.points[i].y, b.points[i].y) << "point " << i;
    }
    EXPECT_EQ(a.spanCount, b.spanCount);
    EXPECT_EQ(a.flags, b.flags);
    expectSameBounds(a.bounds, b.bounds, "bounds");
    expectSameBounds(a.selfBounds, b.selfBounds, "self bounds");
    ASSERT_EQ(a.segments.size(), b.segments.size());
    for (std::size_t i = 0; i < a.segments.size(); ++i) {
        const Segment& s = a.segments[i];
        const Segment& t = b.segments[i];
        EXPECT_EQ(s.graphic, &a);
        EXPECT_EQ(t.graphic, &b);
        EXPECT_EQ(s.index, t.index);
        EXPECT_EQ(s.startIndex(), t.startIndex());
        EXPECT_EQ(s.lowestPoint, t.lowestPoint);
        EXPECT_EQ(s.highestPoint, t.highestPoint);
        EXPECT_EQ(s.length, t.length);
        expectSameBounds(s.bounds, t.bounds, "segment bounds");
        ASSERT_EQ(s.spans.size(), t.spans.size()) << "segment " << i;
        for (std::size_t k = 0; k < s.spans.size(); ++k) {
            const Span& x = s.spans[k];
            const Span& y = t.spans[k];
            EXPECT_EQ(x.startPoint, y.startPoint) << i << "/" << k;
            EXPECT_EQ(x.endPoint, y.endPoint) << i << "/" << k;
            EXPECT_EQ(x.index, y.index) << i << "/" << k;
            EXPECT_EQ(x.globalIndex, y.globalIndex) << i << "/" << k;
            EXPECT_EQ(x.type, y.type);
            EXPECT_EQ(x.startPosition.x, y.startPosition.x);
            EXPECT_EQ(x.startPosition.y, y.startPosition.y);
            EXPECT_EQ(x.endPosition.x, y.endPosition.x);
            EXPECT_EQ(x.endPosition.y, y.endPosition.y);
            EXPECT_EQ(x.controlOut.x, y.controlOut.x);
            EXPECT_EQ(x.controlOut.y, y.controlOut.y);
            EXPECT_EQ(x.controlIn.x, y.controlIn.x);
            EXPECT_EQ(x.controlIn.y, y.controlIn.y);
            EXPECT_EQ(x.length, y.length) << i << "/" << k;
            expectSameBounds(x.bounds, y.bounds, "span bounds");
        }
    }
    ASSERT_EQ(a.paths.size(), b.paths.size());
    for (std::size_t i = 0; i < a.paths.size(); ++i) {
        EXPECT_EQ(a.paths[i].graphic, &a);
        ASSERT_EQ(a.paths[i].segments.size(), b.paths[i].segments.size());
        for (std::size_t k = 0; k < a.paths[i].segments.size(); ++k) {
            EXPECT_EQ(a.paths[i].segments[k].segment, b.paths[i].segments[k].segment);
            EXPECT_EQ(a.paths[i].segments[k].reversed, b.paths[i].segments[k].reversed);
        }
    }
    EXPECT_EQ(a.compoundPaths.size(), b.compoundPaths.size());
    EXPECT_EQ(a.exteriorPath().segments.size(), b.exteriorPath().segments.size());
    EXPECT_EQ(a.children.size(), b.children.size());
}

// Open and closed segments of lines and curves over shared and own points.
Graphic randomGraphic(std::mt19937& rng)
{
    std::uniform_real_distribution<double> coord(-300.0, 300.0);
    std::uniform_int_distribution<int> segmentCount(1, 4);
    std::uniform_int_distribution<int> spanCount(1, 8);
    Graphic g;
    const int segments = segmentCount(rng);
    for (int s = 0; s < segments; ++s) {
        const bool closed = rng() % 2 == 0;
        const int n = spanCount(rng) + (closed ? 1 : 0);
        const std::uint32_t base = std::uint32_t(g.points.size());
        const int pointsHere = closed ? n : n + 1;
        for (int i = 0; i < pointsHere; ++i)
            g.addPoint(point_d(coord(rng), coord(rng)));
        std::vector<Span> spans;
        for (int i = 0; i < n; ++i) {
            const std::uint32_t a = base + std::uint32_t(i);
            const std::uint32_t b = closed && i + 1 == n ? base : base + std::uint32_t(i + 1);
            if (rng() % 3 == 0)
                spans.push_back(Span(std::uint32_t(i), a, b, g.points[a], g.points[b]));
            else
                spans.push_back(Span(std::uint32_t(i), a, b, g.points[a], vector_d(coord(rng) * 0.3, coord(rng) * 0.3),
                                     vector_d(coord(rng) * 0.3, coord(rng) * 0.3), g.points[b]));
        }
        g.createSegment(spans);
    }
    g.recalculate();
    return g;
}

TEST(GraphicReuse, MeasuredMergeMatchesTheMergeOnASeededCorpus)
{
    std::mt19937 rng(59);
    for (int i = 0; i < 300; ++i) {
        const Graphic a = randomGraphic(rng);
        const Graphic b = randomGraphic(rng);
        Graphic plain = a;
        plain.mergeGraphic(b, trans_affine());
        Graphic measured = a;
        measured.mergeMeasuredGraphic(b);
        SCOPED_TRACE(i);
        expectSameGraphic(measured, plain);
    }
}

// Spans that were never measured, or whose point moved since, are measured
// by the merge all the same.
TEST(GraphicReuse, MeasuredMergeMeasuresWhatWasNotMeasured)
{
    std::mt19937 rng(60);
    for (int i = 0; i < 100; ++i) {
        const Graphic a = randomGraphic(rng);
        Graphic b;
        b.addPoint(point_d(0, 0));
        b.addPoint(point_d(100, 20));
        b.addPoint(point_d(40, 90));
        b.createSegment({Span(0, 0, 1, b.points[0], vector_d(30, -40), vector_d(10, -30), b.points[1]),
                         Span(1, 1, 2, b.points[1], b.points[2]), Span(2, 2, 0, b.points[2], b.points[0])});
        if (i % 2 == 1) {
            // Measured, then a point moved without measuring again.
            b.recalculate();
            b.points[1] = point_d(130, 50);
        }
        Graphic plain = a;
        plain.mergeGraphic(b, trans_affine());
        Graphic measured = a;
        measured.mergeMeasuredGraphic(b);
        SCOPED_TRACE(i);
        expectSameGraphic(measured, plain);
    }
}

// A graphic that held a larger (or smaller) one, with a child and a
// variable, becomes exactly the copy the constructor makes.
TEST(GraphicReuse, CopyIntoAUsedGraphicMatchesTheCopyConstructor)
{
    std::mt19937 rng(61);
    Graphic target;
    for (int i = 0; i < 200; ++i) {
        const Graphic source = randomGraphic(rng);
        if (i % 10 == 3) {
            Graphic child = randomGraphic(rng);
            target.children.push_back(child);
            target.variable<double>("thickness", PointComponent, 1.0);
        }
        target.copyFrom(source);
        const Graphic copy(source);
        SCOPED_TRACE(i);
        expectSameGraphic(target, copy);
        EXPECT_EQ(target.parent, nullptr);
        EXPECT_EQ(target.variables.size(), copy.variables.size());
    }
}

} // namespace graphic_reuse_test
