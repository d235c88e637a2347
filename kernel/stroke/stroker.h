#pragma once
// Constant-width outline stroking: turns one path into the closed outline
// of its stroke, as one contour, with the width, offset, cap and joins of
// `stroke`. Cubic spans are cut into three and their control points become
// points of the flat, cyclic point list the outline is built from; every
// point of that list gives one join, cap or control vertex.
//
// Use: construct, assign `stroke`, then call `setPath` per path and read
// `path`. The last four points seen are kept between calls, so the point
// before a path's first point is the previous path's last one.

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"
#include "kernel/geometry/vertex_path.h"
#include "kernel/paint/stroke.h"

#include <cstdint>
#include <vector>

namespace krel {

class Path;

struct StrokePathData {
    point_d location {0.0, 0.0};
    double width = 0.0;
    double legLength = 0.0; // distance from the previous point of the list
    double shift = 0.0;
    std::uint32_t pointIndex = 0;
    bool isControl = false;
    std::uint32_t innerJoinType = 0; // 1 bevel, 2 round, other miter
    std::uint32_t outerJoinType = 0;
    std::uint32_t capType = 1;       // 2 round, 1 square, other butt
};

class Stroker
{
public:
    Stroker() = default;

    void setPath(const Path& path, const trans_affine& transform);

    // The steps of setPath.
    void fillPoints(const Path& path, const trans_affine& transform);
    void fillPathData();
    void createOffsetPath();

    // Adds one path point; the last flag is not used.
    void addToPointData(const point_d& point, unsigned pointIndex, bool isControl, bool);
    StrokePathData defaultPathData(point_d point, unsigned pointIndex, bool isControl) const;

    static point_d bezierWithPoints(const point_d* cubic, double t, point_d* left, point_d* right);
    void addPoint(const point_d& point, bool control);

    void cap(const StrokePathData&, const StrokePathData& current, const StrokePathData& next, double radius,
             double distance);
    void controlMiter(const StrokePathData& previous, const StrokePathData& current, const StrokePathData& next,
                      double, double distance);
    void miter(const point_d& previous, const point_d& current, const point_d& next, double legIn, double legOut,
               double half, double distance);
    void outerBevel(const point_d& previous, const point_d& current, const point_d& next, double legIn,
                    double legOut, double half, double distance);
    void outerEasyBevel(const point_d& previous, const point_d& current, const point_d& next, double legIn,
                        double legOut, double distance);
    void roundCorner(const point_d& previous, const point_d& current, const point_d& next, double radius);
    void outerRound(const StrokePathData& previous, const StrokePathData& current, const StrokePathData& next,
                    double, double radius);
    bool innerBevelPoints(const StrokePathData& previous, const StrokePathData& current, const StrokePathData& next,
                          double, double distance, point_d* first, point_d* second);
    void innerBevel(const StrokePathData& previous, const StrokePathData& current, const StrokePathData& next,
                    double, double distance);
    void innerRound(const StrokePathData& previous, const StrokePathData& current, const StrokePathData& next,
                    double half, double distance);

    std::vector<StrokePathData> records;
    Stroke stroke;
    point_d contourStart {0.0, 0.0};
    bool newContour = true;
    double side = 1.0;
    VertexPath path;
    StrokePathData window[4];
};

} // namespace krel
