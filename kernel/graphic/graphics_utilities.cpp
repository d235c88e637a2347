/*
 * Answers picking and containment questions with two tests: a count of scanline crossings for
 * interiors and a closest-point distance for outlines. graphicContainsPoint joins the two, and
 * both the containment of parts and the hierarchy search go through it, so a change there reaches
 * them all. Positions along a path come from walking its entries in their stored direction and
 * summing span lengths until the target is reached. Nothing is kept between calls; the answers
 * rest on the bounds, lengths and indices stored in the graphic, which is why the edits that
 * remove points or segments or split a span end with recalculate.
 */
#include "kernel/graphic/graphics_utilities.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_hierarchy_iterator.h"
#include "kernel/graphic/path_iterators.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace krel {

namespace {

// Odd parity of the crossings left of the position on the horizontal line
// through it; a span counts when its bounds satisfy y1 < y <= y2.
bool scanlineParity(const Path& path, const point_d& position, bool allowRepeats)
{
    std::size_t left = 0;
    // With repeats allowed, a segment walked out and back is met twice, so its crossings cancel
    // and it encloses nothing; without them it counts once.
    for (PathSpanIterator it(path, allowRepeats); it.valid; it.next()) {
        const Span& sp = it.span();
        // The half-open range counts a joint once: with spans covering y 0..10 and 10..20, a
        // position at y = 10 meets only the first. A horizontal span has y1 == y2 and is never
        // counted.
        if (!(sp.bounds.y1 < position.y && position.y <= sp.bounds.y2))
            continue;
        // A crossing exactly at the position counts as left of it. For a square from x = 0 to 10,
        // x = 0 gives one crossing (inside) and x = 10 gives two (outside).
        for (double x : sp.xIntersections(position.y))
            if (x <= position.x)
                ++left;
    }
    return left % 2 == 1;
}

bool containsWithin(const bounds_d& b, double d, const point_d& p)
{
    // Validity is tested before growing, so an empty box is never widened into one that could
    // match.
    return b.isValid() && b.expanded(d).contains(p);
}

// The bounds checks shared by the containment of parts.
bool boundsInside(const Graphic* g, const bounds_d& b)
{
    // No tolerance applies here, so a part reaching even slightly past the graphic's bounds fails
    // before its points are tested.
    return g && g->bounds.isValid() && b.isValid() && g->bounds.contains(b.x1, b.y1)
        && g->bounds.contains(b.x2, b.y2);
}

// In the graphic's own units. It lets a point on the outline pass where the crossing count alone
// would depend on which side of the shape it lies.
constexpr double PartTolerance = 2.0;

bool containsPart(const Graphic* g, const point_d& p)
{
    return GraphicsUtilities::graphicContainsPoint(g, p, PartTolerance, false);
}

const Segment* entrySegment(const Path& path, const PathSegment& e)
{
    // An entry may hold an index that is out of range; callers treat the null as an entry to pass
    // over, and it adds no length.
    if (!path.graphic || e.segment >= path.graphic->segments.size())
        return nullptr;
    // Points into the graphic's own vector, so it must not be kept across a change to the
    // segments.
    return &path.graphic->segments[e.segment];
}

// The span reached at `target` along the path, the parameter on it measured
// from the span's own start, and whether the entry runs backwards.
struct PathLocation {
    // Borrowed from the graphic; null means the target was not reached, and then the other fields
    // carry no meaning.
    const Span* span = nullptr;
    double t = -1.0;
    bool reversed = false;
};

PathLocation locate(const Path& path, double target)
{
    PathLocation out;
    double sum = 0.0;
    for (const PathSegment& e : path.segments) {
        const Segment* seg = entrySegment(path, e);
        if (!seg)
            continue;
        const std::size_t n = seg->spans.size();
        for (std::size_t k = 0; k < n; ++k) {
            // A reversed entry visits its spans from last to first, while each span keeps its own
            // stored direction.
            const Span& sp = seg->spans[e.reversed ? n - 1 - k : k];
            // With spans of length 3 and 5 and a target of 4, the first is passed (4 > 3) and the
            // second is taken with 1 left to go. A target exactly on a joint belongs to the
            // earlier span.
            if (target <= sum + sp.length) {
                out.span = &sp;
                out.t = sp.tAtLength(target - sum);
                out.reversed = e.reversed;
                return out;
            }
            sum += sp.length;
        }
    }
    return out;
}

} // namespace

bool GraphicsUtilities::hitTestPoints(const Graphic* graphic, double tolerance, const point_d& position,
                                      std::uint32_t* pointIndex)
{
    if (!graphic)
        return false;
    for (std::size_t i = 0; i < graphic->points.size(); ++i) {
        const point_d& p = graphic->points[i];
        if (std::fabs(p.x - position.x) <= tolerance && std::fabs(p.y - position.y) <= tolerance) {
            // Written on a hit only; a miss leaves the caller's value untouched.
            if (pointIndex)
                *pointIndex = std::uint32_t(i);
            return true;
        }
    }
    return false;
}

bool GraphicsUtilities::hitTestSpan(const Graphic* graphic, double tolerance, const point_d& position,
                                    std::uint32_t* spanNumber, std::uint32_t* segmentIndex, point_d* closest,
                                    double* parameter)
{
    if (!graphic)
        return false;
    for (const Segment& seg : graphic->segments) {
        // The segment's grown box, then each span's, rules out distant geometry before the closest
        // point is computed. If all boxes miss, none of the outputs is written.
        if (!containsWithin(seg.bounds, tolerance, position))
            continue;
        for (const Span& sp : seg.spans) {
            if (!containsWithin(sp.bounds, tolerance, position))
                continue;
            double t = 0.0;
            const point_d c = sp.closestPoint(position, &t);
            if (closest)
                *closest = c;
            if (parameter)
                *parameter = t;
            // Adds the segment's start index to the span's index to get a number that runs across
            // the whole graphic.
            if (spanNumber)
                *spanNumber = sp.index + seg.startIndex();
            // The comparison is strict, so a tolerance of 0 never hits. The first span close
            // enough wins, even if a later one is nearer.
            if (std::hypot(c.x - position.x, c.y - position.y) < tolerance) {
                // Unlike the other outputs, the segment index is written only on a hit.
                if (segmentIndex)
                    *segmentIndex = seg.index;
                return true;
            }
        }
    }
    return false;
}

bool GraphicsUtilities::hitTestSegment(const Graphic* graphic, double tolerance, const point_d& position,
                                       std::uint32_t* segmentIndex, std::uint32_t* spanNumber, point_d* closest,
                                       double* parameter)
{
    // The two index outputs come in the opposite order in hitTestSpan. Both have the same type, so
    // a mix-up would still compile.
    return hitTestSpan(graphic, tolerance, position, spanNumber, segmentIndex, closest, parameter);
}

bool GraphicsUtilities::hitTestPath(const Graphic* graphic, double, const point_d& position,
                                    std::uint32_t* pathIndex, bool flag)
{
    if (!graphic || !graphic->bounds.contains(position))
        return false;
    for (std::size_t i = 0; i < graphic->paths.size(); ++i) {
        const Path& p = graphic->paths[i];
        if (!p.bounds.contains(position) || !p.orientation || p.merged)
            continue;
        // The flag is inverted on its way in: set, it means that repeats are not allowed.
        if (scanlineParity(p, position, !flag)) {
            if (pathIndex)
                *pathIndex = std::uint32_t(i);
            return true;
        }
    }
    return false;
}

// Tries the fill first and then the outline, so a position just outside a closed shape, or near an
// open one, can still be accepted by distance.
bool GraphicsUtilities::graphicContainsPoint(const Graphic* graphic, const point_d& position, double tolerance,
                                             bool fillAlways)
{
    if (!graphic || !containsWithin(graphic->bounds, tolerance, position))
        return false;
    // fillAlways also turns repeats off. An open stroke walked out and back that crosses the
    // scanline at x = 3 gives two crossings with repeats, but one without, which puts x = 5
    // inside.
    if ((fillAlways || graphic->hasClosedPaths()) && scanlineParity(graphic->exteriorPath(), position, !fillAlways))
        return true;
    return hitTestSpan(graphic, tolerance, position, nullptr, nullptr, nullptr, nullptr);
}

bool GraphicsUtilities::graphicContainsPointLegacy(const Graphic* graphic, const point_d& position)
{
    if (!graphic || !graphic->bounds.contains(position))
        return false;
    // The distance of 10 serves only graphics without closed paths, and the ungrown bounds test
    // above still limits it. Closed ones get the crossing count with no margin at the outline.
    if (!graphic->hasClosedPaths())
        return hitTestSpan(graphic, 10.0, position, nullptr, nullptr, nullptr, nullptr);
    return scanlineParity(graphic->exteriorPath(), position, true);
}

bool GraphicsUtilities::graphicHierarchyContainsPoint(Graphic* root, const point_d& position, GraphicId* id,
                                                      double tolerance, bool fillAlways)
{
    if (!root)
        return false;
    const GraphicHierarchyIterator it(root);
    for (const GraphicHierarchyIterator::Entry& e : it) {
        // The entry is const and invert works in place, hence the copy.
        trans_affine inverse = e.transform;
        inverse.invert();
        // Applies the inverse by hand: for an entry moved by (10, 0), the position (12, 5) becomes
        // (2, 5).
        const point_d local(inverse.sx * position.x + inverse.shx * position.y + inverse.tx,
                            inverse.shy * position.x + inverse.sy * position.y + inverse.ty);
        // The tolerance is used unscaled in the entry's own space, so under a scale of 2 a
        // tolerance of 3 spans 6 units of the incoming position's space.
        if (graphicContainsPoint(e.graphic, local, tolerance, fillAlways)) {
            if (id)
                *id = e.graphic->graphicId();
            return true;
        }
    }
    return false;
}

bool GraphicsUtilities::graphicContainsBounds(const Graphic* graphic, const bounds_d& bounds)
{
    return boundsInside(graphic, bounds) && containsPart(graphic, point_d(bounds.x1, bounds.y1))
        && containsPart(graphic, point_d(bounds.x2, bounds.y2));
}

bool GraphicsUtilities::graphicContainsSpan(const Graphic* graphic, const Span& span)
{
    // Between its two ends the span is held only by the bounds check.
    return boundsInside(graphic, span.bounds) && containsPart(graphic, span.startPosition)
        && containsPart(graphic, span.endPosition);
}

bool GraphicsUtilities::graphicContainsSegment(const Graphic* graphic, const Segment& segment)
{
    if (!boundsInside(graphic, segment.bounds))
        return false;
    // Returns before first() is called on an empty list; an empty segment with valid bounds inside
    // the graphic's counts as contained.
    if (segment.spans.empty())
        return true;
    if (!containsPart(graphic, segment.first().startPosition))
        return false;
    // Testing one start and then each end relies on every span starting where the previous one
    // ended.
    for (const Span& sp : segment.spans)
        if (!containsPart(graphic, sp.endPosition))
            return false;
    return true;
}

bool GraphicsUtilities::graphicContainsPath(const Graphic* graphic, const Path& path)
{
    if (!boundsInside(graphic, path.bounds))
        return false;
    for (PathPointIterator it(path); it.valid; it.next())
        if (!containsPart(graphic, it.position))
            return false;
    return true;
}

vector_d GraphicsUtilities::normalForPt(const Graphic* graphic, std::uint32_t pointIndex)
{
    if (!graphic)
        return vector_d(0.0, 0.0);
    const std::vector<Span> using_ = graphic->spansWithPoint(pointIndex);
    if (using_.empty())
        return vector_d(0.0, 0.0);
    // Refers into the local copy of the spans, so it is valid only until the return.
    const Span& s = using_.front();
    vector_d d;
    // In both branches a straight span gives a direction pointing from its end back to its start,
    // so both of its ends get the same normal. A line from (0, 0) to (10, 0) gives d = (-10, 0)
    // and the normal (0, -1).
    if (s.endPoint == pointIndex) {
        d = s.type == Span::Curve
              ? s.controlIn
              : vector_d(s.startPosition.x - s.endPosition.x, s.startPosition.y - s.endPosition.y);
    } else {
        d = s.type == Span::Curve
              ? vector_d(-s.controlOut.x, -s.controlOut.y)
              : vector_d(-(s.endPosition.x - s.startPosition.x), -(s.endPosition.y - s.startPosition.y));
    }
    vector_d n(-d.y, d.x);
    const double len = std::hypot(d.x, d.y);
    // A zero direction, such as a curve whose control vector is zero, skips the division and
    // yields (0, 0).
    if (len != 0.0)
        n = vector_d(n.x / len, n.y / len);
    return n;
}

void GraphicsUtilities::removeStumps(Graphic& graphic)
{
    // Indices are gathered first and removed in one call, so every segment is judged against the
    // unchanged graphic and the indices stay valid while collecting.
    std::vector<unsigned int> stumps;
    for (const Segment& s : graphic.segments) {
        // A count of 1 means that no other segment ends at that point. The empty test comes first,
        // so the end points are not asked of a segment without spans.
        if (s.spans.empty() || graphic.segmentsWithEndPoint(s.firstPointIndex(), true).size() == 1
            || graphic.segmentsWithEndPoint(s.lastPointIndex(), true).size() == 1)
            stumps.push_back(s.index);
    }
    graphic.removeSegments(stumps);
    graphic.recalculate();
}

void GraphicsUtilities::removeNonInteriorLines(Graphic& graphic)
{
    const GraphicHierarchyIterator it(graphic);
    for (const GraphicHierarchyIterator::Entry& e : it) {
        Graphic& g = *e.graphic;
        // Every point starts out marked for removal, and a visit by a path with an orientation
        // clears the mark. A graphic without such paths therefore loses all its points.
        std::vector<bool> marked(g.points.size(), true);
        for (const Path& p : g.paths) {
            if (!p.orientation)
                continue;
            for (PathPointIterator walk(p); walk.valid; walk.next())
                if (walk.pointIndex < marked.size())
                    marked[walk.pointIndex] = false;
        }
        // Collected in full before removal, so that all indices refer to the same numbering.
        std::vector<unsigned int> remove;
        for (std::size_t i = 0; i < marked.size(); ++i)
            if (marked[i])
                remove.push_back(unsigned(i));
        if (!remove.empty())
            g.removePoints(remove);
        g.optimizeSegments();
        g.recalculate();
    }
}

double GraphicsUtilities::locationOnPath(const Path& path, double fraction, Span* span)
{
    const PathLocation at = locate(path, fraction * path.length);
    if (!at.span)
        return -1.0;
    // The caller receives a copy of the span; it is left untouched when the fraction lies beyond
    // the path.
    if (span)
        *span = *at.span;
    return at.reversed ? 1.0 - at.t : at.t;
}

void GraphicsUtilities::pointOnPath(const Path& path, double fraction, point_d* point, vector_d* vector)
{
    point_d p(0.0, 0.0);
    vector_d v(0.0, 0.0);
    // Walking a segment of length 10 out and back covers 20, so half of the whole path would be
    // the segment's far end. Measured along the segment alone, a fraction of 0.5 targets 5, its
    // middle.
    const bool doubleVisit = path.segments.size() == 2 && path.segments[0].segment == path.segments[1].segment;
    if (doubleVisit) {
        // A there-and-back walk over one open segment: measured along the
        // segment alone, starting where the path starts (its first entry's
        // direction), as every other path is walked.
        const PathSegment& first = path.segments[0];
        if (const Segment* seg = entrySegment(path, first)) {
            const double target = fraction * seg->length;
            const std::size_t n = seg->spans.size();
            double sum = 0.0;
            for (std::size_t k = 0; k < n; ++k) {
                const Span& sp = seg->spans[first.reversed ? n - 1 - k : k];
                if (target <= sum + sp.length) {
                    const double t = sp.tAtLength(target - sum);
                    p = sp.pointAtPercent(first.reversed ? 1.0 - t : t, &v);
                    break;
                }
                sum += sp.length;
            }
        }
    } else {
        const PathLocation at = locate(path, fraction * path.length);
        if (at.span)
            p = at.span->pointAtPercent(at.reversed ? 1.0 - at.t : at.t, &v);
    }
    if (point)
        *point = p;
    if (vector)
        *vector = v;
}

bounds_d GraphicsUtilities::preciseBounds(const Graphic* graphic, const trans_affine& transform)
{
    if (!graphic)
        return bounds_d();
    // The scales are compared loosely to absorb rounding, but qFuzzyCompare is unsuited to
    // comparing with zero, so the shears are tested exactly.
    if (qFuzzyCompare(transform.sx, 1.0) && qFuzzyCompare(transform.sy, 1.0) && transform.shx == 0.0
        && transform.shy == 0.0)
        return transform.mapBounds(graphic->bounds);
    bounds_d out;
    // The iterator only reads; it takes a mutable graphic for its entries.
    const GraphicHierarchyIterator it(const_cast<Graphic*>(graphic));
    for (const GraphicHierarchyIterator::Entry& e : it) {
        const Graphic& g = *e.graphic;
        for (const point_d& p : g.points)
            out.include(transform.map(p));
        for (const Segment& s : g.segments) {
            for (const Span& sp : s.spans) {
                // A straight span is already covered by its end points; only a curve can reach
                // beyond them.
                if (sp.type != Span::Curve)
                    continue;
                // Sampling makes the box approximate: a bulge that peaks at 0.5 is caught, while
                // one that peaks between two samples can stick out slightly.
                for (double t : {0.25, 0.5, 0.75})
                    out.include(transform.map(sp.pointAtPercent(t)));
            }
        }
    }
    return out;
}

std::uint32_t GraphicsUtilities::findOrInsert(Graphic& graphic, const point_d& position)
{
    for (std::size_t i = 0; i < graphic.points.size(); ++i) {
        const point_d& p = graphic.points[i];
        // The first match wins, not the nearest: with points at x = 0 and x = 0.08 on the same y,
        // a position at x = 0.09 returns the first.
        if (std::fabs(p.x - position.x) < 0.1 && std::fabs(p.y - position.y) < 0.1)
            return std::uint32_t(i);
    }
    return graphic.addPoint(position);
}

std::uint32_t GraphicsUtilities::closestPoint(const Graphic& graphic, const point_d& position)
{
    // Without points this 0 is returned although it is no valid index, so callers must check for
    // an empty list, as closestPointOrCreate does.
    std::uint32_t best = 0;
    double bestD = 0.0;
    for (std::size_t i = 0; i < graphic.points.size(); ++i) {
        const double dx = graphic.points[i].x - position.x;
        const double dy = graphic.points[i].y - position.y;
        const double d = dx * dx + dy * dy;
        // The first point seeds the best distance; squared distances order the same way as real
        // ones, so no root is needed.
        if (i == 0 || d < bestD) {
            best = std::uint32_t(i);
            bestD = d;
        }
    }
    return best;
}

bool GraphicsUtilities::closestPointOrCreate(Graphic& graphic, const point_d& position, double tolerance,
                                             std::uint32_t* pointIndex)
{
    if (!graphic.points.empty()) {
        const std::uint32_t k = closestPoint(graphic, position);
        const double dx = graphic.points[k].x - position.x;
        const double dy = graphic.points[k].y - position.y;
        // The squared distance meets the plain tolerance: with 4, a stored point must be nearer
        // than 2 units, while a span below may be up to 4 away.
        if (dx * dx + dy * dy < tolerance) {
            if (pointIndex)
                *pointIndex = k;
            return true;
        }
    }
    // The extra unit keeps the box a little larger than the reach of the distance test, so it acts
    // only as a coarse filter.
    const double r = 1.0 + tolerance;
    const bounds_d box(position.x - r, position.y - r, position.x + r, position.y + r);
    const trans_affine global = graphic.globalTransform();
    const trans_affine inverse = global.inverted();
    const point_d local = inverse.map(position);
    const bounds_d localBox = inverse.mapBounds(box);
    for (const Span& sp : graphic.spans()) {
        if (!sp.bounds.isValid() || !sp.bounds.intersects(localBox))
            continue;
        double t = 0.0;
        // The closest point is found in the graphic's own space and then mapped back, so the
        // distance is measured in the same space as the position.
        const point_d c = global.map(sp.closestPoint(local, &t));
        if (std::hypot(c.x - position.x, c.y - position.y) < tolerance) {
            std::uint32_t created = NoIndex;
            // The split changes the spans this loop was built from, so the function must return
            // afterwards rather than continue.
            graphic.segmentForSpanIndex(sp.globalIndex).splitSpanAtPercent(sp.globalIndex, t, &created);
            if (pointIndex)
                *pointIndex = created;
            graphic.recalculate();
            return true;
        }
    }
    return false;
}

std::vector<point_d> GraphicsUtilities::pathToPoints(const Path& path)
{
    std::vector<point_d> out;
    for (const PathSegment& e : path.segments) {
        const Segment* seg = entrySegment(path, e);
        if (!seg || seg->spans.empty())
            continue;
        // A segment of n spans yields n + 1 positions, so a joint between two entries appears
        // twice: segments of 2 and 3 spans give 7.
        out.push_back(seg->first().startPosition);
        for (const Span& sp : seg->spans)
            out.push_back(sp.endPosition);
    }
    return out;
}

bool GraphicsUtilities::pathPointComparison(const std::vector<point_d>& points, const Path& path)
{
    // The check runs one way: extra positions in the list do not matter, and a path that yields
    // none is accepted.
    for (const point_d& p : pathToPoints(path)) {
        // Equality is exact, so a coordinate that differs only by rounding does not match.
        const bool found = std::any_of(points.begin(), points.end(),
                                       [&](const point_d& q) { return q.x == p.x && q.y == p.y; });
        if (!found)
            return false;
    }
    return true;
}

} // namespace krel
