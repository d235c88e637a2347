#include "kernel/editing/graphic_extruder.h"

#include "kernel/geometry/component.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/graphic/mask_component_graphic_iterator.h"
#include "kernel/graphic/path_iterators.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

namespace krel {

namespace {

using Chunk = GraphicExtruder::ExtrudeChunk;

// d * the right-hand normal of the direction from a to b; zero when they coincide.
point_d sideways(const point_d& a, const point_d& b, double d)
{
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (len == 0.0)
        return point_d(0.0, 0.0);
    return point_d(d * (b.y - a.y) / len, d * (a.x - b.x) / len);
}

// Where chunk point i goes when the run is pushed out by the distances d.
point_d offsetPosition(const Chunk& chunk, std::size_t i, double d)
{
    const std::vector<GraphicExtruder::ChunkPoint>& pts = chunk.points;
    const std::size_t n = pts.size();
    const point_d& here = pts[i].position;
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
    const point_d e1(l1 != 0.0 ? (p.x - q.x) / l1 : 0.0, l1 != 0.0 ? (p.y - q.y) / l1 : 0.0);
    const point_d e2(l2 != 0.0 ? (r.x - p.x) / l2 : 0.0, l2 != 0.0 ? (r.y - p.y) / l2 : 0.0);
    const point_d w1(d * e1.y, -d * e1.x);
    const point_d w2(d * e2.y, -d * e2.x);
    const point_d a1(q.x + w1.x, q.y + w1.y);
    const point_d b1(p.x + w1.x, p.y + w1.y);
    const point_d a2(p.x + w2.x, p.y + w2.y);
    const double c = (b1.x - a1.x) * (r.y - p.y) - (b1.y - a1.y) * (r.x - p.x);
    if (std::fabs(c) >= 1e-30) {
        const double s = ((r.x - p.x) * (a1.y - a2.y) - (a1.x - a2.x) * (r.y - p.y)) / c;
        const point_d x(a1.x + s * (b1.x - a1.x), a1.y + s * (b1.y - a1.y));
        const double dx = p.x - x.x;
        const double dy = p.y - x.y;
        if (dx * dx + dy * dy < d * d)
            return x;
    }
    const bool test = (r.y - p.y) * (b1.x - r.x) - (b1.y - r.y) * (r.x - p.x) < 0.0;
    if (test == (d >= 0.0))
        return point_d(b1.x + 4.0 * d * e1.x, b1.y + 4.0 * d * e1.y);
    return b1;
}

// Reads a per-point double variable from a copy, the default past its end.
struct Distances {
    std::vector<double> values;
    double fallback = 0.0;
    double at(std::uint32_t i) const { return i < values.size() ? values[i] : fallback; }
};

Distances distancesOf(Graphic& g, const std::string& name)
{
    const Variable<double>* v = g.variable<double>(name, PointComponent, 0.0);
    return Distances {v->items, v->defaultValue};
}

std::string temporaryName()
{
    return QUuid::createUuid().toString().toStdString();
}

// Detaches the run of every chunk as `GraphicExtruder::splitChunk` does,
// chunk after chunk in list order, leaving the same graphic, but renumbering
// points and spans once instead of after every split.
//
// Every split cuts a span at its start. A chunk's span numbers follow the
// last piece of the span they named at first (an earlier cut at or below a
// number moves it up by one), so each cut is told by that span's number in
// the graphic as it was; its pieces are built once per segment at the end.
// The new point goes right after the piece's start point when the two are
// neighbours in the point order of the moment, else at the end of the list,
// as the single split decides; that order is kept as a linked list.
//
// On return the chunk points carry their final indices. `stepIndex`, when
// given, receives for every chunk point (chunk by chunk) the index it had
// right after its own chunk was split, which is where the one-at-a-time
// loop read its distance. False, with nothing changed, when the graphic is
// not consistent enough for the single pass (span numbering that does not
// run on from segment to segment, foreign segments, points or limits past
// the point list); the caller then splits chunk by chunk.
bool splitChunksAtOnce(Graphic& g, std::vector<Chunk>& chunks, std::vector<std::uint32_t>* stepIndex)
{
    const std::uint64_t P0 = g.points.size();
    const std::uint64_t K = chunks.size();
    if (P0 + 2 * K + 1 >= NoIndex)
        return false;
    if (!g.namesOnlyItsOwnPoints())
        return false;
    std::vector<std::uint32_t> starts(g.segments.size());
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < g.segments.size(); ++i) {
        const Segment& s = g.segments[i];
        starts[i] = std::uint32_t(total);
        if (s.startIndex() != total)
            return false;
        total += s.spans.size();
    }
    if (total + 2 * K >= NoIndex)
        return false;
    for (const Chunk& c : chunks)
        for (const GraphicExtruder::ChunkPoint& cp : c.points)
            if (cp.index >= P0)
                return false;

    auto segmentOf = [&](std::uint32_t number) {
        return std::size_t(std::upper_bound(starts.begin(), starts.end(), number) - starts.begin()) - 1;
    };

    // Nodes below P0 are the points there now, node P0 + j the j-th new one.
    const std::uint32_t head = std::uint32_t(P0 + 2 * K);
    std::vector<std::uint32_t> next(std::size_t(head) + 1, NoIndex);
    for (std::uint32_t i = 0; i + 1 < P0; ++i)
        next[i] = i + 1;
    next[head] = P0 ? 0 : NoIndex;
    std::uint32_t tail = P0 ? std::uint32_t(P0 - 1) : head;
    std::uint32_t made = 0;
    bool shifted = false;

    // The start node of the last piece of every cut span, by old number.
    std::vector<std::uint32_t> lastStart(total, NoIndex);
    auto startOfLast = [&](std::uint32_t number) {
        if (lastStart[number] != NoIndex)
            return lastStart[number];
        const std::size_t si = segmentOf(number);
        return g.segments[si].spans[number - starts[si]].startPoint;
    };
    struct Cut {
        std::uint32_t span;
        std::uint32_t node;
    };
    std::vector<Cut> cuts;
    cuts.reserve(std::size_t(2 * K));
    auto cutAt = [&](std::uint32_t number) {
        const std::size_t si = segmentOf(number);
        const std::uint32_t s = startOfLast(number);
        const std::uint32_t e = g.segments[si].spans[number - starts[si]].endPoint;
        const std::uint32_t node = std::uint32_t(P0) + made++;
        if (next[s] == e) {
            next[node] = next[s];
            next[s] = node;
            shifted = true;
        } else {
            next[tail] = node;
            tail = node;
        }
        lastStart[number] = node;
        cuts.push_back(Cut {number, node});
        return node;
    };

    std::vector<std::uint32_t> madeAfter(std::size_t(K), 0);
    for (std::size_t k = 0; k < K; ++k) {
        Chunk& c = chunks[k];
        if (!c.points.empty()) {
            if (c.startSpan < total)
                c.points.front().index = cutAt(c.startSpan);
            // As in `splitChunk`: only a span continuing from the run's last point.
            if (c.endSpan < total && startOfLast(c.endSpan) == c.points.back().index)
                cutAt(c.endSpan);
        }
        madeAfter[k] = made;
    }
    if (made == 0) {
        if (stepIndex)
            for (const Chunk& c : chunks)
                for (const GraphicExtruder::ChunkPoint& cp : c.points)
                    stepIndex->push_back(cp.index);
        return true;
    }

    // The pieces of the cut spans: every cut splits the last piece at its start.
    std::stable_sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) { return a.span < b.span; });
    std::vector<point_d> madeAt(made);
    std::vector<Graphic::CutSpanPieces> pieces;
    for (std::size_t c = 0; c < cuts.size();) {
        const std::uint32_t number = cuts[c].span;
        const std::size_t si = segmentOf(number);
        const std::size_t position = number - starts[si];
        Span piece = g.segments[si].spans[position];
        const std::uint32_t base = piece.index;
        const std::uint32_t e = piece.endPoint;
        Graphic::CutSpanPieces cut {si, position, {}};
        std::uint32_t j = 0;
        for (; c < cuts.size() && cuts[c].span == number; ++c, ++j) {
            Span rest = piece.splitAtPercent(0.0, cuts[c].node, e);
            madeAt[cuts[c].node - P0] = rest.startPosition;
            piece.index = base + j;
            cut.pieces.push_back(piece);
            piece = rest;
        }
        piece.index = base + j;
        cut.pieces.push_back(piece);
        pieces.push_back(std::move(cut));
    }
    // Handed over by falling span number, as cuts one at a time meet them.
    std::reverse(pieces.begin(), pieces.end());
    const std::vector<std::uint32_t> number = g.placeCutPieces(next[head], next, madeAt, pieces, shifted);
    g.reindexSpans();

    for (Chunk& c : chunks)
        for (GraphicExtruder::ChunkPoint& cp : c.points)
            cp.index = number[cp.index];
    if (stepIndex) {
        // Counts of the points present at each step, by final position: a
        // point's index then is the number present before it.
        const std::size_t N = number.size();
        std::vector<std::uint32_t> tree(N + 1, 0);
        for (std::uint32_t v = 0; v < P0; ++v)
            tree[std::size_t(number[v]) + 1] = 1;
        for (std::size_t i = 1; i <= N; ++i) {
            const std::size_t up = i + (i & (~i + 1));
            if (up <= N)
                tree[up] += tree[i];
        }
        auto add = [&](std::size_t pos) {
            for (std::size_t i = pos + 1; i <= N; i += i & (~i + 1))
                ++tree[i];
        };
        auto countBefore = [&](std::size_t pos) {
            std::uint32_t sum = 0;
            for (std::size_t i = pos; i > 0; i -= i & (~i + 1))
                sum += tree[i];
            return sum;
        };
        std::uint32_t present = std::uint32_t(P0);
        for (std::size_t k = 0; k < K; ++k) {
            for (; present < P0 + madeAfter[k]; ++present)
                add(number[present]);
            for (const GraphicExtruder::ChunkPoint& cp : chunks[k].points)
                stepIndex->push_back(countBefore(cp.index));
        }
    }
    return true;
}

GraphicMask emptyResult(Component c)
{
    GraphicMask m(c);
    m.maskMode = GraphicMask::CustomMask;
    m.filled = false;
    return m;
}

} // namespace

void GraphicExtruder::chunkify(ComponentMask& spanMask, Graphic* graphic, std::vector<ExtrudeChunk>* chunks,
                               bool joinAdjacent)
{
    if (!graphic || !chunks)
        return;
    for (const Path& path : graphic->paths) {
        if (path.orientation)
            continue;
        bool open = false;
        ExtrudeChunk current;
        std::uint32_t lastNumber = 0;
        for (PathSpanIterator it(path); it.valid; it.next()) {
            const Span& s = it.span();
            const std::uint32_t number = it.segment ? it.segment->startIndex() + s.index : s.globalIndex;
            lastNumber = number;
            const bool selected = spanMask[number];
            if (!joinAdjacent) {
                if (!selected)
                    continue;
                ExtrudeChunk c;
                c.points.push_back(ChunkPoint {s.startPoint, s.startPosition});
                c.points.push_back(ChunkPoint {s.endPoint, s.endPosition});
                c.startSpan = number;
                c.endSpan = saturatedIndexAdd(number, 1);
                chunks->push_back(std::move(c));
                continue;
            }
            if (selected && !open) {
                current = ExtrudeChunk();
                current.points.push_back(ChunkPoint {s.startPoint, s.startPosition});
                current.points.push_back(ChunkPoint {s.endPoint, s.endPosition});
                current.startSpan = number;
                open = true;
            } else if (selected) {
                current.points.push_back(ChunkPoint {s.endPoint, s.endPosition});
            } else if (open) {
                current.endSpan = number;
                chunks->push_back(std::move(current));
                open = false;
            }
        }
        if (open) {
            current.endSpan = saturatedIndexAdd(lastNumber, 1);
            chunks->push_back(std::move(current));
        }
    }
}

std::vector<Span> GraphicExtruder::joiningSpans(const ExtrudeChunk& chunk, const Graphic& g, std::uint32_t firstNew,
                                                std::uint32_t lastNew)
{
    std::vector<Span> spans;
    if (chunk.points.empty())
        return spans;
    const std::uint32_t first = chunk.points.front().index;
    const std::uint32_t last = chunk.points.back().index;
    const std::size_t count = g.points.size();
    if (first >= count || last >= count)
        return spans;
    std::vector<std::uint32_t> chain {first};
    if (firstNew <= lastNew)
        for (std::uint64_t i = firstNew; i <= lastNew && i < count; ++i)
            chain.push_back(std::uint32_t(i));
    chain.push_back(last);
    for (std::size_t k = 0; k + 1 < chain.size(); ++k)
        spans.emplace_back(std::uint32_t(k), chain[k], chain[k + 1], g.points[chain[k]], g.points[chain[k + 1]]);
    return spans;
}

void GraphicExtruder::createSpans(ExtrudeChunk& chunk, Graphic* graphic, std::uint32_t firstNew,
                                  std::uint32_t lastNew, ComponentMask& out)
{
    if (!graphic || chunk.points.empty())
        return;
    Graphic& g = *graphic;
    const std::vector<Span> spans = joiningSpans(chunk, g, firstNew, lastNew);
    if (spans.empty())
        return;
    const std::uint32_t first = chunk.points.front().index;
    const std::uint32_t last = chunk.points.back().index;
    g.createSegment(spans);
    const std::size_t created = g.segments.size() - 1;
    g.splitSegmentsAtPoint(first);
    g.splitSegmentsAtPoint(last);
    g.reindexSpans();
    const Segment& s = g.segments[created];
    if (s.spans.size() >= 3)
        out.setRange(s.startIndex() + 1, s.startIndex() + std::uint32_t(s.spans.size()) - 2, true);
}

void GraphicExtruder::splitChunk(ExtrudeChunk& chunk, Graphic* graphic, std::vector<ExtrudeChunk>& chunks)
{
    if (!graphic || chunk.points.empty())
        return;
    Graphic& g = *graphic;
    const bool inList = !chunks.empty() && &chunk >= &chunks.front() && &chunk <= &chunks.back();

    // Splits span `number` at its start and shifts every chunk past the new
    // span and point; returns the new point, or NoIndex when nothing was split.
    auto splitAtStart = [&](std::uint32_t number) -> std::uint32_t {
        Segment& seg = g.segmentForSpanIndex(number);
        if (&seg == &g.emptySegment)
            return NoIndex;
        std::uint32_t p = NoIndex;
        seg.splitSpanAtPercent(number, 0.0, &p);
        g.reindexSpans();
        if (p == NoIndex)
            return NoIndex;
        auto upkeep = [&](ExtrudeChunk& c) {
            if (c.startSpan >= number)
                c.startSpan = saturatedIndexAdd(c.startSpan, 1);
            if (c.endSpan >= number)
                c.endSpan = saturatedIndexAdd(c.endSpan, 1);
            for (ChunkPoint& cp : c.points)
                if (cp.index >= p)
                    ++cp.index;
        };
        for (ExtrudeChunk& c : chunks)
            upkeep(c);
        if (!inList)
            upkeep(chunk);
        return p;
    };

    const std::uint32_t p = splitAtStart(chunk.startSpan);
    if (p != NoIndex)
        chunk.points.front().index = p;
    // The span after the run is split only when it continues from the run's
    // last point; a run ending its segment has no such span to detach.
    Segment& endSeg = g.segmentForSpanIndex(chunk.endSpan);
    if (&endSeg != &g.emptySegment && endSeg.spanAtIndex(chunk.endSpan).startPoint == chunk.points.back().index)
        splitAtStart(chunk.endSpan);
}

GraphicMask GraphicExtruder::extrudeSpans(GraphicMask& mask, Graphic* graphic, const std::string* variableName,
                                          const point_d& offset, bool keepSource, bool joinAdjacent)
{
    GraphicMask result = emptyResult(SpanComponent);
    if (!graphic)
        return result;
    for (MaskComponentGraphicIterator<SpanComponent> it(mask, *graphic); it.graphicValid; it.nextGraphic()) {
        Graphic& g = *it.graphic;
        ComponentMask spanMask = mask.maskForGraphic(g);
        if (spanMask.blocks.empty())
            continue;
        Distances dist;
        if (variableName)
            dist = distancesOf(g, *variableName);
        std::vector<ExtrudeChunk> chunks;
        chunkify(spanMask, &g, &chunks, joinAdjacent);
        result.maskForGraphic(g);

        auto target = [&](const ExtrudeChunk& c, std::size_t i) {
            if (!variableName)
                return point_d(c.points[i].position.x + offset.x, c.points[i].position.y + offset.y);
            return offsetPosition(c, i, dist.at(c.points[i].index));
        };

        if (keepSource) {
            // Each run's new points and the segment joining them to its ends
            // first, then all segments inserted at once: inserting them one
            // by one cut the rest of the outline off again every time.
            std::vector<Segment> made;
            made.reserve(chunks.size());
            for (ExtrudeChunk& c : chunks) {
                const std::uint32_t f = std::uint32_t(g.points.size());
                for (std::size_t i = 0; i < c.points.size(); ++i)
                    g.addPoint(target(c, i));
                std::vector<Span> spans = joiningSpans(c, g, f, std::uint32_t(g.points.size()) - 1);
                if (!spans.empty())
                    made.emplace_back(spans, &g);
            }
            std::vector<std::uint32_t> starts;
            std::vector<std::uint32_t> lengths;
            {
                GraphicBuilder builder(&g);
                builder.insertSegments(std::move(made), starts, lengths);
            }
            ComponentMask& r = result.maskForGraphic(g);
            std::vector<ComponentMask::MaskBlock> ranges;
            for (std::size_t k = 0; k < starts.size(); ++k)
                if (lengths[k] >= 3)
                    ranges.emplace_back(starts[k] + 1, starts[k] + lengths[k] - 2);
            if (r.blocks.empty()) {
                // Selecting the ranges one by one leaves their union, sorted,
                // with touching ranges joined.
                std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) {
                    return a.first < b.first || (a.first == b.first && a.last < b.last);
                });
                for (const ComponentMask::MaskBlock& b : ranges) {
                    if (!r.blocks.empty() && b.first <= std::uint64_t(r.blocks.back().last) + 1)
                        r.blocks.back().last = std::max(r.blocks.back().last, b.last);
                    else
                        r.blocks.push_back(b);
                    r.lowerBound = std::min(r.lowerBound, b.first);
                    r.upperBound = std::max(r.upperBound, b.last);
                }
            } else {
                for (const ComponentMask::MaskBlock& b : ranges)
                    r.setRange(b.first, b.last, true);
            }
        } else {
            // Moves chunk point i, now at idx; `at` is the index its distance is read at.
            auto move = [&](const ExtrudeChunk& c, std::size_t i, std::uint32_t idx, std::uint32_t at) {
                if (idx >= g.points.size())
                    return;
                const std::size_t n = c.points.size();
                if (!variableName) {
                    g.points[idx] = point_d(g.points[idx].x + offset.x, g.points[idx].y + offset.y);
                } else if (i == 0 || i == n - 1) {
                    // The ends move by their own offset from where they are now.
                    const point_d to = offsetPosition(c, i, dist.at(at));
                    g.points[idx] = point_d(g.points[idx].x + (to.x - c.points[i].position.x),
                                            g.points[idx].y + (to.y - c.points[i].position.y));
                } else {
                    g.points[idx] = offsetPosition(c, i, dist.at(at));
                }
            };
            std::vector<std::uint32_t> stepIndex;
            if (splitChunksAtOnce(g, chunks, variableName ? &stepIndex : nullptr)) {
                // Splits never read the points, so the runs move after all of them.
                std::size_t step = 0;
                for (const ExtrudeChunk& c : chunks)
                    for (std::size_t i = 0; i < c.points.size(); ++i, ++step)
                        move(c, i, c.points[i].index, variableName ? stepIndex[step] : 0);
            } else {
                for (std::size_t k = 0; k < chunks.size(); ++k) {
                    splitChunk(chunks[k], &g, chunks);
                    const ExtrudeChunk& c = chunks[k];
                    for (std::size_t i = 0; i < c.points.size(); ++i)
                        move(c, i, c.points[i].index, c.points[i].index);
                }
            }
            ComponentMask& r = result.maskForGraphic(g);
            // The ranges rise and keep apart, so while they stay clear of the
            // blocks already there, each is appended as setRange would place it.
            const bool empty = r.blocks.empty();
            std::uint64_t k = 1;
            for (const ComponentMask::MaskBlock& b : spanMask.blocks) {
                const std::uint32_t first = saturatedIndexAdd(b.first, 2 * k - 1);
                const std::uint32_t last = saturatedIndexAdd(b.last, 2 * k - 1);
                if (empty && first <= last && (r.blocks.empty() || std::uint64_t(r.blocks.back().last) + 1 < first)) {
                    r.blocks.emplace_back(first, last);
                    r.lowerBound = std::min(r.lowerBound, first);
                    r.upperBound = std::max(r.upperBound, last);
                } else {
                    r.setRange(first, last, true);
                }
                ++k;
            }
        }
        g.recalculate();
    }
    return result;
}

GraphicMask GraphicExtruder::extrudeSpansAlongNormal(GraphicMask& mask, Graphic* graphic, std::string variableName,
                                                     bool keepSource, bool joinAdjacent)
{
    return extrudeSpans(mask, graphic, &variableName, point_d(0.0, 0.0), keepSource, joinAdjacent);
}

GraphicMask GraphicExtruder::extrudeSpansByOffset(GraphicMask& mask, Graphic* graphic, const point_d& offset,
                                                  bool keepSource, bool joinAdjacent)
{
    return extrudeSpans(mask, graphic, nullptr, offset, keepSource, joinAdjacent);
}

GraphicMask GraphicExtruder::extrudeSpansAlongNormal(GraphicMask& mask, Graphic* graphic, double distance,
                                                     bool keepSource, bool joinAdjacent)
{
    if (distance == 0.0 || !graphic)
        return GraphicMask();
    const std::string name = temporaryName();
    const GraphicMask points = mask.converted(*graphic, PointComponent);
    for (MaskComponentGraphicIterator<PointComponent> it(points, *graphic); it.graphicValid; it.nextGraphic())
        it.graphic->createVariable<double>(name, PointComponent, distance);
    GraphicMask result = extrudeSpansAlongNormal(mask, graphic, name, keepSource, joinAdjacent);
    for (MaskComponentGraphicIterator<PointComponent> it(points, *graphic); it.graphicValid; it.nextGraphic())
        it.graphic->removeVariable(name, PointComponent);
    return result;
}

GraphicMask GraphicExtruder::extrudePoints(GraphicMask& mask, Graphic* graphic, const std::string* variableName,
                                           const point_d& offset)
{
    GraphicMask result = emptyResult(PointComponent);
    if (!graphic)
        return result;
    for (MaskComponentGraphicIterator<PointComponent> it(mask, *graphic); it.graphicValid; it.nextGraphic()) {
        Graphic& g = *it.graphic;
        Distances dist;
        std::vector<vector_d> normals;
        if (variableName) {
            g.rebuildNormals();
            normals = g.variable<vector_d>("normal", PointComponent, vector_d(0.0, 0.0))->items;
            dist = distancesOf(g, *variableName);
        }
        std::vector<std::pair<std::uint32_t, point_d>> made;
        for (; it.componentValid; it.nextComponent()) {
            const std::uint32_t i = it.index;
            const point_d p = g.points[i];
            if (!variableName) {
                made.emplace_back(i, point_d(p.x + offset.x, p.y + offset.y));
                continue;
            }
            const double d = dist.at(i);
            if (d == 0.0)
                continue;
            const vector_d n = i < normals.size() ? normals[i] : vector_d(0.0, 0.0);
            // The normals are taken in single precision, as stored values have always been.
            const float px = float(d * double(float(n.x)));
            const float py = float(d * double(float(n.y)));
            made.emplace_back(i, point_d(p.x + double(px), p.y + double(py)));
        }
        const std::uint32_t f = std::uint32_t(g.points.size());
        for (const auto& [i, to] : made) {
            const std::uint32_t j = g.addPoint(to);
            g.splitSegmentsAtPoint(i);
            g.createSegment(std::vector<Span> {Span(0, i, j, g.points[i], to)});
        }
        ComponentMask& r = result.maskForGraphic(g);
        if (g.points.size() > f)
            r.setRange(f, std::uint32_t(g.points.size()) - 1, true);
        g.reindexSpans();
        g.recalculate();
    }
    return result;
}

GraphicMask GraphicExtruder::extrudePointsAlongNormal(GraphicMask& mask, Graphic* graphic, std::string variableName)
{
    return extrudePoints(mask, graphic, &variableName, point_d(0.0, 0.0));
}

GraphicMask GraphicExtruder::extrudePointsByOffset(GraphicMask& mask, Graphic* graphic, const point_d& offset)
{
    return extrudePoints(mask, graphic, nullptr, offset);
}

GraphicMask GraphicExtruder::extrudePointsAlongNormal(GraphicMask& mask, Graphic* graphic, double distance)
{
    if (distance == 0.0 || !graphic)
        return GraphicMask();
    mask = mask.converted(*graphic, PointComponent);
    const std::string name = temporaryName();
    for (MaskComponentGraphicIterator<PointComponent> it(mask, *graphic); it.graphicValid; it.nextGraphic())
        it.graphic->createVariable<double>(name, PointComponent, distance);
    GraphicMask result = extrudePointsAlongNormal(mask, graphic, name);
    for (MaskComponentGraphicIterator<PointComponent> it(mask, *graphic); it.graphicValid; it.nextGraphic())
        it.graphic->removeVariable(name, PointComponent);
    return result;
}

} // namespace krel
