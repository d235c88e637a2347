#pragma once
// Traces a graphic's segments into paths: the segments form a planar graph
// whose nodes are their end points; every segment is walked once in each
// direction and at each end point the walk turns to the next segment in
// angular order, so the walks are the faces of the graph (open segments are
// walked there and back).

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
};

class CompoundPathTracer {
public:
    // Traces everything, appending to `paths` (which is not cleared).
    CompoundPathTracer(Graphic* graphic, std::vector<Path>& paths);

    void followPath(SegmentStrokeData& record);
    SegmentStrokeData& nextStroke(SegmentStrokeData& record, bool* deadEnd);

    Graphic* graphic = nullptr;
    std::vector<Path>& paths;
    Path* currentPath = nullptr;
    bool compound = false;     // some point has more than two segment ends
    std::vector<std::vector<SegmentStrokeData>> strokes;
};

} // namespace krel
