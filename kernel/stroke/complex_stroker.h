#pragma once
// Turns one path of a vector graphic into the closed outline of its stroke,
// with straight and cubic pieces. Thickness, sideways offset, cap and joins
// may change from point to point: they come from the graphic's point
// variables "thickness", "offset" and "decoration" when it has them, and
// from `stroke` otherwise.
//
// Use: construct, `loadVariablesFromGraphic`, assign `stroke`, then call
// `setPath` per path and read `path` after each call. The graphic whose
// variables were loaded must outlive the strokes made with them. Stroking
// only reads the graphic: it never creates a variable on it.

#include "kernel/geometry/component.h"
#include "kernel/geometry/fb_bezier_curve.h"
#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"
#include "kernel/geometry/vertex_path.h"
#include "kernel/paint/stroke.h"
#include "kernel/paint/variable.h"

#include <cstdint>
#include <vector>

namespace krel {

class Graphic;
class Path;

class ComplexStroker
{
public:
    // One piece of the stroked path.
    struct ComplexStrokeData {
        // Transformed control points in traversal direction; a straight
        // piece uses only the first two (start, end).
        point_d source[4] = {point_d(0, 0), point_d(0, 0), point_d(0, 0), point_d(0, 0)};
        // The offset curve; for a cap record the cap's base line.
        FBBezierCurve curve;
        double length = 0.0; // of the whole span; 0 for subdivided pieces
        double startThickness = 0.0;
        double endThickness = 0.0;
        double startOffset = 0.0;
        double endOffset = 0.0;
        double startParameter = 0.0;
        double endParameter = 1.0;
        std::uint32_t startIndex = 0;
        std::uint32_t endIndex = 0;
        bool reversed = false;
        bool isCurve = false;
        bool isCap = false;
        bool closesContour = false;
        std::uint32_t startStyle = 0;
        std::uint32_t endStyle = 0;
    };

    ComplexStroker();

    void loadVariablesFromGraphic(Graphic* graphic);
    void setPath(const Path& path, const trans_affine& transform);

    // The three steps of setPath.
    void fillPoints(const Path& path, const trans_affine& transform);
    void fillPathData();
    void createOffsetPath();

    void addToPathData(const point_d& start, const point_d& end, unsigned startIndex, unsigned endIndex,
                       double length, bool reversed);
    void addToPathData(const point_d& p0, const point_d& p1, const point_d& p2, const point_d& p3,
                       unsigned startIndex, unsigned endIndex, double length, bool reversed);
    void subdivideToPathData(const point_d& p0, const point_d& p1, const point_d& p2, const point_d& p3,
                             unsigned startIndex, unsigned endIndex, double length, bool reversed);
    void addCapToPathData(const point_d& point, unsigned startIndex, unsigned endIndex);

    // The point at t on the cubic of four points; the halves before and
    // after t go to `left` and `right` (four points each) when given.
    static point_d bezierWithPoints(const point_d* cubic, double t, point_d* left, point_d* right);

    void offset(ComplexStrokeData& record);
    void offsetCap(ComplexStrokeData& previous, ComplexStrokeData& cap, ComplexStrokeData& next);
    void intersect(ComplexStrokeData& first, ComplexStrokeData& second);

    void cap(const ComplexStrokeData& record);
    void miter(const ComplexStrokeData& previous, const ComplexStrokeData& next);
    void outerBevel(const ComplexStrokeData& previous, const ComplexStrokeData& next);
    void outerRound(const ComplexStrokeData& previous, const ComplexStrokeData& next);
    void innerBevel(ComplexStrokeData& previous, ComplexStrokeData& next);
    void innerRound(ComplexStrokeData& previous, ComplexStrokeData& next);
    void roundCorner(const point_d& from, const point_d& centre, const point_d& to, double radius, bool clockwise);
    void addPoint(const point_d& point, bool control);
    static bool isPlanar(const point_d& a, const point_d& b, const point_d& c);

    std::vector<ComplexStrokeData> records;
    Stroke stroke;
    point_d contourStart {0.0, 0.0};
    std::uint32_t lastEndIndex = NoIndex;
    std::uint32_t lastStartIndex = NoIndex;
    bool newContour = true;
    double side = 1.0;
    VertexPath path;
    const DoubleVariable* thicknessVariable = nullptr;
    const DoubleVariable* offsetVariable = nullptr;
    const IntVariable* decorationVariable = nullptr;

private:
    void pushRecord(ComplexStrokeData record);
    void emitControls(const ComplexStrokeData& record);
    double thicknessAt(std::uint32_t index) const;
    double offsetAt(std::uint32_t index) const;
    std::uint32_t styleAt(std::uint32_t index) const;
};

} // namespace krel
