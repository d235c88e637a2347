#pragma once
// A segment: an ordered run of spans of one graphic. Each span normally
// starts where the previous one ends; the segment is closed when its last
// span ends at the point where its first span starts.
//
// The graphic numbers all spans of all segments consecutively; a segment
// knows where its numbers begin (`startIndex`). `lowestPoint` and
// `highestPoint` are a quick-reject range for searches by point: they cover
// every point index the spans use and may be wider than needed.

#include "kernel/geometry/component.h"
#include "kernel/geometry/primitives.h"
#include "kernel/geometry/shared_list.h"
#include "kernel/geometry/trans_affine.h"
#include "kernel/graphic/path.h"
#include "kernel/graphic/span.h"

#include <QDataStream>

#include <cstdint>
#include <vector>

namespace krel {

class Graphic;

class Segment {
public:
    // Shared with the segment's copies until one of them is written.
    using SpanList = SharedList<Span>;
    using iterator = SpanList::iterator;
    using const_iterator = SpanList::const_iterator;
    using reverse_iterator = SpanList::reverse_iterator;
    using const_reverse_iterator = SpanList::const_reverse_iterator;

    SpanList spans;
    std::uint32_t m_startIndex = 0;
    std::uint32_t lowestPoint = NoIndex;
    std::uint32_t highestPoint = 0;
    std::uint32_t index = 0; // beside the other numbers, where no padding follows
    bounds_d bounds;
    double length = 0.0;
    Graphic* graphic = nullptr; // not owned
    point_d origin {0.0, 0.0};

    // No spans; `origin` is the graphic's point at `pointIndex` when there
    // is one, else (0, 0).
    explicit Segment(Graphic* graphic = nullptr, std::uint32_t index = 0, std::uint32_t pointIndex = NoIndex);
    // Copies the spans, numbers them by position and computes the limits;
    // `index` is left for the graphic.
    Segment(const std::vector<Span>& spans, Graphic* graphic);

    void findLimits();
    void reindexSpans();

    iterator beginSpans() { return spans.begin(); }
    iterator endSpans() { return spans.end(); }
    reverse_iterator rbeginSpans() { return spans.rbegin(); }
    reverse_iterator rendSpans() { return spans.rend(); }
    const_iterator cbeginSpans() const { return spans.cbegin(); }
    const_iterator cendSpans() const { return spans.cend(); }
    const_reverse_iterator crbeginSpans() const { return spans.crbegin(); }
    const_reverse_iterator crendSpans() const { return spans.crend(); }

    std::size_t spanCount() const { return spans.size(); }
    bool isEmpty() const { return spans.empty(); }
    // `first`, `last`, `firstPointIndex`, `lastPointIndex` and `closed` need
    // at least one span; `at` and `spanAtIndex` a valid position or number.
    Span& first() { return spans.front(); }
    const Span& first() const { return spans.front(); }
    Span& last() { return spans.back(); }
    const Span& last() const { return spans.back(); }
    Span& at(std::uint32_t position) { return spans[position]; }
    const Span& at(std::uint32_t position) const { return spans[position]; }
    Span& spanAtIndex(std::uint32_t number) { return spans[number - m_startIndex]; }
    const Span& spanAtIndex(std::uint32_t number) const { return spans[number - m_startIndex]; }
    bool containsSpanIndex(std::uint32_t number) const
    {
        return number >= m_startIndex && std::uint64_t(number) < std::uint64_t(m_startIndex) + spans.size();
    }
    std::uint32_t startIndex() const { return m_startIndex; }
    void setStartIndex(std::uint32_t i) { m_startIndex = i; }
    void incrementStartIndex(std::uint32_t n = 1) { m_startIndex += n; }
    void decrementStartIndex(std::uint32_t n = 1) { m_startIndex -= n; }
    std::uint32_t firstPointIndex() const { return spans.front().startPoint; }
    std::uint32_t lastPointIndex() const { return spans.back().endPoint; }
    bool closed() const { return !spans.empty() && spans.front().startPoint == spans.back().endPoint; }

    // Adding spans; none of these recalculates.
    Span& createSpan(std::uint32_t pointIndex, Span::SpanType type);
    std::uint32_t addSpan(const Span& span);
    void appendSpan(Span& span);
    void prependSpan(Span& span);
    std::uint32_t insertSpan(const Span& span);
    void addSpans(const std::vector<Span>& list);
    void prependSpans(const std::vector<Span>& list);
    void insertSpans(const std::vector<Span>& list);
    void trimRear();
    void trimFront();
    void reverse();

    // Searches by point; points outside the limits are rejected at once.
    bool find(std::uint32_t point, bool skipJoin = false) const;
    bool find(std::uint32_t point, iterator& it, bool skipJoin = false);
    bool find(std::uint32_t point, const_iterator& it, bool skipJoin = false) const;
    bool findB(std::uint32_t point, iterator& it, bool skipJoin = false);
    bool findB(std::uint32_t point, const_iterator& it, bool skipJoin = false) const;
    // Spans starting at the point, then spans ending at it.
    std::vector<Span> spansWithPoint(std::uint32_t point) const;
    std::vector<Span*> spansWithPoint(std::uint32_t point);

    void incrementPoint(std::uint32_t at);
    void incrementPoint(std::uint32_t at, std::uint32_t count);
    // Lowers the limits only; callers renumber the spans themselves.
    void decrementPoint(std::uint32_t at);

    void rotateSpans(std::uint32_t position);
    void rotateToLowestPoint();
    Span splitSpanAtPercent(std::uint32_t number, double t, std::uint32_t* newPoint = nullptr);
    void subdivideSpan(std::uint32_t number, std::uint32_t n);
    std::uint32_t insertPoint(Span& span, double t);

    point_d positionAtPercent(double fraction) const;
    point_d closestPointOnSegment(const point_d& p) const;
    bool hitTestPoint(const point_d& p, double tolerance, Span* out = nullptr) const;
    void recalculate();
    void postMerge(Graphic* owner, std::uint32_t segmentOffset, std::uint32_t pointOffset, const trans_affine& m);
    std::uint32_t memoryUsage() const { return 76; }

    // Removal and splitting. Segments split off go to `out`; the caller adds
    // them to the graphic. `extra` holds graphic-wide span numbers the caller
    // keeps valid through the removal.
    Segment split(std::uint32_t position);
    void removeSpans(std::vector<std::uint32_t> numbers, std::vector<Segment>& out, bool openClosed, bool splitFlag,
                     std::vector<std::uint32_t>* extra = nullptr, bool graphicWide = false);
    void removeSpan(std::uint32_t position, std::vector<Segment>& out, bool openClosed, bool splitFlag,
                    std::vector<std::uint32_t>* extra = nullptr);
    void removePoint(std::uint32_t point, std::vector<Segment>& out, bool splitFlag,
                     std::vector<std::uint32_t>* extra = nullptr);
    void replacePoint(std::uint32_t oldPoint, std::uint32_t newPoint);
    void dissolvePoint(std::uint32_t point, std::vector<PathSegment>& ends, std::vector<std::uint32_t>& changed,
                       std::vector<Segment>& out);

private:
    bool outsideLimits(std::uint32_t point) const { return point < lowestPoint || point > highestPoint; }
    void widenLimits(const Span& span);
    void renumberPositions(); // `index` only
};

// Record: qint16 version 1, int32 span count, the span records, int32 start
// index, lowest and highest point, four doubles of bounds, the length, int32
// index and the origin. The reader appends the spans read, leaves `graphic`
// alone and changes the segment only when the whole record was read.
QDataStream& operator<<(QDataStream& s, const Segment& segment);
QDataStream& operator>>(QDataStream& s, Segment& segment);

} // namespace krel
