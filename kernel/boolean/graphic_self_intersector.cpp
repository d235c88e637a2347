#include "kernel/boolean/graphic_self_intersector.h"

#include "kernel/boolean/boolean_support.h"
#include "kernel/geometry/fb_bezier_intersection.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/span_curves.h"

#include <algorithm>
#include <memory>

namespace krel {

namespace {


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
    std::int32_t number = 0;
    for (const Segment& s : graphic->segments) {
        for (const Span& span : s.spans) {
            curves.push_back(fbCurveFromSpan(span));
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
    for (FBBezierCurve& q : curves) {
        for (FBBezierCurve& p : curves) {
            // Spans meeting at a vertex (neighbours included) are never
            // searched: their common point is no crossing.
            if (p.spanIndex() == q.spanIndex())
                continue;
            if (p.startPointIndex() == q.startPointIndex() || p.endPointIndex() == q.endPointIndex()
                || p.startPointIndex() == q.endPointIndex() || p.endPointIndex() == q.startPointIndex())
                continue;
            q.intersectionsWithBezierCurve(&p, nullptr, record);
        }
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

    std::vector<std::uint32_t> inserted;
    for (std::size_t i = 0; i < crossings.size(); ++i) {
        const SpanCrossing c = crossings[i];
        if (!(boolean_support::kLowestInsert < c.parameter && c.parameter < boolean_support::kHighestInsert))
            continue;
        Segment& segment = graphic->segmentForSpanIndex(c.spanIndex);
        if (&segment == &graphic->emptySegment)
            continue;
        const std::uint32_t point = segment.insertPoint(segment.spanAtIndex(c.spanIndex), c.parameter);
        if (point == NoIndex)
            continue;
        for (std::uint32_t& earlier : inserted)
            if (earlier >= point)
                ++earlier;
        inserted.push_back(point);
        graphic->reindexSpans();
        // The crossings still to come on this span now lie on its first
        // part, which keeps the span's number. One at the very same
        // parameter (a third span through the same spot) lands on the new
        // end point and inserts nothing more.
        for (std::size_t k = i + 1; k < crossings.size(); ++k)
            if (crossings[k].spanIndex == c.spanIndex && crossings[k].parameter <= c.parameter)
                crossings[k].parameter /= c.parameter;
    }
    graphic->recalculate();

    for (std::uint32_t point : inserted)
        graphic->splitSegmentsAtPoint(point);
    graphic->removeDuplicatePoints();
    graphic->recalculate();
}

void GraphicSelfIntersector::doRemoveIntersecting() {}

} // namespace krel
