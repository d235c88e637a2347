#pragma once
// One element of a graphic's outline: a straight line or a cubic Bezier
// curve between two of the graphic's points.
//
// The span names its points by index and caches their positions; the
// control points are stored relative to their own end (the outgoing control
// relative to the start, the incoming one relative to the end). Length and
// bounds are caches refreshed by `recalculate`; the setters, `transform`,
// `reverse`, `convertToType` and the renumbering leave them alone, and the
// owning segment or graphic recalculates after editing.

#include "kernel/geometry/component.h"
#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"

#include <QDataStream>

#include <cstdint>
#include <vector>

namespace krel {

class Graphic;

class Span {
public:
    enum SpanType : std::int32_t { Line = 0, Curve = 1 };

    point_d startPosition {0.0, 0.0};
    vector_d controlOut;
    vector_d controlIn;
    point_d endPosition {0.0, 0.0};
    std::uint32_t startPoint = 0;
    std::uint32_t endPoint = 0;
    bounds_d bounds;
    double length = 0.0;
    std::uint32_t index = NoIndex;   // position in the segment; NoIndex while in none
    std::uint32_t globalIndex = 0;   // the segment's start index + index
    SpanType type = Line;

    // An empty span: no segment, zero positions and controls, empty bounds.
    Span() = default;
    // A line; `globalIndex` is left for the owning segment.
    Span(std::uint32_t index, std::uint32_t startPoint, std::uint32_t endPoint, const point_d& startPosition,
         const point_d& endPosition);
    // A curve; the controls are relative, as stored.
    Span(std::uint32_t index, std::uint32_t startPoint, std::uint32_t endPoint, const point_d& startPosition,
         const vector_d& controlOut, const vector_d& controlIn, const point_d& endPosition);

    void setControlOut(const point_d& v) { controlOut = vector_d(v.x, v.y); }
    void setControlOut(const vector_d& v) { controlOut = v; }
    void setControlIn(const point_d& v) { controlIn = vector_d(v.x, v.y); }
    void setControlIn(const vector_d& v) { controlIn = v; }
    void setControlOutAbsolute(const point_d& p) { controlOut = vector_d(p.x - startPosition.x, p.y - startPosition.y); }
    void setControlInAbsolute(const point_d& p) { controlIn = vector_d(p.x - endPosition.x, p.y - endPosition.y); }

    // The four Bezier points.
    point_d p0() const { return startPosition; }
    point_d p1() const { return point_d(startPosition.x + controlOut.x, startPosition.y + controlOut.y); }
    point_d p2() const { return point_d(endPosition.x + controlIn.x, endPosition.y + controlIn.y); }
    point_d p3() const { return endPosition; }

    // Resets NaN controls and refreshes the cached length and bounds.
    void recalculate();
    // Copies the graphic's point positions into the cache and recalculates.
    void updatePoints(const Graphic& graphic);
    void transform(const trans_affine& m);
    // Used when one graphic's spans are appended to another.
    void postMerge(std::uint32_t spanOffset, std::uint32_t pointOffset, const trans_affine& m);

    void incrementPoint(std::uint32_t at);
    void incrementPoint(std::uint32_t at, std::uint32_t count);
    void decrementPoint(std::uint32_t at);

    void convertToType(SpanType t);
    void reverse();

    // The point at parameter t, clamped to [0, 1].
    point_d pointAtPercent(double t) const;
    // The same, and the unnormalised normal (-d.y, d.x) of a tiny forward
    // difference through `normal` (may be null). It turns the other way from
    // `normalAtPoint`.
    point_d pointAtPercent(double t, vector_d* normal) const;
    vector_d tangentAtPoint(double t) const;
    vector_d normalAtPoint(double t) const;

    // A 12-step halving search over the parameter; the parameter reached is
    // stored through `t` when given.
    point_d closestPoint(const point_d& p, double* t = nullptr) const;
    double tAtLength(double l) const;
    static double quadBezier(double t, double a, double b, double c, double d);
    // The x coordinates where the horizontal line at y meets the span.
    std::vector<double> xIntersections(double y) const;

    // Splits at t: this span becomes the first half, the second half is
    // returned. The new point goes into the graphic (see the source).
    Span splitAtPercent(Graphic& graphic, double t, std::uint32_t* newPoint = nullptr);
    // The same cut with the point numbers chosen by the caller and no
    // graphic touched: this span ends at `newPoint`, the returned half runs
    // from `newPoint` to `end`. Editors that cut many spans at once number
    // the new points themselves.
    Span splitAtPercent(double t, std::uint32_t newPoint, std::uint32_t end);
    // Cuts into n + 1 spans of equal parameter width; this span becomes the
    // first, the other n are returned in order. Callers pass n >= 1.
    std::vector<Span> subdivide(Graphic& graphic, std::uint32_t n);

    std::uint32_t memoryUsage() const { return 120; }

private:
    point_d bezier(double t) const;
};

// The span record: qint16 version 1, eight doubles of positions and
// controls, two int32 point indices, four doubles of bounds, the length and
// three int32 (index, global index, type); 126 bytes. The reader accepts any
// version and changes the span only when the whole record was read.
QDataStream& operator<<(QDataStream& s, const Span& span);
QDataStream& operator>>(QDataStream& s, Span& span);

} // namespace krel
