#pragma once
// One offset contour of a closed polyline whose vertices carry a
// half-width: every vertex is joined on one side only, at its own width,
// and a vertex where the polyline doubles back gets a cap instead. Every
// input is treated as one closed polygon; the contour starts with a move-to
// and ends with a closing end-of-polygon command whatever its orientation.
// With two vertices the contour is the whole outline of the segment.

#include "kernel/render/adv_vcgen_outline.h"

namespace krel {

class adv_vcgen_offset : public adv_vcgen_outline<adv_vcgen_offset> {
public:
    adv_vcgen_offset();

    // The second attribute is accepted for the adaptors' sake and not kept.
    void add_vertex(double x, double y, float width, float second, unsigned cmd);
    void add_vertex(double x, double y, unsigned cmd) { add_vertex(x, y, 1.0f, 0.0f, cmd); }

private:
    friend class adv_vcgen_outline<adv_vcgen_offset>;
    enum own_status_e : unsigned { outline = first_own_status };

    unsigned start_status() const { return outline; }
    void step(unsigned& cmd);
};

} // namespace krel
