#include "kernel/editing/segment_trimmer.h"

#include "kernel/geometry/fuzzy_equal.h"
#include "kernel/graphic/graphic.h"

#include <algorithm>
#include <cmath>

namespace krel {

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
    for (std::uint32_t& i : m_removal)
        if (i >= point)
            ++i;
    incrementEnds(point);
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
        const std::uint32_t m = s.insertPoint(span, t);
        // Both halves are measured again: a straight first half keeps the
        // whole span's length otherwise.
        s.spans[k].recalculate();
        if (k + 1 < s.spans.size())
            s.spans[k + 1].recalculate();
        if (k == 0)
            s.trimFront();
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
        const std::uint32_t m = s.insertPoint(span, t);
        s.spans[k].recalculate();
        if (k + 1 < s.spans.size())
            s.spans[k + 1].recalculate();
        if (r == 0)
            s.trimRear();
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
    const std::vector<unsigned int> list = sortedUnique(m_removal, m_graphic->points.size());
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        m_graphic->removePoint(*it, true, nullptr);
    m_removal.clear();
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
    removeCollectedPoints();
    if (!whole.empty())
        m_graphic->removeSegments(sortedUnique(whole, m_graphic->segments.size()));
    m_graphic->optimizeSegments();
    m_graphic->removeUnusedPoints();
    m_graphic->recalculate();
}

} // namespace krel
