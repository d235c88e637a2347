#pragma once
// Stroke outlines of polylines whose vertices carry a half-width: caps at
// open ends and joins on both sides, each at its own vertex's width. A
// vertex generator in AGG's sense (`add_vertex`, then `rewind` and
// `vertex`); the cap and join settings live in `stroker` and are set before
// `rewind`.

#include "kernel/render/adv_math_stroke.h"

namespace krel {

class adv_vcgen_stroke {
public:
    adv_vcgen_stroke();

    void remove_all();
    void add_vertex(double x, double y, float width, unsigned cmd);
    void add_vertex(double x, double y, unsigned cmd) { add_vertex(x, y, 1.0f, cmd); }

    void rewind(unsigned pathId);
    unsigned vertex(double* x, double* y);

    adv_math_stroke stroker;

private:
    enum Status {
        initial,
        ready,
        cap1,
        cap2,
        outline1,
        close_first,
        outline2,
        out_vertices,
        end_poly1,
        end_poly2,
        stop
    };

    AdvVertexList m_src;
    AdvPointList m_out;
    unsigned m_closed = 0;
    Status m_status = initial;
    Status m_prevStatus = initial;
    unsigned m_srcVertex = 0;
    unsigned m_outVertex = 0;
};

} // namespace krel
