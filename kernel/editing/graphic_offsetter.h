#pragma once
// Moves the selected spans of a graphic hierarchy sideways by a signed
// distance: a point with tangent t moves by d * (t.y, -t.x) / |t|. Straight
// spans are translated along their normal, curves are offset by Bezier
// scaling, and neighbouring offset spans are joined where they meet.
//
// Before offsetting, curves can be cut into shorter pieces (which keeps the
// scaled curves close to the true parallel curve), and a tiny straight end
// span is split off a curve at every corner where the offset lies on the
// outer side, so that the joins can extend straight lines there. The output
// mask is the input selection adjusted for the spans those cuts add.
//
// The offsetter edits the graphic it was built on in place. Only the
// subdivision pass recalculates; callers recalculate after `offset`.

#include "kernel/geometry/primitives.h"
#include "kernel/graphic/graphic_mask.h"

namespace krel {

class Graphic;

class GraphicOffsetter {
public:
    enum SubdivideMode : int {
        NoSubdivision = 0,
        AdaptiveSubdivision = 1, // cut curves at the parameters of their extrema
        FixedSubdivision = 2,    // cut curves into `subdivisions` equal parts; any other non-zero value too
    };

    explicit GraphicOffsetter(Graphic& graphic);

    void setMask(const GraphicMask& mask) { m_inputMask = mask; }
    void setSubdivisions(int n) { m_subdivisions = n; }
    void setSubdivideMode(SubdivideMode mode) { m_subdivideMode = mode; }
    // Stored for callers that configure them; the offset does not use them.
    void setClone(bool clone) { m_clone = clone; }
    void setJoin(bool join) { m_join = join; }

    void offset(double distance);
    GraphicMask outputMask() const { return m_outputMask; }

    double distance() const { return m_distance; }
    int subdivisions() const { return m_subdivisions; }
    SubdivideMode subdivideMode() const { return m_subdivideMode; }
    bool clone() const { return m_clone; }
    bool join() const { return m_join; }

private:
    void subdivide();
    void offsetGraphic(Graphic& g);

    Graphic& m_target;
    GraphicMask m_inputMask;
    GraphicMask m_outputMask;
    double m_distance = 0.0;
    int m_subdivisions = 2;
    bool m_clone = false;
    bool m_join = true;
    SubdivideMode m_subdivideMode = NoSubdivision;
};

// The signed angle in radians, in (-pi, pi], from a - o to b - o.
double pointAngle(const point_d& o, const point_d& a, const point_d& b);

} // namespace krel
