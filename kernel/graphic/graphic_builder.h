#pragma once
// Fills a graphic pen-style: move to a point, draw lines and cubic curves to
// new points or to points the graphic already has, or draw whole shapes.
// A new end point within `tolerance` (per axis, strictly) of the most
// recently added point is merged into it: nothing is drawn.
//
// Spans go into the current segment, which is handed to the graphic when it
// is closed (`closeSegment`, `endSegment`, a move, or a curve to an
// existing point). A segment is closed geometrically only by drawing back to
// its first point. The graphic is complete after `endGraphic`, which
// recalculates it.
//
// Count arguments subdivide: below 2 one span is drawn, otherwise that many.
//
// Drawing to an existing point splits the graphic's segments that pass
// through it. To find them without visiting every segment, the builder keeps
// an index of the graphic's segments by point while it draws, and leaves the
// span numbering (`Segment::startIndex`, `Graphic::spanCount` stays right)
// for `endGraphic` or the builder's end to renumber. The index is rebuilt
// when segments were added or removed behind the builder's back; edits to
// the spans of existing segments between drawing calls are not seen.

#include "kernel/geometry/component.h"
#include "kernel/geometry/primitives.h"
#include "kernel/geometry/vertex_path.h"
#include "kernel/graphic/path.h"
#include "kernel/graphic/segment.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace krel {

class Graphic;

class GraphicBuilder {
public:
    // The graphic is not owned and must outlive the builder.
    explicit GraphicBuilder(Graphic* graphic);
    ~GraphicBuilder();
    GraphicBuilder(const GraphicBuilder&) = delete;
    GraphicBuilder& operator=(const GraphicBuilder&) = delete;

    Graphic* graphic = nullptr;
    double tolerance = 1e-6;
    Segment currentSegment;
    std::uint32_t lastIndex = NoIndex; // the current end point; NoIndex while closed
    point_d position {0.0, 0.0};       // the pen
    Path builtPath;                    // the segments handed to the graphic

    void setTolerance(double t) { tolerance = t; }

    void startGraphic();
    std::uint32_t moveTo(const point_d& p);
    std::uint32_t moveTo(double x, double y) { return moveTo(point_d(x, y)); }
    // An index outside the point list leaves nothing open; the result is
    // the index, or NoIndex.
    std::uint32_t moveToIndex(std::uint32_t index);

    // Results: the new end point's index, `lastIndex` when the target was
    // merged into the last point, NoIndex when nothing is open.
    std::uint32_t lineTo(const point_d& p, std::uint32_t count = 1);
    std::uint32_t lineTo(double x, double y, std::uint32_t count = 1) { return lineTo(point_d(x, y), count); }
    std::uint32_t lineToIndex(std::uint32_t index, std::uint32_t count = 1);
    std::uint32_t curveTo(const point_d& c1, const point_d& c2, const point_d& p, std::uint32_t count = 1);
    std::uint32_t curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y,
                          std::uint32_t count = 1)
    {
        return curveTo(point_d(c1x, c1y), point_d(c2x, c2y), point_d(x, y), count);
    }
    // Ends the segment at an existing point; the builder is closed afterwards.
    std::uint32_t curveTo(const point_d& c1, const point_d& c2, std::uint32_t index, std::uint32_t count = 1);
    std::uint32_t curveTo(double c1x, double c1y, double c2x, double c2y, std::uint32_t index,
                          std::uint32_t count = 1)
    {
        return curveTo(point_d(c1x, c1y), point_d(c2x, c2y), index, count);
    }

    void closeSegment();
    void endSegment() { closeSegment(); }
    void closeGraphic() { closeSegment(); }
    void endGraphic();

    // Shapes. Each closes on its own first point, so shapes drawn into a
    // graphic that already holds geometry stay separate.
    void drawRect(double x, double y, double width, double height, std::uint32_t count = 1, double radius = 0.0);
    void drawEllipse(const point_d& centre, double rx, double ry, std::uint32_t count = 1, double adjustment = 0.0);
    void drawEllipse(double x, double y, double width, double height, std::uint32_t count = 1,
                     double adjustment = 0.0);
    void drawArc(const point_d& a, const point_d& b, double bulge, std::uint32_t count = 3, bool lines = false);
    void drawSpiral(const point_d& centre, double startRadius, double startAngle, double endRadius, double endAngle,
                    std::uint32_t count, bool lines);
    // Continues from the current point; returns the number of steps drawn.
    // A step that is not a count gives at most `MaxSpiralSteps` steps.
    std::uint32_t spiralTo(const point_d& centre, double startRadius, double startAngle, double endRadius,
                           double endAngle, double step, bool lines, bool stepIsCount);
    // Every sub-path becomes a segment closed on its first point.
    void drawAggPath(VertexPath& path);

    static constexpr std::uint32_t MaxSpiralSteps = 1u << 20;

    // A lattice of `columns` x `rows` cells from `corner`: each row as a
    // line of `columns` spans (`moveTo`, `lineTo` with a count), then each
    // column from the top, one span between each two of its points
    // (`moveToIndex`, `lineToIndex`), which splits the rows at every
    // crossing. The graphic and the builder end as those calls leave them.
    void drawLattice(const point_d& corner, double width, double height, std::uint32_t columns,
                     std::uint32_t rows);

    // `Graphic::splitSegmentsAtPoint` for each point in turn, visiting only
    // the segments that hold it; the spans are numbered again when the
    // builder goes.
    void splitSegmentsAtPoints(const std::vector<std::uint32_t>& points);

    // `Graphic::insertSegment` for each segment in turn (appended, then the
    // graphic's segments split at its first and last points), in one pass
    // where the graphic allows it. Spans keep their numbers in their
    // segments; their graphic-wide numbers are the caller's to renumber
    // (`Graphic::recalculate`). `startIndices` and `lengths` get each
    // inserted segment's start index and span count as they were right
    // after its own insertion.
    void insertSegments(std::vector<Segment> segments, std::vector<std::uint32_t>& startIndices,
                        std::vector<std::uint32_t>& lengths);

private:
    struct SplitIndex;

    // As `Graphic::splitSegmentsAtPoint`, visiting only the segments that
    // hold the point.
    void splitSegmentsAt(std::uint32_t point);
    // The same splits for a whole list of points in one pass over windows of
    // the segments' spans; false (nothing done) when the index cannot
    // describe the graphic.
    // With `inserted`, each of them is appended before its two points
    // (`points` holds two per inserted segment) and the spans are numbered
    // as `insertSegments` says.
    bool splitSegmentsInOnePass(const std::vector<std::uint32_t>& points, std::vector<Segment>* inserted = nullptr,
                                std::vector<std::uint32_t>* startIndices = nullptr,
                                std::vector<std::uint32_t>* lengths = nullptr);
    bool withinTolerance(const point_d& a, const point_d& b) const;
    bool mergesWithLastPoint(const point_d& p) const;
    Span& newSpan(Span::SpanType type);
    // Cuts the segment's last span into `count` pieces; returns the end
    // point of the last piece.
    std::uint32_t subdivideLast(std::uint32_t count);
    void spiralSteps(const point_d& centre, double r0, double a0, double r1, double a1, std::uint32_t n, bool lines);

    std::unique_ptr<SplitIndex> m_split;
    // The graphic whose span numbers lag behind its splits, if any.
    Graphic* m_unnumbered = nullptr;
};

} // namespace krel
