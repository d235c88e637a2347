// Extruding spans without keeping the source detaches every run in one pass;
// this keeps the chunk-by-chunk splitting it replaced (every split renumbering
// the spans and moving the indices of every chunk) and checks, on a seeded
// corpus of graphics, selections and settings, that both leave byte-identical
// graphics and result masks behind.

#include "kernel/editing/graphic_extruder.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/mask_component_graphic_iterator.h"

#include "graphic_fixtures.h"
#include "kernel/graphic/graphic_equality.h"
#include "random_outlines.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace graphic_extruder_reference_test {

using namespace krel;
using namespace krel::test;

using Chunk = GraphicExtruder::ExtrudeChunk;

// Adds in 64 bits, where a 32-bit index cannot wrap to a small number, then caps at NoIndex; a
// value already at NoIndex stays there.
std::uint32_t saturatedAdd(std::uint32_t a, std::uint64_t b)
{
    return std::uint32_t(std::min<std::uint64_t>(std::uint64_t(a) + b, NoIndex));
}

// Gives a vector of length |d| square to the direction from a to b. For (0, 0) to (10, 0) with d =
// 2 it is (0, -2); a negative d takes the other side. Coinciding points have no direction and give
// no shift.
point_d sideways(const point_d& a, const point_d& b, double d)
{
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (len == 0.0)
        return point_d(0.0, 0.0);
    return point_d(d * (b.y - a.y) / len, d * (a.x - b.x) / len);
}

// Works from the positions recorded in the chunk, not from the graphic's points, so a neighbour
// that has already been moved does not affect the outcome. End points shift square to their one
// span; inner points weigh both spans.
point_d offsetPosition(const Chunk& chunk, std::size_t i, double d)
{
    const std::vector<GraphicExtruder::ChunkPoint>& pts = chunk.points;
    const std::size_t n = pts.size();
    const point_d& here = pts[i].position;
    // A single point has no span to take a direction from and stays put.
    if (n < 2)
        return here;
    if (i == 0) {
        const point_d o = sideways(pts[0].position, pts[1].position, d);
        return point_d(here.x + o.x, here.y + o.y);
    }
    if (i == n - 1) {
        const point_d o = sideways(pts[n - 2].position, pts[n - 1].position, d);
        return point_d(here.x + o.x, here.y + o.y);
    }
    const point_d& q = pts[i - 1].position;
    const point_d& p = here;
    const point_d& r = pts[i + 1].position;
    const double l1 = std::hypot(p.x - q.x, p.y - q.y);
    const double l2 = std::hypot(r.x - p.x, r.y - p.y);
    // A span of zero length gets a zero direction, and so a zero shift, instead of a division by
    // zero.
    const point_d e1(l1 != 0.0 ? (p.x - q.x) / l1 : 0.0, l1 != 0.0 ? (p.y - q.y) / l1 : 0.0);
    const point_d e2(l2 != 0.0 ? (r.x - p.x) / l2 : 0.0, l2 != 0.0 ? (r.y - p.y) / l2 : 0.0);
    const point_d w1(d * e1.y, -d * e1.x);
    const point_d w2(d * e2.y, -d * e2.x);
    // a1 to b1 is the incoming span after its shift; a2 is the start of the shifted outgoing span.
    const point_d a1(q.x + w1.x, q.y + w1.y);
    const point_d b1(p.x + w1.x, p.y + w1.y);
    const point_d a2(p.x + w2.x, p.y + w2.y);
    // Cross product of the two span directions, scaled by their lengths. Near zero means they are
    // parallel and their lines have no single crossing.
    const double c = (b1.x - a1.x) * (r.y - p.y) - (b1.y - a1.y) * (r.x - p.x);
    if (std::fabs(c) >= 1e-30) {
        // s is how far along a1 to b1 the crossing lies. With q (0, 0), p (10, 0), r (10, 10) and
        // d = -2, c is 100 and s is 80 / 100 = 0.8, which puts x at (8, 2).
        const double s = ((r.x - p.x) * (a1.y - a2.y) - (a1.x - a2.x) * (r.y - p.y)) / c;
        const point_d x(a1.x + s * (b1.x - a1.x), a1.y + s * (b1.y - a1.y));
        const double dx = p.x - x.x;
        const double dy = p.y - x.y;
        // The crossing is taken just when it is nearer to p than |d|; otherwise the choice below
        // applies.
        if (dx * dx + dy * dy < d * d)
            return x;
    }
    // Tells on which side of the line from p to r the shifted point b1 lies. When that answer
    // equals the sign test on d, b1 is pushed by 4 * d along the incoming direction, which is
    // backwards for a negative d.
    const bool test = (r.y - p.y) * (b1.x - r.x) - (b1.y - r.y) * (r.x - p.x) < 0.0;
    if (test == (d >= 0.0))
        return point_d(b1.x + 4.0 * d * e1.x, b1.y + 4.0 * d * e1.y);
    return b1;
}

// The one-at-a-time split: every cut renumbers the spans and moves the span
// numbers and point indices of every chunk past it.
void referenceSplitChunk(Chunk& chunk, Graphic& g, std::vector<Chunk>& chunks)
{
    // The front and back points are read below, so an empty chunk has to leave here.
    if (chunk.points.empty())
        return;
    // Cuts the span at its very start, which inserts a span and a point there, and returns the
    // index of the new point. It gives NoIndex when the number belongs to no segment or the split
    // yields no point.
    auto splitAtStart = [&](std::uint32_t number) -> std::uint32_t {
        Segment& seg = g.segmentForSpanIndex(number);
        if (&seg == &g.emptySegment)
            return NoIndex;
        std::uint32_t p = NoIndex;
        seg.splitSpanAtPercent(number, 0.0, &p);
        // The lookup for the second cut goes by span number, so the numbering must be current
        // before it runs.
        g.reindexSpans();
        if (p == NoIndex)
            return NoIndex;
        // The chunk being split is itself an element of this list, so its own endSpan moves as
        // well and is up to date for the second cut.
        for (Chunk& c : chunks) {
            if (c.startSpan >= number)
                c.startSpan = saturatedAdd(c.startSpan, 1);
            if (c.endSpan >= number)
                c.endSpan = saturatedAdd(c.endSpan, 1);
            // The new point takes index p, so what stood at p or later is now one higher.
            for (GraphicExtruder::ChunkPoint& cp : c.points)
                if (cp.index >= p)
                    ++cp.index;
        }
        return p;
    };
    // The run takes the new point as its first, after the loop above has shifted the old indices;
    // assigned earlier, p itself would have been bumped.
    const std::uint32_t p = splitAtStart(chunk.startSpan);
    if (p != NoIndex)
        chunk.points.front().index = p;
    // endSpan counts here as a span that starts at the run's last point. If none does, as at the
    // end of an open segment, there is nothing to cut off. The new point's index is not stored in
    // the run.
    Segment& endSeg = g.segmentForSpanIndex(chunk.endSpan);
    if (&endSeg != &g.emptySegment && endSeg.spanAtIndex(chunk.endSpan).startPoint == chunk.points.back().index)
        splitAtStart(chunk.endSpan);
}

// The span extrusion as it was, for a named distance variable or (null
// name) an offset.
GraphicMask referenceExtrudeSpans(GraphicMask& mask, Graphic* graphic, const std::string* variableName,
                                  const point_d& offset, bool keepSource, bool joinAdjacent)
{
    GraphicMask result(SpanComponent);
    result.maskMode = GraphicMask::CustomMask;
    result.filled = false;
    GraphicExtruder e;
    for (MaskComponentGraphicIterator<SpanComponent> it(mask, *graphic); it.graphicValid; it.nextGraphic()) {
        Graphic& g = *it.graphic;
        // A copy, because its blocks in the old numbering are needed at the end to work out the
        // result ranges, after the graphic has been cut.
        ComponentMask spanMask = mask.maskForGraphic(g);
        if (spanMask.blocks.empty())
            continue;
        std::vector<double> values;
        double fallback = 0.0;
        if (variableName) {
            const Variable<double>* v = g.variable<double>(*variableName, PointComponent, 0.0);
            // The values are copied before any cut. Later lookups use the current point numbers
            // against this early list, and the byte comparison depends on keeping it that way.
            values = v->items;
            fallback = v->defaultValue;
        }
        // Points without a value of their own read the variable's default.
        auto dist = [&](std::uint32_t i) { return i < values.size() ? values[i] : fallback; };
        std::vector<Chunk> chunks;
        e.chunkify(spanMask, &g, &chunks, joinAdjacent);
        // Makes the entry now, so the graphic is named in the result even if no range gets set.
        result.maskForGraphic(g);
        auto target = [&](const Chunk& c, std::size_t i) {
            if (!variableName)
                return point_d(c.points[i].position.x + offset.x, c.points[i].position.y + offset.y);
            return offsetPosition(c, i, dist(c.points[i].index));
        };
        if (keepSource) {
            for (Chunk& c : chunks) {
                // New points are appended, so a run occupies f up to the last index: 3 points
                // added to 10 are numbered 10 to 12.
                const std::uint32_t f = std::uint32_t(g.points.size());
                for (std::size_t i = 0; i < c.points.size(); ++i)
                    g.addPoint(target(c, i));
                ComponentMask& r = result.maskForGraphic(g);
                e.createSpans(c, &g, f, std::uint32_t(g.points.size()) - 1, r);
            }
        } else {
            // The cut comes before the move, and one chunk is finished before the next. Cutting
            // shifts the indices held by all chunks, so c has to be read after the call.
            for (std::size_t k = 0; k < chunks.size(); ++k) {
                referenceSplitChunk(chunks[k], g, chunks);
                Chunk& c = chunks[k];
                const std::size_t n = c.points.size();
                for (std::size_t i = 0; i < n; ++i) {
                    const std::uint32_t idx = c.points[i].index;
                    // An index outside the point list is skipped rather than written.
                    if (idx >= g.points.size())
                        continue;
                    if (!variableName) {
                        g.points[idx] = point_d(g.points[idx].x + offset.x, g.points[idx].y + offset.y);
                    } else if (i == 0 || i == n - 1) {
                        // End points are moved by the difference from their recorded position,
                        // while inner points are set to the computed position outright.
                        const point_d to = offsetPosition(c, i, dist(idx));
                        g.points[idx] = point_d(g.points[idx].x + (to.x - c.points[i].position.x),
                                                g.points[idx].y + (to.y - c.points[i].position.y));
                    } else {
                        g.points[idx] = offsetPosition(c, i, dist(idx));
                    }
                }
            }
            ComponentMask& r = result.maskForGraphic(g);
            // Counts two inserted spans for each earlier block and one at the block's own start,
            // so block k moves by 2k - 1. Blocks 0-1 and 4-4 become 1-2 and 7-7.
            std::uint64_t k = 1;
            for (const ComponentMask::MaskBlock& b : spanMask.blocks) {
                r.setRange(saturatedAdd(b.first, 2 * k - 1), saturatedAdd(b.last, 2 * k - 1), true);
                ++k;
            }
        }
        // Derived data is refreshed once per graphic, after all its chunks are done.
        g.recalculate();
    }
    return result;
}

// The three ways to call the extruder: one shift for all points, one distance along the normals,
// or a distance per point from a named variable.
enum class Mode { Offset, Distance, Variable };

// One round's input. The offset matters in Offset mode and the distance in Distance mode; Variable
// mode reads its values from the graphic itself.
struct ExtrudeCase {
    Graphic graphic;
    GraphicMask mask;
    Mode mode = Mode::Offset;
    double distance = 0.0;
    point_d offset {0.0, 0.0};
    bool keepSource = false;
    bool joinAdjacent = false;
};

// Runs of selected spans: single spans, adjacent runs, whole segments, runs
// at segment ends; sometimes everything or nothing.
GraphicMask randomSpanMask(std::mt19937& rng, const Graphic& g)
{
    std::uniform_int_distribution<int> percent(0, 99);
    GraphicMask m(SpanComponent);
    m.maskMode = GraphicMask::CustomMask;
    ComponentMask& e = m.maskForGraphic(g);
    const std::uint32_t count = std::uint32_t(g.spanCount);
    // Out of 100, 10 select all spans, 10 every other span and 15 segment ends; the other 65 pick
    // spans at random.
    const int style = percent(rng);
    if (style < 10) {
        // With no spans, count - 1 would wrap round to the largest index.
        if (count)
            e.setRange(0, count - 1, true);
    } else if (style < 20) {
        for (std::uint32_t i = 0; i < count; i += 2)
            e.setIndex(i, true);
    } else if (style < 35) {
        for (const Segment& s : g.segments) {
            // An empty segment has no last span, and the size minus one would wrap.
            if (s.spans.empty())
                continue;
            if (percent(rng) < 50)
                e.setIndex(s.startIndex(), true);
            if (percent(rng) < 50)
                e.setIndex(s.startIndex() + std::uint32_t(s.spans.size()) - 1, true);
        }
    } else {
        // The chance per span lies between 20 and 69 percent, so both sparse and dense runs occur.
        const int chance = 20 + percent(rng) / 2;
        for (std::uint32_t i = 0; i < count; ++i)
            if (percent(rng) < chance)
                e.setIndex(i, true);
    }
    return m;
}

ExtrudeCase randomCase(std::mt19937& rng)
{
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_real_distribution<double> amount(-12.0, 12.0);
    ExtrudeCase c;
    c.graphic = randomOutlines(rng);
    c.mask = randomSpanMask(rng, c.graphic);
    const int mode = percent(rng);
    // The odds are 35 percent Offset, 25 percent Distance and 40 percent Variable.
    c.mode = mode < 35 ? Mode::Offset : mode < 60 ? Mode::Distance : Mode::Variable;
    c.distance = amount(rng);
    // The order in which the two arguments are drawn is up to the compiler, so the corpus may
    // differ between builds; both sides still get the same offset.
    c.offset = point_d(amount(rng), amount(rng));
    c.keepSource = percent(rng) < 25;
    c.joinAdjacent = percent(rng) < 50;
    if (c.mode == Mode::Variable) {
        // Fewer values than points: the rest read the default.
        Variable<double>* v = c.graphic.createVariable<double>("depth", PointComponent, 2.5);
        // With 10 points, 10 - 10 / 4 leaves 8 values, and points 8 and 9 fall back to 2.5.
        v->items.resize(c.graphic.points.size() - c.graphic.points.size() / 4);
        for (double& x : v->items)
            x = amount(rng);
    }
    return c;
}

GraphicMask runReference(ExtrudeCase& c, Graphic& g)
{
    // The extrusion takes its mask by non-const reference; a copy keeps the case unchanged for the
    // other run.
    GraphicMask mask = c.mask;
    if (c.mode == Mode::Offset)
        return referenceExtrudeSpans(mask, &g, nullptr, c.offset, c.keepSource, c.joinAdjacent);
    if (c.mode == Mode::Variable) {
        const std::string name = "depth";
        return referenceExtrudeSpans(mask, &g, &name, point_d(0, 0), c.keepSource, c.joinAdjacent);
    }
    // Distance zero changes nothing and returns a default mask, not an empty span mask.
    if (c.distance == 0.0)
        return GraphicMask();
    // As the distance form does: a temporary variable over the selection's points.
    const std::string name = "temporary";
    // Converted before the extrusion, while the span numbers still fit the graphic; the same mask
    // then finds the graphics again for the clean-up.
    const GraphicMask points = mask.converted(g, PointComponent);
    for (MaskComponentGraphicIterator<PointComponent> it(points, g); it.graphicValid; it.nextGraphic())
        it.graphic->createVariable<double>(name, PointComponent, c.distance);
    GraphicMask result = referenceExtrudeSpans(mask, &g, &name, point_d(0, 0), c.keepSource, c.joinAdjacent);
    // A variable left behind could make the graphics differ for a reason that has nothing to do
    // with splitting.
    for (MaskComponentGraphicIterator<PointComponent> it(points, g); it.graphicValid; it.nextGraphic())
        it.graphic->removeVariable(name, PointComponent);
    return result;
}

// Runs the same case through the public calls. The reference borrows chunkify and createSpans from
// the real extruder, so a change in either alters both sides and does not show up as a difference
// in these tests.
GraphicMask runExtruder(ExtrudeCase& c, Graphic& g)
{
    GraphicMask mask = c.mask;
    GraphicExtruder e;
    if (c.mode == Mode::Offset)
        return e.extrudeSpansByOffset(mask, &g, c.offset, c.keepSource, c.joinAdjacent);
    if (c.mode == Mode::Variable)
        return e.extrudeSpansAlongNormal(mask, &g, std::string("depth"), c.keepSource, c.joinAdjacent);
    return e.extrudeSpansAlongNormal(mask, &g, c.distance, c.keepSource, c.joinAdjacent);
}

// An ASSERT here leaves just this helper, which is why callers test HasFatalFailure before going
// on to the next round.
void expectSameOutcome(const Graphic& actual, const Graphic& expected, const GraphicMask& actualResult,
                       const GraphicMask& expectedResult, int round)
{
    SCOPED_TRACE(round);
    ASSERT_EQ(toBytes(actual), toBytes(expected));
    ASSERT_EQ(toBytes(actualResult), toBytes(expectedResult));
    expectSameGraphic(actual, expected);
    // The active point and the temporary handles are compared by themselves, in addition to the
    // bytes.
    ASSERT_EQ(actual.activePointIndex(), expected.activePointIndex());
    ASSERT_EQ(actual.temporaryHandles().size(), expected.temporaryHandles().size());
}

TEST(GraphicExtruderReference, SameGraphicsAndMasksAsSplittingChunkByChunk)
{
    // The fixed seed makes a failing round repeatable; the round number appears in the trace.
    std::mt19937 rng(20261215);
    for (int round = 0; round < 1500; ++round) {
        ExtrudeCase c = randomCase(rng);
        // Each side edits its own copy, so neither sees the other's cuts.
        Graphic expected = c.graphic;
        const GraphicMask expectedResult = runReference(c, expected);
        Graphic actual = c.graphic;
        const GraphicMask actualResult = runExtruder(c, actual);
        expectSameOutcome(actual, expected, actualResult, expectedResult, round);
        if (HasFatalFailure())
            return;
    }
}

// Long outlines with points in order, every other span or long runs
// selected: many splits put their point between two others.
TEST(GraphicExtruderReference, LongOutlines)
{
    std::mt19937 rng(2026121502);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int round = 0; round < 60; ++round) {
        ExtrudeCase c;
        c.graphic = randomOutlines(rng, 3, 80);
        c.mask = randomSpanMask(rng, c.graphic);
        // Variable mode is left out here; the mixed corpus above covers it.
        c.mode = percent(rng) < 50 ? Mode::Offset : Mode::Distance;
        c.distance = 3.0;
        c.offset = point_d(1.5, -2.0);
        c.joinAdjacent = percent(rng) < 50;
        // Fixed to false so that every round goes through the cutting of runs.
        c.keepSource = false;
        Graphic expected = c.graphic;
        const GraphicMask expectedResult = runReference(c, expected);
        Graphic actual = c.graphic;
        const GraphicMask actualResult = runExtruder(c, actual);
        expectSameOutcome(actual, expected, actualResult, expectedResult, round);
        if (HasFatalFailure())
            return;
    }
}

// Keeping the source on long outlines: every run's new segment is inserted,
// cutting the outline at both ends of the run, and later runs cut the
// pieces earlier ones left, so the start each result range is read at moves.
TEST(GraphicExtruderReference, LongOutlinesKeepingTheSource)
{
    std::mt19937 rng(2026121604);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int round = 0; round < 60; ++round) {
        ExtrudeCase c;
        c.graphic = randomOutlines(rng, 3, 80);
        c.mask = randomSpanMask(rng, c.graphic);
        c.mode = percent(rng) < 50 ? Mode::Offset : Mode::Distance;
        // Negative, so these runs are pushed to the opposite side from the test above.
        c.distance = -2.0;
        c.offset = point_d(0.5, 2.0);
        c.joinAdjacent = percent(rng) < 50;
        c.keepSource = true;
        Graphic expected = c.graphic;
        const GraphicMask expectedResult = runReference(c, expected);
        Graphic actual = c.graphic;
        const GraphicMask actualResult = runExtruder(c, actual);
        expectSameOutcome(actual, expected, actualResult, expectedResult, round);
        if (HasFatalFailure())
            return;
    }
}

// Graphics whose numbering the single pass cannot trust (stale span
// numbers, a segment owned by no graphic) are split chunk by chunk, with the
// same outcome as before.
TEST(GraphicExtruderReference, InconsistentGraphicsSplitOneAtATime)
{
    std::mt19937 rng(2026121503);
    for (int round = 0; round < 100; ++round) {
        ExtrudeCase c = randomCase(rng);
        // Odd rounds change segment 1, so at least two segments are needed.
        if (c.graphic.segments.size() < 2)
            continue;
        // Odd rounds make the second segment's first span number one too high; even rounds take
        // the owner away from the first segment.
        if (round % 2)
            c.graphic.segments[1].setStartIndex(c.graphic.segments[1].startIndex() + 1);
        else
            c.graphic.segments[0].graphic = nullptr;
        // Both ways: the inserted segments of a kept source go one by one too.
        for (const bool keep : {false, true}) {
            c.keepSource = keep;
            Graphic expected = c.graphic;
            Graphic actual = c.graphic;
            // Cleared again on both copies, so the test does not rely on what copying a Graphic
            // does to the owner pointer.
            if (round % 2 == 0) {
                expected.segments[0].graphic = nullptr;
                actual.segments[0].graphic = nullptr;
            }
            const GraphicMask expectedResult = runReference(c, expected);
            const GraphicMask actualResult = runExtruder(c, actual);
            // The asserts stand in the test body itself, so a failure ends the test at once, with
            // round and keep in the message.
            SCOPED_TRACE(round);
            SCOPED_TRACE(keep);
            ASSERT_EQ(toBytes(actual), toBytes(expected));
            ASSERT_EQ(toBytes(actualResult), toBytes(expectedResult));
        }
    }
}

} // namespace graphic_extruder_reference_test
