#include "kernel/editing/segment_trimmer.h"

#include "kernel/geometry/fuzzy_equal.h"
#include "kernel/graphic/graphic.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

namespace krel {

// A trim cuts spans one after another, and a cut between neighbouring points
// puts its new point between them, which moves every later point index of
// the graphic, the ends and the points waiting for removal. During a trim
// the new points are given lasting numbers instead (P0 + j for the j-th,
// P0 being the point count at the start; the points there keep theirs) and
// the point order is kept as a linked list, so that the graphic is numbered
// once at the end, exactly as the cuts one at a time would have left it.
struct SegmentTrimmer::Batch {
    std::uint32_t base = 0;
    std::vector<std::uint32_t> next; // by node; NoIndex ends the list
    std::uint32_t head = NoIndex;
    std::uint32_t tail = NoIndex;
    std::vector<point_d> made;
    bool shifted = false; // a point went between two others
    // Segments cut, and the points of spans dropped since their last cut:
    // a cut measures a segment's point limits, dropping a span does not.
    std::vector<bool> cut;
    std::vector<std::vector<std::uint32_t>> dropped;
    // The last cut: its span's start and whether the point went after it.
    std::uint32_t cutStart = NoIndex;
    bool cutBetween = false;
    // Ends counted during the batch, replayed when the order is known. An
    // end is counted with the segment's first point numbered after the cut
    // and then moved up with the ends counted before, so it names the first
    // point itself when that lies before the new point, else the point
    // after it (or the place past the list) as it was then.
    struct EndCount {
        std::uint32_t first;
        std::uint32_t after; // NoIndex: past the list
        std::uint32_t cutStart;
        bool cutBetween;
    };
    std::vector<EndCount> endCounts;
};

namespace {

std::vector<unsigned int> sortedUnique(const std::vector<std::uint32_t>& list, std::size_t count)
{
    std::vector<unsigned int> out;
    for (std::uint32_t i : list)
        if (i < count)
            out.push_back(i);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace

void SegmentTrimmer::addEnd(std::uint32_t point)
{
    if (m_batch) {
        Batch& b = *m_batch;
        b.endCounts.push_back(Batch::EndCount {point, b.next[point], b.cutStart, b.cutBetween});
        return;
    }
    for (End& e : m_ends) {
        if (e.point == point) {
            ++e.count;
            return;
        }
    }
    m_ends.push_back(End {point, 1});
}

void SegmentTrimmer::incrementEnds(std::uint32_t index)
{
    for (End& e : m_ends)
        if (e.point >= index)
            ++e.point;
}

void SegmentTrimmer::afterInsert(std::uint32_t point)
{
    if (m_batch)
        return; // lasting numbers: nothing moves until the batch ends
    for (std::uint32_t& i : m_removal)
        if (i >= point)
            ++i;
    incrementEnds(point);
}

// `s.insertPoint(s.spans[position], t)`; during a batch the new point gets
// its lasting number and goes into the linked list where the graphic would
// have put it: after the span's start when that is the end's neighbour,
// else at the end.
std::uint32_t SegmentTrimmer::insertPoint(Segment& s, std::size_t position, double t)
{
    if (!m_batch)
        return s.insertPoint(s.spans[position], t);
    Batch& b = *m_batch;
    const std::uint32_t a = s.spans[position].startPoint;
    const std::uint32_t e = s.spans[position].endPoint;
    const std::uint32_t node = b.base + std::uint32_t(b.made.size());
    const Span second = s.spans[position].splitAtPercent(t, node, e);
    b.made.push_back(second.startPosition);
    b.next.push_back(NoIndex);
    b.cutStart = a;
    b.cutBetween = b.next[a] == e;
    if (b.cutBetween) {
        b.next[node] = b.next[a];
        b.next[a] = node;
        b.shifted = true;
    } else {
        if (b.tail == NoIndex)
            b.head = node;
        else
            b.next[b.tail] = node;
        b.tail = node;
    }
    s.spans.insert(s.spans.begin() + std::ptrdiff_t(position) + 1, second);
    for (std::size_t i = position + 2; i < s.spans.size(); ++i)
        s.spans[i].index += 1;
    const std::size_t si = std::size_t(&s - m_graphic->segments.data());
    b.cut[si] = true;
    b.dropped[si].clear();
    return node;
}

void SegmentTrimmer::dropFront(Segment& s)
{
    if (m_batch && !s.spans.empty()) {
        std::vector<std::uint32_t>& d = m_batch->dropped[std::size_t(&s - m_graphic->segments.data())];
        d.push_back(s.spans.front().startPoint);
        d.push_back(s.spans.front().endPoint);
    }
    s.trimFront();
}

void SegmentTrimmer::dropRear(Segment& s)
{
    if (m_batch && !s.spans.empty()) {
        std::vector<std::uint32_t>& d = m_batch->dropped[std::size_t(&s - m_graphic->segments.data())];
        d.push_back(s.spans.back().startPoint);
        d.push_back(s.spans.back().endPoint);
    }
    s.trimRear();
}

// A batch needs every span and limit to name a point there now and every
// segment to belong to the graphic; otherwise the trim cuts one at a time.
bool SegmentTrimmer::beginBatch(Batch& b)
{
    const std::uint64_t P0 = m_graphic->points.size();
    if (P0 + 2 * std::uint64_t(m_graphic->segments.size()) + 1 >= NoIndex)
        return false;
    if (!m_graphic->namesOnlyItsOwnPoints())
        return false;
    // An end counted earlier so near the top of the range that the new
    // points would wrap it around is left to the plain cuts.
    for (const End& e : m_ends)
        if (e.point >= NoIndex - 2 * std::uint64_t(m_graphic->segments.size()) - 1)
            return false;
    b.base = std::uint32_t(P0);
    b.next.resize(std::size_t(P0));
    for (std::uint32_t i = 0; i < P0; ++i)
        b.next[i] = i + 1 < P0 ? i + 1 : NoIndex;
    b.head = P0 ? 0 : NoIndex;
    b.tail = P0 ? std::uint32_t(P0 - 1) : NoIndex;
    b.cut.assign(m_graphic->segments.size(), false);
    b.dropped.assign(m_graphic->segments.size(), {});
    m_batch = &b;
    return true;
}

void SegmentTrimmer::finishBatch()
{
    Batch& b = *m_batch;
    m_batch = nullptr;
    if (b.made.empty())
        return;
    Graphic& g = *m_graphic;
    std::vector<std::uint32_t> number(b.next.size(), NoIndex);
    std::vector<point_d> ordered;
    ordered.reserve(number.size());
    for (std::uint32_t n = b.head; n != NoIndex; n = b.next[n]) {
        number[n] = std::uint32_t(ordered.size());
        ordered.push_back(n < b.base ? g.points[n] : b.made[n - b.base]);
    }
    auto renumber = [&number](std::uint32_t& v) {
        if (v < number.size())
            v = number[v];
    };
    for (std::size_t i = 0; i < g.segments.size(); ++i) {
        Segment& s = g.segments[i];
        if (!b.cut[i] && !b.shifted)
            continue;
        for (Span& sp : s.spans) {
            renumber(sp.startPoint);
            renumber(sp.endPoint);
        }
        if (b.cut[i]) {
            s.findLimits();
            for (std::uint32_t v : b.dropped[i]) {
                renumber(v);
                s.lowestPoint = std::min(s.lowestPoint, v);
                s.highestPoint = std::max(s.highestPoint, v);
            }
        } else {
            if (s.lowestPoint != NoIndex)
                renumber(s.lowestPoint);
            if (!(s.highestPoint == 0 && s.lowestPoint == NoIndex))
                renumber(s.highestPoint);
        }
    }
    for (std::uint32_t& v : m_removal)
        renumber(v);

    // Ends name a point (its node) or a place at or past the end of the
    // list, which moves up with every new point (past + its distance).
    const std::uint64_t past = std::uint64_t(1) << 32;
    const std::uint64_t P0 = b.base;
    auto key = [&](std::uint32_t v) { return v < P0 ? std::uint64_t(v) : past + (v - P0); };
    std::unordered_map<std::uint64_t, std::size_t> endAt;
    std::vector<std::uint64_t> keys;
    keys.reserve(m_ends.size() + b.endCounts.size());
    for (std::size_t i = 0; i < m_ends.size(); ++i) {
        keys.push_back(key(m_ends[i].point));
        endAt.emplace(keys.back(), i);
    }
    for (const Batch::EndCount& c : b.endCounts) {
        const bool afterNew = c.cutBetween && c.first != c.cutStart && number[c.first] > number[c.cutStart];
        const std::uint64_t k = !afterNew ? std::uint64_t(c.first) : c.after == NoIndex ? past : c.after;
        const auto [it, added] = endAt.emplace(k, m_ends.size());
        if (added) {
            m_ends.push_back(End {0, 1});
            keys.push_back(k);
        } else {
            ++m_ends[it->second].count;
        }
    }
    const std::uint64_t size = ordered.size();
    for (std::size_t i = 0; i < m_ends.size(); ++i)
        m_ends[i].point = std::uint32_t(keys[i] < past ? number[keys[i]] : size + (keys[i] - past));
    g.points = std::move(ordered);
    if (b.shifted) {
        g.m_temporaryHandles.clear();
        g.m_activePointIndex = NoIndex;
    }
}

// Shared start of both forms: orders the window and handles the windows
// that cut nothing or everything. True when the trim is complete.
bool SegmentTrimmer::finishedEarly(const std::vector<std::uint32_t>& segments, double& lo, double& hi)
{
    if (!m_graphic)
        return true;
    const double start = lo;
    const double end = hi;
    lo = std::min(start, end);
    hi = std::max(start, end);
    if (lo <= 0.0 && hi >= 1.0)
        return true;
    if (fuzzyEqual(lo, hi)) {
        m_graphic->removeSegments(sortedUnique(segments, m_graphic->segments.size()));
        m_graphic->removeUnusedPoints();
        m_graphic->recalculate();
        return true;
    }
    return false;
}

void SegmentTrimmer::cutFromStart(Segment& s, double length)
{
    const std::size_t kept = m_removal.size();
    double a = 0.0;
    for (std::size_t k = 0; k < s.spans.size(); ++k) {
        Span& span = s.spans[k];
        if (k > 0)
            m_removal.push_back(span.startPoint);
        const double b = a;
        a += span.length;
        if (a < length)
            continue;
        const double t = span.tAtLength(length - b);
        const std::uint32_t m = insertPoint(s, k, t);
        // Both halves are measured again: a straight first half keeps the
        // whole span's length otherwise.
        s.spans[k].recalculate();
        if (k + 1 < s.spans.size())
            s.spans[k + 1].recalculate();
        if (k == 0)
            dropFront(s);
        else
            addEnd(s.firstPointIndex());
        if (m != NoIndex)
            afterInsert(m);
        return;
    }
    // The spans ended before the cut: nothing is cut, so nothing goes.
    m_removal.resize(kept);
}

void SegmentTrimmer::cutFromEnd(Segment& s, double length)
{
    const std::size_t kept = m_removal.size();
    double a = 0.0;
    const std::size_t n = s.spans.size();
    for (std::size_t r = 0; r < n; ++r) {
        const std::size_t k = n - 1 - r;
        Span& span = s.spans[k];
        if (r > 0)
            m_removal.push_back(span.endPoint);
        const double b = a;
        a += span.length;
        if (a < length)
            continue;
        const double t = span.tAtLength(span.length - (length - b));
        const std::uint32_t m = insertPoint(s, k, t);
        s.spans[k].recalculate();
        if (k + 1 < s.spans.size())
            s.spans[k + 1].recalculate();
        if (r == 0)
            dropRear(s);
        else
            addEnd(s.firstPointIndex());
        if (m != NoIndex)
            afterInsert(m);
        return;
    }
    m_removal.resize(kept);
}

void SegmentTrimmer::removeCollectedPoints()
{
    // A point inside the cut parts of two segments is listed twice but
    // removed once; removing its index again would take an unrelated point.
    removePointsSplitting(*m_graphic, sortedUnique(m_removal, m_graphic->points.size()));
    m_removal.clear();
}

namespace {

// Running sums of the segments' span counts, for the start numbers the
// graphic's renumbering after each removed point would give.
struct TrimSpanSums
{
    std::vector<std::int64_t> tree;
    explicit TrimSpanSums(std::size_t n) : tree(n + 1, 0) {}
    void add(std::size_t i, std::int64_t d)
    {
        for (++i; i < tree.size(); i += i & (~i + 1))
            tree[i] += d;
    }
    std::int64_t before(std::size_t i) const
    {
        std::int64_t s = 0;
        for (; i > 0; i -= i & (~i + 1))
            s += tree[i];
        return s;
    }
};

} // namespace

void removePointsSplitting(Graphic& g, const std::vector<unsigned int>& rising)
{
    const std::size_t P = g.points.size();
    bool listed = true;
    for (std::size_t k = 0; k < rising.size() && listed; ++k)
        listed = rising[k] < P && (k == 0 || rising[k - 1] < rising[k]);
    if (!listed) {
        for (auto it = rising.rbegin(); it != rising.rend(); ++it)
            g.removePoint(*it, true, nullptr);
        return;
    }
    if (rising.empty())
        return;

    // The points are removed from the highest down. Every removal moves the
    // higher point numbers down by one (spans and segment limits alike:
    // a number above the removed point loses one), which taken together
    // is one renumbering at the end, v - (removed points below v); until
    // then the segments keep the numbers they came with, and the edits,
    // which compare numbers only for equality, run on those.
    std::vector<std::uint32_t> rank(P, NoIndex);
    for (std::size_t k = 0; k < rising.size(); ++k)
        rank[rising[k]] = std::uint32_t(k);
    std::vector<std::vector<std::uint32_t>> naming(rising.size());
    auto name = [&](std::uint32_t point, std::uint32_t segment, std::size_t below) {
        if (point >= P || rank[point] == NoIndex || rank[point] >= below)
            return;
        std::vector<std::uint32_t>& n = naming[rank[point]];
        if (n.empty() || n.back() != segment)
            n.push_back(segment);
    };
    std::size_t spanTotal = 0;
    for (std::size_t i = 0; i < g.segments.size(); ++i) {
        for (const Span& sp : g.segments[i].spans) {
            name(sp.startPoint, std::uint32_t(i), rising.size());
            name(sp.endPoint, std::uint32_t(i), rising.size());
        }
        spanTotal += g.segments[i].spans.size();
    }
    TrimSpanSums sums(g.segments.size() + spanTotal + 1);
    for (std::size_t i = 0; i < g.segments.size(); ++i)
        sums.add(i, std::int64_t(g.segments[i].spans.size()));
    // A segment split at a removed point measures its limits on numbers
    // already moved down for it, and then moves them down once more.
    std::vector<std::uint32_t> extraLow(g.segments.size(), 0);
    std::vector<std::uint32_t> extraHigh(g.segments.size(), 0);

    // Once p is removed, the first point above it still there takes its
    // number: a span left naming p (the segment edits may leave one) is
    // then that point's, and while p is removed the two already compare
    // equal. Under the numbers kept here, p is written as that point.
    std::vector<std::uint32_t> heir(rising.size());
    for (std::size_t k = rising.size(); k-- > 0;)
        heir[k] = k + 1 < rising.size() && rising[k + 1] == rising[k] + 1 ? heir[k + 1] : rising[k] + 1;

    std::vector<std::uint32_t> visit;
    std::vector<std::uint32_t> collected;
    for (std::size_t k = rising.size(); k-- > 0;) {
        const std::uint32_t p = rising[k];
        const bool first = k + 1 == rising.size();
        // The count the graphic's renumbering after the last removal left.
        if (!first)
            g.spanCount = std::uint64_t(sums.before(g.segments.size()));
        visit.clear();
        visit.swap(naming[k]);
        std::sort(visit.begin(), visit.end(), std::greater<std::uint32_t>());
        visit.erase(std::unique(visit.begin(), visit.end()), visit.end());
        // Moved-down numbers at or above p, counted by the removals so far
        // (all of them at or above p).
        auto quirk = [&](std::uint32_t v) -> std::uint32_t {
            if (v <= p)
                return 0;
            const std::size_t moved = std::size_t(std::lower_bound(rising.begin(), rising.end(), v) - rising.begin()) - k;
            return std::uint64_t(v) - moved > p ? 1 : 0;
        };
        std::vector<Segment> out;
        for (const std::uint32_t i : visit) {
            Segment& s = g.segments[i];
            if (!first)
                s.setStartIndex(std::uint32_t(sums.before(i)));
            collected.clear();
            for (const Span& sp : s.spans)
                if (sp.startPoint == p || sp.endPoint == p)
                    collected.push_back(sp.index);
            if (collected.empty())
                continue;
            for (Span& sp : s.spans) {
                if (sp.startPoint == p)
                    sp.startPoint = heir[k];
                if (sp.endPoint == p)
                    sp.endPoint = heir[k];
            }
            const std::size_t before = out.size();
            const std::size_t size = s.spans.size();
            s.removeSpans(collected, out, true, true, nullptr, false);
            if (out.size() > before) {
                extraLow[i] = s.lowestPoint != NoIndex ? quirk(s.lowestPoint) : 0;
                extraHigh[i] = quirk(s.highestPoint);
            }
            sums.add(i, std::int64_t(s.spans.size()) - std::int64_t(size));
        }
        for (Segment& tail : out) {
            const std::uint32_t t = g.addSegment(std::move(tail));
            const Segment& added = g.segments[t];
            sums.add(t, std::int64_t(added.spans.size()));
            extraLow.push_back(0);
            extraHigh.push_back(0);
            for (const Span& sp : added.spans) {
                name(sp.startPoint, t, k);
                name(sp.endPoint, t, k);
            }
        }
    }

    std::vector<std::uint32_t> shift(P + 1, 0);
    for (std::size_t v = 0, k = 0; v <= P; ++v) {
        while (k < rising.size() && rising[k] < v)
            ++k;
        shift[v] = std::uint32_t(k);
    }
    const std::uint32_t all = std::uint32_t(rising.size());
    auto moved = [&](std::uint32_t v) { return v - (v <= P ? shift[v] : all); };
    for (std::size_t i = 0; i < g.segments.size(); ++i) {
        Segment& s = g.segments[i];
        for (Span& sp : s.spans) {
            sp.startPoint = moved(sp.startPoint);
            sp.endPoint = moved(sp.endPoint);
        }
        if (s.lowestPoint != NoIndex)
            s.lowestPoint = moved(s.lowestPoint) - extraLow[i];
        s.highestPoint = moved(s.highestPoint) - extraHigh[i];
    }
    std::vector<point_d> kept;
    kept.reserve(P - rising.size());
    for (std::size_t v = 0; v < P; ++v)
        if (rank[v] == NoIndex)
            kept.push_back(g.points[v]);
    g.points = std::move(kept);
    g.reindexSpans();
}

void SegmentTrimmer::trimSegments(const std::vector<std::uint32_t>& segments, double start, double end)
{
    double lo = start;
    double hi = end;
    if (finishedEarly(segments, lo, hi))
        return;
    const bool trimStart = lo > 0.0 && lo < 1.0;
    const bool trimEnd = hi > 0.0 && hi < 1.0;
    m_removal.clear();
    Batch batch;
    beginBatch(batch);
    for (std::uint32_t index : segments) {
        if (index >= m_graphic->segments.size())
            continue;
        Segment& s = m_graphic->segments[index];
        const double length = s.length;
        if (trimStart)
            cutFromStart(s, lo * length);
        if (trimEnd)
            cutFromEnd(s, (1.0 - hi) * length);
    }
    if (m_batch)
        finishBatch();
    removeCollectedPoints();
    m_graphic->optimizeSegments();
    m_graphic->removeUnusedPoints();
    m_graphic->recalculate();
}

void SegmentTrimmer::trimSegments(const std::vector<std::uint32_t>& segments, Variable<double>* variable,
                                  double start, double end)
{
    double lo = start;
    double hi = end;
    if (finishedEarly(segments, lo, hi))
        return;
    auto value = [variable](std::uint32_t i) {
        if (!variable)
            return 0.0;
        return i < variable->items.size() ? variable->items[i] : variable->defaultValue;
    };
    struct Window {
        std::uint32_t index;
        double u;
        double v;
    };
    std::vector<Window> windows;
    for (std::uint32_t index : segments) {
        if (index >= m_graphic->segments.size())
            continue;
        const Segment& s = m_graphic->segments[index];
        if (s.spans.empty()) {
            windows.push_back(Window {index, 1.0, 1.0});
            continue;
        }
        windows.push_back(Window {index, 1.0 - value(s.firstPointIndex()), 1.0 - value(s.lastPointIndex())});
    }

    m_removal.clear();
    Batch batch;
    beginBatch(batch);
    std::vector<std::uint32_t> whole;
    for (const Window& w : windows) {
        const double u = w.u;
        const double v = w.v;
        double startFraction = 0.0;
        double endFraction = 1.0;
        if (u <= v) {
            if (!(u <= hi && v >= lo)) {
                whole.push_back(w.index);
                continue;
            }
            startFraction = (lo - u) / (v - u);
            endFraction = 1.0 - (v - hi) / (v - u);
        } else {
            if (!(v <= hi && u >= lo)) {
                whole.push_back(w.index);
                continue;
            }
            startFraction = 1.0 - (v - hi) / (v - u);
            endFraction = (lo - u) / (v - u);
        }
        Segment& s = m_graphic->segments[w.index];
        const double length = s.length;
        if (startFraction > 0.0 && startFraction < 1.0)
            cutFromStart(s, startFraction * length);
        if (endFraction > 0.0 && endFraction < 1.0)
            cutFromEnd(s, (1.0 - endFraction) * length);
    }
    if (m_batch)
        finishBatch();
    removeCollectedPoints();
    if (!whole.empty())
        m_graphic->removeSegments(sortedUnique(whole, m_graphic->segments.size()));
    m_graphic->optimizeSegments();
    m_graphic->removeUnusedPoints();
    m_graphic->recalculate();
}

} // namespace krel
