#pragma once
// Shortens segments at their ends: a window [lo, hi] of fractions of a
// segment's length says which part remains, and the parts before lo and
// after hi are cut away at exact arc-length positions. The window is either
// the same for every segment, or mapped onto each segment through a
// per-point double variable, so that every segment shows a different part
// of itself.

#include "kernel/paint/variable.h"

#include <cstdint>
#include <vector>

namespace krel {

class Graphic;
class Segment;

// Removes the listed points (rising, each once, all in the graphic) as
// `Graphic::removePoint(point, true)` for each, from the highest down,
// would, to the last field; the spans they end are removed and the segments
// opened or split there. Each point visits only the segments that name it,
// and the graphic is numbered once at the end. Any other list is removed
// one point at a time.
void removePointsSplitting(Graphic& graphic, const std::vector<unsigned int>& rising);

class SegmentTrimmer {
public:
    struct End {
        std::uint32_t point = 0;
        std::uint32_t count = 0;
    };

    explicit SegmentTrimmer(Graphic* graphic) : m_graphic(graphic) {}

    // Counts a segment start whose segment was cut further in.
    void addEnd(std::uint32_t point);
    // Every end at `index` or above moves up, as after inserting a point there.
    void incrementEnds(std::uint32_t index);
    const std::vector<End>& ends() const { return m_ends; }

    // The same window for every listed segment.
    void trimSegments(const std::vector<std::uint32_t>& segments, double start, double end);
    // The window mapped through the variable's values at each segment's
    // first and last point; a null variable reads as all zeros.
    void trimSegments(const std::vector<std::uint32_t>& segments, Variable<double>* variable, double start,
                      double end);

private:
    // The new points of a trim, numbered once at its end (see the .cpp).
    struct Batch;

    bool finishedEarly(const std::vector<std::uint32_t>& segments, double& lo, double& hi);
    void cutFromStart(Segment& s, double length);
    void cutFromEnd(Segment& s, double length);
    std::uint32_t insertPoint(Segment& s, std::size_t position, double t);
    void dropFront(Segment& s);
    void dropRear(Segment& s);
    void afterInsert(std::uint32_t point);
    bool beginBatch(Batch& batch);
    void finishBatch();
    void removeCollectedPoints();

    Graphic* m_graphic;
    std::vector<End> m_ends;
    std::vector<std::uint32_t> m_removal;
    Batch* m_batch = nullptr; // only during a trim
};

} // namespace krel
