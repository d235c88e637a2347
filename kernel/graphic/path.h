#pragma once
// A path: an ordered walk over segments of one graphic. Each entry names a
// segment by its index in the graphic's segment list and the direction in
// which it is travelled; the path reaches the segments through its graphic.

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/shared_list.h"
#include "kernel/geometry/trans_affine.h"

#include <QDataStream>

#include <cstdint>
#include <vector>

namespace krel {

class Graphic;
class Segment;

// One entry of a path. Segment editing also uses it as a (segment index,
// flag) pair naming one end of a segment.
struct PathSegment {
    std::uint32_t segment = 0;
    bool reversed = false;     // travelled from last point to first
    bool newContour = false;   // drawing moves to this entry's first point

    PathSegment() = default;
    PathSegment(std::uint32_t s, bool r, bool n = false) : segment(s), reversed(r), newContour(n) {}
    friend bool operator==(const PathSegment& a, const PathSegment& b)
    {
        return a.segment == b.segment && a.reversed == b.reversed && a.newContour == b.newContour;
    }
    friend bool operator!=(const PathSegment& a, const PathSegment& b) { return !(a == b); }
};

// Record without a version: int32 segment, bool reversed, bool new contour.
QDataStream& operator<<(QDataStream& s, const PathSegment& e);
QDataStream& operator>>(QDataStream& s, PathSegment& e);

class Path {
public:
    // The flags after the other fields, where they fill what would be
    // padding: a graphic holds two paths, and a graphic small enough for the
    // allocator's per-thread cache is made and freed far faster.
    double length = 0.0;
    // Shared with the path's copies until one of them is written: a copy of
    // a graphic copies each of its paths, and their entries are rarely
    // changed afterwards.
    SharedList<PathSegment> segments;
    Graphic* graphic = nullptr; // not owned
    bounds_d bounds;
    std::int32_t index = 0;
    bool orientation = false;   // winding of the outline, set when paths are rebuilt
    bool reserved = false;      // carried in the stream, always written false
    bool merged = false;        // scratch mark while paths are rebuilt; not streamed

    explicit Path(Graphic* owner = nullptr) : graphic(owner) {}

    // Appends an entry; the first entry of a path always begins a contour.
    void addIndex(std::uint32_t segment, bool reversed = false, bool newContour = false);
    bool contains(std::uint32_t segment) const;
    std::uint32_t segmentCount(std::uint32_t segment) const;
    bool sharesSegmentWithPath(const Path& other) const;
    bool containsPoint(std::uint32_t point) const;
    point_d closestPointOnPath(const point_d& p) const;

    // Same entries and orientation, and bounds centres within 0.1 on each axis.
    bool operator==(const Path& other) const;
    bool operator!=(const Path& other) const { return !(*this == other); }

    void decrementSegment(std::uint32_t segment);
    void removeIndex(std::uint32_t segment);
    void reverse();
    void replaceWith(const Path& other);
    void mergePath(const Path& other);
    void recalculate();
    void postMerge(Graphic* owner, std::uint32_t segmentOffset, const trans_affine& m);

    // Inserts a there-and-back visit of `s` after every entry whose walk ends
    // at one of s's end points and turns onto s the right way; true when at
    // least one visit was inserted.
    bool addSegment(const Segment& s);
    // The same test for the entries naming segment a, inserting visits of
    // the graphic's segment b. The path list is not used.
    void splitSegment(std::uint32_t a, std::uint32_t b, std::vector<Path>& paths);

    std::uint32_t memoryUsage() const { return 41u + 5u * std::uint32_t(segments.size()); }

private:
    const Segment* segmentAt(std::uint32_t i) const;
    // Shared by addSegment and splitSegment: tests entry `at` against s and
    // inserts the visit; returns how many entries were inserted (0 or 2) and
    // which of the four cases matched (for the debug log).
    int insertVisit(std::size_t at, const Segment& s, char* which);
};

// Record: qint16 version 1, bool orientation, double length, int32 entry
// count and entries, four doubles of bounds, bool reserved, int32 index. The
// reader appends the entries read and changes the path only when the whole
// record was read.
QDataStream& operator<<(QDataStream& s, const Path& path);
QDataStream& operator>>(QDataStream& s, Path& path);

} // namespace krel
