#pragma once
// Traces a graphic's segments into paths: the segments form a planar graph
// whose nodes are their end points; every segment is walked once in each
// direction and at each end point the walk turns to the next segment in
// angular order, so the walks are the faces of the graph (open segments are
// walked there and back). A closed segment that only touches others at its
// end point (its two ends neighbours in the order there) is walked as its
// own outline, as if it did not touch them: an outline touching another
// from inside stays a path of its own that can be the other's hole.

#include "kernel/geometry/primitives.h"

#include <cstdint>
#include <vector>

namespace krel {

class Graphic;
class Path;
class Segment;

// One end of one segment seen from one of its end points.
struct SegmentStrokeData {
    Segment* segment = nullptr;
    std::uint32_t otherPoint = 0;
    vector_d direction;        // direction of arrival at this point
    std::int32_t id = -1;
    double angle = 0.0;        // atan2 of the direction
    bool reversed = false;     // true for the record at the segment's last point
    bool visited = false;
    std::int32_t twin = -1;    // id of the record at the other end
    // A closed segment touching others at its end point: walked on its own,
    // out of the turn order of the point.
    bool detached = false;
};

class CompoundPathTracer {
public:
    // Traces everything, appending to `paths` (which is not cleared).
    CompoundPathTracer(Graphic* graphic, std::vector<Path>& paths);

    void followPath(SegmentStrokeData& record);
    // Puts the ends at a point of several segments in turn order, measured
    // at one distance from the point.
    void orderAtJunction(const point_d& at, std::vector<SegmentStrokeData>& list);
    // Orders ends of equal angle so that closed outlines meeting there keep
    // their two ends neighbours.
    void orderTiedEnds(std::vector<SegmentStrokeData>& list);
    // Marks the closed segments whose two ends are neighbours in the order.
    void detachTouchingLoops(std::vector<SegmentStrokeData>& list);
    SegmentStrokeData& nextStroke(SegmentStrokeData& record, bool* deadEnd);

    Graphic* graphic = nullptr;
    std::vector<Path>& paths;
    Path* currentPath = nullptr;
    bool compound = false;     // some point has more than two segment ends
    std::vector<std::vector<SegmentStrokeData>> strokes;
};

} // namespace krel
