/*
 * Edits, measures, compares and streams ordered walks over the segments of a graphic. Entries hold
 * segment indices, which segmentAt resolves through the path's graphic, so they must be renumbered
 * whenever the graphic's segment list shifts. Length and bounds are stored values: most edits of
 * the entries leave them alone, and recalculate rebuilds them from the segments' own length and
 * bounds, which must be current by then. addSegment and splitSegment differ only in which entries
 * they try; insertVisit does the geometric test and the insertion for both.
 */
#include "kernel/graphic/path.h"

#include "kernel/geometry/kernel_logging.h"
#include "kernel/geometry/packed_reads.h"
#include "kernel/geometry/stream_utils.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/segment.h"

#include <QDebug>

#include <cmath>
#include <utility>

namespace krel {

QDataStream& operator<<(QDataStream& s, const PathSegment& e)
{
    return s << qint32(e.segment) << e.reversed << e.newContour;
}

QDataStream& operator>>(QDataStream& s, PathSegment& e)
{
    qint32 seg = 0;
    bool reversed = false;
    bool newContour = false;
    // The sum is the size of the three fields, 6 bytes, and has to follow any change to the
    // record. Reading into locals leaves the entry untouched when the stream fails.
    PackedReads(s, 4 + 1 + 1) >> seg >> reversed >> newContour;
    if (s.status() != QDataStream::Ok)
        return s;
    e.segment = std::uint32_t(seg);
    e.reversed = reversed;
    e.newContour = newContour;
    return s;
}

// Returns null without a graphic or for an index past its segments, which callers treat as an
// entry to skip. The pointer leads into the graphic's list, so it must not be kept across a change
// to that list.
const Segment* Path::segmentAt(std::uint32_t i) const
{
    if (!graphic || i >= graphic->segments.size())
        return nullptr;
    return &graphic->segments[i];
}

void Path::addIndex(std::uint32_t segment, bool reversed, bool newContour)
{
    segments.push_back(PathSegment(segment, reversed, newContour || segments.empty()));
}

bool Path::contains(std::uint32_t segment) const
{
    for (const PathSegment& e : segments)
        if (e.segment == segment)
            return true;
    return false;
}

std::uint32_t Path::segmentCount(std::uint32_t segment) const
{
    std::uint32_t n = 0;
    for (const PathSegment& e : segments)
        if (e.segment == segment)
            ++n;
    return n;
}

// Compares indices only, so the answer has meaning just for two paths of the same graphic.
bool Path::sharesSegmentWithPath(const Path& other) const
{
    for (const PathSegment& e : segments)
        if (other.contains(e.segment))
            return true;
    return false;
}

bool Path::containsPoint(std::uint32_t point) const
{
    if (!graphic || point >= graphic->points.size())
        return false;
    for (const PathSegment& e : segments) {
        const Segment* seg = segmentAt(e.segment);
        if (!seg)
            continue;
        Segment::const_iterator it;
        if (seg->find(point, it, false) || seg->findB(point, it, false))
            return true;
    }
    return false;
}

point_d Path::closestPointOnPath(const point_d& p) const
{
    point_d best(0.0, 0.0);
    double bestD = 0.0;
    bool have = false;
    for (const PathSegment& e : segments) {
        const Segment* seg = segmentAt(e.segment);
        if (!seg)
            continue;
        const point_d c = seg->closestPointOnSegment(p);
        const double d = (c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y);
        // The flag is needed because bestD starts at 0, which no squared distance can undercut. On
        // a tie the earlier entry wins, and a path without reachable segments yields (0, 0).
        if (!have || d < bestD) {
            best = c;
            bestD = d;
            have = true;
        }
    }
    return best;
}

bool Path::operator==(const Path& other) const
{
    if (segments.size() != other.segments.size())
        return false;
    const point_d a = bounds.center();
    const point_d b = other.bounds.center();
    // Written as a negated "less than" so that a NaN centre counts as different.
    if (!(std::fabs(a.x - b.x) < 0.1) || !(std::fabs(a.y - b.y) < 0.1))
        return false;
    if (segments != other.segments)
        return false;
    return orientation == other.orientation;
}

// Closes the gap after a segment leaves the graphic's list: for segment 3, entries 2, 4, 5 become
// 2, 3, 4. Entries naming the segment itself move down too, so they should be gone beforehand.
void Path::decrementSegment(std::uint32_t segment)
{
    for (PathSegment& e : segments)
        if (e.segment >= segment)
            --e.segment;
}

void Path::removeIndex(std::uint32_t segment)
{
    for (auto it = segments.begin(); it != segments.end(); ++it) {
        if (it->segment == segment) {
            // Erasing invalidates the iterator, hence the immediate return; later entries naming
            // the same segment stay.
            segments.erase(it);
            return;
        }
    }
}

void Path::reverse()
{
    for (PathSegment& e : segments)
        e.reversed = !e.reversed;
}

// Length, bounds and graphic keep their old values, so the other path's entries should refer to
// the same graphic, and recalculate is needed before measuring.
void Path::replaceWith(const Path& other)
{
    segments = other.segments;
    orientation = other.orientation;
}

void Path::mergePath(const Path& other)
{
    segments.insert(segments.end(), other.segments.begin(), other.segments.end());
    bounds.include(other.bounds);
}

void Path::recalculate()
{
    length = 0.0;
    bounds.reset();
    // Measuring reads the entries only: a copied path keeps sharing them.
    for (const PathSegment& e : std::as_const(segments)) {
        const Segment* seg = segmentAt(e.segment);
        if (!seg)
            continue;
        bounds.include(seg->bounds);
        // A segment travelled twice, as in a there-and-back visit, counts twice in the length.
        length += seg->length;
    }
}

void Path::postMerge(Graphic* owner, std::uint32_t segmentOffset, const trans_affine& m)
{
    graphic = owner;
    // Entries a copied path still shares are renumbered into a list of its
    // own (in a block this thread kept where it has one) instead of being
    // copied first and then written; an offset of 0 changes none of them.
    if (segmentOffset != 0 && segments.isShared()) {
        SharedList<PathSegment> moved = SharedList<PathSegment>::withRoom(segments.size());
        std::vector<PathSegment>& list = moved.edit();
        for (const PathSegment& e : std::as_const(segments)) {
            list.push_back(e);
            list.back().segment += segmentOffset;
        }
        segments = std::move(moved);
    } else if (segmentOffset != 0) {
        for (PathSegment& e : segments)
            e.segment += segmentOffset;
    }
    // The stored bounds are mapped rather than measured again, so this step does not read the
    // owner's segments.
    bounds = m.mapBounds(bounds);
}

int Path::insertVisit(std::size_t at, const Segment& s, char* which)
{
    const PathSegment e = segments[at];
    const Segment* g = segmentAt(e.segment);
    if (!g || g->spans.empty() || s.spans.empty() || !graphic)
        return 0;
    const std::vector<point_d>& pts = graphic->points;
    // X is the point where the walk leaves this entry: the segment's first point when travelled in
    // reverse, otherwise its last.
    const std::uint32_t x = e.reversed ? g->firstPointIndex() : g->lastPointIndex();
    const bool atFirst = x == s.firstPointIndex();
    const bool atLast = x == s.lastPointIndex();
    if (!atFirst && !atLast)
        return 0;
    // The neighbour of X along s gives the departing direction. If s is closed and both its ends
    // are X, the first end wins.
    const std::uint32_t departPoint = atFirst ? s.first().endPoint : s.last().startPoint;
    if (x >= pts.size() || departPoint >= pts.size())
        return 0;
    const point_d xp = pts[x];
    const point_d from = e.reversed ? g->first().endPosition : g->last().startPosition;
    const point_d a(xp.x - from.x, xp.y - from.y);
    const point_d v(pts[departPoint].x - xp.x, pts[departPoint].y - xp.y);
    // Arriving along (1, 0), a departure along (0, -1) gives 1 and is accepted, (0, 1) gives -1
    // and is refused, and going straight on gives 0 and is accepted.
    if (a.y * v.x - a.x * v.y < 0.0)
        return 0;
    if (which)
        *which = e.reversed ? (atFirst ? 'a' : 'b') : (atFirst ? 'c' : 'd');
    // The walk reaches X right after the matching entry, so the visit goes
    // there: out along s and back again.
    const PathSegment out(s.index, !atFirst, false);
    const PathSegment back(s.index, atFirst, false);
    segments.insert(segments.begin() + std::ptrdiff_t(at) + 1, {out, back});
    return 2;
}

bool Path::addSegment(const Segment& s)
{
    bool inserted = false;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const int n = insertVisit(i, s, nullptr);
        if (n > 0) {
            inserted = true;
            // Steps over the new pair. Its return leg ends at X again and would match s with a
            // turn of 0, so the loop would keep inserting.
            i += std::size_t(n);
        }
    }
    return inserted;
}

void Path::splitSegment(std::uint32_t a, std::uint32_t b, std::vector<Path>& paths)
{
    Q_UNUSED(paths);
    qCDebug(lcGraphic, "Split seg");
    // Visits are inserted into the path's entries, not the graphic's segments, so this pointer
    // stays valid throughout the loop.
    const Segment* s = segmentAt(b);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].segment != a)
            continue;
        qCDebug(lcGraphic, "Found index");
        if (!s)
            continue;
        char which = 0;
        const int n = insertVisit(i, *s, &which);
        if (n > 0) {
            switch (which) {
            case 'a': qCDebug(lcGraphic, "Split a"); break;
            case 'b': qCDebug(lcGraphic, "Split b"); break;
            case 'c': qCDebug(lcGraphic, "Split c"); break;
            default: qCDebug(lcGraphic, "Split d"); break;
            }
            i += std::size_t(n);
        }
    }
}

// The graphic pointer is not part of the record; a path read back resolves no segment until its
// owner sets it.
QDataStream& operator<<(QDataStream& s, const Path& path)
{
    s << qint16(1) << path.orientation << path.length << qint32(path.segments.size());
    for (const PathSegment& e : path.segments)
        s << e;
    s << path.bounds.x1 << path.bounds.y1 << path.bounds.x2 << path.bounds.y2;
    s << path.reserved << qint32(path.index);
    return s;
}

QDataStream& operator>>(QDataStream& s, Path& path)
{
    qint16 version = 0;
    bool orientation = false;
    double length = 0.0;
    qint32 n = 0;
    PackedReads(s, 2 + 1 + 8 + 4) >> version >> orientation >> length >> n;
    std::vector<PathSegment> read;
    if (!readCountedEntries<PathSegment>(s, n, read))
        return s;
    bounds_d b;
    bool reserved = false;
    qint32 index = 0;
    // Four doubles, a bool and an int32 make 37 bytes; the sum and the writer's field order must
    // change together.
    PackedReads(s, 4 * 8 + 1 + 4) >> b.x1 >> b.y1 >> b.x2 >> b.y2 >> reserved >> index;
    if (s.status() != QDataStream::Ok)
        return s;
    path.orientation = orientation;
    path.length = length;
    path.segments.insert(path.segments.end(), read.begin(), read.end());
    path.bounds = b;
    path.reserved = reserved;
    path.index = index;
    return s;
}

} // namespace krel
