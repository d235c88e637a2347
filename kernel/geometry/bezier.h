#pragma once
// Evaluation, measuring, cutting, intersecting and offsetting of one Bezier
// curve of degree 1, 2 or 3. Callers turn a span into a Bezier
// (graphic/span_curves.h), work on it and write the result back.

#include "kernel/geometry/primitives.h"

#include <utility>
#include <vector>

namespace krel::arcwise {

class Bezier;
struct SplitResult;

// Parameters where a derivative coordinate vanishes, per axis and merged.
struct Extrema {
    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> values; // x and y joined, sorted, exact duplicates removed
};

// The three values of `Bezier::offset` at one parameter.
struct OffsetPoint {
    point_d normal {0.0, 0.0}; // unit normal
    point_d point {0.0, 0.0};  // the curve point
    point_d offset {0.0, 0.0}; // point + d * normal
};

// First: parameter on this curve (or on the curved one of a curve/line
// pair); second: parameter on the other curve (or fraction along the line).
using ParameterPair = std::pair<double, double>;

class Bezier {
public:
    Bezier() = default;
    explicit Bezier(const std::vector<point_d>& controlPoints);
    Bezier(std::initializer_list<point_d> controlPoints);
    void update();

    point_d compute(double t) const;
    point_d derivative(double t) const;
    point_d normal(double t) const;
    OffsetPoint offset(double t, double d) const;

    Extrema extrema() const;
    bounds_d bbox() const;
    bool overlaps(const Bezier& other) const;

    std::vector<point_d> hull(double t) const;
    SplitResult split(double t1, double t2 = -1.0) const;

    std::vector<ParameterPair> intersects(const Bezier& other) const;
    std::vector<ParameterPair> lineIntersects(const line_d& line) const;

    void scale(double d);

    std::vector<point_d> points;
    unsigned order = 0;
    mutable bounds_d bounds; // refreshed by every bbox()
    std::vector<std::vector<point_d>> dpoints;
    double t1 = 0.0;
    double t2 = 1.0;

private:
    void intersectsRecursive(const Bezier& other, int depth, int& budget, std::vector<ParameterPair>& out) const;
};

struct SplitResult {
    Bezier left;
    Bezier right;
    std::vector<point_d> span; // construction points of the cut (see hull)
};

} // namespace krel::arcwise
