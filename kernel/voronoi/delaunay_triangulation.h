#pragma once
// Delaunay triangulation of a point set by incremental insertion
// (Bowyer-Watson) with exact predicates.
//
// Three far "enclosing" vertices are added around the input, so every input
// point is interior and every input edge has a triangle on both sides; the
// result is the exact Delaunay triangulation of the input plus those three
// points. Duplicate points are inserted once.

#include "kernel/geometry/primitives.h"

#include <vector>

namespace krel {

class DelaunayTriangulation
{
public:
    struct Triangle {
        int v[3]; // vertex indices, counter-clockwise
        int n[3]; // n[i]: the triangle across the edge opposite v[i], or -1
    };

    // Triangulates the points. The enclosing vertices are placed so that
    // every point of `enclose` (and of the input) is much nearer to the
    // input's own points than to them. Coordinates must be finite and of
    // magnitude at most maxCoordinate(); otherwise nothing is built and the
    // result is false.
    bool build(const std::vector<point_d>& points, const bounds_d& enclose = bounds_d());

    static constexpr double maxCoordinate() { return 1e60; }

    void clear();

    // The input points followed by the three enclosing vertices.
    const std::vector<point_d>& vertices() const { return m_vertices; }
    int inputCount() const { return m_inputCount; }
    bool isEnclosing(int vertex) const { return vertex >= m_inputCount; }
    // For every input point, the vertex that represents it: itself, or the
    // first earlier point at the same position.
    const std::vector<int>& representative() const { return m_representative; }
    const std::vector<Triangle>& triangles() const { return m_triangles; }

private:
    int locate(const point_d& p) const;
    void insert(int vertex);

    std::vector<point_d> m_vertices;
    std::vector<Triangle> m_triangles;
    std::vector<int> m_representative;
    int m_inputCount = 0;
    int m_last = 0;
    // Scratch state of one insertion, kept to avoid reallocating.
    std::vector<unsigned> m_mark;
    unsigned m_stamp = 0;
    std::vector<int> m_cavity;
    std::vector<int> m_stack;
    std::vector<int> m_startAt;
    std::vector<int> m_endAt;
};

} // namespace krel
