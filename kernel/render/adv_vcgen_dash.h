#pragma once
// Dashing of width-carrying polylines, a vertex generator in AGG's sense.
// Every path is dashed as a closed polygon: the pattern runs on along the
// closing edge from the last vertex back to the first. Only positions are
// cut and returned; the widths stay with the source vertices.
//
// A pattern that cannot be walked (no length, a negative or non-finite
// entry) gives no dashes, and one path yields at most `MaxDashes` pattern
// entries, so dashing always ends.

#include "kernel/render/adv_vertex_dist.h"

namespace krel {

class adv_vcgen_dash {
public:
    static constexpr unsigned MaxEntries = 32;
    static constexpr unsigned MaxDashes = 4000000;

    adv_vcgen_dash();

    void remove_all_dashes();
    // Ignored once 16 pairs are held.
    void add_dash(double dashLength, double gapLength);
    void dash_start(double ds);
    void calc_dash_start(double ds);
    void shorten(double s) { m_shorten = s; }
    double shorten() const { return m_shorten; }

    void remove_all();
    // The second attribute is accepted for the adaptors' sake and not kept.
    void add_vertex(double x, double y, float a, float b, unsigned cmd);
    void add_vertex(double x, double y, unsigned cmd) { add_vertex(x, y, 1.0f, 0.0f, cmd); }

    void rewind(unsigned pathId);
    unsigned vertex(double* x, double* y);

private:
    enum Status { initial = 0, ready = 1, polyline = 2, stop = 3 };

    bool walkable() const;

    double m_dashes[MaxEntries];
    double m_totalDashLen = 0.0;
    unsigned m_numDashes = 0;
    double m_dashStart = 0.0;
    double m_shorten = 0.0;
    double m_currDashStart = 0.0;
    unsigned m_currDash = 0;
    double m_currRest = 0.0;
    const adv_vertex_dist* m_v1 = nullptr;
    const adv_vertex_dist* m_v2 = nullptr;
    AdvVertexList m_src;
    unsigned m_closed = 0;
    Status m_status = initial;
    unsigned m_srcVertex = 0;
    unsigned m_advances = 0;
};

} // namespace krel
