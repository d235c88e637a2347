#pragma once
// Walkers over a path's spans and points in walking order, and a walker
// along one span in steps of arc length.
//
// The iterators hold pointers into the path and its graphic, which must
// outlive them and not change while they walk.

#include "kernel/geometry/primitives.h"
#include "kernel/graphic/path.h"
#include "kernel/graphic/segment.h"
#include "kernel/graphic/span.h"

#include <cstdint>
#include <vector>

namespace krel {

// Visits the spans of a path in walking order. A span of a reversed entry is
// handed out as stored; the caller reads it from its end to its start.
// Without `allowRepeats` every segment is visited once, even when the path
// names it twice.
class PathSpanIterator {
public:
    PathSpanIterator(const Path& path, bool allowRepeats = false);

    void next();
    void nextSegment();

    bool valid = false;
    bool reversed = false;
    const Segment* segment = nullptr;
    const Span& span() const { return reversed ? *m_backward : *m_forward; }

private:
    const Path& m_path;
    bool m_allowRepeats;
    std::vector<std::uint32_t> m_visited;
    std::size_t m_entry = 0;
    Segment::const_iterator m_forward;
    Segment::const_reverse_iterator m_backward;
};

// Visits the points of a path in walking order: each entry yields its first
// point and the far end of every span but its last, so a closed walk yields
// every point once. The final point of an open path is not yielded.
class PathPointIterator {
public:
    explicit PathPointIterator(const Path& path);

    void next();
    void nextSegment();

    std::uint32_t pointIndex = NoIndex;
    point_d position {0.0, 0.0};
    bool valid = false;
    bool reversed = false;

private:
    const Segment* m_segment = nullptr;
    const Path& m_path;
    std::size_t m_entry = 0;
    Segment::const_iterator m_forward;
    Segment::const_reverse_iterator m_backward;
};

// Walks along one span in steps of arc length; a curve is measured with a
// table of chord lengths of `samples` pieces.
class SpanSegmenter {
public:
    SpanSegmenter(const Span& span, double startDistance, unsigned samples);

    bool hasNextPoint() const { return m_span.length > distance; }
    // How far the walk has passed the end (positive once it has).
    double remaining() const { return distance - m_span.length; }
    double currentDistance() const { return distance; }
    // The next point lies `d` after the previous one, but never less than 1.
    void setNextDistance(double d);
    point_d nextPoint(double step, double* t = nullptr, vector_d* normal = nullptr);

    std::vector<double> table;
    double previousDistance = 0.0;
    double distance = 0.0;
    double step = 0.0;
    unsigned interval = 0;

private:
    const Span& m_span;
};

// Stateless helper class for span tools.
class SpanTools {
public:
    SpanTools() = default;
};

} // namespace krel
