#pragma once
// Turns every place where the spans of one graphic cross each other into a
// shared vertex: a point is inserted into each crossing span, the segments
// are split there and the coinciding points merged. The whole work runs in
// the constructor and changes the graphic in place.

#include "kernel/geometry/fb_bezier_curve.h"

#include <cstdint>
#include <vector>

namespace krel {

class Graphic;

class GraphicSelfIntersector {
public:
    struct SpanCrossing {
        std::uint32_t spanIndex = 0; // graphic-wide number of the span searched from
        double parameter = 0.0;      // where on that span
    };

    // A null graphic does nothing.
    explicit GraphicSelfIntersector(Graphic* graphic);
    ~GraphicSelfIntersector();
    GraphicSelfIntersector(const GraphicSelfIntersector&) = delete;
    GraphicSelfIntersector& operator=(const GraphicSelfIntersector&) = delete;

    void findIntersections();
    void doIntersect();
    // Kept for callers that expect the step; removes nothing.
    void doRemoveIntersecting();

    // One entry per crossing and per span: a crossing of two spans is
    // listed once on each.
    std::vector<SpanCrossing> crossings;
    std::vector<FBBezierCurve> curves;
    Graphic* graphic = nullptr; // not owned
};

} // namespace krel
