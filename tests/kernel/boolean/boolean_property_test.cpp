#include "boolean_checks.h"
#include "boolean_corpus.h"

#include "kernel/boolean/graphic_booleaner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace boolean_property_test {

using namespace krel;
using namespace krel::test;

using Mode = GraphicBooleaner::BooleanMode;

// The pairs this run checks: the whole corpus of 5,000 pairs (about 40 s
// under the sanitizers); KREL_BOOLEAN_CORPUS gives another count, for a
// quick slice or a longer run.
int corpusSize()
{
    if (const char* v = std::getenv("KREL_BOOLEAN_CORPUS")) {
        const int n = std::atoi(v);
        if (n > 0)
            return n;
    }
    return 5000;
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
                                           4643, 12142, 14985, 15473, 16491, 47815, 61581, 63721, 104321));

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

