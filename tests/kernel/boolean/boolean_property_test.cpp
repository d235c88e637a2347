#include "boolean_checks.h"
#include "boolean_corpus.h"

#include "kernel/boolean/graphic_booleaner.h"
#include "kernel/boolean/boolean_support.h"
#include "kernel/geometry/fb_bezier_intersection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace boolean_property_test {

using namespace krel;
using namespace krel::test;

using Mode = GraphicBooleaner::BooleanMode;

// The pairs this run checks: a slice in the ordinary run, every pair when
// KREL_BOOLEAN_CORPUS gives a count (the full corpus is 5,000 pairs).
int corpusSize()
{
    if (const char* v = std::getenv("KREL_BOOLEAN_CORPUS")) {
        const int n = std::atoi(v);
        if (n > 0)
            return n;
    }
    return 1000;
}

TEST(BooleanProperty, SeededCorpusMatchesTheAreaReference)
{
    const int count = corpusSize();
    int failures = 0;
    std::string report;
    for (int i = 0; i < count; ++i) {
        CorpusMaker maker {std::uint64_t(i)};
        const CorpusPair pair = maker.make();
        const Graphic a = corpusGraphic(pair.a);
        const Graphic b = corpusGraphic(pair.b);
        const PairOutcome outcome = checkPair(a, b, "pair " + std::to_string(i) + " (" + pair.kind + ")");
        if (!outcome.ok) {
            ++failures;
            if (failures <= 20)
                report += outcome.message;
        }
    }
    EXPECT_EQ(failures, 0) << report;
}

// Corpus pairs that once failed, checked in every run whatever the slice.
class BooleanPropertyRegression : public ::testing::TestWithParam<int> {};

TEST_P(BooleanPropertyRegression, OnceFailingPairHolds)
{
    CorpusMaker maker {std::uint64_t(GetParam())};
    const CorpusPair pair = maker.make();
    const PairOutcome outcome = checkPair(corpusGraphic(pair.a), corpusGraphic(pair.b),
                                          "pair " + std::to_string(GetParam()) + " (" + pair.kind + ")");
    EXPECT_TRUE(outcome.ok) << outcome.message;
}

// Lost crossings near huge coordinates and between near-copies, nested
// shapes sharing an edge, tangent touches, slivers at tiny scales.
INSTANTIATE_TEST_SUITE_P(Pairs, BooleanPropertyRegression,
                         ::testing::Values(5, 7, 32, 51, 95, 114, 128, 176, 260, 289, 302, 689, 797, 1508, 2979, 4238,
                                           4643));

// Modes that make no region still take every pair without harm.
TEST(BooleanProperty, OtherModesTakeTheCorpus)
{
    const int count = std::min(corpusSize(), 300);
    for (int i = 0; i < count; ++i) {
        CorpusMaker maker {std::uint64_t(i)};
        const CorpusPair pair = maker.make();
        const Graphic b = corpusGraphic(pair.b);
        for (Mode mode : {GraphicBooleaner::Intersection, GraphicBooleaner::CreatePoints,
                          GraphicBooleaner::FindIntersections, GraphicBooleaner::RemoveStubs}) {
            Graphic a = corpusGraphic(pair.a);
            GraphicBooleaner op(&a, const_cast<Graphic*>(&b), mode);
            if (mode == GraphicBooleaner::CreatePoints) {
                EXPECT_EQ(a.points.size(), op.intersections.size()) << i;
            }
        }
    }
}

} // namespace boolean_property_test

namespace boolean_property_test {
TEST(BooleanPropertyDebug, One)
{
    const char* v = std::getenv("KREL_BOOLEAN_PAIR");
    if (!v)
        GTEST_SKIP();
    const int i = std::atoi(v);
    const int m = std::getenv("KREL_BOOLEAN_MODE") ? std::atoi(std::getenv("KREL_BOOLEAN_MODE")) : 1;
    CorpusMaker maker {std::uint64_t(i)};
    const CorpusPair pair = maker.make();
    Graphic a = corpusGraphic(pair.a);
    Graphic b = corpusGraphic(pair.b);
    auto dump = [](const Graphic& g, const char* name) {
        std::printf("%s: %zu points %zu segments\n", name, g.points.size(), g.segments.size());
        for (const Segment& s : g.segments) {
            std::printf("  seg closed=%d:", int(s.closed()));
            for (const Span& sp : s.spans)
                std::printf(" %u(%.6g,%.6g)%s", sp.startPoint, sp.startPosition.x, sp.startPosition.y, sp.type == Span::Curve ? "c" : "");
            std::printf(" ->%u(%.6g,%.6g)\n", s.last().endPoint, s.last().endPosition.x, s.last().endPosition.y);
        }
    };
    dump(a, "A");
    dump(b, "B");
    if (std::getenv("KREL_BOOLEAN_PAIRS_ENGINE")) {
        const point_d origin(0.5 * (a.bounds.x1 + a.bounds.x2), 0.5 * (a.bounds.y1 + a.bounds.y2));
        for (const Span& sa : a.segments[0].spans)
            for (const Span& sb : b.segments[0].spans) {
                FBBezierCurve ca = boolean_support::exactCurveFromSpan(sa, origin);
                FBBezierCurve cb = boolean_support::exactCurveFromSpan(sb, origin);
                ca.intersectionsWithBezierCurve(&cb, nullptr, [&](FBBezierIntersection* x, bool* stop) {
                    std::printf("engine %u x %u: %.9g %.9g\n", sa.index, sb.index, x->parameter1, x->parameter2);
                    delete x;
                    *stop = false;
                });
            }
    }
    GraphicBooleaner op(&a, &b, Mode(m));
    std::printf("%zu intersections\n", op.intersections.size());
    for (auto& r : op.intersections)
        std::printf("  span %d t %.12g / span %d s %.12g\n", r->curve1->spanIndex(), r->parameter1, r->curve2->spanIndex(), r->parameter2);
    dump(a, "result");
}
} // namespace boolean_property_test
