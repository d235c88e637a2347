#include "kernel/boolean/graphic_self_intersector.h"

#include "kernel/boolean/boolean_support.h"
#include "kernel/geometry/fb_bezier_intersection.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/graphic/span_curves.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace krel {

namespace {

// The cuts made and numbered one at a time, for a graphic whose numbering
// does not hold: each cut finds its span under the numbering left by the
// cuts before it.
void cutCrossingsOneAtATime(Graphic& graphic, std::vector<GraphicSelfIntersector::SpanCrossing>& crossings,
                            std::vector<std::uint32_t>& inserted)
{
    for (std::size_t i = 0; i < crossings.size(); ++i) {
        const GraphicSelfIntersector::SpanCrossing c = crossings[i];
        if (!(boolean_support::kLowestInsert < c.parameter && c.parameter < boolean_support::kHighestInsert))
            continue;
        Segment& segment = graphic.segmentForSpanIndex(c.spanIndex);
        if (&segment == &graphic.emptySegment)
            continue;
        const std::uint32_t point = segment.insertPoint(segment.spanAtIndex(c.spanIndex), c.parameter);
        if (point == NoIndex)
            continue;
        for (std::uint32_t& earlier : inserted)
            if (earlier >= point)
                ++earlier;
        inserted.push_back(point);
        graphic.reindexSpans();
        for (std::size_t k = i + 1; k < crossings.size(); ++k)
            if (crossings[k].spanIndex == c.spanIndex && crossings[k].parameter <= c.parameter)
                crossings[k].parameter /= c.parameter;
    }
}

// The points the segments start or end at, or pass through.
std::vector<bool> pointsInUse(const Graphic& graphic)
{
    std::vector<bool> used(graphic.points.size(), false);
    for (const Segment& s : graphic.segments)
        for (const Span& sp : s.spans) {
            if (sp.startPoint < used.size())
                used[sp.startPoint] = true;
            if (sp.endPoint < used.size())
                used[sp.endPoint] = true;
        }
    return used;
}

// Removes the points in `drop` (none of which a span names) in one pass,
// moving the higher indices down.
void removeDroppedPoints(Graphic& graphic, const std::vector<bool>& drop)
{
    const std::size_t count = graphic.points.size();
    std::vector<std::uint32_t> renumbered(count, NoIndex);
    std::vector<point_d> kept;
    kept.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i < drop.size() && drop[i])
            continue;
        renumbered[i] = std::uint32_t(kept.size());
        kept.push_back(graphic.points[i]);
    }
    if (kept.size() == count)
        return;
    for (Segment& s : graphic.segments) {
        for (Span& sp : s.spans) {
            if (sp.startPoint < count)
                sp.startPoint = renumbered[sp.startPoint];
            if (sp.endPoint < count)
                sp.endPoint = renumbered[sp.endPoint];
        }
        s.findLimits();
    }
    graphic.points.swap(kept);
}

} // namespace

GraphicSelfIntersector::GraphicSelfIntersector(Graphic* g) : graphic(g)
{
    if (!graphic)
        return;
    // The crossings name spans by their graphic-wide numbers, so the
    // segments' numbering must be the one the curves carry.
    graphic->reindexSpans();
    std::size_t count = 0;
    for (const Segment& s : graphic->segments)
        count += s.spans.size();
    curves.reserve(count);
    // Relative to the middle of the graphic and scaled to about a hundred
    // units, where the engine keeps its digits and its fixed tolerances
    // fit; parameters do not change under either.
    const bounds_d& b = graphic->selfBounds;
    const point_d origin = b.isValid() ? point_d(0.5 * (b.x1 + b.x2), 0.5 * (b.y1 + b.y2)) : point_d(0.0, 0.0);
    const double extent = b.isValid() ? std::max(b.x2 - b.x1, b.y2 - b.y1) : 0.0;
    const double scale = extent > 0.0 && std::isfinite(extent) ? 100.0 / extent : 1.0;
    std::int32_t number = 0;
    for (const Segment& s : graphic->segments) {
        for (const Span& span : s.spans) {
            curves.push_back(boolean_support::exactCurveFromSpan(span, origin, scale));
            curves.back().setSpanIndex(number++);
        }
    }
    findIntersections();
    doIntersect();
}

GraphicSelfIntersector::~GraphicSelfIntersector() = default;

void GraphicSelfIntersector::findIntersections()
{
    const FBCurveIntersectionBlock record = [this](FBBezierIntersection* found, bool* stop) {
        // The search hands over each crossing it reports; only its place is kept.
        const std::unique_ptr<FBBezierIntersection> owned(found);
        crossings.push_back(SpanCrossing {std::uint32_t(found->curve1 ? found->curve1->spanIndex() : 0),
                                          found->parameter1});
        *stop = false;
    };
    // The search between two curves begins by testing whether their boxes
    // meet, so only such pairs are searched: a sweep over the boxes' left
    // edges lists them, and each curve searches its partners in the order
    // of the list, as the search of every pair did.
    const std::size_t n = curves.size();
    std::vector<bounds_d> box(n);
    std::vector<std::uint32_t> order;
    order.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        box[i] = curves[i].boundingRect();
        const bounds_d& b = box[i];
        if (b.isValid() && !std::isnan(b.x1) && !std::isnan(b.x2) && !std::isnan(b.y1) && !std::isnan(b.y2))
            order.push_back(std::uint32_t(i));
    }
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return box[a].x1 < box[b].x1 || (box[a].x1 == box[b].x1 && a < b);
    });
    std::vector<std::vector<std::uint32_t>> partners(n);
    std::vector<std::uint32_t> active;
    for (std::uint32_t k : order) {
        const bounds_d& b = box[k];
        std::size_t kept = 0;
        for (std::uint32_t a : active) {
            if (box[a].x2 < b.x1)
                continue;
            active[kept++] = a;
            if (box[a].y2 >= b.y1 && b.y2 >= box[a].y1) {
                partners[a].push_back(k);
                partners[k].push_back(a);
            }
        }
        active.resize(kept);
        active.push_back(k);
    }
    for (std::size_t qi = 0; qi < n; ++qi) {
        FBBezierCurve& q = curves[qi];
        std::vector<std::uint32_t>& list = partners[qi];
        std::sort(list.begin(), list.end());
        for (std::uint32_t pi : list) {
            FBBezierCurve& p = curves[pi];
            // Spans meeting at a vertex (neighbours included) are never
            // searched: their common point is no crossing.
            if (p.spanIndex() == q.spanIndex())
                continue;
            if (p.startPointIndex() == q.startPointIndex() || p.endPointIndex() == q.endPointIndex()
                || p.startPointIndex() == q.endPointIndex() || p.endPointIndex() == q.startPointIndex())
                continue;
            q.intersectionsWithBezierCurve(&p, nullptr, record);
        }
        std::vector<std::uint32_t>().swap(list);
    }
}

void GraphicSelfIntersector::doIntersect()
{
    if (!graphic)
        return;
    std::sort(crossings.begin(), crossings.end(), [](const SpanCrossing& a, const SpanCrossing& b) {
        if (a.spanIndex != b.spanIndex)
            return a.spanIndex > b.spanIndex;
        return boolean_support::descendingKey(a.parameter) > boolean_support::descendingKey(b.parameter);
    });

    // Each crossing cuts its span; the crossings still to come on that span
    // then lie on its first part, which keeps the span's number, so their
    // parameters are taken onto that part. One at the very same parameter
    // (a third span through the same spot) lands on the new end point and
    // cuts nothing more. The cuts are gathered first and made in one pass,
    // which numbers the new points and the spans once.
    std::vector<std::uint32_t> inserted;
    std::uint64_t spanTotal = 0;
    if (!graphic->spansNumberedInOrder(spanTotal)) {
        cutCrossingsOneAtATime(*graphic, crossings, inserted);
    } else {
        std::vector<Graphic::SpanCut> cuts;
        // The crossings come by falling span number, so the segment of each
        // is found walking the segments backwards once.
        std::size_t below = graphic->segments.size();
        for (std::size_t i = 0; i < crossings.size(); ++i) {
            const SpanCrossing c = crossings[i];
            if (!(boolean_support::kLowestInsert < c.parameter && c.parameter < boolean_support::kHighestInsert))
                continue;
            // The numbering holds, so only a number past the last span
            // finds no segment; a segment without a graphic cuts nothing.
            if (c.spanIndex >= spanTotal)
                continue;
            while (below > 0 && graphic->segments[below - 1].startIndex() > c.spanIndex)
                --below;
            const Segment& segment = below > 0 && graphic->segments[below - 1].containsSpanIndex(c.spanIndex)
                ? graphic->segments[below - 1]
                : graphic->segmentForSpanIndex(c.spanIndex);
            if (!segment.graphic)
                continue;
            cuts.push_back(Graphic::SpanCut {c.spanIndex, c.parameter});
            for (std::size_t k = i + 1; k < crossings.size() && crossings[k].spanIndex == c.spanIndex; ++k)
                if (crossings[k].parameter <= c.parameter)
                    crossings[k].parameter /= c.parameter;
        }
        const std::vector<std::uint32_t> made = graphic->insertPointsInSpans(cuts);
        inserted.reserve(made.size());
        for (std::uint32_t point : made)
            if (point != NoIndex)
                inserted.push_back(point);
    }
    graphic->recalculate();

    // A closed outline is opened at the first crossing point it passes:
    // the general split only turns a closed segment that nothing else
    // touches to start there, so a single outline crossing itself (a star
    // drawn as one path) would never be cut. Its two ends get separate
    // points at the same place, which the merge below joins again.
    std::vector<bool> isInserted(graphic->points.size(), false);
    for (std::uint32_t point : inserted)
        if (point < isInserted.size())
            isInserted[point] = true;
    for (Segment& segment : graphic->segments) {
        if (segment.spans.empty() || !segment.closed())
            continue;
        std::size_t first = segment.spans.size();
        for (std::size_t k = 0; k < segment.spans.size(); ++k) {
            if (segment.spans[k].startPoint < isInserted.size() && isInserted[segment.spans[k].startPoint]) {
                first = k;
                break;
            }
        }
        if (first == segment.spans.size())
            continue;
        if (first != 0)
            segment.rotateSpans(std::uint32_t(first));
        const std::uint32_t start = segment.firstPointIndex();
        if (start >= graphic->points.size())
            continue;
        const std::uint32_t copy = graphic->addPoint(graphic->points[start]);
        segment.spans.back().endPoint = copy;
    }
    graphic->recalculate();

    {
        // The builder keeps which segments pass each point, so a split
        // visits those rather than every segment.
        GraphicBuilder splitter(graphic);
        splitter.splitSegmentsAtPoints(inserted);
    }
    // Merging the points that meet at each crossing leaves the ones it
    // replaced unnamed; they go, while points that no span used before
    // (drawn on their own) stay.
    const std::vector<bool> usedBefore = pointsInUse(*graphic);
    graphic->removeDuplicatePoints();
    std::vector<bool> drop = pointsInUse(*graphic);
    for (std::size_t i = 0; i < drop.size(); ++i)
        drop[i] = usedBefore[i] && !drop[i];
    removeDroppedPoints(*graphic, drop);
    graphic->recalculate();
}

void GraphicSelfIntersector::doRemoveIntersecting() {}

} // namespace krel
