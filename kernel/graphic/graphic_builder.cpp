#include "kernel/graphic/graphic_builder.h"

#include "kernel/graphic/graphic.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace krel {

namespace {

constexpr double CircleHandle = 0.55191502449;
constexpr double TwoPi = 6.283185307179586476925286766559;

point_d polar(const point_d& o, double r, double c, double s)
{
    return point_d(o.x + r * c, o.y + r * s);
}

} // namespace

// Which segments each point starts a span in (one entry per span), and how
// many segment ends lie on it (a segment's first and last point each count
// once). It is kept in step with the segments the builder adds, splits and
// turns, so a split visits only the segments listed for its point; the
// lists keep one entry per span, so they stay as large as the graphic.
struct GraphicBuilder::SplitIndex
{
    struct Entry
    {
        std::uint32_t segment;
        std::uint32_t next;
    };

    bool valid = false;
    // The graphic as the index last saw it: anything else is rebuilt.
    const Graphic* owner = nullptr;
    const Segment* data = nullptr;
    std::size_t segmentCount = 0;
    std::size_t pointCount = 0;
    std::size_t lastSpanCount = 0;

    std::vector<std::uint32_t> head; // by point: the first entry, NoIndex for none
    std::vector<Entry> entries;
    std::vector<std::uint32_t> ends; // by point
    std::vector<std::uint32_t> work;

    void remember(const Graphic& g)
    {
        owner = &g;
        data = g.segments.data();
        segmentCount = g.segments.size();
        pointCount = g.points.size();
        lastSpanCount = g.segments.empty() ? 0 : g.segments.back().spans.size();
    }

    bool matches(const Graphic& g) const
    {
        return valid && owner == &g && data == g.segments.data() && segmentCount == g.segments.size()
               && pointCount <= g.points.size()
               && lastSpanCount == (g.segments.empty() ? 0 : g.segments.back().spans.size());
    }

    void reserveFor(const Graphic& g)
    {
        if (head.size() < g.points.size()) {
            head.resize(g.points.size(), NoIndex);
            ends.resize(g.points.size(), 0);
        }
    }

    // False (and the index invalid) when a span names a point the graphic
    // does not have.
    bool addSpans(const Graphic& g, const Segment& s, std::uint32_t segment)
    {
        reserveFor(g);
        for (const Span& sp : s.spans) {
            if (sp.startPoint >= head.size())
                return valid = false;
            entries.push_back(Entry {segment, head[sp.startPoint]});
            head[sp.startPoint] = std::uint32_t(entries.size() - 1);
        }
        return true;
    }

    bool countEnds(const Graphic& g, const Segment& s, int sign)
    {
        if (s.spans.empty())
            return true;
        reserveFor(g);
        const std::uint32_t f = s.firstPointIndex();
        const std::uint32_t l = s.lastPointIndex();
        if (f >= ends.size() || l >= ends.size())
            return valid = false;
        ends[f] += std::uint32_t(sign);
        ends[l] += std::uint32_t(sign);
        return true;
    }

    // The spans that went over from one segment to another.
    void moveSpans(const Segment& moved, std::uint32_t from, std::uint32_t to)
    {
        for (const Span& sp : moved.spans) {
            for (std::uint32_t e = head[sp.startPoint]; e != NoIndex; e = entries[e].next) {
                if (entries[e].segment == from) {
                    entries[e].segment = to;
                    break;
                }
            }
        }
    }

    // Takes the graphic as it is; false when it is not one the index can
    // describe (segments out of their numbered places, spans naming missing
    // points), which leaves splitting to the graphic's own scan.
    bool rebuild(const Graphic& g)
    {
        valid = true;
        head.assign(g.points.size(), NoIndex);
        ends.assign(g.points.size(), 0);
        entries.clear();
        for (std::size_t i = 0; i < g.segments.size() && valid; ++i) {
            const Segment& s = g.segments[i];
            if (s.index != i)
                valid = false;
            else if (addSpans(g, s, std::uint32_t(i)))
                countEnds(g, s, 1);
        }
        if (valid)
            remember(g);
        return valid;
    }
};

GraphicBuilder::GraphicBuilder(Graphic* g)
    : graphic(g)
    , currentSegment(g)
    , builtPath(g)
{
}

GraphicBuilder::~GraphicBuilder()
{
    if (m_unnumbered)
        m_unnumbered->reindexSpans();
}

void GraphicBuilder::splitSegmentsAt(std::uint32_t point)
{
    Graphic& g = *graphic;
    if (!m_split)
        m_split = std::make_unique<SplitIndex>();
    SplitIndex& x = *m_split;
    if (!x.matches(g) && !x.rebuild(g)) {
        g.splitSegmentsAtPoint(point);
        if (m_unnumbered == &g)
            m_unnumbered = nullptr;
        return;
    }
    m_unnumbered = &g;
    if (point >= x.head.size())
        return;
    // The graphic's scan goes through the segments in order, the tails it
    // splits off last; the same order here keeps the result the same.
    std::vector<std::uint32_t>& work = x.work;
    work.clear();
    for (std::uint32_t e = x.head[point]; e != NoIndex; e = x.entries[e].next)
        work.push_back(x.entries[e].segment);
    std::sort(work.begin(), work.end());
    work.erase(std::unique(work.begin(), work.end()), work.end());
    for (std::size_t w = 0; w < work.size(); ++w) {
        const std::uint32_t i = work[w];
        Segment& S = g.segments[i];
        Segment::const_iterator it;
        if (!S.find(point, it, true))
            continue;
        const std::uint32_t pos = std::uint32_t(it - S.cbeginSpans());
        // A closed segment that no other segment begins or ends on is
        // turned to start at the point rather than cut.
        if (S.closed() && x.ends[S.firstPointIndex()] <= 2) {
            x.countEnds(g, S, -1);
            S.rotateSpans(pos);
            x.countEnds(g, S, 1);
            continue;
        }
        x.countEnds(g, S, -1);
        Segment tail = S.split(pos);
        x.countEnds(g, S, 1);
        const std::uint32_t t = std::uint32_t(g.segments.size());
        x.moveSpans(tail, i, t);
        x.countEnds(g, tail, 1);
        g.addSegment(std::move(tail));
        work.push_back(t);
    }
    if (x.valid)
        x.remember(g);
}

void GraphicBuilder::splitSegmentsAtPoints(const std::vector<std::uint32_t>& points)
{
    if (!graphic || points.empty())
        return;
    if (splitSegmentsInOnePass(points))
        return;
    for (std::uint32_t point : points)
        splitSegmentsAt(point);
}

namespace {

// A piece of a segment while a list of splits runs: `len` spans read from
// position `start` of one span list, going round to its front past its end
// (a closed segment turned to start elsewhere moves its window, not its
// spans). Cutting a piece makes two windows on the same list, so no span
// moves until the pieces are written back once at the end.
struct SplitPiece
{
    std::uint32_t list = 0;
    std::uint32_t start = 0;
    std::uint32_t len = 0;
    std::uint32_t startIndex = 0; // the segment's `startIndex` as the cuts leave it
    bool cut = false;             // cut at least once: spans renumbered, limits exact
    bool turned = false;          // spans in another order than stored
    // After a cut, the span at position i carries `globalIndex`
    // base + (i + turn) mod len; before any cut it keeps its own.
    std::uint32_t base = 0;
    std::uint32_t turn = 0;
};

struct SplitPass
{
    using Place = std::pair<std::uint32_t, std::uint32_t>; // list, position

    std::vector<std::vector<Span>> lists;
    std::vector<SplitPiece> pieces;
    // Where each point starts a span in the lists the pass began with
    // (grouped by point, in list and position order), and in lists made
    // during the pass.
    std::vector<std::uint32_t> offsets;
    std::vector<Place> places;
    std::unordered_map<std::uint32_t, std::vector<Place>> madePlaces;
    // By list: the piece whose window starts at each covered position.
    std::vector<std::map<std::uint32_t, std::uint32_t>> cover;

    const Span& at(const SplitPiece& p, std::uint32_t i) const
    {
        const std::vector<Span>& l = lists[p.list];
        const std::size_t q = std::size_t(p.start) + i;
        return l[q < l.size() ? q : q - l.size()];
    }

    void enter(std::uint32_t id)
    {
        const SplitPiece& p = pieces[id];
        cover[p.list][p.start] = id;
        if (std::size_t(p.start) + p.len > lists[p.list].size())
            cover[p.list][0] = id;
    }

    void leave(std::uint32_t id)
    {
        const SplitPiece& p = pieces[id];
        cover[p.list].erase(p.start);
        if (std::size_t(p.start) + p.len > lists[p.list].size())
            cover[p.list].erase(0);
    }

    // The piece that holds position `q` of list `l`, NoIndex for none.
    std::uint32_t holder(std::uint32_t l, std::uint32_t q) const
    {
        const auto& c = cover[l];
        auto it = c.upper_bound(q);
        if (it == c.begin())
            return NoIndex;
        --it;
        const SplitPiece& p = pieces[it->second];
        const std::size_t size = lists[l].size();
        const std::size_t end = std::size_t(p.start) + p.len;
        const bool inside = (q >= p.start && q < std::min(end, size)) || (end > size && q < end - size);
        return inside ? it->second : NoIndex;
    }

    template <typename Visit>
    void eachPlace(std::uint32_t point, Visit&& visit) const
    {
        if (std::size_t(point) + 1 < offsets.size())
            for (std::uint32_t k = offsets[point]; k < offsets[point + 1]; ++k)
                visit(places[k]);
        const auto it = madePlaces.find(point);
        if (it != madePlaces.end())
            for (const Place& pl : it->second)
                visit(pl);
    }

    // The first position from 1 on where the piece's span starts at `point`.
    std::uint32_t find(const SplitPiece& p, std::uint32_t point) const
    {
        const std::uint32_t size = std::uint32_t(lists[p.list].size());
        const std::uint64_t end = std::uint64_t(p.start) + p.len;
        // Positions in the list: [start + 1, min(end, size)), then [0, end - size).
        const std::uint32_t firstEnd = std::uint32_t(std::min<std::uint64_t>(end, size));
        const std::uint32_t secondEnd = end > size ? std::uint32_t(end - size) : 0;
        std::uint32_t best = NoIndex;
        auto search = [&](const std::vector<Place>& in, std::size_t from, std::size_t to) {
            auto lo = std::lower_bound(in.begin() + std::ptrdiff_t(from), in.begin() + std::ptrdiff_t(to),
                                       Place {p.list, 0});
            const auto hi = std::lower_bound(lo, in.begin() + std::ptrdiff_t(to), Place {p.list + 1, 0});
            if (lo == hi)
                return;
            const auto a = std::lower_bound(lo, hi, Place {p.list, p.start + 1});
            if (a != hi && a->second < firstEnd) {
                best = std::min(best, a->second - p.start);
                return;
            }
            if (secondEnd > 0 && lo->second < secondEnd)
                best = std::min(best, lo->second + size - p.start);
        };
        if (std::size_t(point) + 1 < offsets.size())
            search(places, offsets[point], offsets[point + 1]);
        const auto it = madePlaces.find(point);
        if (it != madePlaces.end())
            search(it->second, 0, it->second.size());
        return best;
    }

    std::vector<Span> written(const SplitPiece& p) const
    {
        std::vector<Span> out;
        out.reserve(p.len);
        for (std::uint32_t i = 0; i < p.len; ++i) {
            out.push_back(at(p, i));
            out.back().index = i;
            if (p.cut)
                out.back().globalIndex = p.base + std::uint32_t((std::uint64_t(i) + p.turn) % p.len);
        }
        return out;
    }
};

} // namespace

void GraphicBuilder::insertSegments(std::vector<Segment> segments, std::vector<std::uint32_t>& startIndices,
                                    std::vector<std::uint32_t>& lengths)
{
    startIndices.clear();
    lengths.clear();
    if (!graphic || segments.empty())
        return;
    Graphic& g = *graphic;
    std::vector<std::uint32_t> ends;
    ends.reserve(2 * segments.size());
    bool whole = true;
    for (const Segment& s : segments) {
        whole = whole && !s.spans.empty();
        if (!whole)
            break;
        ends.push_back(s.firstPointIndex());
        ends.push_back(s.lastPointIndex());
    }
    if (whole && splitSegmentsInOnePass(ends, &segments, &startIndices, &lengths)) {
        g.reindexSpans();
        m_unnumbered = nullptr;
        return;
    }
    for (Segment& s : segments) {
        const std::uint32_t at = g.insertSegment(std::move(s));
        startIndices.push_back(g.segments[at].startIndex());
        lengths.push_back(std::uint32_t(g.segments[at].spans.size()));
    }
    if (m_split)
        m_split->valid = false;
}

bool GraphicBuilder::splitSegmentsInOnePass(const std::vector<std::uint32_t>& points, std::vector<Segment>* inserted,
                                            std::vector<std::uint32_t>* startIndices,
                                            std::vector<std::uint32_t>* lengths)
{
    Graphic& g = *graphic;
    if (!m_split)
        m_split = std::make_unique<SplitIndex>();
    SplitIndex& x = *m_split;
    if (!x.matches(g) && !x.rebuild(g))
        return false;
    const std::size_t pointCount = g.points.size();
    if (x.head.size() != pointCount || x.ends.size() != pointCount || g.segments.size() >= NoIndex)
        return false;
    std::size_t total = 0;
    for (const Segment& s : g.segments) {
        for (const Span& sp : s.spans)
            if (sp.startPoint >= pointCount || sp.endPoint >= pointCount)
                return false;
        total += s.spans.size();
    }
    if (inserted) {
        if (points.size() != 2 * inserted->size())
            return false;
        for (const Segment& s : *inserted) {
            for (const Span& sp : s.spans)
                if (sp.startPoint >= pointCount || sp.endPoint >= pointCount)
                    return false;
            total += s.spans.size();
        }
        if (g.segments.size() + 3 * inserted->size() >= NoIndex)
            return false;
    }
    if (total >= NoIndex)
        return false;
    m_unnumbered = &g;
    x.valid = false; // the pass keeps its own lists; the index is rebuilt when next needed

    SplitPass pass;
    const std::uint32_t original = std::uint32_t(g.segments.size());
    pass.lists.reserve(original);
    pass.pieces.reserve(original);
    pass.cover.resize(original);
    pass.offsets.assign(pointCount + 1, 0);
    for (std::uint32_t i = 0; i < original; ++i) {
        Segment& s = g.segments[i];
        for (const Span& sp : s.spans)
            ++pass.offsets[sp.startPoint + 1];
        SplitPiece p;
        p.list = i;
        p.len = std::uint32_t(s.spans.size());
        p.startIndex = s.startIndex();
        pass.lists.push_back(std::move(s.spans));
        s.spans.clear();
        pass.pieces.push_back(p);
        if (p.len)
            pass.enter(i);
    }
    for (std::size_t k = 1; k < pass.offsets.size(); ++k)
        pass.offsets[k] += pass.offsets[k - 1];
    pass.places.resize(total);
    {
        std::vector<std::uint32_t> fill(pass.offsets.begin(), pass.offsets.end() - 1);
        for (std::uint32_t i = 0; i < original; ++i)
            for (std::uint32_t q = 0; q < pass.lists[i].size(); ++q)
                pass.places[fill[pass.lists[i][q].startPoint]++] = SplitPass::Place {i, q};
    }

    std::vector<std::uint32_t>& ends = x.ends;
    auto countEnds = [&](const SplitPiece& p, std::uint32_t sign) {
        if (!p.len)
            return;
        ends[pass.at(p, 0).startPoint] += sign;
        ends[pass.at(p, p.len - 1).endPoint] += sign;
    };
    const std::uint32_t minus = std::uint32_t(-1);
    std::uint64_t spanCount = g.spanCount;

    // Inserted segments: their pieces and where they stand, the spans
    // before each as its insertion's renumbering counts them.
    std::vector<std::uint32_t> insertedPiece;
    std::uint64_t liveTotal = 0;
    for (const SplitPiece& p : pass.pieces)
        liveTotal += p.len;
    std::uint32_t current = NoIndex;
    std::uint64_t before = 0;
    const auto finishInsertion = [&]() {
        if (current == NoIndex)
            return;
        startIndices->push_back(std::uint32_t(before));
        lengths->push_back(pass.pieces[current].len);
    };

    std::vector<std::uint32_t> work;
    for (std::size_t step = 0; step < points.size(); ++step) {
        if (inserted && step % 2 == 0) {
            finishInsertion();
            // As `Graphic::insertSegment`: appended (with its limits), the
            // spans renumbered after the splits before.
            Segment& s = (*inserted)[step / 2];
            s.findLimits();
            spanCount = liveTotal;
            SplitPiece p;
            p.list = std::uint32_t(pass.lists.size());
            p.len = std::uint32_t(s.spans.size());
            p.startIndex = std::uint32_t(spanCount);
            spanCount += p.len;
            before = liveTotal;
            liveTotal += p.len;
            std::vector<Span> spans = s.spans.take();
            for (std::uint32_t q = 0; q < spans.size(); ++q)
                pass.madePlaces[spans[q].startPoint].push_back(SplitPass::Place {p.list, q});
            pass.lists.push_back(std::move(spans));
            pass.cover.emplace_back();
            current = std::uint32_t(pass.pieces.size());
            insertedPiece.push_back(current);
            pass.pieces.push_back(p);
            pass.enter(current);
            countEnds(pass.pieces[current], 1);
        }
        // Each insertion's splits begin from spans numbered afresh.
        if (inserted)
            spanCount = liveTotal;
        const std::uint32_t point = points[step];
        if (point >= pointCount)
            continue;
        work.clear();
        pass.eachPlace(point, [&](const SplitPass::Place& pl) {
            const std::uint32_t id = pass.holder(pl.first, pl.second);
            if (id != NoIndex)
                work.push_back(id);
        });
        std::sort(work.begin(), work.end());
        work.erase(std::unique(work.begin(), work.end()), work.end());
        for (std::size_t w = 0; w < work.size(); ++w) {
            const std::uint32_t id = work[w];
            if (pass.pieces[id].len < 2)
                continue;
            // A segment not cut yet keeps the limits it came with, which
            // the search honours.
            if (!pass.pieces[id].cut && id < original
                && (point < g.segments[id].lowestPoint || point > g.segments[id].highestPoint))
                continue;
            const std::uint32_t pos = pass.find(pass.pieces[id], point);
            if (pos == NoIndex)
                continue;
            SplitPiece& S = pass.pieces[id];
            const std::uint32_t first = pass.at(S, 0).startPoint;
            const bool closed = first == pass.at(S, S.len - 1).endPoint;
            if (closed && ends[first] <= 2) {
                countEnds(S, minus);
                pass.leave(id);
                const std::uint32_t size = std::uint32_t(pass.lists[S.list].size());
                if (S.len == size) {
                    S.start = std::uint32_t((std::uint64_t(S.start) + pos) % size);
                } else {
                    // Only part of its list: the turned spans get a list of
                    // their own.
                    std::vector<Span> turnedSpans;
                    turnedSpans.reserve(S.len);
                    for (std::uint32_t i = 0; i < S.len; ++i)
                        turnedSpans.push_back(pass.at(S, std::uint32_t((std::uint64_t(i) + pos) % S.len)));
                    const std::uint32_t l = std::uint32_t(pass.lists.size());
                    for (std::uint32_t q = 0; q < S.len; ++q)
                        pass.madePlaces[turnedSpans[q].startPoint].push_back(SplitPass::Place {l, q});
                    pass.lists.push_back(std::move(turnedSpans));
                    pass.cover.emplace_back();
                    S.list = l;
                    S.start = 0;
                }
                S.turn = std::uint32_t((std::uint64_t(S.turn) + pos) % S.len);
                S.turned = true;
                pass.enter(id);
                countEnds(S, 1);
                continue;
            }
            countEnds(S, minus);
            pass.leave(id);
            SplitPiece tail;
            tail.list = S.list;
            tail.start = std::uint32_t((std::uint64_t(S.start) + pos) % pass.lists[S.list].size());
            tail.len = S.len - pos;
            tail.cut = true;
            tail.startIndex = std::uint32_t(spanCount);
            spanCount += tail.len;
            if (current != NoIndex && id < current)
                before -= tail.len;
            S.len = pos;
            S.cut = true;
            S.base = S.startIndex;
            S.turn = 0;
            pass.enter(id);
            countEnds(S, 1);
            const std::uint32_t t = std::uint32_t(pass.pieces.size());
            pass.pieces.push_back(tail);
            pass.enter(t);
            countEnds(pass.pieces[t], 1);
            work.push_back(t);
        }
    }

    if (inserted)
        finishInsertion();

    // Written back: untouched segments get their own list again, the rest
    // their windows, and the pieces cut off follow as new segments.
    std::vector<std::vector<Span>> result(pass.pieces.size());
    for (std::size_t id = 0; id < pass.pieces.size(); ++id) {
        const SplitPiece& p = pass.pieces[id];
        if (p.cut || p.turned)
            result[id] = pass.written(p);
    }
    // An inserted segment never cut nor turned holds its own list whole.
    for (const std::uint32_t id : insertedPiece) {
        const SplitPiece& p = pass.pieces[id];
        if (!p.cut && !p.turned)
            result[id] = std::move(pass.lists[p.list]);
    }
    std::size_t nextInserted = 0;
    for (std::uint32_t id = 0; id < original; ++id) {
        const SplitPiece& p = pass.pieces[id];
        Segment& s = g.segments[id];
        s.spans = p.cut || p.turned ? std::move(result[id]) : std::move(pass.lists[id]);
        if (p.cut)
            s.findLimits();
    }
    g.segments.reserve(pass.pieces.size());
    for (std::size_t id = original; id < pass.pieces.size(); ++id) {
        if (nextInserted < insertedPiece.size() && insertedPiece[nextInserted] == id) {
            Segment& s = (*inserted)[nextInserted++];
            s.spans = std::move(result[id]);
            g.addSegment(std::move(s));
        } else {
            Segment tail(&g, 0, NoIndex);
            tail.spans = std::move(result[id]);
            g.addSegment(std::move(tail));
        }
        g.segments.back().setStartIndex(pass.pieces[id].startIndex);
    }
    g.spanCount = spanCount;
    return true;
}

void GraphicBuilder::drawLattice(const point_d& corner, double width, double height, std::uint32_t columns,
                                 std::uint32_t rows)
{
    if (!graphic || rows < 1)
        return;
    const double dy = height / rows;
    const point_d o = corner;
    const auto rowStart = [&](std::uint32_t i) { return point_d(o.x, o.y + i * dy); };
    const auto rowEnd = [&](std::uint32_t i) { return point_d(o.x + width, o.y + i * dy); };
    // The drawing as the calls go: cutting a row at one crossing after
    // another keeps the rest of the row as a new segment each time, which
    // costs the square of the columns per row.
    const auto drawPlainly = [&] {
        for (std::uint32_t i = 0; i <= rows; ++i) {
            moveTo(rowStart(i));
            lineTo(rowEnd(i), columns);
        }
        closeSegment();
        const std::size_t last = graphic->points.size();
        for (std::uint32_t j = 0; j <= columns; ++j) {
            std::uint64_t index = j;
            for (std::uint32_t i = 0; i < rows; ++i) {
                moveToIndex(std::uint32_t(std::min<std::uint64_t>(index, 0xffffffffu)));
                index += columns + 1;
                lineToIndex(index < last ? std::uint32_t(index) : 0u, 1);
            }
        }
    };
    // The columns name the rows' points from 0. A row whose end lies within
    // the tolerance of its start draws nothing (`lineTo`), and the point
    // numbers would not be the ones below.
    const std::uint64_t total = (std::uint64_t(columns) + 1) * (std::uint64_t(rows) + 1);
    bool plain = columns < 1 || !graphic->points.empty() || total >= NoIndex;
    for (std::uint32_t i = 0; i <= rows && !plain; ++i)
        plain = withinTolerance(rowEnd(i), rowStart(i));
    if (plain) {
        drawPlainly();
        return;
    }

    // The same result drawn cell by cell: the points as the rows make them,
    // then each piece that the cuts leave as its own segment, in the order
    // the cuts and the column pieces would have added them. No piece then
    // passes through a point another piece ends on, so nothing is cut.
    closeSegment();
    graphic->points.reserve(std::size_t(total));
    const double f = 1.0 / double(columns);
    for (std::uint32_t i = 0; i <= rows; ++i) {
        const point_d from = rowStart(i);
        const point_d p = rowEnd(i);
        graphic->addPoint(from);
        for (std::uint32_t k = 1; k <= columns; ++k)
            graphic->addPoint(columns == 1 ? p
                                           : point_d(from.x + (p.x - from.x) * (k * f), from.y + (p.y - from.y) * (k * f)));
    }
    const auto at = [&](std::uint32_t i, std::uint32_t j) { return i * (columns + 1) + j; };
    const auto piece = [&](std::uint32_t from, std::uint32_t to) {
        moveToIndex(from);
        lineToIndex(to, 1);
    };
    for (std::uint32_t i = 0; i <= rows; ++i)
        piece(at(i, 0), at(i, 1));
    for (std::uint32_t j = 0; j <= columns; ++j) {
        const bool inner = j > 0 && j < columns;
        if (inner)
            piece(at(0, j), at(0, j + 1));
        for (std::uint32_t i = 0; i < rows; ++i) {
            if (inner)
                piece(at(i + 1, j), at(i + 1, j + 1));
            piece(at(i, j), at(i + 1, j));
        }
    }
}

bool GraphicBuilder::withinTolerance(const point_d& a, const point_d& b) const
{
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance;
}

bool GraphicBuilder::mergesWithLastPoint(const point_d& p) const
{
    return !graphic->points.empty() && withinTolerance(p, graphic->points.back());
}

Span& GraphicBuilder::newSpan(Span::SpanType type)
{
    return currentSegment.createSpan(lastIndex, type);
}

void GraphicBuilder::startGraphic()
{
    builtPath = Path(graphic);
}

void GraphicBuilder::closeSegment()
{
    if (graphic && !currentSegment.spans.empty()) {
        const bool tracked = m_split && m_split->matches(*graphic);
        const std::uint32_t index = graphic->addSegment(currentSegment);
        builtPath.addIndex(index, false, false);
        if (tracked) {
            const Segment& added = graphic->segments[index];
            if (m_split->addSpans(*graphic, added, index) && m_split->countEnds(*graphic, added, 1))
                m_split->remember(*graphic);
        }
    }
    currentSegment = Segment(graphic);
    lastIndex = NoIndex;
}

void GraphicBuilder::endGraphic()
{
    endSegment();
    if (graphic)
        graphic->recalculate();
    if (m_unnumbered == graphic)
        m_unnumbered = nullptr;
    if (m_split)
        m_split->valid = false;
}

std::uint32_t GraphicBuilder::moveTo(const point_d& p)
{
    closeSegment();
    if (!graphic)
        return NoIndex;
    lastIndex = graphic->addPoint(p);
    position = p;
    return lastIndex;
}

std::uint32_t GraphicBuilder::moveToIndex(std::uint32_t index)
{
    closeSegment();
    if (!graphic || index >= graphic->points.size())
        return NoIndex;
    lastIndex = index;
    graphic->setActivePointIndex(index);
    splitSegmentsAt(index);
    position = graphic->points[index];
    return index;
}

std::uint32_t GraphicBuilder::lineTo(const point_d& p, std::uint32_t count)
{
    if (!graphic || lastIndex == NoIndex)
        return NoIndex;
    if (mergesWithLastPoint(p))
        return lastIndex;
    const std::uint32_t steps = std::max<std::uint32_t>(count, 1);
    const point_d from = position;
    const double f = 1.0 / double(steps);
    for (std::uint32_t i = 1; i <= steps; ++i) {
        const point_d at = steps == 1 ? p : point_d(from.x + (p.x - from.x) * (i * f), from.y + (p.y - from.y) * (i * f));
        const point_d start = graphic->points[lastIndex];
        Span& sp = newSpan(Span::Line);
        const std::uint32_t end = graphic->addPoint(at);
        sp.endPoint = end;
        sp.startPosition = start;
        sp.endPosition = at;
        lastIndex = end;
    }
    position = p;
    return lastIndex;
}

std::uint32_t GraphicBuilder::lineToIndex(std::uint32_t k, std::uint32_t count)
{
    if (!graphic || lastIndex == NoIndex || k >= graphic->points.size())
        return NoIndex;
    const point_d target = graphic->points[k];
    if (!currentSegment.spans.empty() && withinTolerance(graphic->points[lastIndex], target)) {
        currentSegment.last().endPoint = k;
        currentSegment.last().endPosition = target;
        lastIndex = k;
        return k;
    }
    if (count < 2) {
        if (graphic->points.size() >= 2 && !currentSegment.spans.empty() && withinTolerance(position, target)) {
            currentSegment.last().endPoint = k;
            currentSegment.last().endPosition = target;
        } else {
            const point_d start = graphic->points[lastIndex];
            Span& sp = newSpan(Span::Line);
            sp.endPoint = k;
            sp.startPosition = start;
            sp.endPosition = target;
        }
    } else {
        const point_d from = graphic->points[lastIndex];
        const double f = 1.0 / double(count);
        for (std::uint32_t i = 1; i <= count; ++i) {
            const point_d start = graphic->points[lastIndex];
            Span& sp = newSpan(Span::Line);
            if (i < count) {
                const point_d at(from.x + (target.x - from.x) * (i * f), from.y + (target.y - from.y) * (i * f));
                sp.endPoint = graphic->addPoint(at);
                sp.endPosition = at;
            } else {
                sp.endPoint = k;
                sp.endPosition = target;
            }
            sp.startPosition = start;
            lastIndex = sp.endPoint;
        }
    }
    lastIndex = k;
    splitSegmentsAt(k);
    position = graphic->points[k];
    return k;
}

std::uint32_t GraphicBuilder::curveTo(const point_d& c1, const point_d& c2, const point_d& p, std::uint32_t count)
{
    if (!graphic || lastIndex == NoIndex)
        return NoIndex;
    if (mergesWithLastPoint(p))
        return lastIndex;
    Span& sp = newSpan(Span::Curve);
    sp.startPosition = position;
    sp.endPosition = p;
    sp.setControlOutAbsolute(c1);
    sp.setControlInAbsolute(c2);
    sp.endPoint = graphic->addPoint(p);
    lastIndex = sp.endPoint;
    if (count > 1)
        lastIndex = subdivideLast(count);
    position = p;
    return lastIndex;
}

std::uint32_t GraphicBuilder::curveTo(const point_d& c1, const point_d& c2, std::uint32_t k, std::uint32_t count)
{
    if (!graphic || lastIndex == NoIndex || k >= graphic->points.size())
        return NoIndex;
    const point_d target = graphic->points[k];
    if (!graphic->points.empty() && !currentSegment.spans.empty()
        && withinTolerance(graphic->points[lastIndex], target)) {
        // The pen is already there: the last span takes the existing point
        // as its end, its curve controls are dropped.
        currentSegment.last().endPoint = k;
        currentSegment.last().endPosition = target;
        lastIndex = k;
    } else {
        Span& sp = newSpan(Span::Curve);
        sp.startPosition = position;
        sp.endPosition = target;
        sp.setControlOutAbsolute(c1);
        sp.setControlInAbsolute(c2);
        sp.endPoint = k;
        lastIndex = k;
        if (count > 1) {
            // The cut points go in after the start point, which moves k up
            // when it lies above the start.
            k = subdivideLast(count);
            lastIndex = k;
        }
    }
    endSegment();
    splitSegmentsAt(k);
    position = graphic->points[k];
    return k;
}

std::uint32_t GraphicBuilder::subdivideLast(std::uint32_t count)
{
    const std::size_t last = currentSegment.spans.size() - 1;
    const std::uint32_t at = currentSegment.spans[last].startPoint + 1;
    const std::uint32_t n = count - 1;
    const std::vector<Span> extra = currentSegment.spans[last].subdivide(*graphic, n);
    // The graphic's segments were renumbered for the inserted points.
    if (m_split)
        m_split->valid = false;
    // The graphic renumbered its own segments around the inserted points;
    // the segment still being drawn is not in it yet.
    for (std::size_t i = 0; i < last; ++i) {
        Span& o = currentSegment.spans[i];
        if (o.startPoint >= at)
            o.startPoint += n;
        if (o.endPoint >= at)
            o.endPoint += n;
    }
    if (extra.empty())
        return currentSegment.spans[last].endPoint;
    const std::uint32_t end = extra.back().endPoint;
    currentSegment.insertSpans(extra);
    return end;
}

void GraphicBuilder::drawRect(double x, double y, double w, double h, std::uint32_t count, double radius)
{
    const double X2 = x + w;
    const double Y2 = y + h;
    if (radius == 0.0) {
        const std::uint32_t first = moveTo(x, y);
        lineTo(X2, y, count);
        lineTo(X2, Y2, count);
        lineTo(x, Y2, count);
        lineToIndex(first, count);
        return;
    }
    const double R = std::min(radius, std::min(w, h) * 0.5);
    const double k = CircleHandle * R;
    const std::uint32_t first = moveTo(x + R, y);
    lineTo(X2 - R, y, count);
    curveTo(point_d(X2 - R + k, y), point_d(X2, y + R - k), point_d(X2, y + R), 1);
    lineTo(X2, Y2 - R, count);
    curveTo(point_d(X2, Y2 - R + k), point_d(X2 - R + k, Y2), point_d(X2 - R, Y2), 1);
    lineTo(x + R, Y2, count);
    curveTo(point_d(x + R - k, Y2), point_d(x, Y2 - R + k), point_d(x, Y2 - R), 1);
    lineTo(x, y + R, count);
    curveTo(point_d(x, y + R - k), point_d(x + R - k, y), first, 1);
}

void GraphicBuilder::drawEllipse(const point_d& c, double rx, double ry, std::uint32_t count, double adjustment)
{
    const double K = CircleHandle + adjustment * 0.5;
    closeSegment();
    if (!graphic)
        return;
    position = point_d(c.x, c.y - ry);
    const std::uint32_t first = graphic->addPoint(position);
    lastIndex = first;
    curveTo(point_d(c.x + K * rx, c.y - ry), point_d(c.x + rx, c.y - K * ry), point_d(c.x + rx, c.y), count);
    curveTo(point_d(c.x + rx, c.y + K * ry), point_d(c.x + K * rx, c.y + ry), point_d(c.x, c.y + ry), count);
    curveTo(point_d(c.x - K * rx, c.y + ry), point_d(c.x - rx, c.y + K * ry), point_d(c.x - rx, c.y), count);
    curveTo(point_d(c.x - rx, c.y - K * ry), point_d(c.x - K * rx, c.y - ry), first, count);
}

void GraphicBuilder::drawEllipse(double x, double y, double w, double h, std::uint32_t count, double adjustment)
{
    drawEllipse(point_d(x + w / 2, y + h / 2), w / 2, h / 2, count, adjustment);
}

void GraphicBuilder::drawArc(const point_d& a, const point_d& b, double bulge, std::uint32_t count, bool lines)
{
    count = std::max<std::uint32_t>(count, 3);
    if (!(std::fabs(bulge) >= 1e-4)) {
        moveTo(a);
        lineTo(b, count);
        return;
    }
    const point_d chord(a.x - b.x, a.y - b.y);
    const double len = std::hypot(chord.x, chord.y);
    point_d n(-chord.y, chord.x);
    if (len != 0.0)
        n = point_d(n.x / len, n.y / len);
    const point_d mid((a.x + b.x) / 2, (a.y + b.y) / 2);
    const point_d m(mid.x + bulge * n.x, mid.y + bulge * n.y);

    // Centre: where the perpendicular bisectors of a-b and a-m cross.
    const point_d d1(-chord.y, chord.x);
    const point_d am(m.x - a.x, m.y - a.y);
    const point_d d2(-am.y, am.x);
    const point_d mid2((a.x + m.x) / 2, (a.y + m.y) / 2);
    const double det = d2.x * d1.y - d1.x * d2.y;
    point_d o(0.0, 0.0);
    if (std::fabs(det) >= 1e-30) {
        const point_d w(mid2.x - mid.x, mid2.y - mid.y);
        const double s = (d2.x * w.y - w.x * d2.y) / det;
        o = point_d(mid.x + s * d1.x, mid.y + s * d1.y);
    }

    const double rho = std::hypot(a.x - o.x, a.y - o.y);
    const double alpha = std::atan2(a.y - o.y, a.x - o.x);
    double beta = std::atan2(b.y - o.y, b.x - o.x);
    if (bulge > 0 && alpha > beta)
        beta += TwoPi;
    else if (bulge < 0 && alpha < beta)
        beta -= TwoPi;

    closeSegment();
    if (!graphic)
        return;
    position = polar(o, rho, std::cos(alpha), std::sin(alpha));
    lastIndex = graphic->addPoint(position);
    const double delta = (beta - alpha) / count;
    if (lines) {
        for (std::uint32_t i = 1; i <= count; ++i) {
            const double t = alpha + i * delta;
            lineTo(polar(o, rho, std::cos(t), std::sin(t)), 1);
        }
        return;
    }
    const double h = 4.0 / 3.0 * std::tan(delta / 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        const double t0 = alpha + i * delta;
        const double t1 = t0 + delta;
        const double s = std::sin(t0), c = std::cos(t0);
        const double s2 = std::sin(t1), c2 = std::cos(t1);
        curveTo(polar(o, rho, c - h * s, s + h * c), polar(o, rho, c2 + h * s2, s2 - h * c2), polar(o, rho, c2, s2),
                1);
    }
}

void GraphicBuilder::spiralSteps(const point_d& o, double r0, double a0, double r1, double a1, std::uint32_t n,
                                 bool lines)
{
    const double dr = (r1 - r0) / n;
    const double da = (a1 - a0) / n;
    if (lines) {
        for (std::uint32_t i = 1; i <= n; ++i) {
            const double r = r0 + i * dr;
            const double t = a0 + i * da;
            lineTo(polar(o, r, std::cos(t), std::sin(t)), 1);
        }
        return;
    }
    const double h = 4.0 / 3.0 * std::tan(da / 4);
    const double v = (r1 - r0) / (3.0 * n);
    double r = r0;
    for (std::uint32_t i = 1; i <= n; ++i) {
        const double t0 = a0 + (i - 1) * da;
        const double t1 = t0 + da;
        const double s = std::sin(t0), c = std::cos(t0);
        const double s2 = std::sin(t1), c2 = std::cos(t1);
        const point_d first = polar(o, r + v, c - h * s, s + h * c);
        const point_d second = polar(o, r + 2 * v, c2 + h * s2, s2 - h * c2);
        point_d end = polar(o, r1, std::cos(a1), std::sin(a1));
        if (i < n) {
            // Halfway between this step's second control and the next
            // step's first one, so the joint stays smooth.
            const point_d next = polar(o, r + 4 * v, c2 - h * s2, s2 + h * c2);
            end = point_d((second.x + next.x) / 2, (second.y + next.y) / 2);
        }
        curveTo(first, second, end, 1);
        r += 3 * v;
    }
}

void GraphicBuilder::drawSpiral(const point_d& o, double r0, double a0, double r1, double a1, std::uint32_t count,
                                bool lines)
{
    closeSegment();
    if (!graphic)
        return;
    count = std::max<std::uint32_t>(count, 1);
    position = polar(o, r0, std::cos(a0), std::sin(a0));
    lastIndex = graphic->addPoint(position);
    spiralSteps(o, r0, a0, r1, a1, count, lines);
}

std::uint32_t GraphicBuilder::spiralTo(const point_d& o, double r0, double a0, double r1, double a1, double step,
                                       bool lines, bool stepIsCount)
{
    const double raw = stepIsCount ? step : std::ceil(std::fabs(a1 - a0) / step);
    // A step of zero, a non-number or an absurd count would otherwise spin
    // for ever.
    std::uint32_t n = 1;
    if (std::isfinite(raw) && raw > 1)
        n = raw >= double(MaxSpiralSteps) ? MaxSpiralSteps : std::uint32_t(raw);
    else if (!std::isfinite(raw) && raw > 0)
        n = MaxSpiralSteps;
    spiralSteps(o, r0, a0, r1, a1, n, lines);
    return n;
}

void GraphicBuilder::drawAggPath(VertexPath& path)
{
    std::uint32_t start = NoIndex;
    point_d control[2];
    int pending = 0; // cubic control vertices collected
    auto closeSubPath = [&]() {
        if (start == NoIndex || lastIndex == NoIndex || currentSegment.spans.empty())
            return;
        if (pending >= 1)
            curveTo(control[0], pending >= 2 ? control[1] : control[0], start, 1);
        else
            lineToIndex(start, 1);
        pending = 0;
    };

    path.rewind(0);
    double x = 0.0;
    double y = 0.0;
    for (;;) {
        const unsigned cmd = path.vertex(&x, &y);
        if (cmd == agg::path_cmd_stop)
            break;
        const point_d v(x, y);
        switch (cmd) {
        case agg::path_cmd_move_to:
            closeSubPath();
            start = moveTo(v);
            pending = 0;
            break;
        case agg::path_cmd_line_to:
            if (pending >= 1)
                curveTo(control[0], pending >= 2 ? control[1] : control[0], v, 1);
            else
                lineTo(v, 1);
            pending = 0;
            break;
        case agg::path_cmd_curve4:
            if (pending < 2) {
                control[pending++] = v;
            } else {
                curveTo(control[0], control[1], v, 1);
                pending = 0;
            }
            break;
        default:
            break; // quadratic vertices and end-of-polygon markers
        }
    }
    closeSubPath();
    closeSegment();
}

} // namespace krel
