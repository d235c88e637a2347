#include "kernel/editing/graphic_chamfer.h"

#include "kernel/geometry/large_buffer.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/mask_component_graphic_iterator.h"

#include <QUuid>

#include <algorithm>
#include <cmath>
#include <vector>

namespace krel {

namespace {

// Control arm of the rounded corner, as a fraction of the way back from the
// cut point to the corner.
constexpr double kRoundArm = 0.44808497551;

struct CutRecord {
    std::uint32_t current;   // graphic-wide span number, moved up as spans are inserted
    std::uint32_t collected; // the number when recorded: the key of the cut counters
    double amount;
    bool atEnd;              // the corner is the span's end point
};

// Every index at or above `at` moves up by one.
void shiftUp(std::vector<std::uint32_t>& list, std::uint32_t at)
{
    for (std::uint32_t& i : list)
        if (i >= at)
            ++i;
}

struct ShapeState {
    Graphic& g;
    std::vector<std::uint32_t>& output;
    std::vector<std::uint32_t>& corners;
};

point_d onCircle(const point_d& o, double r, double a, double k, double sign)
{
    return point_d(o.x + r * (std::cos(a) - sign * k * std::sin(a)), o.y + r * (std::sin(a) + sign * k * std::cos(a)));
}

// Shapes a span that replaced a corner at `p` straight or rounded, given
// the positions of its ends.
void shapeJoinedSpan(Span& j, std::int32_t mode, const point_d& a, const point_d& b, const point_d& p)
{
    if (mode == GraphicChamfer::Rounded) {
        j.type = Span::Curve;
        j.setControlOut(vector_d((a.x - p.x) * kRoundArm + p.x - a.x, (a.y - p.y) * kRoundArm + p.y - a.y));
        j.setControlIn(vector_d((b.x - p.x) * kRoundArm + p.x - b.x, (b.y - p.y) * kRoundArm + p.y - b.y));
    } else {
        j.type = Span::Line;
    }
}

// Shapes the two halves of a split span, from `a` to `b`, as the circular
// arc touching the lines from the corner there; `nA` and `nB` are the
// lines' normals and `c` their cross product. Returns the arc's middle,
// where the halves meet.
point_d shapeArcHalves(Span& first, Span& second, const point_d& a, const point_d& b, const point_d& nA,
                       const point_d& nB, double c)
{
    const double u = ((b.x - a.x) * nB.y - (b.y - a.y) * nB.x) / c;
    const point_d o(a.x + u * nA.x, a.y + u * nA.y);
    double r = std::hypot(o.x - a.x, o.y - a.y);
    if (r < 1.0)
        r = 1.0;
    const double a0 = std::atan2(a.y - o.y, a.x - o.x);
    double a1 = std::atan2(b.y - o.y, b.x - o.x);
    if (a1 < a0)
        a1 += 2.0 * kPi;
    if (a1 - a0 > kPi)
        a1 -= 2.0 * kPi;
    const double h = (a1 - a0) / 2.0;
    const double k = 4.0 / 3.0 * std::tan(h / 4.0);
    const double am = a0 + h;
    const double e = am + h;
    const point_d mid(o.x + r * std::cos(am), o.y + r * std::sin(am));

    first.type = Span::Curve;
    first.startPosition = a;
    first.endPosition = mid;
    first.setControlOutAbsolute(onCircle(o, r, a0, k, 1.0));
    first.setControlInAbsolute(onCircle(o, r, am, k, -1.0));
    second.type = Span::Curve;
    second.startPosition = mid;
    second.endPosition = b;
    second.setControlOutAbsolute(onCircle(o, r, am, k, 1.0));
    second.setControlInAbsolute(onCircle(o, r, e, k, -1.0));
    return mid;
}

// Shapes the span that replaced the corner at `corner`.
void shapeSpan(ShapeState& st, std::int32_t mode, std::uint32_t number, const point_d& corner)
{
    Graphic& g = st.g;
    Segment& seg = g.segmentForSpanIndex(number);
    if (&seg == &g.emptySegment)
        return;
    Span& j = seg.spanAtIndex(number);
    if (j.startPoint >= g.points.size() || j.endPoint >= g.points.size())
        return;
    const point_d a = g.points[j.startPoint];
    const point_d b = g.points[j.endPoint];
    const point_d p = corner;

    if (mode != GraphicChamfer::Arc) {
        shapeJoinedSpan(j, mode, a, b, p);
        st.output.push_back(j.startPoint);
        st.output.push_back(j.endPoint);
        return;
    }

    const point_d nA(p.y - a.y, a.x - p.x);
    const point_d nB(p.y - b.y, b.x - p.x);
    const double c = nA.x * nB.y - nA.y * nB.x;
    if (std::fabs(c) < 1e-30) {
        // Corner and cut points on one line: a straight cubic.
        j.type = Span::Curve;
        j.startPosition = a;
        j.endPosition = b;
        j.setControlOutAbsolute(point_d(a.x + 0.33 * (b.x - a.x), a.y + 0.33 * (b.y - a.y)));
        j.setControlInAbsolute(point_d(a.x + 0.66 * (b.x - a.x), a.y + 0.66 * (b.y - a.y)));
        return;
    }
    j.type = Span::Line;
    j.recalculate();
    std::uint32_t m = NoIndex;
    seg.splitSpanAtPercent(number, 0.5, &m);
    g.reindexSpans();
    if (m == NoIndex || m >= g.points.size())
        return;
    shiftUp(st.output, m);
    // A corner still to be dissolved keeps naming its own point.
    shiftUp(st.corners, m);

    Span& first = seg.spanAtIndex(number);
    Span& second = seg.spanAtIndex(number + 1);
    g.points[m] = shapeArcHalves(first, second, a, b, nA, nB, c);
    const std::uint32_t firstStart = first.startPoint;

    st.output.push_back(firstStart);
    st.output.push_back(m);
    st.output.push_back(second.endPoint);
}

// Where on its span a record cuts: the counters pair the two cuts of a span
// whose both ends are chamfered, so the second is measured on what is left.
double chamferCutFraction(const CutRecord& rec, const Span& s, std::uint16_t& n, std::int32_t amountMode)
{
    const double limit = n == 2 ? 0.5 : 1.0;
    if (amountMode == 1) {
        const double at = rec.atEnd ? s.length - rec.amount : rec.amount;
        const double t = at <= 0.0 ? 0.0 : (at >= s.length ? 1.0 : s.tAtLength(at));
        --n;
        return std::min(t, limit);
    }
    double amount = rec.amount;
    if (n == 2) {
        n = 3;
    } else if (n == 3) {
        n = 0;
        amount = amount / (1.0 - amount);
    } else {
        --n;
    }
    const double t = std::min(amount, limit);
    return rec.atEnd ? 1.0 - t : t;
}

// The points 0 .. count - 1 as a list in number order (each names the
// next; the last none), with room for `added` more.
std::vector<std::uint32_t> chamferPointChain(std::uint32_t count, std::size_t added)
{
    std::vector<std::uint32_t> next;
    next.reserve(count + added);
    for (std::uint32_t i = 0; i < count; ++i)
        next.push_back(i + 1 < count ? i + 1 : NoIndex);
    return next;
}

// What every batch leaves after its renumbering: a point put between two
// neighbours moves every later number, which handles and the active point
// would otherwise name wrongly, and the spans' graphic-wide numbers.
void chamferFinishBatch(Graphic& g, bool insertedBetween)
{
    if (insertedBetween) {
        g.temporaryHandles().clear();
        g.setActivePointIndex(NoIndex);
    }
    g.reindexSpans();
}

// Cuts `piece` where `rec` says, at a new point named `id` (the next id),
// and returns the part after the cut. The id joins the list of points
// where the one-at-a-time split numbers it: after the span's start when the
// span joins neighbouring points, else at the end; `made` takes its
// position.
Span chamferCutPiece(Span& piece, const CutRecord& rec, std::uint32_t id, std::vector<std::uint16_t>& counters,
                     std::int32_t amountMode, std::vector<std::uint32_t>& next, std::uint32_t& tail,
                     bool& insertedBetween, std::vector<point_d>& made)
{
    const double fraction = chamferCutFraction(rec, piece, counters[rec.collected], amountMode);
    next.push_back(NoIndex);
    if (next[piece.startPoint] == piece.endPoint) {
        next[id] = piece.endPoint;
        next[piece.startPoint] = id;
        insertedBetween = true;
    } else {
        next[tail] = id;
        tail = id;
    }
    Span second = piece.splitAtPercent(fraction, id, piece.endPoint);
    made.push_back(second.startPosition);
    return second;
}

// The cuts made one at a time, each renumbering spans and points at once.
// Kept for graphics whose numbering the batch below cannot rely on.
void chamferCutOneByOne(Graphic& g, std::vector<CutRecord>& records, std::vector<std::uint16_t>& counters,
                        std::int32_t amountMode, std::vector<std::uint32_t>& output,
                        std::vector<std::uint32_t>& corners)
{
    // Each cut inserts one span at or before every later record's span, so
    // a record has moved up by the number of cuts before it.
    std::uint32_t inserted = 0;
    for (CutRecord& rec : records) {
        rec.current += inserted;
        Segment& seg = g.segmentForSpanIndex(rec.current);
        if (&seg == &g.emptySegment)
            continue;
        const Span& s = seg.spanAtIndex(rec.current);
        const double fraction = chamferCutFraction(rec, s, counters[rec.collected], amountMode);
        std::uint32_t newPoint = NoIndex;
        seg.splitSpanAtPercent(rec.current, fraction, &newPoint);
        ++inserted;
        g.reindexSpans();
        if (newPoint == NoIndex)
            continue;
        shiftUp(output, newPoint);
        shiftUp(corners, newPoint);
        output.push_back(newPoint);
    }
}

// Whether the batch gives what cutting one span at a time gives: every
// segment belongs to the graphic and is numbered in order, and every span
// and limit names an existing point.
bool chamferCanCutInBatch(const Graphic& g)
{
    const std::uint64_t size = g.points.size();
    std::uint64_t number = 0;
    for (const Segment& seg : g.segments) {
        if (seg.graphic != &g || seg.startIndex() != number)
            return false;
        if ((seg.lowestPoint != NoIndex && seg.lowestPoint >= size) || (size > 0 && seg.highestPoint >= size))
            return false;
        for (const Span& sp : seg.spans)
            if (sp.startPoint >= size || sp.endPoint >= size)
                return false;
        number += seg.spans.size();
    }
    return true;
}

// All cuts in one pass. Points are named by ids while cutting: the
// graphic's points keep theirs and new points take the next free ones.
// The ids are kept in a list in the order the points would have after
// inserting each one where the one-at-a-time cut inserts it (after the
// span's start when the span joins neighbouring points, else at the end),
// so each new point's final index is known once, at the end.
void chamferCutInBatch(Graphic& g, const std::vector<CutRecord>& records, std::vector<std::uint16_t>& counters,
                       std::int32_t amountMode, std::vector<std::uint32_t>& output,
                       std::vector<std::uint32_t>& corners)
{
    if (records.empty())
        return;
    const std::uint32_t originalCount = std::uint32_t(g.points.size());
    std::vector<std::uint32_t> next = chamferPointChain(originalCount, records.size());
    std::uint32_t tail = originalCount - 1;
    std::vector<point_d> made;
    reserveLarge(made, records.size());
    bool insertedBetween = false;

    std::vector<bool> cutSegment(g.segments.size(), false);
    std::size_t r = 0;
    std::uint32_t segmentStart = 0;
    for (std::size_t si = 0; si < g.segments.size() && r < records.size(); ++si) {
        Segment& seg = g.segments[si];
        const std::uint32_t count = std::uint32_t(seg.spans.size());
        if (records[r].current >= segmentStart + count) {
            segmentStart += count;
            continue;
        }
        cutSegment[si] = true;
        std::size_t cuts = 0;
        for (std::size_t q = r; q < records.size() && records[q].current < segmentStart + count; ++q)
            ++cuts;
        std::vector<Span> spans;
        reserveLarge(spans, seg.spans.size() + cuts);
        std::uint32_t shift = 0;
        for (std::uint32_t k = 0; k < count; ++k) {
            Span piece = seg.spans[k];
            piece.index += shift;
            for (; r < records.size() && records[r].current == segmentStart + k; ++r) {
                const CutRecord& rec = records[r];
                const std::uint32_t id = originalCount + std::uint32_t(made.size());
                Span second = chamferCutPiece(piece, rec, id, counters, amountMode, next, tail, insertedBetween, made);
                spans.push_back(piece);
                piece = second;
                ++shift;
                output.push_back(id);
            }
            spans.push_back(piece);
        }
        seg.spans = std::move(spans);
        segmentStart += count;
    }

    // Final indices: positions in the list.
    std::vector<std::uint32_t> finalIndex(next.size(), NoIndex);
    std::vector<point_d> points;
    reserveLarge(points, next.size());
    for (std::uint32_t id = 0; id != NoIndex; id = next[id]) {
        finalIndex[id] = std::uint32_t(points.size());
        points.push_back(id < originalCount ? g.points[id] : made[id - originalCount]);
    }
    g.points = std::move(points);
    for (std::size_t si = 0; si < g.segments.size(); ++si) {
        Segment& seg = g.segments[si];
        for (Span& sp : seg.spans) {
            sp.startPoint = finalIndex[sp.startPoint];
            sp.endPoint = finalIndex[sp.endPoint];
        }
        if (cutSegment[si]) {
            seg.findLimits();
            continue;
        }
        if (seg.lowestPoint != NoIndex)
            seg.lowestPoint = finalIndex[seg.lowestPoint];
        if (!g.points.empty())
            seg.highestPoint = finalIndex[seg.highestPoint];
    }
    for (std::uint32_t& i : output)
        i = finalIndex[i];
    for (std::uint32_t& i : corners)
        i = finalIndex[i];
    chamferFinishBatch(g, insertedBetween);
}

// Span counts per segment that give the sum of those before a segment in
// logarithmic time (a Fenwick tree).
class ChamferSpanCounts
{
public:
    explicit ChamferSpanCounts(const std::vector<std::uint32_t>& counts) : m_tree(counts.size() + 1, 0)
    {
        for (std::size_t i = 0; i < counts.size(); ++i)
            add(i, std::int64_t(counts[i]));
    }
    void add(std::size_t segment, std::int64_t delta)
    {
        for (std::size_t i = segment + 1; i < m_tree.size(); i += i & (~i + 1))
            m_tree[i] += delta;
    }
    std::int64_t before(std::size_t segment) const
    {
        std::int64_t sum = 0;
        for (std::size_t i = segment; i > 0; i -= i & (~i + 1))
            sum += m_tree[i];
        return sum;
    }

private:
    std::vector<std::int64_t> m_tree;
};

// The arc of one dissolved corner in the dissolve batch: as `shapeSpan`
// does for an arc, on the batch's lists. The joined span `x` of segment
// `si` is cut in two at a new point, which goes into the list of points
// where the split would number it. False when the corner and the cut points
// lie on one line: that shape splits nothing.
bool chamferArcInBatch(std::uint32_t x, std::uint32_t si, std::uint32_t c, std::vector<Span>& spans,
                       std::vector<std::uint32_t>& owner, std::vector<std::uint32_t>& prev,
                       std::vector<std::uint32_t>& next, std::vector<std::uint32_t>& last,
                       std::vector<point_d>& position, std::vector<std::uint32_t>& pointNext,
                       std::vector<std::uint32_t>& pointPrev, std::uint32_t& head, std::uint32_t& tail,
                       bool& insertedBetween, std::vector<std::uint8_t>& starts, std::vector<std::uint8_t>& ends,
                       std::vector<std::uint32_t>& startAt, std::vector<std::uint32_t>& endAt,
                       std::vector<std::uint8_t>& named, std::vector<std::uint32_t>& shaped)
{
    const std::uint32_t start = spans[x].startPoint;
    const std::uint32_t end = spans[x].endPoint;
    const point_d a = position[start];
    const point_d b = position[end];
    const point_d p = position[c];
    const point_d nA(p.y - a.y, a.x - p.x);
    const point_d nB(p.y - b.y, b.x - p.x);
    const double cr = nA.x * nB.y - nA.y * nB.x;
    if (std::fabs(cr) < 1e-30)
        return false;
    spans[x].type = Span::Line;
    spans[x].recalculate();

    const std::uint32_t m = std::uint32_t(position.size());
    position.push_back(point_d(0.0, 0.0));
    pointNext.push_back(NoIndex);
    pointPrev.push_back(NoIndex);
    if (pointNext[start] == end) {
        pointNext[m] = end;
        pointPrev[m] = start;
        pointNext[start] = m;
        pointPrev[end] = m;
        insertedBetween = true;
    } else {
        pointPrev[m] = tail;
        if (tail == NoIndex)
            head = m;
        else
            pointNext[tail] = m;
        tail = m;
    }
    Span second = spans[x].splitAtPercent(0.5, m, end);

    position[m] = shapeArcHalves(spans[x], second, a, b, nA, nB, cr);

    const std::uint32_t slot = std::uint32_t(spans.size());
    spans.push_back(second);
    owner.push_back(si);
    prev.push_back(x);
    next.push_back(next[x]);
    if (next[x] == NoIndex)
        last[si] = slot;
    else
        prev[next[x]] = slot;
    next[x] = slot;
    starts.push_back(1);
    ends.push_back(1);
    startAt.push_back(slot);
    endAt.push_back(x);
    named.push_back(0);
    if (endAt[end] == x)
        endAt[end] = slot;

    for (const std::uint32_t v : {start, m, end}) {
        shaped.push_back(v);
        named[v] = 1;
    }
    return true;
}

// Writes the arcs' batch into the graphic: points numbered by their place
// in the list, spans in their segments' lists, the limits of the segments
// cut found again. False, with the graphic untouched, when an untouched
// segment's limit does not name a point kept.
bool chamferCommitArcs(Graphic& g, const std::vector<Span>& spans, const std::vector<std::uint32_t>& first,
                       const std::vector<std::uint32_t>& next, const std::vector<bool>& touched,
                       const std::vector<bool>& removed, const std::vector<point_d>& position,
                       const std::vector<std::uint32_t>& pointNext, std::uint32_t head, bool insertedBetween,
                       const std::vector<std::uint32_t>& shaped, std::vector<std::uint32_t>& output)
{
    const std::uint32_t pointCount = std::uint32_t(g.points.size());
    auto kept = [&](std::uint32_t v) { return v < pointCount && !removed[v]; };
    for (std::size_t si = 0; si < g.segments.size(); ++si) {
        const Segment& seg = g.segments[si];
        if (touched[si])
            continue;
        if ((seg.lowestPoint != NoIndex && !kept(seg.lowestPoint)) || !kept(seg.highestPoint))
            return false;
    }

    std::vector<std::uint32_t> finalIndex(position.size(), NoIndex);
    std::vector<point_d> points;
    reserveLarge(points, position.size());
    for (std::uint32_t id = head; id != NoIndex; id = pointNext[id]) {
        finalIndex[id] = std::uint32_t(points.size());
        points.push_back(position[id]);
    }
    g.points = std::move(points);
    for (std::size_t si = 0; si < g.segments.size(); ++si) {
        Segment& seg = g.segments[si];
        seg.index = std::uint32_t(si);
        if (!touched[si]) {
            for (Span& sp : seg.spans) {
                sp.startPoint = finalIndex[sp.startPoint];
                sp.endPoint = finalIndex[sp.endPoint];
            }
            if (seg.lowestPoint != NoIndex)
                seg.lowestPoint = finalIndex[seg.lowestPoint];
            seg.highestPoint = finalIndex[seg.highestPoint];
            continue;
        }
        std::vector<Span> list;
        reserveLarge(list, seg.spans.size() + 1);
        for (std::uint32_t id = first[si]; id != NoIndex; id = next[id]) {
            Span sp = spans[id];
            sp.startPoint = finalIndex[sp.startPoint];
            sp.endPoint = finalIndex[sp.endPoint];
            sp.index = std::uint32_t(list.size());
            list.push_back(sp);
        }
        seg.spans = std::move(list);
        seg.findLimits();
    }
    output.clear();
    for (std::uint32_t v : shaped)
        output.push_back(finalIndex[v]);
    chamferFinishBatch(g, insertedBetween);
    for (std::size_t si = 0; si < g.segments.size(); ++si)
        if (touched[si])
            for (Span& sp : g.segments[si].spans)
                sp.globalIndex = g.segments[si].startIndex() + sp.index;
    return true;
}

// Dissolves the corners in one pass, from the highest point number down as
// one at a time does, when every corner is, at its turn, the plain join of
// two neighbouring spans of one segment and no other span touches it. Then
// a dissolve only joins two spans and drops a point (and an arc splits the
// joined span at a new point), so spans are kept in lists and the
// renumbering of spans and points is done once at the end, to the numbers
// the one-at-a-time dissolve leaves. Returns false, with the graphic
// untouched, when some corner is not such a join (or an arc case the batch
// leaves out), and the caller dissolves one at a time.
bool chamferDissolveInBatch(Graphic& g, std::int32_t mode, const std::vector<std::uint32_t>& corners,
                            std::vector<std::uint32_t>& output)
{
    const std::uint32_t pointCount = std::uint32_t(g.points.size());
    for (std::size_t k = 0; k < corners.size(); ++k)
        if (corners[k] >= pointCount || (k > 0 && corners[k] <= corners[k - 1]))
            return false;
    if (corners.empty()) {
        output.clear();
        return true;
    }

    // The spans of all segments in one array, linked within their segment.
    const std::size_t segmentCount = g.segments.size();
    std::vector<Span> spans;
    std::vector<std::uint32_t> owner;
    std::vector<std::uint32_t> prev;
    std::vector<std::uint32_t> next;
    std::vector<std::uint32_t> first(segmentCount);
    std::vector<std::uint32_t> last(segmentCount);
    std::vector<std::uint32_t> counts(segmentCount);
    std::vector<std::uint8_t> starts;
    std::vector<std::uint8_t> ends;
    std::vector<std::uint32_t> startAt;
    std::vector<std::uint32_t> endAt;
    std::size_t total = 0;
    for (const Segment& seg : g.segments)
        total += seg.spans.size();
    // An arc adds one span and one point per corner: room for them at
    // once, since these lists run to tens of megabytes on large outlines
    // and growing them maps fresh memory every time.
    const std::size_t added = mode == GraphicChamfer::Arc ? corners.size() : 0;
    reserveLarge(spans, total + added);
    owner.reserve(total + added);
    prev.reserve(total + added);
    next.reserve(total + added);
    for (auto* byPoint : {&starts, &ends}) {
        byPoint->reserve(pointCount + added);
        byPoint->assign(pointCount, 0);
    }
    for (auto* byPoint : {&startAt, &endAt}) {
        byPoint->reserve(pointCount + added);
        byPoint->assign(pointCount, NoIndex);
    }
    std::uint64_t number = 0;
    for (std::size_t si = 0; si < segmentCount; ++si) {
        const Segment& seg = g.segments[si];
        if (seg.graphic != &g || seg.startIndex() != number || seg.spans.empty())
            return false;
        counts[si] = std::uint32_t(seg.spans.size());
        first[si] = std::uint32_t(spans.size());
        for (std::uint32_t k = 0; k < seg.spans.size(); ++k) {
            const Span& sp = seg.spans[k];
            if (sp.index != k || sp.startPoint >= pointCount || sp.endPoint >= pointCount)
                return false;
            const std::uint32_t id = std::uint32_t(spans.size());
            spans.push_back(sp);
            owner.push_back(std::uint32_t(si));
            prev.push_back(k == 0 ? NoIndex : id - 1);
            next.push_back(k + 1 == seg.spans.size() ? NoIndex : id + 1);
            starts[sp.startPoint] = std::uint8_t(std::min(starts[sp.startPoint] + 1, 2));
            ends[sp.endPoint] = std::uint8_t(std::min(ends[sp.endPoint] + 1, 2));
            startAt[sp.startPoint] = id;
            endAt[sp.endPoint] = id;
        }
        last[si] = std::uint32_t(spans.size() - 1);
        number += seg.spans.size();
    }

    ChamferSpanCounts spanCounts(counts);
    std::vector<std::uint32_t> lastStart(segmentCount, NoIndex);
    std::vector<bool> removed(pointCount, false);
    std::vector<std::uint32_t> shaped;

    // Arcs also split each joined span in two at a new point. Points are
    // then named by ids, kept in a list in the order of their numbers: a
    // new point goes after the span's start when the span joins
    // neighbouring points, else at the end, as the split places it, and a
    // dropped point leaves the list. The numbers are the positions in the
    // list at the end. Names that could follow a dropped point to the next
    // one (a selection or an untouched segment's limit), and an arc that
    // splits nothing, are left to the one-at-a-time dissolve.
    const bool arcs = mode == GraphicChamfer::Arc;
    std::vector<point_d> position;
    std::vector<std::uint32_t> pointNext;
    std::vector<std::uint32_t> pointPrev;
    std::vector<std::uint8_t> named;
    std::vector<bool> touched(segmentCount, false);
    std::uint32_t head = 0;
    std::uint32_t tail = pointCount - 1;
    bool insertedBetween = false;
    if (arcs) {
        reserveLarge(position, pointCount + added);
        position.assign(g.points.begin(), g.points.end());
        pointNext.reserve(pointCount + added);
        pointPrev.reserve(pointCount + added);
        named.reserve(pointCount + added);
        pointNext.resize(pointCount);
        pointPrev.resize(pointCount);
        for (std::uint32_t i = 0; i < pointCount; ++i) {
            pointNext[i] = i + 1 < pointCount ? i + 1 : NoIndex;
            pointPrev[i] = i > 0 ? i - 1 : NoIndex;
        }
        named.assign(pointCount, 0);
    }

    for (std::size_t k = corners.size(); k-- > 0;) {
        const std::uint32_t c = corners[k];
        if (starts[c] != 1 || ends[c] != 1)
            return false;
        if (arcs && named[c])
            return false;
        const std::uint32_t x = endAt[c];
        const std::uint32_t y = startAt[c];
        if (x == y || owner[x] != owner[y])
            return false;
        const std::uint32_t si = owner[x];
        // An end of an open segment is not dissolved but cut away; and the
        // span joined to the one ending at the corner is the next one (round
        // the join of a closed segment), which has to be the one leaving it.
        const bool atEnd = spans[first[si]].startPoint == c || spans[last[si]].endPoint == c;
        if (atEnd && spans[first[si]].startPoint != spans[last[si]].endPoint)
            return false;
        if ((next[x] == NoIndex ? first[si] : next[x]) != y)
            return false;

        Span& joined = spans[x];
        const Span& gone = spans[y];
        joined.endPoint = gone.endPoint;
        joined.endPosition = gone.endPosition;
        joined.controlIn = gone.controlIn;
        if (endAt[gone.endPoint] == y)
            endAt[gone.endPoint] = x;
        if (prev[y] == NoIndex)
            first[si] = next[y];
        else
            next[prev[y]] = next[y];
        if (next[y] == NoIndex)
            last[si] = prev[y];
        else
            prev[next[y]] = prev[y];
        starts[c] = 0;
        ends[c] = 0;
        removed[c] = true;
        if (!arcs) {
            lastStart[si] = std::uint32_t(spanCounts.before(si));
            spanCounts.add(si, -1);
            --counts[si];
            shapeJoinedSpan(joined, mode, g.points[joined.startPoint], g.points[joined.endPoint], g.points[c]);
            shaped.push_back(joined.startPoint);
            shaped.push_back(joined.endPoint);
            continue;
        }

        // The corner leaves the list of points.
        if (pointPrev[c] == NoIndex)
            head = pointNext[c];
        else
            pointNext[pointPrev[c]] = pointNext[c];
        if (pointNext[c] == NoIndex)
            tail = pointPrev[c];
        else
            pointPrev[pointNext[c]] = pointPrev[c];
        touched[si] = true;
        if (!chamferArcInBatch(x, si, c, spans, owner, prev, next, last, position, pointNext, pointPrev, head, tail,
                               insertedBetween, starts, ends, startAt, endAt, named, shaped))
            return false;
    }
    if (arcs)
        return chamferCommitArcs(g, spans, first, next, touched, removed, position, pointNext, head,
                                 insertedBetween, shaped, output);

    // A number counts down once for every dropped point below it, the way
    // the one-at-a-time removal moves numbers (a number naming a dropped
    // point then names the next point kept).
    std::vector<std::uint32_t> droppedBefore(std::size_t(pointCount) + 1, 0);
    for (std::uint32_t i = 0; i < pointCount; ++i)
        droppedBefore[i + 1] = droppedBefore[i] + (removed[i] ? 1 : 0);
    auto renumbered = [&](std::uint32_t v) {
        return v >= pointCount ? v - droppedBefore[pointCount] : v - droppedBefore[v];
    };

    for (std::size_t si = 0; si < segmentCount; ++si) {
        Segment& seg = g.segments[si];
        seg.index = std::uint32_t(si);
        if (seg.lowestPoint != NoIndex)
            seg.lowestPoint = renumbered(seg.lowestPoint);
        seg.highestPoint = renumbered(seg.highestPoint);
        std::vector<Span> kept;
        reserveLarge(kept, counts[si]);
        for (std::uint32_t id = first[si]; id != NoIndex; id = next[id]) {
            Span sp = spans[id];
            sp.startPoint = renumbered(sp.startPoint);
            sp.endPoint = renumbered(sp.endPoint);
            if (lastStart[si] != NoIndex) {
                sp.index = std::uint32_t(kept.size());
                sp.globalIndex = lastStart[si] + sp.index;
            }
            kept.push_back(sp);
        }
        seg.spans = std::move(kept);
    }
    std::vector<point_d> points;
    reserveLarge(points, pointCount - droppedBefore[pointCount]);
    for (std::uint32_t i = 0; i < pointCount; ++i)
        if (!removed[i])
            points.push_back(g.points[i]);
    g.points = std::move(points);
    output.clear();
    for (std::uint32_t v : shaped)
        output.push_back(renumbered(v));
    g.reindexSpans();
    return true;
}

// Cuts and dissolves in one pass, for straight and rounded corners, what
// `chamferCutInBatch` and then `chamferDissolveInBatch` leave, when every
// corner is, before any cut, the plain join the dissolve needs: exactly one
// span ends at it and one starts at it, the second following the first in
// one segment (round the join of a closed segment). The cuts keep it so,
// and the dissolve then only drops each corner's head piece
// (from the corner to the cut of the span leaving it) and gives the tail
// piece of the span arriving there the head's end. So each segment's final
// spans are written at once, at their final count, with no cut graphic in
// between, and the points are numbered by the cut's list of ids with the
// corners left out. The caller has checked that the batch may cut. Returns
// false, with the graphic untouched, when some corner is not such a join.
bool chamferCutAndDissolve(Graphic& g, const std::vector<CutRecord>& records, std::vector<std::uint16_t>& counters,
                           std::int32_t amountMode, std::int32_t mode, const std::vector<std::uint32_t>& corners,
                           std::vector<std::uint32_t>& output)
{
    const std::uint32_t pointCount = std::uint32_t(g.points.size());
    if (corners.empty())
        return false;

    // Per point: whether it is a corner, and whether the spans leaving and
    // arriving at the corner were met.
    enum : std::uint8_t { Corner = 1, Left = 2, Reached = 4 };
    std::vector<std::uint8_t> state(pointCount, 0);
    for (std::size_t k = 0; k < corners.size(); ++k) {
        if (corners[k] >= pointCount || (k > 0 && corners[k] <= corners[k - 1]))
            return false;
        state[corners[k]] = Corner;
    }
    // A span reaching a corner is followed by one leaving it; with one span
    // of each at every corner, that is the corner's leaving span.
    for (const Segment& seg : g.segments) {
        const std::size_t count = seg.spans.size();
        if (count == 0)
            return false;
        for (std::size_t k = 0; k < count; ++k) {
            const Span& sp = seg.spans[k];
            if (sp.index != k || sp.startPoint >= pointCount || sp.endPoint >= pointCount)
                return false;
            std::uint8_t& from = state[sp.startPoint];
            if (from & Corner) {
                if (from & Left)
                    return false;
                from |= Left;
            }
            std::uint8_t& to = state[sp.endPoint];
            if (to & Corner) {
                if ((to & Reached) || seg.spans[k + 1 == count ? 0 : k + 1].startPoint != sp.endPoint)
                    return false;
                to |= Reached;
            }
        }
    }
    for (const std::uint32_t c : corners)
        if (state[c] != (Corner | Left | Reached))
            return false;

    // The list of point ids in their final order, as the cut batch keeps it.
    std::vector<std::uint32_t> next = chamferPointChain(pointCount, records.size());
    std::uint32_t tail = pointCount - 1;
    std::vector<point_d> made;
    reserveLarge(made, records.size());
    bool insertedBetween = false;

    // Each corner's joined span, in the order of `corners`: its ends by id
    // and its segment.
    struct Joined {
        std::uint32_t start;
        std::uint32_t end;
        std::uint32_t segment;
    };
    std::vector<Joined> joined(corners.size());
    auto join = [&](Span& reaching, const Span& head, std::uint32_t segment) {
        const std::uint32_t c = reaching.endPoint;
        reaching.endPoint = head.endPoint;
        reaching.endPosition = head.endPosition;
        reaching.controlIn = head.controlIn;
        shapeJoinedSpan(reaching, mode, made[reaching.startPoint - pointCount], made[reaching.endPoint - pointCount],
                        g.points[c]);
        const std::size_t k = std::size_t(std::lower_bound(corners.begin(), corners.end(), c) - corners.begin());
        joined[k] = Joined {reaching.startPoint, reaching.endPoint, segment};
    };

    std::vector<bool> cutSegment(g.segments.size(), false);
    std::size_t r = 0;
    std::uint32_t segmentStart = 0;
    for (std::size_t si = 0; si < g.segments.size(); ++si) {
        Segment& seg = g.segments[si];
        const std::uint32_t count = std::uint32_t(seg.spans.size());
        const std::uint32_t segmentEnd = segmentStart + count;
        if (r == records.size() || records[r].current >= segmentEnd) {
            segmentStart = segmentEnd;
            continue;
        }
        cutSegment[si] = true;
        // Every cut adds a piece and every corner drops one: one corner
        // per span reaching one.
        std::size_t reached = 0;
        for (std::size_t q = r; q < records.size() && records[q].current < segmentEnd; ++q)
            reached += records[q].atEnd ? 1 : 0;
        std::vector<Span> spans;
        reserveLarge(spans, count + reached);
        Span firstHead; // the first span's head, joined by the last span's tail
        std::size_t waiting = 0; // the tail the next span's head joins
        for (std::uint32_t k = 0; k < count; ++k) {
            Span piece = seg.spans[k];
            bool reachesCorner = false;
            for (; r < records.size() && records[r].current == segmentStart + k; ++r) {
                const CutRecord& rec = records[r];
                const std::uint32_t id = pointCount + std::uint32_t(made.size());
                Span second = chamferCutPiece(piece, rec, id, counters, amountMode, next, tail, insertedBetween, made);
                if (rec.atEnd) {
                    reachesCorner = true;
                    piece.index = std::uint32_t(spans.size());
                    spans.push_back(piece);
                } else if (k == 0) {
                    firstHead = piece;
                } else {
                    join(spans[waiting], piece, std::uint32_t(si));
                }
                piece = second;
            }
            piece.index = std::uint32_t(spans.size());
            spans.push_back(piece);
            if (reachesCorner && k + 1 < count)
                waiting = spans.size() - 1;
            else if (reachesCorner)
                join(spans.back(), firstHead, std::uint32_t(si));
        }
        seg.spans = std::move(spans);
        segmentStart = segmentEnd;
    }

    // Final numbers: places in the list with the corners left out. A
    // corner takes the number of the next point kept, as the dissolve's
    // renumbering moves a limit naming it.
    std::vector<std::uint32_t> number(next.size());
    std::vector<point_d> points;
    reserveLarge(points, next.size() - corners.size());
    for (std::uint32_t id = 0; id != NoIndex; id = next[id]) {
        number[id] = std::uint32_t(points.size());
        if (id < pointCount && state[id] != 0)
            continue;
        points.push_back(id < pointCount ? g.points[id] : made[id - pointCount]);
    }
    g.points = std::move(points);

    // A cut segment's limits are those of its cut spans, the corners
    // included, renumbered; the others' limits are renumbered.
    std::uint32_t first = 0;
    for (std::size_t si = 0; si < g.segments.size(); ++si) {
        Segment& seg = g.segments[si];
        seg.index = std::uint32_t(si);
        std::uint32_t lowest = NoIndex;
        std::uint32_t highest = 0;
        for (Span& sp : seg.spans) {
            sp.startPoint = number[sp.startPoint];
            sp.endPoint = number[sp.endPoint];
            sp.globalIndex = first + sp.index;
            lowest = std::min({lowest, sp.startPoint, sp.endPoint});
            highest = std::max({highest, sp.startPoint, sp.endPoint});
        }
        first += std::uint32_t(seg.spans.size());
        if (cutSegment[si]) {
            seg.lowestPoint = lowest;
            seg.highestPoint = highest;
        } else {
            if (seg.lowestPoint != NoIndex)
                seg.lowestPoint = number[seg.lowestPoint];
            seg.highestPoint = number[seg.highestPoint];
        }
    }
    for (std::size_t k = 0; k < corners.size(); ++k) {
        Segment& seg = g.segments[joined[k].segment];
        seg.lowestPoint = std::min(seg.lowestPoint, number[corners[k]]);
        seg.highestPoint = std::max(seg.highestPoint, number[corners[k]]);
    }

    // The dissolve's order: corners from the highest number down.
    output.clear();
    output.reserve(2 * corners.size());
    for (std::size_t k = corners.size(); k-- > 0;) {
        output.push_back(number[joined[k].start]);
        output.push_back(number[joined[k].end]);
    }
    chamferFinishBatch(g, insertedBetween);
    return true;
}

} // namespace

void GraphicChamfer::chamfer(GraphicMask mask, std::string variableName, GraphicMask* result)
{
    if (!graphic)
        return;
    mask = mask.converted(*graphic, PointComponent);
    GraphicMask out(PointComponent);
    out.maskMode = GraphicMask::CustomMask;
    out.filled = false;

    if (!variableName.empty()) {
        for (MaskComponentGraphicIterator<PointComponent> it(mask, *graphic); it.graphicValid; it.nextGraphic()) {
            Graphic& g = *it.graphic;
            const Variable<double>* var = g.variable<double>(variableName, PointComponent, 0.0);
            const std::vector<double> values = var->items;
            const double fallback = var->defaultValue;
            auto amountAt = [&](std::uint32_t i) { return i < values.size() ? values[i] : fallback; };
            out.maskForGraphic(g);

            // Spans by point, in graphic-wide order; a span starting at a
            // point is listed before the same span ending there.
            std::vector<std::vector<std::pair<std::uint32_t, bool>>> byPoint(g.points.size());
            std::vector<std::uint16_t> counters(std::size_t(g.spanCount), 0);
            std::uint32_t number = 0;
            for (const Segment& s : g.segments) {
                for (const Span& sp : s.spans) {
                    if (sp.startPoint < byPoint.size())
                        byPoint[sp.startPoint].emplace_back(number, false);
                    if (sp.endPoint < byPoint.size())
                        byPoint[sp.endPoint].emplace_back(number, true);
                    ++number;
                }
            }
            if (counters.size() < number)
                counters.resize(number, 0);

            std::vector<std::uint32_t> corners;
            std::vector<CutRecord> records;
            for (; it.componentValid; it.nextComponent()) {
                const std::uint32_t p = it.index;
                // A selection may name more points than the graphic has
                // (one stored for an earlier state of it).
                if (p >= byPoint.size())
                    continue;
                const double a = amountAt(p);
                if (!(a > 0.0))
                    continue;
                corners.push_back(p);
                for (const auto& [span, atEnd] : byPoint[p]) {
                    ++counters[span];
                    records.push_back(CutRecord {span, span, a, atEnd});
                }
            }
            std::stable_sort(records.begin(), records.end(), [](const CutRecord& x, const CutRecord& y) {
                return x.current < y.current || (x.current == y.current && !x.atEnd && y.atEnd);
            });

            std::vector<std::uint32_t> output;
            const bool inBatch = chamferCanCutInBatch(g);
            // Straight and rounded corners that are plain joins go without
            // the cut graphic. The paths traced between cutting and
            // dissolving serve only the one-at-a-time dissolve; the
            // recalculation below traces them anew.
            const bool fused = !keepPoints && mode != Arc && inBatch
                && chamferCutAndDissolve(g, records, counters, amountMode, mode, corners, output);
            if (!fused) {
                if (inBatch)
                    chamferCutInBatch(g, records, counters, amountMode, output, corners);
                else
                    chamferCutOneByOne(g, records, counters, amountMode, output, corners);
                g.recalculateSegments();
            }

            if (!keepPoints && !fused && !chamferDissolveInBatch(g, mode, corners, output)) {
                output.clear();
                ShapeState st {g, output, corners};
                while (!corners.empty()) {
                    const std::uint32_t c = corners.back();
                    corners.pop_back();
                    if (c >= g.points.size())
                        continue;
                    const point_d corner = g.points[c];
                    const std::vector<unsigned int> joined = g.dissolvePoint(c);
                    for (std::uint32_t& i : output)
                        if (i > c)
                            --i;
                    for (auto s = joined.rbegin(); s != joined.rend(); ++s)
                        shapeSpan(st, mode, *s, corner);
                }
            }

            ComponentMask& selected = out.maskForGraphic(g);
            for (std::uint32_t i : output)
                selected.setIndex(i, true);
            g.recalculate();
        }
    }
    if (result)
        *result = out;
}

void GraphicChamfer::chamfer(GraphicMask mask, double amount, GraphicMask* result)
{
    if (!graphic || amount <= 0.0)
        return;
    const std::string name = QUuid::createUuid().toString().toStdString();
    const GraphicMask points = mask.converted(*graphic, PointComponent);
    for (MaskComponentGraphicIterator<PointComponent> it(points, *graphic); it.graphicValid; it.nextGraphic())
        it.graphic->createVariable<double>(name, PointComponent, amount);
    chamfer(points, name, result);
    for (MaskComponentGraphicIterator<PointComponent> it(points, *graphic); it.graphicValid; it.nextGraphic())
        it.graphic->removeVariable(name, PointComponent);
}

} // namespace krel
