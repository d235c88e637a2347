// The compound edits of a graphic: removing points and spans (splitting or
// opening the segments they belong to), deleting, merging and optimising
// segments, dissolving a point, and deleting or detaching paths. They keep
// points, segments, paths and span numbering consistent in one call.

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphics_utilities.h"
#include "kernel/graphic/path_iterators.h"

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>

namespace krel {
// ---------------------------------------------------------------------------
// Point and span removal

void Graphic::removePoint(unsigned int index, bool split, std::vector<unsigned int>* changed)
{
    if (index >= points.size())
        return;
    // Pieces cut off by the segments gather here and are appended only after the loop, because
    // growing `segments` during it would invalidate the reverse iterators.
    std::vector<Segment> out;
    for (auto it = segments.rbegin(); it != segments.rend(); ++it)
        it->removePoint(index, out, split, changed);
    for (Segment& s : out)
        appendSegment(std::move(s));
    // Each later point moves down by one here. Nothing in this function lowers the point numbers
    // held by the spans; that is left to the `Segment::removePoint` calls above.
    points.erase(points.begin() + index);
    reindexSpans();
}

// Expects distinct indices in ascending order. They are taken from the back, so an erase shifts
// only points above those still waiting: for {2, 5}, removing 5 leaves 2 in place, while removing
// 2 first would turn 5 into 4.
void Graphic::removePoints(std::vector<unsigned int> indices)
{
    for (auto it = indices.rbegin(); it != indices.rend(); ++it)
        removePoint(*it, true, nullptr);
}

// Removes one span per round, starting at the back of `numbers`. A removal renumbers the graphic,
// so the waiting numbers are translated to the new numbering before the next round; the list may
// therefore be unsorted and hold repeats. With `openClosed`, a closed segment is opened at the
// span. With `splitInterior`, a span inside a segment cuts it in two; without it, such a span is
// kept.
void Graphic::removeSpans(std::vector<unsigned int> numbers, bool openClosed, bool splitInterior)
{
    while (!numbers.empty()) {
        const std::uint32_t a = numbers.back();
        numbers.pop_back();

        std::size_t si = segments.size();
        for (std::size_t k = segments.size(); k-- > 0;) {
            if (segments[k].containsSpanIndex(a)) {
                si = k;
                break;
            }
        }
        // A number that no segment holds is dropped, and the round changes nothing.
        if (si == segments.size())
            continue;

        // The span count before the removal. The `Split` mapping needs it to work out where the
        // appended tail begins.
        std::uint64_t total = 0;
        for (const Segment& s : segments)
            total += s.spans.size();
        Segment& S = segments[si];
        // Start, offset and length are copied as values, since the mapping below needs them as
        // they were before the removal and `S` may no longer be valid once `segments` has changed.
        const std::uint32_t st = S.startIndex();
        const std::uint32_t b = a - st;
        const std::uint32_t n = std::uint32_t(S.spans.size());

        // How the numbers still waiting follow their spans: `mapped` gives
        // a kept span's new number, false for the removed one.
        enum { Opened, Shortened, Split, Unchanged } kind;
        // Tested before the position of the span, because in a closed segment any span can be
        // rotated to the front and trimmed there. What remains is one open run in the same
        // segment, so no split is needed.
        if (S.closed() && openClosed) {
            S.rotateSpans(b);
            S.trimFront();
            kind = Opened;
        } else if (n == 1) {
            removeSegments({std::uint32_t(si)});
            kind = Shortened;
        } else if (b == n - 1) {
            S.trimRear();
            kind = Shortened;
        } else if (b == 0) {
            S.trimFront();
            kind = Shortened;
        } else if (splitInterior) {
            Segment tail = S.split(b);
            tail.trimFront();
            appendSegment(std::move(tail));
            kind = Split;
        } else {
            kind = Unchanged;
        }
        reindexSpans();

        // The span stays and nothing was renumbered, so the waiting numbers still hold; its own
        // number has already been popped.
        if (kind == Unchanged)
            continue;
        if (spanCount == 0) {
            numbers.clear();
            break;
        }
        std::vector<unsigned int> kept;
        kept.reserve(numbers.size());
        for (std::uint32_t x : numbers) {
            // A repeat of the removed number must go, or a later round would take the span that
            // has moved into its place.
            if (x == a)
                continue;
            std::uint64_t y = x;
            switch (kind) {
            case Opened:
                // The span after the removed one becomes the first, and those before it follow the
                // old last one. With n = 5 and b = 2, offset 3 maps to (3 + 5 - 1 - 2) % 5 = 0,
                // and offset 1 to 3.
                if (x >= st && x - st < n)
                    y = st + (std::uint64_t(x - st) + n - 1 - b) % n;
                else if (x >= st + n)
                    y = x - 1;
                break;
            case Shortened:
                if (x > a)
                    y = x - 1;
                break;
            case Split:
                if (x >= st && x - st < n) {
                    // The tail's n - b - 1 spans are now the last in the graphic, which holds
                    // total - 1. With total = 10, st = 2, n = 5 and b = 2, number 5 (offset 3)
                    // becomes 10 - 1 - 5 + 3 = 7.
                    if (x - st > b)
                        y = total - 1 - n + (x - st); // moved into the appended tail
                } else if (x >= st + n) {
                    // Later segments have lost the removed span and the tail from in front of
                    // them, n - b spans together. In the same example, number 8 becomes 5.
                    y = x - (n - b);
                }
                break;
            default:
                break;
            }
            kept.push_back(std::uint32_t(y));
        }
        numbers.swap(kept);
    }
}

void Graphic::removeSpan(unsigned int number, bool openClosed, bool splitInterior)
{
    removeSpans({number}, openClosed, splitInterior);
}

// ---------------------------------------------------------------------------
// Compound edits

void Graphic::deleteSegment(unsigned int index)
{
    if (index >= segments.size())
        return;
    // The points to remove are gathered while the segment still exists, and removed after it.
    // Points between its spans are all taken, but an end point only if no other segment ends
    // there, so neighbours keep their corners.
    std::vector<unsigned int> collected;
    const Segment& s = segments[index];
    if (!s.spans.empty()) {
        const std::uint32_t first = s.firstPointIndex();
        const std::uint32_t last = s.lastPointIndex();
        if (segmentsWithEndPoint(first, false).size() == 1)
            collected.push_back(first);
        for (std::size_t k = 0; k + 1 < s.spans.size(); ++k)
            collected.push_back(s.spans[k].endPoint);
        // A closed segment has the same first and last point; if it was collected above, it sits
        // at the front of the list and is not added again.
        if (segmentsWithEndPoint(last, false).size() == 1 && !(!collected.empty() && collected.front() == last))
            collected.push_back(last);
    }
    removeSegment(index);
    // A point named twice (a segment passing it again) is removed once;
    // removing its index again would take an unrelated point.
    std::sort(collected.begin(), collected.end(), std::greater<unsigned int>());
    collected.erase(std::unique(collected.begin(), collected.end()), collected.end());
    std::vector<unsigned int> scratch;
    for (unsigned int p : collected)
        removePoint(p, false, &scratch);
}

// Expects ascending indices: working from the back keeps the lower ones pointing at the segments
// they named.
void Graphic::deleteSegments(const std::vector<unsigned int>& indices)
{
    for (auto it = indices.rbegin(); it != indices.rend(); ++it)
        deleteSegment(*it);
}

// Joins `b` onto the end of `a` at `point`, which must be an end of both, as this is not checked.
// Either one is reversed if needed: with a = 3→5, b = 8→5 and point 5, `b` is turned to 5→8 and
// the result is 3→5→8. Closed or empty segments are left alone.
void Graphic::mergeSegments(unsigned int a, unsigned int b, unsigned int point)
{
    if (a == b || a >= segments.size() || b >= segments.size())
        return;
    Segment& sa = segments[a];
    const Segment& sb = segments[b];
    if (sa.spans.empty() || sb.spans.empty() || sa.closed() || sb.closed())
        return;
    if (point != sa.lastPointIndex())
        sa.reverse();
    Segment copy = sb;
    if (point != copy.firstPointIndex())
        copy.reverse();
    sa.addSpans(copy.spans);
    sa.findLimits();
    removeSegment(b);
}

void Graphic::optimizeSegments()
{
    // Empty segments have no first or last point, so they must be gone before the ends are listed
    // below.
    segments.erase(std::remove_if(segments.begin(), segments.end(), [](const Segment& s) { return s.spans.empty(); }),
                   segments.end());
    for (std::size_t i = 0; i < segments.size(); ++i)
        segments[i].index = std::uint32_t(i);
    reindexSpans();

    // Two open segments meeting alone at a point become one, the earlier
    // taking the later. Segments are taken in order and each is extended
    // until neither end can join: a join changes no other segment's ends,
    // so no earlier segment can join afterwards and one pass gives what
    // rescanning from the start after every join gives. Each point lists
    // the segment ends on it (a segment with both ends there twice); a
    // joined segment stays in place, emptied, until the end, which keeps
    // the positions the lists hold.
    //
    // Ends naming a point the graphic lacks (a damaged graphic) are listed
    // apart, so a huge index allocates nothing.
    std::vector<std::vector<std::uint32_t>> endsOnPoints(points.size());
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> endsElsewhere;
    auto endsAt = [&endsOnPoints, &endsElsewhere](std::uint32_t p) -> std::vector<std::uint32_t>& {
        return p < endsOnPoints.size() ? endsOnPoints[p] : endsElsewhere[p];
    };
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        endsAt(s.firstPointIndex()).push_back(std::uint32_t(i));
        endsAt(s.lastPointIndex()).push_back(std::uint32_t(i));
    }
    auto replaceEnd = [&endsAt](std::uint32_t point, std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t& e : endsAt(point))
            if (e == from) {
                e = to;
                return;
            }
    };
    bool joinedAny = false;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        bool joined = true;
        while (joined) {
            joined = false;
            // After a join both ends are tried again from the start, since the segment may have
            // been reversed and has a new end.
            for (int end = 0; end < 2 && !joined; ++end) {
                const Segment& s = segments[i];
                if (s.spans.empty())
                    break;
                const std::uint32_t p = end == 0 ? s.firstPointIndex() : s.lastPointIndex();
                std::vector<std::uint32_t>& at = endsAt(p);
                // Exactly two different segments must end here. One entry is a loose end, three or
                // more are a junction, and the same segment twice is a loop.
                if (at.size() != 2 || at[0] == at[1])
                    continue;
                const std::uint32_t a = std::min(at[0], at[1]);
                const std::uint32_t b = std::max(at[0], at[1]);
                Segment& sa = segments[a];
                Segment& sb = segments[b];
                if (sa.closed() || sb.closed())
                    continue;
                // The far end of the later segment becomes the earlier's.
                const std::uint32_t far = sb.firstPointIndex() == p ? sb.lastPointIndex() : sb.firstPointIndex();
                if (p != sa.lastPointIndex())
                    sa.reverse();
                Segment copy = std::move(sb);
                // A moved-from vector has no guaranteed content. Clearing it marks the segment as
                // taken, which both the scan and the final erase test for.
                sb.spans.clear();
                if (p != copy.firstPointIndex())
                    copy.reverse();
                sa.addSpans(copy.spans);
                sa.findLimits();
                at.clear();
                // If both segments also met at the far point, its list now names `a` twice, so the
                // loop is not joined to itself: for 1→2 and 2→1 joined at 1, the list of point 2
                // goes from {0, 1} to {0, 0}.
                replaceEnd(far, b, a);
                joined = true;
                joinedAny = true;
            }
        }
    }
    if (joinedAny)
        segments.erase(std::remove_if(segments.begin(), segments.end(),
                                      [](const Segment& s) { return s.spans.empty(); }),
                       segments.end());
    for (std::size_t i = 0; i < segments.size(); ++i)
        segments[i].index = std::uint32_t(i);
}

// Takes the point out of its segments, then, if three or more segment ends were reported there,
// bridges the gap in each path through it with a new span between the point's neighbours. Returns
// the numbers of the spans touched.
std::vector<unsigned int> Graphic::dissolvePoint(unsigned int point)
{
    std::vector<unsigned int> changed;
    std::vector<PathSegment> ends;
    std::vector<Segment> out;
    std::vector<unsigned int> emptied;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        segments[i].dissolvePoint(point, ends, changed, out);
        if (segments[i].spans.empty())
            emptied.push_back(std::uint32_t(i));
    }
    // Removed only after the loop, so that `i` keeps matching the segments while they are visited.
    removeSegments(emptied);
    reindexSpans();
    for (Segment& s : out) {
        const Segment& added = appendSegment(std::move(s));
        for (std::size_t k = 0; k < added.spans.size(); ++k)
            changed.push_back(added.startIndex() + std::uint32_t(k));
    }
    if (ends.size() >= 3) {
        // The paths are those of the last recalculation.
        const std::vector<Path> walked = paths;
        for (const Path& p : walked) {
            std::vector<std::uint32_t> list;
            for (PathPointIterator it(p); it.valid; it.next())
                list.push_back(it.pointIndex);
            const std::size_t c = list.size();
            for (std::size_t i = 0; i < c; ++i) {
                if (list[i] != point)
                    continue;
                // The point list is treated as a ring. For {7, 2, 5} and point 7 at i = 0, the
                // previous point is list[2] = 5 and the next is list[1] = 2.
                const std::uint32_t prev = list[(i + c - 1) % c];
                const std::uint32_t next = list[(i + 1) % c];
                // A path that leaves by the way it came has the same neighbour on both sides, and
                // a span would start and end on one point.
                if (prev == next)
                    continue;
                createSegment(std::vector<Span> {Span(0, prev, next, point_d(0, 0), point_d(0, 0))});
                changed.push_back(std::uint32_t(spanCount - 1));
            }
        }
    }
    // Must come last: the lists above and the new spans use point numbers from before the erase.
    removePoint(point, false, &changed);
    return changed;
}

// Deletes the segments used only by the given paths. A segment also used by another path with
// `orientation` set stays, as does one that no such path uses. If paths 0 and 1 share segment 4,
// deleting {0} keeps it and deleting {0, 1} removes it.
void Graphic::deletePaths(const std::vector<unsigned int>& pathIndices)
{
    std::vector<unsigned int> collected;
    for (std::uint32_t seg = 0; seg < segments.size(); ++seg) {
        bool protectedByOther = false;
        bool named = false;
        for (std::size_t k = 0; k < paths.size(); ++k) {
            if (!paths[k].orientation || !paths[k].contains(seg))
                continue;
            named = true;
            if (std::find(pathIndices.begin(), pathIndices.end(), k) == pathIndices.end())
                protectedByOther = true;
        }
        if (named && !protectedByOther)
            collected.push_back(seg);
    }
    for (auto it = collected.rbegin(); it != collected.rend(); ++it)
        deleteSegment(*it);
    optimizeSegments();
}

// Gives the path its own copies of the end points on segments it has in common with other paths,
// moves its segments onto them, and returns the path's index after the recalculation, or `NoIndex`
// if it is not found again.
std::uint32_t Graphic::detachPath(Path& path)
{
    std::map<std::uint32_t, std::uint32_t> moved;
    struct Pair {
        std::uint32_t segment;
        bool shared;
    };
    // The segments are only recorded in this pass and changed in the next one, so `moved` is
    // complete and keyed by the original points before any end is replaced.
    std::vector<Pair> pairs;
    for (const PathSegment& e : path.segments) {
        if (e.segment >= segments.size())
            continue;
        bool shared = false;
        for (const Path& other : paths) {
            if (other == path || !other.contains(e.segment))
                continue;
            const Segment& s = segments[e.segment];
            if (!s.spans.empty()) {
                for (std::uint32_t p : {s.firstPointIndex(), s.lastPointIndex()}) {
                    if (p < points.size() && moved.find(p) == moved.end()) {
                        // Copied out first, because adding a point can reallocate `points` and
                        // leave a reference into it dangling.
                        const point_d copy = points[p];
                        moved[p] = addPoint(copy);
                    }
                }
            }
            shared = other.orientation;
        }
        pairs.push_back(Pair {e.segment, shared});
    }
    // Only the outer two ends are replaced. The path's own segments pass through here too, so they
    // follow a corner that was copied for a shared neighbour.
    auto remapEnds = [&](Segment& s) {
        if (s.spans.empty())
            return;
        const auto first = moved.find(s.first().startPoint);
        if (first != moved.end())
            s.first().startPoint = first->second;
        const auto last = moved.find(s.last().endPoint);
        if (last != moved.end())
            s.last().endPoint = last->second;
        s.findLimits();
    };
    for (const Pair& pr : pairs) {
        if (pr.shared) {
            // A shared segment stays for the other path and a clone takes the new ends. It is
            // copied by value since cloning may grow `segments`.
            const Segment original = segments[pr.segment];
            remapEnds(cloneSegment(original));
        } else {
            remapEnds(segments[pr.segment]);
        }
    }
    // `path` may live in `paths`, which the recalculation rebuilds.
    const point_d centre = path.bounds.center();
    const std::vector<point_d> outline = GraphicsUtilities::pathToPoints(path);
    optimizeSegments();
    recalculate();
    for (std::size_t i = paths.size(); i-- > 0;) {
        const point_d c = paths[i].bounds.center();
        // The centres, within 0.1 on each axis, are a cheap first test before the outlines are
        // compared.
        if (std::fabs(c.x - centre.x) < 0.1 && std::fabs(c.y - centre.y) < 0.1
            && GraphicsUtilities::pathPointComparison(outline, paths[i]))
            return std::uint32_t(i);
    }
    return NoIndex;
}

// Deletes the segments of the path that no other path with `orientation` set uses. They are all
// collected before the first deletion, so `path` and `paths` are read while their segment numbers
// still fit the graphic.
void Graphic::deletePath(Path& path)
{
    std::vector<unsigned int> collected;
    for (const PathSegment& e : path.segments) {
        bool shared = false;
        for (const Path& other : paths) {
            if (other == path || !other.orientation)
                continue;
            if (other.contains(e.segment)) {
                shared = true;
                break;
            }
        }
        if (!shared)
            collected.push_back(e.segment);
    }
    // Highest first, each once, whatever order the path lists them in.
    std::sort(collected.begin(), collected.end(), std::greater<unsigned int>());
    collected.erase(std::unique(collected.begin(), collected.end()), collected.end());
    for (unsigned int seg : collected)
        deleteSegment(seg);
    // With the segments gone, a former junction may be left with just two ends, which can now be
    // joined.
    optimizeSegments();
}

} // namespace krel
