/*
 * Edits, searches and measures an ordered run of spans that refer to a graphic's points by number.
 * Edits change the span list first and then repair what depends on it: each span's position, its
 * graphic-wide number and the point limits, though not every edit repairs all three. Lengths and
 * bounds are rebuilt by recalculate(), so the position and hit queries rely on it having run after
 * a change. The removal methods all end in removeSpans(), which may open a closed run or cut an
 * open one in two and hand the rear piece to the caller.
 */
#include "kernel/graphic/segment.h"

#include "kernel/geometry/packed_reads.h"
#include "kernel/geometry/same_bits.h"
#include "kernel/geometry/stream_utils.h"
#include "kernel/graphic/graphic.h"

#include <algorithm>
#include <utility>

namespace krel {

Segment::Segment(Graphic* owner, std::uint32_t index_, std::uint32_t pointIndex)
    : index(index_)
    , graphic(owner)
{
    if (owner && pointIndex != NoIndex && pointIndex < owner->points.size())
        origin = owner->points[pointIndex];
}

// Spans are numbered as if the segment were the first of its graphic, because the start index is
// still 0 here.
Segment::Segment(const std::vector<Span>& list, Graphic* owner)
    : spans(list)
    , graphic(owner)
{
    findLimits();
    for (std::size_t i = 0; i < spans.size(); ++i) {
        spans[i].index = std::uint32_t(i);
        spans[i].globalIndex = std::uint32_t(i);
    }
}

void Segment::findLimits()
{
    // The range starts inverted, so the first span's points replace both ends.
    lowestPoint = NoIndex;
    highestPoint = 0;
    for (const Span& s : spans)
        widenLimits(s);
}

void Segment::widenLimits(const Span& s)
{
    lowestPoint = std::min({lowestPoint, s.startPoint, s.endPoint});
    highestPoint = std::max({highestPoint, s.startPoint, s.endPoint});
}

// Sets both numbers of each span, so the start index must be right before the call.
// renumberPositions() leaves `globalIndex` alone.
void Segment::reindexSpans()
{
    for (std::size_t i = 0; i < spans.size(); ++i) {
        spans[i].index = std::uint32_t(i);
        spans[i].globalIndex = m_startIndex + std::uint32_t(i);
    }
}

void Segment::renumberPositions()
{
    for (std::size_t i = 0; i < spans.size(); ++i)
        spans[i].index = std::uint32_t(i);
}

// Both ends start at the same point, for the caller to move the end afterwards. The reference
// points into the span list, so a later insertion can invalidate it. The limits are not widened.
Span& Segment::createSpan(std::uint32_t pointIndex, Span::SpanType type)
{
    Span s;
    s.index = std::uint32_t(spans.size());
    s.startPoint = pointIndex;
    s.endPoint = pointIndex;
    s.type = type;
    spans.push_back(s);
    return spans.back();
}

// The limits stay as they were, so a search may reject the new span's points until findLimits()
// has run.
std::uint32_t Segment::addSpan(const Span& span)
{
    spans.push_back(span);
    spans.back().index = std::uint32_t(spans.size() - 1);
    return spans.back().index;
}

// The caller's span receives its position too, since it is numbered before it is copied.
// prependSpan() numbers only the stored copy.
void Segment::appendSpan(Span& span)
{
    span.index = std::uint32_t(spans.size());
    spans.push_back(span);
    widenLimits(span);
}

void Segment::prependSpan(Span& span)
{
    spans.insert(spans.begin(), span);
    reindexSpans();
    widenLimits(span);
}

std::uint32_t Segment::insertSpan(const Span& span)
{
    // The span's own `index` chooses the place, and one past the end means append: index 9 with
    // three spans goes to position 3.
    const std::size_t at = std::min<std::size_t>(span.index, spans.size());
    spans.insert(spans.begin() + std::ptrdiff_t(at), span);
    spans[at].index = std::uint32_t(at);
    for (std::size_t i = at + 1; i < spans.size(); ++i)
        spans[i].index += 1;
    return std::uint32_t(at);
}

void Segment::addSpans(const std::vector<Span>& list)
{
    spans.insert(spans.end(), list.begin(), list.end());
    reindexSpans();
}

void Segment::prependSpans(const std::vector<Span>& list)
{
    spans.insert(spans.begin(), list.begin(), list.end());
    reindexSpans();
}

void Segment::insertSpans(const std::vector<Span>& list)
{
    if (list.empty())
        return;
    // The first new span chooses the place and the new spans keep their own `index`, so the list
    // should be numbered consecutively from there. Two spans put at 1 among four move the old
    // positions 1 to 3 to 3 to 5.
    const std::size_t at = std::min<std::size_t>(list.front().index, spans.size());
    spans.insert(spans.begin() + std::ptrdiff_t(at), list.begin(), list.end());
    for (std::size_t i = at + list.size(); i < spans.size(); ++i)
        spans[i].index += std::uint32_t(list.size());
    findLimits();
}

void Segment::trimRear()
{
    if (!spans.empty())
        spans.pop_back();
}

void Segment::trimFront()
{
    if (spans.empty())
        return;
    spans.erase(spans.begin());
    reindexSpans();
}

// Turning the order round is not enough: each span must swap direction as well, or its start would
// no longer meet the end of the one before it. Only the positions are renumbered; recalculate() or
// reindexSpans() brings `globalIndex` into line.
void Segment::reverse()
{
    std::reverse(spans.begin(), spans.end());
    for (Span& s : spans)
        s.reverse();
    renumberPositions();
}

bool Segment::find(std::uint32_t point, bool skipJoin) const
{
    const_iterator it;
    return find(point, it, skipJoin);
}

bool Segment::find(std::uint32_t point, iterator& it, bool skipJoin)
{
    const_iterator cit;
    // Tested separately because the const search leaves `cit` unset when it rejects a point, and
    // no position can be computed from it then. The caller's iterator keeps its old value in that
    // case.
    const bool rejected = outsideLimits(point);
    const bool found = find(point, cit, skipJoin);
    if (!rejected)
        it = spans.begin() + (cit - spans.cbegin());
    return found;
}

// Looks at start points only. With `skipJoin` the first span is passed over, so in a closed run
// 0-1-2-0 point 0 is not found. A miss leaves the iterator at the end, except when the limits
// reject the point and it is not written at all.
bool Segment::find(std::uint32_t point, const_iterator& it, bool skipJoin) const
{
    if (outsideLimits(point))
        return false;
    if (skipJoin && spans.size() < 2) {
        it = spans.cend();
        return false;
    }
    for (it = spans.cbegin() + (skipJoin ? 1 : 0); it != spans.cend(); ++it) {
        if (it->startPoint == point)
            return true;
    }
    return false;
}

bool Segment::findB(std::uint32_t point, iterator& it, bool skipJoin)
{
    const_iterator cit;
    const bool rejected = outsideLimits(point);
    const bool found = findB(point, cit, skipJoin);
    if (!rejected)
        it = spans.begin() + (cit - spans.cbegin());
    return found;
}

// The counterpart of find() for end points; here `skipJoin` leaves out the last span. On a miss
// the iterator rests at `stop`, which with `skipJoin` is the last span and not the end, so callers
// must go by the return value.
bool Segment::findB(std::uint32_t point, const_iterator& it, bool skipJoin) const
{
    if (outsideLimits(point))
        return false;
    // Without spans there is no last one to step back to when `stop` is computed.
    if (spans.empty()) {
        it = spans.cend();
        return false;
    }
    const const_iterator stop = skipJoin ? spans.cend() - 1 : spans.cend();
    for (it = spans.cbegin(); it != stop; ++it) {
        if (it->endPoint == point)
            return true;
    }
    return false;
}

std::vector<Span> Segment::spansWithPoint(std::uint32_t point) const
{
    std::vector<Span> out;
    for (const Span& s : spans)
        if (s.startPoint == point)
            out.push_back(s);
    for (const Span& s : spans)
        if (s.endPoint == point)
            out.push_back(s);
    return out;
}

// A span with both ends at the point is listed twice. The pointers lead into the span list and
// hold only until it is changed.
std::vector<Span*> Segment::spansWithPoint(std::uint32_t point)
{
    std::vector<Span*> out;
    for (Span& s : spans)
        if (s.startPoint == point)
            out.push_back(&s);
    for (Span& s : spans)
        if (s.endPoint == point)
            out.push_back(&s);
    return out;
}

void Segment::incrementPoint(std::uint32_t at)
{
    incrementPoint(at, 1);
}

void Segment::incrementPoint(std::uint32_t at, std::uint32_t count)
{
    // The NoIndex test keeps the mark of an empty range from being shifted. With limits 2 to 5,
    // adding two points at 3 gives 2 to 7.
    if (lowestPoint >= at && lowestPoint != NoIndex)
        lowestPoint += count;
    if (highestPoint >= at)
        highestPoint += count;
    for (Span& s : spans)
        s.incrementPoint(at, count);
}

void Segment::decrementPoint(std::uint32_t at)
{
    // A limit equal to the removed point stays, which can leave the range wider than needed but
    // does not cut off a point in use.
    if (lowestPoint > at && lowestPoint != NoIndex)
        --lowestPoint;
    if (highestPoint > at)
        --highestPoint;
}

// The span at `position` becomes the first one. An open segment is left alone, because turning it
// would put its two loose ends side by side in the middle of the run.
void Segment::rotateSpans(std::uint32_t position)
{
    if (!closed())
        return;
    if (position == 0 || position >= spans.size())
        return;
    std::rotate(spans.begin(), spans.begin() + position, spans.end());
    renumberPositions();
}

void Segment::rotateToLowestPoint()
{
    if (!closed())
        return;
    std::size_t best = 0;
    for (std::size_t i = 1; i < spans.size(); ++i)
        if (spans[i].startPoint < spans[best].startPoint)
            best = i;
    // Passes the stored `index` as a position, so the spans must be numbered by position
    // beforehand. Among equal start points the earliest span wins.
    rotateSpans(spans[best].index);
}

// `number` is graphic-wide. The part after the cut is stored behind the first and also returned as
// a copy; a number outside the segment, or no graphic, gives a default span and changes nothing.
Span Segment::splitSpanAtPercent(std::uint32_t number, double t, std::uint32_t* newPoint)
{
    if (!graphic || !containsSpanIndex(number))
        return Span();
    const std::size_t pos = number - m_startIndex;
    Span second = spans[pos].splitAtPercent(*graphic, t, newPoint);
    spans.insert(spans.begin() + std::ptrdiff_t(pos) + 1, second);
    // Starts two places on because the inserted part keeps the `index` that the split gave it.
    for (std::size_t i = pos + 2; i < spans.size(); ++i)
        spans[i].index += 1;
    findLimits();
    return second;
}

// `span` must be the element stored in this segment, as it is matched by address; an equal copy
// gives NoIndex. The insertion may move the storage, so the caller should not use the reference
// afterwards.
std::uint32_t Segment::insertPoint(Span& span, double t)
{
    if (!graphic)
        return NoIndex;
    std::size_t pos = spans.size();
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (&spans[i] == &span) {
            pos = i;
            break;
        }
    }
    if (pos == spans.size())
        return NoIndex;
    std::uint32_t n = NoIndex;
    Span second = spans[pos].splitAtPercent(*graphic, t, &n);
    spans.insert(spans.begin() + std::ptrdiff_t(pos) + 1, second);
    for (std::size_t i = pos + 2; i < spans.size(); ++i)
        spans[i].index += 1;
    findLimits();
    return n;
}

void Segment::subdivideSpan(std::uint32_t number, std::uint32_t n)
{
    if (!graphic || n == 0 || !containsSpanIndex(number))
        return;
    const std::size_t pos = number - m_startIndex;
    const std::vector<Span> parts = spans[pos].subdivide(*graphic, n);
    // The original span stays at its place as the first piece and the returned parts follow it.
    spans.insert(spans.begin() + std::ptrdiff_t(pos) + 1, parts.begin(), parts.end());
    reindexSpans();
    findLimits();
}

point_d Segment::positionAtPercent(double fraction) const
{
    const double target = fraction * length;
    double sum = 0.0;
    for (const Span& s : spans) {
        const double before = sum;
        sum += s.length;
        // With spans of length 2 and 6 and fraction 0.5 the target is 4, so the second span is
        // taken at t = (4 - 2) / 6. This needs `length` to match the spans' sum; a target that no
        // sum reaches falls through to (0, 0).
        if (sum >= target) {
            const double t = (s.length > 0.0) ? (target - before) / s.length : 0.0;
            return s.pointAtPercent(t);
        }
    }
    return point_d(0.0, 0.0);
}

point_d Segment::closestPointOnSegment(const point_d& p) const
{
    point_d best(0.0, 0.0);
    double bestD = 0.0;
    bool have = false;
    for (const Span& s : spans) {
        const point_d c = s.closestPoint(p);
        // Squared distances order the candidates just as well and spare the root. On a tie the
        // earlier span's point is kept, and without spans the result is (0, 0).
        const double d = (c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y);
        if (!have || d < bestD) {
            best = c;
            bestD = d;
            have = true;
        }
    }
    return best;
}

bool Segment::hitTestPoint(const point_d& p, double tolerance, Span* out) const
{
    if (!bounds.isValid() || !bounds.expanded(tolerance).contains(p))
        return false;
    for (const Span& s : spans) {
        if (!s.bounds.isValid() || !s.bounds.expanded(tolerance).contains(p))
            continue;
        // The first span within reach is reported, not the nearest. The comparison is strict, so a
        // tolerance of 0 hits nothing.
        if (distance(p, s.closestPoint(p)) < tolerance) {
            if (out)
                *out = s;
            return true;
        }
    }
    return false;
}

namespace {

// Whether measuring changed nothing a span stores (bit for bit, so that a
// NaN reset or a signed zero counts as a change).
bool sameMeasuredSpan(const Span& a, const Span& b)
{
    return sameBits(a.startPosition, b.startPosition) && sameBits(a.endPosition, b.endPosition)
        && sameBits(a.controlOut, b.controlOut) && sameBits(a.controlIn, b.controlIn) && sameBits(a.bounds, b.bounds)
        && sameBits(a.length, b.length) && a.globalIndex == b.globalIndex;
}

} // namespace

void Segment::recalculate()
{
    length = 0.0;
    bounds.reset();
    std::size_t from = 0;
    if (spans.isShared()) {
        // Measured on the side first: spans another copy holds are made this
        // segment's own only when measuring changes one of them, so copies
        // of an unchanged outline keep sharing it. Spans marked settled were
        // all found unchanged by measuring: one whose ends still read the
        // same points and whose number still follows from its place would
        // be measured to itself again, so it is taken as it is.
        const SpanList& shared = spans;
        const bool settled = shared.settled();
        const SharedList<point_d>* points = graphic ? &std::as_const(graphic->points) : nullptr;
        const auto unmoved = [&](const Span& s) {
            if (s.globalIndex != s.index + m_startIndex)
                return false;
            if (!points)
                return true;
            // An end whose number lies past the graphic's points has no position to compare with,
            // so it counts as unmoved.
            return (s.startPoint >= points->size()
                    || sameBits((*points)[s.startPoint], s.startPosition))
                && (s.endPoint >= points->size() || sameBits((*points)[s.endPoint], s.endPosition));
        };
        for (; from < shared.size(); ++from) {
            if (settled && unmoved(shared[from])) {
                length += shared[from].length;
                bounds.include(shared[from].bounds);
                continue;
            }
            Span s = shared[from];
            if (graphic)
                s.updatePoints(*graphic);
            else
                s.recalculate();
            s.globalIndex = s.index + m_startIndex;
            // The changed span is not added to the sums here, since the loop below measures it
            // again in place. If the third of five spans changes, `from` is 2, the first two are
            // already counted and the loop does the other three.
            if (!sameMeasuredSpan(s, shared[from]))
                break;
            length += s.length;
            bounds.include(s.bounds);
        }
        if (from == shared.size()) {
            shared.markSettled();
            return;
        }
    }
    // Non-const access gives the segment its own spans before they are written. For unshared spans
    // `from` is still 0, so the whole list is measured here.
    for (auto it = spans.begin() + std::ptrdiff_t(from); it != spans.end(); ++it) {
        Span& s = *it;
        if (graphic)
            s.updatePoints(*graphic);
        else
            s.recalculate();
        s.globalIndex = s.index + m_startIndex;
        length += s.length;
        bounds.include(s.bounds);
    }
}

// Shifts the segment's numbers past those the owner already holds: with an offset of 3, segment 1
// becomes 4. The bounds are mapped by `m` but `length` is not, so a scaling transform calls for
// recalculate().
void Segment::postMerge(Graphic* owner, std::uint32_t segmentOffset, std::uint32_t pointOffset, const trans_affine& m)
{
    graphic = owner;
    index += segmentOffset;
    lowestPoint += pointOffset;
    highestPoint += pointOffset;
    bounds = m.mapBounds(bounds);
    for (Span& s : spans)
        s.postMerge(0, pointOffset, m);
}

// Keeps the spans before `position` and returns the rest, numbered from 0 with index 0 for the
// caller to set. At 0 or past the end nothing is cut and the result is a copy of the whole
// segment, so callers must rule those positions out. Neither piece has its length or bounds
// measured again.
Segment Segment::split(std::uint32_t position)
{
    if (position == 0 || position >= spans.size())
        return *this;
    Segment tail(graphic, 0, NoIndex);
    tail.spans.assign(spans.begin() + position, spans.end());
    for (std::size_t i = 0; i < tail.spans.size(); ++i) {
        tail.spans[i].index = std::uint32_t(i);
        tail.spans[i].globalIndex = std::uint32_t(i);
    }
    tail.findLimits();
    spans.erase(spans.begin() + position, spans.end());
    // A segment cut near its start again and again (a grid's row at every
    // crossing) would otherwise keep the whole row's storage in each piece.
    if (spans.capacity() > 2 * spans.size() + 16)
        spans.shrink_to_fit();
    reindexSpans();
    findLimits();
    return tail;
}

// Numbers are taken from the back and should be in ascending order. The ones still waiting then
// lie before the removed span, so neither erasing nor splitting moves them, and only the opening
// of a closed run has to translate them.
void Segment::removeSpans(std::vector<std::uint32_t> numbers, std::vector<Segment>& out, bool openClosed,
                          bool splitFlag, std::vector<std::uint32_t>* extra, bool graphicWide)
{
    while (!numbers.empty()) {
        const std::uint32_t r = numbers.back();
        numbers.pop_back();
        std::uint32_t b = r;
        if (graphicWide) {
            if (!containsSpanIndex(r))
                continue;
            b = r - m_startIndex;
        }
        // Positions are the caller's to keep valid; one past the spans
        // (left behind by an earlier removal of the same span) names none.
        if (b >= spans.size())
            continue;
        const std::uint32_t n = std::uint32_t(spans.size());

        if (closed() && openClosed) {
            // Open the segment at the removed span: it then runs from the
            // span after the removed one round to the span before it.
            rotateSpans(b);
            spans.erase(spans.begin());
            reindexSpans();
            // With five spans and b = 2, positions 3, 4, 0 and 1 become 0, 1, 2 and 3. The removed
            // position itself becomes 4, past the four spans left, so a repeat of it is dropped by
            // the check above. The 64-bit sum keeps the addition from wrapping before the
            // subtraction.
            auto remap = [&](std::uint32_t pos) { return std::uint32_t((std::uint64_t(pos) + n - 1 - b) % n); };
            for (std::uint32_t& x : numbers) {
                if (!graphicWide)
                    x = remap(x);
                else if (x >= m_startIndex && x - m_startIndex < n)
                    x = m_startIndex + remap(x - m_startIndex);
            }
            if (extra) {
                // The caller's numbers are graphic-wide: the ones inside this
                // segment follow their spans, later ones move down by one.
                for (std::uint32_t& x : *extra) {
                    if (x >= m_startIndex && x - m_startIndex < n)
                        x = m_startIndex + remap(x - m_startIndex);
                    else if (x >= m_startIndex + n)
                        --x;
                }
            }
            continue;
        }

        if (extra) {
            // An entry naming the removed span itself moves to the one before it; later entries
            // keep following their spans.
            for (std::uint32_t& x : *extra)
                if (x >= m_startIndex + b)
                    --x;
        }
        if (b == n - 1) {
            spans.pop_back();
        } else if (b > 0 && splitFlag) {
            // Removing span 2 of five leaves 0 and 1 here and sends 3 and 4 to `out` as 0 and 1.
            // The tail begins with the removed span, which is dropped next. Position 0 must not
            // come here, as split() would return the whole segment.
            Segment tail = split(b);
            tail.spans.erase(tail.spans.begin());
            for (std::size_t i = 0; i < tail.spans.size(); ++i) {
                tail.spans[i].index = std::uint32_t(i);
                tail.spans[i].globalIndex = std::uint32_t(i);
            }
            out.push_back(std::move(tail));
        } else {
            spans.erase(spans.begin() + b);
            reindexSpans();
        }
    }
}

void Segment::removeSpan(std::uint32_t position, std::vector<Segment>& out, bool openClosed, bool splitFlag,
                         std::vector<std::uint32_t>* extra)
{
    removeSpans({position}, out, openClosed, splitFlag, extra, false);
    // Removing the last span skips renumbering above, so it is done here for every route.
    reindexSpans();
}

void Segment::removePoint(std::uint32_t point, std::vector<Segment>& out, bool splitFlag,
                          std::vector<std::uint32_t>* extra)
{
    std::vector<std::uint32_t> collected;
    for (Span& s : spans) {
        // A span with both ends at the point is removed once; naming it twice
        // would remove an unrelated neighbour on the second pass.
        if (s.startPoint == point || s.endPoint == point)
            collected.push_back(s.index);
        // Must come after the test: the span's point numbers are lowered here, and a span that
        // used the next higher point would then seem to touch the removed one.
        s.decrementPoint(point);
    }
    // Opening is requested, so a closed outline runs from one side of the gap round to the other.
    // In a triangle 0-1-2-0, removing point 1 takes the first two spans and leaves the third.
    if (!collected.empty())
        removeSpans(collected, out, true, splitFlag, extra, false);
    if (point < lowestPoint && lowestPoint != NoIndex)
        --lowestPoint;
    if (point < highestPoint)
        --highestPoint;
}

void Segment::replacePoint(std::uint32_t oldPoint, std::uint32_t newPoint)
{
    std::vector<std::uint32_t> degenerate;
    for (Span& s : spans) {
        if (s.startPoint == oldPoint)
            s.startPoint = newPoint;
        if (s.endPoint == oldPoint)
            s.endPoint = newPoint;
        // Also catches spans whose ends were already equal before the change, even if neither was
        // the old point.
        if (s.startPoint == s.endPoint)
            degenerate.push_back(s.index);
    }
    if (!degenerate.empty()) {
        // A degenerate span joins its neighbours at one point, so removing it
        // without splitting keeps the segment whole (tail included).
        std::vector<Segment> scratch;
        removeSpans(degenerate, scratch, true, false, nullptr, false);
    }
    // Comes last because the new point may lie outside the old limits and removed spans no longer
    // count.
    findLimits();
}

void Segment::dissolvePoint(std::uint32_t point, std::vector<PathSegment>& ends, std::vector<std::uint32_t>& changed,
                            std::vector<Segment>& out)
{
    if (spans.empty())
        return;
    const bool atFirst = spans.front().startPoint == point;
    const bool atLast = spans.back().endPoint == point;
    // A closed segment joined at this point reports both of its ends.
    if (atFirst)
        ends.push_back(PathSegment(index, false));
    if (atLast)
        ends.push_back(PathSegment(index, true));
    // An open segment has no second span to join at its end, so it is only reported in `ends` and
    // left whole.
    if ((atFirst || atLast) && !closed())
        return;

    const_iterator it;
    if (!findB(point, it, false))
        return;
    const std::size_t p = std::size_t(it - spans.cbegin());
    // At the join of a closed segment the span ending there is the last
    // one, and it is joined with the first.
    const std::size_t next = (p + 1 < spans.size()) ? p + 1 : 0;
    // The joined span keeps its own start, type and outgoing control and takes the far end and
    // incoming control of the next one.
    Span& joined = spans[p];
    joined.endPoint = spans[next].endPoint;
    joined.endPosition = spans[next].endPosition;
    joined.controlIn = spans[next].controlIn;
    // Recorded before the removal so that `changed`, passed on as `extra`, is corrected with it.
    // At the join of four spans from number 0, the joined span is 3 and becomes 2 once span 0 is
    // gone.
    changed.push_back(m_startIndex + joined.index);
    removeSpan(std::uint32_t(next), out, false, false, &changed);
    // One span fewer here moves the graphic-wide numbers of the segments that follow.
    if (graphic)
        graphic->reindexSpans();
}

QDataStream& operator<<(QDataStream& s, const Segment& seg)
{
    s << qint16(1) << qint32(seg.spans.size());
    for (const Span& sp : seg.spans)
        s << sp;
    s << qint32(seg.m_startIndex) << qint32(seg.lowestPoint) << qint32(seg.highestPoint);
    s << seg.bounds.x1 << seg.bounds.y1 << seg.bounds.x2 << seg.bounds.y2;
    s << seg.length << qint32(seg.index) << seg.origin.x << seg.origin.y;
    return s;
}

QDataStream& operator>>(QDataStream& s, Segment& seg)
{
    qint16 version = 0;
    qint32 n = 0;
    PackedReads(s, 2 + 4) >> version >> n;
    std::vector<Span> read;
    if (!readCountedEntries<Span>(s, n, read))
        return s;
    qint32 start = 0;
    qint32 low = 0;
    qint32 high = 0;
    bounds_d b;
    double length = 0.0;
    qint32 index = 0;
    point_d origin(0.0, 0.0);
    // The size is the sum of the fields read in this chain, 12 + 40 + 4 + 16 = 72 bytes; a field
    // added to the record must be counted here and written at the same place above.
    PackedReads(s, 3 * 4 + 5 * 8 + 4 + 2 * 8) >> start >> low >> high >> b.x1 >> b.y1 >> b.x2 >> b.y2 >> length >> index
        >> origin.x >> origin.y;
    if (s.status() != QDataStream::Ok)
        return s;
    // The spans are appended, while the limits, bounds and length are replaced by the record's.
    // They describe just the spans read, so they fit a segment that was empty before.
    seg.spans.insert(seg.spans.end(), read.begin(), read.end());
    seg.m_startIndex = std::uint32_t(start);
    seg.lowestPoint = std::uint32_t(low);
    seg.highestPoint = std::uint32_t(high);
    seg.bounds = b;
    seg.length = length;
    seg.index = std::uint32_t(index);
    seg.origin = origin;
    return s;
}

} // namespace krel
