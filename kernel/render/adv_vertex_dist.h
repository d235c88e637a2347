#pragma once
// The vertex of the width-carrying generators: a position, the half-width
// at that vertex and the distance to the next vertex, kept in AGG's vertex
// sequences. Vertices within 1e-14 of each other are merged by the
// sequence, their distance then reading 1e14.

#include <agg_array.h>
#include <agg_math.h>
#include <agg_vertex_sequence.h>

namespace krel {

struct adv_vertex_dist {
    double x = 0.0;
    double y = 0.0;
    float width = 0.0f;
    double dist = 0.0;
    unsigned cmd = 0;

    adv_vertex_dist() = default;
    adv_vertex_dist(double x_, double y_, float width_, unsigned cmd_) : x(x_), y(y_), width(width_), cmd(cmd_) {}

    bool operator()(const adv_vertex_dist& next)
    {
        dist = agg::calc_distance(x, y, next.x, next.y);
        const bool distinct = dist > agg::vertex_dist_epsilon;
        if (!distinct)
            dist = 1.0 / agg::vertex_dist_epsilon;
        return distinct;
    }
};

// Blocks of 64 vertices.
using AdvVertexList = agg::vertex_sequence<adv_vertex_dist, 6>;
using AdvPointList = agg::pod_bvector<agg::point_base<double>, 6>;

} // namespace krel
