// Cutting many spans in one pass must leave the graphic exactly as cutting
// them one at a time does: the same points in the same order, the same
// spans with the same numbers, limits and geometry.

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/segment.h"

#include "graphic_equality.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace graphic_batch_cuts_test {

using namespace krel;

// The plain path: each cut by itself, renumbering after each.
std::vector<std::uint32_t> cutOneAtATime(Graphic& g, const std::vector<Graphic::SpanCut>& cuts)
{
    std::vector<std::uint32_t> made(cuts.size(), NoIndex);
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        Segment& s = g.segmentForSpanIndex(cuts[i].span);
        if (&s == &g.emptySegment)
            continue;
        const std::uint32_t n = s.insertPoint(s.spanAtIndex(cuts[i].span), cuts[i].t);
        if (n == NoIndex)
            continue;
        g.reindexSpans();
        for (std::size_t j = 0; j < i; ++j)
            if (made[j] != NoIndex && made[j] >= n)
                ++made[j];
        made[i] = n;
    }
    return made;
}

void expectSameGraphic(const Graphic& a, const Graphic& b)
{
    // The cut spans are not measured again here: only their structure and
    // geometry are compared.
    krel::test::expectSameGraphic(a, b, false);
}

// A graphic of a few open and closed segments of lines and curves. With
// `scattered` the segments take their points in a shuffled order, so cuts
// go to the end of the point list as well as between neighbours.
Graphic randomGraphic(std::mt19937& rng, bool scattered)
{
    std::uniform_real_distribution<double> coord(-500.0, 500.0);
    std::uniform_int_distribution<int> segmentCount(1, 4);
    std::uniform_int_distribution<int> spanCount(1, 9);
    Graphic g;
    const int segments = segmentCount(rng);
    std::vector<std::vector<std::uint32_t>> runs;
    std::uint32_t total = 0;
    for (int s = 0; s < segments; ++s) {
        const bool closed = rng() % 2 == 0;
        const int n = spanCount(rng) + (closed ? 1 : 0);
        std::vector<std::uint32_t> run;
        const int pointsHere = closed ? n : n + 1;
        for (int i = 0; i < pointsHere; ++i)
            run.push_back(total++);
        if (closed)
            run.push_back(run.front());
        runs.push_back(run);
    }
    std::vector<std::uint32_t> relabel(total);
    for (std::uint32_t i = 0; i < total; ++i)
        relabel[i] = i;
    if (scattered)
        std::shuffle(relabel.begin(), relabel.end(), rng);
    for (std::uint32_t i = 0; i < total; ++i)
        g.addPoint(point_d(coord(rng), coord(rng)));
    for (const std::vector<std::uint32_t>& run : runs) {
        std::vector<Span> spans;
        for (std::size_t i = 0; i + 1 < run.size(); ++i) {
            const std::uint32_t a = relabel[run[i]];
            const std::uint32_t b = relabel[run[i + 1]];
            if (rng() % 3 == 0)
                spans.push_back(Span(std::uint32_t(i), a, b, g.points[a], g.points[b]));
            else
                spans.push_back(Span(std::uint32_t(i), a, b, g.points[a], vector_d(coord(rng) * 0.2, coord(rng) * 0.2),
                                     vector_d(coord(rng) * 0.2, coord(rng) * 0.2), g.points[b]));
        }
        g.createSegment(spans);
    }
    g.recalculate();
    return g;
}

// Cuts on random spans, highest span first; a span cut again is cut on its
// first part, at a parameter on that part.
std::vector<Graphic::SpanCut> randomCuts(std::mt19937& rng, const Graphic& g)
{
    std::vector<Graphic::SpanCut> cuts;
    const std::uint32_t spans = std::uint32_t(g.spanCount);
    std::uniform_real_distribution<double> t(0.05, 0.95);
    std::uniform_int_distribution<int> repeat(1, 3);
    for (std::uint32_t k = 0; k < spans; ++k) {
        if (rng() % 2)
            continue;
        const int n = repeat(rng);
        for (int i = 0; i < n; ++i)
            cuts.push_back(Graphic::SpanCut {k, t(rng)});
    }
    std::stable_sort(cuts.begin(), cuts.end(),
                     [](const Graphic::SpanCut& a, const Graphic::SpanCut& b) { return a.span > b.span; });
    return cuts;
}

TEST(GraphicBatchCuts, MatchesCuttingOneAtATimeOnASeededCorpus)
{
    std::mt19937 rng(20261214);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const Graphic start = randomGraphic(rng, round % 2 == 1);
        const std::vector<Graphic::SpanCut> cuts = randomCuts(rng, start);
        Graphic plain = start;
        Graphic batch = start;
        const std::vector<std::uint32_t> expected = cutOneAtATime(plain, cuts);
        const std::vector<std::uint32_t> made = batch.insertPointsInSpans(cuts);
        EXPECT_EQ(made, expected);
        expectSameGraphic(batch, plain);
        if (testing::Test::HasFailure())
            break;
    }
}

TEST(GraphicBatchCuts, UnknownSpansAndRisingNumbers)
{
    std::mt19937 rng(7);
    const Graphic start = randomGraphic(rng, false);
    const std::uint32_t spans = std::uint32_t(start.spanCount);
    // Numbers past the spans make no cut.
    {
        Graphic plain = start;
        Graphic batch = start;
        const std::vector<Graphic::SpanCut> cuts {{spans + 5, 0.5}, {spans, 0.5}, {0, 0.5}};
        EXPECT_EQ(batch.insertPointsInSpans(cuts), cutOneAtATime(plain, cuts));
        EXPECT_EQ(batch.points.size(), start.points.size() + 1);
        expectSameGraphic(batch, plain);
    }
    // Rising numbers are cut one at a time, as given.
    {
        Graphic plain = start;
        Graphic batch = start;
        const std::vector<Graphic::SpanCut> cuts {{0, 0.25}, {spans - 1, 0.5}, {0, 0.5}};
        EXPECT_EQ(batch.insertPointsInSpans(cuts), cutOneAtATime(plain, cuts));
        expectSameGraphic(batch, plain);
    }
    // No cuts change nothing.
    {
        Graphic batch = start;
        EXPECT_TRUE(batch.insertPointsInSpans({}).empty());
        expectSameGraphic(batch, start);
    }
}

// Welding points: replacing many at once must match replacing them in turn,
// also where pairs chain, repeat or make a span collapse (those take the
// plain path).
TEST(GraphicBatchCuts, ReplacingPointsMatchesOneAtATime)
{
    std::mt19937 rng(5150);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const Graphic start = randomGraphic(rng, round % 2 == 1);
        const std::uint32_t count = std::uint32_t(start.points.size());
        std::uniform_int_distribution<std::uint32_t> point(0, count - 1);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
        const int n = int(rng() % 5);
        for (int i = 0; i < n; ++i) {
            std::uint32_t from = point(rng);
            std::uint32_t to = point(rng);
            // Mostly from the upper half onto the lower, as welding does.
            if (round % 4 != 3) {
                from = count / 2 + from % (count - count / 2);
                to = to % std::max<std::uint32_t>(1, count / 2);
            }
            pairs.emplace_back(from, to);
        }
        Graphic plain = start;
        Graphic batch = start;
        for (const auto& pr : pairs)
            plain.replacePoint(pr.first, pr.second);
        batch.replacePoints(pairs);
        expectSameGraphic(batch, plain);
        if (testing::Test::HasFailure())
            break;
    }
}

// Removing many segments at once keeps the others in order, as removing
// them one by one from the back does; unsorted or repeated positions keep
// their old meaning.
TEST(GraphicBatchCuts, RemovingSegmentsMatchesOneByOne)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        Graphic start;
        for (int i = 0; i < 12; ++i)
            start.addPoint(point_d(i, i % 3));
        const int count = 1 + int(rng() % 8);
        for (int k = 0; k < count; ++k) {
            const std::uint32_t a = std::uint32_t(rng() % 12);
            const std::uint32_t b = std::uint32_t((a + 1) % 12);
            start.createSegment({Span(0, a, b, start.points[a], start.points[b])});
        }
        start.recalculate();
        std::vector<unsigned int> positions;
        for (int k = 0; k < count + 2; ++k)
            if (rng() % 2)
                positions.push_back(unsigned(k));
        if (round % 3 == 1 && positions.size() > 1)
            std::swap(positions.front(), positions.back());
        if (round % 3 == 2 && !positions.empty())
            positions.push_back(positions.back());
        Graphic plain = start;
        for (auto it = positions.rbegin(); it != positions.rend(); ++it)
            if (*it < plain.segments.size())
                plain.segments.erase(plain.segments.begin() + *it);
        for (std::size_t i = 0; i < plain.segments.size(); ++i)
            plain.segments[i].index = std::uint32_t(i);
        Graphic batch = start;
        batch.removeSegments(positions);
        ASSERT_EQ(batch.segments.size(), plain.segments.size());
        for (std::size_t i = 0; i < plain.segments.size(); ++i) {
            EXPECT_EQ(batch.segments[i].index, plain.segments[i].index);
            ASSERT_EQ(batch.segments[i].spans.size(), 1u);
            EXPECT_EQ(batch.segments[i].first().startPoint, plain.segments[i].first().startPoint);
            EXPECT_EQ(batch.segments[i].startIndex(), plain.segments[i].startIndex());
        }
    }
}

// After cuts, measuring only the pieces of cut spans gives the graphic a
// full recalculation gives, when the other spans were measured before.
TEST(GraphicBatchCuts, MeasuringOnlyChangedSpansMatchesFullRecalculation)
{
    std::mt19937 rng(4242);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        Graphic full = randomGraphic(rng, round % 2 == 1);
        const std::vector<Graphic::SpanCut> cuts = randomCuts(rng, full);
        const std::vector<std::uint32_t> made = full.insertPointsInSpans(cuts);
        Graphic partial = full;
        std::vector<bool> fresh(partial.points.size(), false);
        for (std::uint32_t p : made)
            if (p != NoIndex)
                fresh[p] = true;
        std::vector<bool> measured;
        for (const Segment& s : partial.segments)
            for (const Span& sp : s.spans)
                measured.push_back(!fresh[sp.startPoint] && !fresh[sp.endPoint]);
        full.recalculate();
        partial.recalculate(measured);
        expectSameGraphic(partial, full);
        ASSERT_EQ(partial.segments.size(), full.segments.size());
        for (std::size_t i = 0; i < full.segments.size(); ++i) {
            EXPECT_EQ(partial.segments[i].length, full.segments[i].length);
            EXPECT_EQ(partial.segments[i].bounds.x1, full.segments[i].bounds.x1);
            EXPECT_EQ(partial.segments[i].bounds.y2, full.segments[i].bounds.y2);
        }
        EXPECT_EQ(partial.exteriorPath().segments.size(), full.exteriorPath().segments.size());
        EXPECT_EQ(partial.selfBounds.x1, full.selfBounds.x1);
        EXPECT_EQ(partial.selfBounds.y2, full.selfBounds.y2);
        if (testing::Test::HasFailure())
            break;
    }
}

} // namespace graphic_batch_cuts_test
