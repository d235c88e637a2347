/*
 * Walks the entries of a path and hands out their spans or points one at a time, and steps along a
 * single span by arc length. Both path walkers position themselves in the constructor, so a caller
 * tests `valid` first, reads the current item and then calls next(). Their nextSegment() moves to
 * the next entry that has spans and clears `valid` once the entries run out. SpanSegmenter keeps a
 * running distance, which nextPoint() turns into a curve parameter and then advances.
 */
#include "kernel/graphic/path_iterators.h"

#include "kernel/graphic/graphic.h"

#include <algorithm>

namespace krel {

namespace {

// `entry` must be below the entry count, which both callers test first. A path without a graphic,
// or an entry numbered past the graphic's segments, gives null and is skipped.
const Segment* entrySegment(const Path& path, std::size_t entry)
{
    const std::uint32_t i = path.segments[entry].segment;
    if (!path.graphic || i >= path.graphic->segments.size())
        return nullptr;
    return &path.graphic->segments[i];
}

} // namespace

PathSpanIterator::PathSpanIterator(const Path& path, bool allowRepeats)
    : m_path(path)
    , m_allowRepeats(allowRepeats)
{
    nextSegment();
}

void PathSpanIterator::nextSegment()
{
    for (;;) {
        if (m_entry >= m_path.segments.size()) {
            valid = false;
            return;
        }
        const PathSegment& e = m_path.segments[m_entry];
        const Segment* seg = entrySegment(m_path, m_entry);
        // Moved on before the skips below, since a `continue` would otherwise meet the same entry
        // for ever.
        ++m_entry;
        if (!m_allowRepeats) {
            if (seg && std::find(m_visited.begin(), m_visited.end(), seg->index) != m_visited.end())
                continue;
            if (seg)
                m_visited.push_back(seg->index);
        }
        // Entries naming no segment, or an empty one, have no span to give.
        if (!seg || seg->spans.empty())
            continue;
        segment = seg;
        reversed = e.reversed;
        m_forward = seg->cbeginSpans();
        m_backward = seg->crbeginSpans();
        valid = true;
        return;
    }
}

void PathSpanIterator::next()
{
    if (!valid)
        return;
    if (reversed) {
        if (++m_backward != segment->crendSpans())
            return;
    } else {
        if (++m_forward != segment->cendSpans())
            return;
    }
    nextSegment();
}

PathPointIterator::PathPointIterator(const Path& path)
    : m_path(path)
{
    nextSegment();
}

void PathPointIterator::nextSegment()
{
    for (;;) {
        if (m_entry >= m_path.segments.size()) {
            valid = false;
            return;
        }
        const PathSegment& e = m_path.segments[m_entry];
        const Segment* seg = entrySegment(m_path, m_entry);
        ++m_entry;
        if (!seg || seg->spans.empty())
            continue;
        m_segment = seg;
        reversed = e.reversed;
        if (reversed) {
            m_backward = seg->crbeginSpans();
            pointIndex = m_backward->endPoint;
            position = m_backward->endPosition;
        } else {
            m_forward = seg->cbeginSpans();
            pointIndex = m_forward->startPoint;
            position = m_forward->startPosition;
        }
        valid = true;
        return;
    }
}

void PathPointIterator::next()
{
    if (!valid)
        return;
    bool lastOfSegment;
    if (reversed) {
        pointIndex = m_backward->startPoint;
        position = m_backward->startPosition;
        lastOfSegment = ++m_backward == m_segment->crendSpans();
    } else {
        pointIndex = m_forward->endPoint;
        position = m_forward->endPosition;
        lastOfSegment = ++m_forward == m_segment->cendSpans();
    }
    // With spans 0-1 and 1-2 the walk yields 0, then 1; the second call reaches 2 and at once
    // replaces it with the next entry's first point, or ends the walk.
    if (lastOfSegment)
        nextSegment();
}

SpanSegmenter::SpanSegmenter(const Span& span, double startDistance, unsigned samples)
    : distance(startDistance)
    , m_span(span)
{
    if (span.type == Span::Curve && samples > 0) {
        step = 1.0 / samples;
        table.reserve(std::size_t(samples) + 1);
        table.push_back(0.0);
        double t = 0.0;
        point_d prev = span.pointAtPercent(0.0);
        double sum = 0.0;
        // Entry i holds the summed chord length up to t = i / samples, so the table has samples +
        // 1 entries that never fall.
        for (unsigned i = 1; i <= samples; ++i) {
            t += step;
            const point_d p = span.pointAtPercent(t);
            sum += krel::distance(prev, p);
            table.push_back(sum);
            prev = p;
        }
    }
}

void SpanSegmenter::setNextDistance(double d)
{
    // Counts from the point last handed out, and so replaces the step nextPoint() has already
    // added.
    distance = previousDistance + std::max(d, 1.0);
}

point_d SpanSegmenter::nextPoint(double s, double* t, vector_d* normal)
{
    previousDistance = distance;
    double param;
    if (m_span.type == Span::Curve && table.size() >= 2) {
        const unsigned intervals = unsigned(table.size() - 1);
        // The interval only moves forward, so distances must not go back. With the table 0, 3, 10
        // and distance 5 it stops at interval 1, and the parameter becomes (1 + 2/7) / 2, about
        // 0.643.
        while (interval < intervals && !(distance < table[interval + 1]))
            ++interval;
        if (interval >= intervals) {
            interval = intervals;
            distance += s;
            if (t)
                *t = 1.0;
            return m_span.pointAtPercent(1.0, normal);
        }
        const double lo = table[interval];
        const double hi = table[interval + 1];
        const double frac = hi > lo ? (distance - lo) / (hi - lo) : 0.0;
        param = (interval + frac) / intervals;
    } else {
        param = m_span.length > 0.0 ? distance / m_span.length : 0.0;
    }
    distance += s;
    if (t)
        *t = param;
    return normal ? m_span.pointAtPercent(param, normal) : m_span.pointAtPercent(param);
}

} // namespace krel
