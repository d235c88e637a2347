#pragma once
// Stroke outlines of polylines whose vertices carry a half-width: caps at
// open ends and joins on both sides, each at its own vertex's width. A
// vertex generator in AGG's sense (`add_vertex`, then `rewind` and
// `vertex`); the cap and join settings live in `stroker` and are set before
// `rewind`.

#include "kernel/render/adv_vcgen_outline.h"

namespace krel {

class adv_vcgen_stroke : public adv_vcgen_outline<adv_vcgen_stroke> {
public:
    adv_vcgen_stroke();

    void add_vertex(double x, double y, float width, unsigned cmd);
    void add_vertex(double x, double y, unsigned cmd) { add_vertex(x, y, 1.0f, cmd); }

private:
    friend class adv_vcgen_outline<adv_vcgen_stroke>;
    enum own_status_e : unsigned { cap1 = first_own_status, cap2, outline1, close_first, outline2 };

    unsigned start_status() const { return m_closed ? outline1 : cap1; }
    void step(unsigned& cmd);
};

} // namespace krel
