#pragma once
// A long curved path for the path-query benchmarks: `spans` cubic arcs
// joined end to end, waving up and down along the x axis.

#include "bench/studio/bench_application.h"
#include "kernel/graphic/graphic.h"

#include <vector>

namespace bench_calc_paths {

// 10,000 spans; the smoke run takes 100, since
// lib2geom's parametrisation of the full path costs most of a minute under
// the sanitizers.
inline unsigned int pathSpans()
{
    return krel::bench::isSmokeRun() ? 100u : 10000u;
}

struct Arc
{
    krel::point_d p0, p1, p2, p3;
};

inline std::vector<Arc> waveArcs(unsigned int spans)
{
    std::vector<Arc> arcs;
    arcs.reserve(spans);
    for (unsigned int i = 0; i < spans; ++i) {
        const double x = 10.0 * i;
        const double up = (i % 2) ? -6.0 : 6.0;
        arcs.push_back({{x, 0}, {x + 3, up}, {x + 7, up}, {x + 10, 0}});
    }
    return arcs;
}

inline krel::Graphic wave(unsigned int spans)
{
    krel::Graphic g;
    const std::vector<Arc> arcs = waveArcs(spans);
    for (unsigned int i = 0; i <= spans; ++i)
        g.addPoint(krel::point_d(10.0 * i, 0));
    std::vector<krel::Span> list;
    list.reserve(spans);
    for (unsigned int i = 0; i < spans; ++i) {
        const Arc& a = arcs[i];
        list.push_back(krel::Span(i, i, i + 1, a.p0, krel::vector_d(a.p1.x - a.p0.x, a.p1.y - a.p0.y),
                                  krel::vector_d(a.p2.x - a.p3.x, a.p2.y - a.p3.y), a.p3));
    }
    g.createSegment(list);
    g.recalculate();
    return g;
}

} // namespace bench_calc_paths
