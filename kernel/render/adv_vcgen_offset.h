#pragma once
// One offset contour of a closed polyline whose vertices carry a
// half-width: every vertex is joined on one side only, at its own width,
// and a vertex where the polyline doubles back gets a cap instead. Every
// input is treated as one closed polygon; the contour starts with a move-to
// and ends with a closing end-of-polygon command whatever its orientation.
// With two vertices the contour is the whole outline of the segment.

#include "kernel/render/adv_math_stroke.h"

namespace krel {

class adv_vcgen_offset {
public:
    adv_vcgen_offset();

    void remove_all();
    // The second attribute is accepted for the adaptors' sake and not kept.
    void add_vertex(double x, double y, float width, float second, unsigned cmd);
    void add_vertex(double x, double y, unsigned cmd) { add_vertex(x, y, 1.0f, 0.0f, cmd); }

    void rewind(unsigned pathId);
    unsigned vertex(double* x, double* y);

    adv_math_stroke stroker;

private:
    enum Status { initial, ready, outline, out_vertices, end_poly, stop };

    AdvVertexList m_src;
    AdvPointList m_out;
    unsigned m_closed = 0;
    Status m_status = initial;
    Status m_prevStatus = initial;
    unsigned m_srcVertex = 0;
    unsigned m_outVertex = 0;
};

} // namespace krel
