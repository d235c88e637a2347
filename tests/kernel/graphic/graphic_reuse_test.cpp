// Merging without measuring again and copying into a graphic that already
// holds lists must leave exactly what the plain merge and the copy
// constructor leave.

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/segment.h"

#include "graphic_equality.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace graphic_reuse_test {

using namespace krel;
using krel::test::expectSameGraphic;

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
