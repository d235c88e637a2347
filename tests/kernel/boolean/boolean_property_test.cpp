#include "boolean_area.h"
#include "boolean_corpus.h"

#include "kernel/boolean/graphic_booleaner.h"
#include "kernel/geometry/fb_bezier_intersection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace boolean_property_test {

using namespace krel;
using namespace krel::test;

using Mode = GraphicBooleaner::BooleanMode;

// The region modes and the area each should have from A's, B's and the
// common area.
struct RegionMode {
    Mode mode;
    const char* name;
};
const RegionMode kRegionModes[] = {{GraphicBooleaner::Union, "union"},
                                   {GraphicBooleaner::SubtractAMinusB, "A-B"},
                                   {GraphicBooleaner::SubtractBMinusA, "B-A"},
                                   {GraphicBooleaner::IntersectionRemove, "common"}};

double expectedArea(Mode mode, const PairAreas& r)
{
    switch (mode) {
    case GraphicBooleaner::Union:
        return r.a + r.b - r.both;
    case GraphicBooleaner::SubtractAMinusB:
        return r.a - r.both;
    case GraphicBooleaner::SubtractBMinusA:
        return r.b - r.both;
    default:
        return r.both;
    }
}

struct PairOutcome {
    bool ok = true;
    std::string message;
};

// Runs every region mode on the pair and compares the result's area with
// the reference; also checks the area identities among the results.
PairOutcome checkPair(const Graphic& a, const Graphic& b, const std::string& label)
{
    PairOutcome out;
    bounds_d box = a.bounds;
    box.include(b.bounds);
    const double extent = std::max(box.x2 - box.x1, box.y2 - box.y1);
    const double flatness = 2e-6 * extent;
    const ScanLines lines = scanLinesOver(box, 400);
    const PairAreas reference = pairAreas(a, b, lines, flatness);
    const double tolerance = 1e-3 * (reference.a + reference.b) + 1e-9 * extent * extent;

    double got[4] = {};
    for (int m = 0; m < 4; ++m) {
        Graphic result = a;
        {
            GraphicBooleaner op(&result, const_cast<Graphic*>(&b), kRegionModes[m].mode);
        }
        std::size_t free = 0;
        got[m] = scanArea(result, lines, flatness, &free);
        const double want = expectedArea(kRegionModes[m].mode, reference);
        if (free != 0 || !(std::fabs(got[m] - want) <= tolerance)) {
            std::ostringstream s;
            s << label << " " << kRegionModes[m].name << ": area " << got[m] << ", expected " << want
              << " (|A| " << reference.a << ", |B| " << reference.b << ", common " << reference.both << "), "
              << free << " open ends\n";
            out.ok = false;
            out.message += s.str();
        }
    }
    // |A u B| = |A| + |B| - |A n B| and |A - B| = |A| - |A n B|, from the
    // results alone.
    if (!(std::fabs(got[0] - (reference.a + reference.b - got[3])) <= 2 * tolerance)
        || !(std::fabs(got[1] - (reference.a - got[3])) <= 2 * tolerance)) {
        out.ok = false;
        out.message += label + ": area identities fail\n";
    }
    return out;
}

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
    GraphicBooleaner op(&a, &b, Mode(m));
    std::printf("%zu intersections\n", op.intersections.size());
    for (auto& r : op.intersections)
        std::printf("  span %d t %.12g / span %d s %.12g\n", r->curve1->spanIndex(), r->parameter1, r->curve2->spanIndex(), r->parameter2);
    dump(a, "result");
}
} // namespace boolean_property_test
