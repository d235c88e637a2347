#pragma once
// Stateless questions and clean-ups on a graphic: picking of points, spans,
// segments and paths, containment of positions and parts, normals, positions
// along a path, exact bounds under a transform, and the clean-ups that drop
// dangling or exterior lines and find or add a point at a position.
//
// The questions rely on the graphic's caches (bounds, lengths, numbering,
// paths) being current, that is on the graphic having been recalculated.
// Outputs go through pointers, which may be null when the caller does not
// want that value.

#include "kernel/geometry/graphic_id.h"
#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"

#include <cstdint>
#include <vector>

namespace krel {

class Graphic;
class Path;
class Segment;
class Span;

class GraphicsUtilities {
public:
    GraphicsUtilities() = default;

    // The first point, in list order, within the closed square of half-side
    // `tolerance` around the position.
    static bool hitTestPoints(const Graphic* graphic, double tolerance, const point_d& position,
                              std::uint32_t* pointIndex);
    // The first span whose closest point lies strictly closer than
    // `tolerance`. The span number, closest point and parameter are those of
    // the last span examined, also when nothing was hit.
    static bool hitTestSpan(const Graphic* graphic, double tolerance, const point_d& position,
                            std::uint32_t* spanNumber, std::uint32_t* segmentIndex, point_d* closest,
                            double* parameter);
    static bool hitTestSegment(const Graphic* graphic, double tolerance, const point_d& position,
                               std::uint32_t* segmentIndex, std::uint32_t* spanNumber, point_d* closest,
                               double* parameter);
    // The first closed, unmerged path around the position by scanline parity;
    // the tolerance has no effect. `flag` set counts each segment once.
    static bool hitTestPath(const Graphic* graphic, double tolerance, const point_d& position,
                            std::uint32_t* pathIndex, bool flag);

    static bool graphicContainsPoint(const Graphic* graphic, const point_d& position, double tolerance,
                                     bool fillAlways);
    static bool graphicContainsPointLegacy(const Graphic* graphic, const point_d& position);
    // The first graphic of the hierarchy (in the hierarchy iterator's order)
    // that contains the position mapped into its own space.
    static bool graphicHierarchyContainsPoint(Graphic* root, const point_d& position, GraphicId* id,
                                              double tolerance, bool fillAlways);

    // Containment of parts, with tolerance 2 and without filling open
    // outlines. Only the two corners (x1, y1) and (x2, y2) of a box are tested.
    static bool graphicContainsBounds(const Graphic* graphic, const bounds_d& bounds);
    static bool graphicContainsSpan(const Graphic* graphic, const Span& span);
    static bool graphicContainsSegment(const Graphic* graphic, const Segment& segment);
    static bool graphicContainsPath(const Graphic* graphic, const Path& path);

    // The unit normal at a point from the first span using it; (0, 0) when
    // no span uses it.
    static vector_d normalForPt(const Graphic* graphic, std::uint32_t pointIndex);

    // Removes the segments with a free end (and empty ones), then
    // recalculates; segments left dangling by the removal stay.
    static void removeStumps(Graphic& graphic);
    // In the graphic and its descendants, removes every point that no closed
    // path visits, then joins segments and recalculates.
    static void removeNonInteriorLines(Graphic& graphic);

    // The span at a fraction of the path's length and the parameter on it;
    // -1 when the fraction lies beyond the path.
    static double locationOnPath(const Path& path, double fraction, Span* span);
    // The position and the (unnormalised) normal at a fraction of the path's
    // length; (0, 0) for both when the fraction lies beyond the path.
    static void pointOnPath(const Path& path, double fraction, point_d* point, vector_d* vector);

    // Bounds of the graphic's hierarchy under a transform, from its points
    // and the quarter points of its curves; a transform without rotation,
    // shear or scale maps the stored bounds.
    static bounds_d preciseBounds(const Graphic* graphic, const trans_affine& transform);

    // The first point within 0.1 on both axes, or a new point there.
    static std::uint32_t findOrInsert(Graphic& graphic, const point_d& position);
    // The nearest point (the earlier on ties); 0 for a graphic without points.
    static std::uint32_t closestPoint(const Graphic& graphic, const point_d& position);
    // A stored point whose squared distance is below `tolerance`, or else a
    // new point splitting the first span that passes closer than `tolerance`
    // (spans are measured through the graphic's global transform).
    static bool closestPointOrCreate(Graphic& graphic, const point_d& position, double tolerance,
                                     std::uint32_t* pointIndex);

    // Each entry's segment walked forward: its first start position and
    // every span's end position.
    static std::vector<point_d> pathToPoints(const Path& path);
    // Whether every position `pathToPoints` gives for the path is in the
    // list (exactly equal); order and multiplicity are not compared.
    static bool pathPointComparison(const std::vector<point_d>& points, const Path& path);
};

} // namespace krel
