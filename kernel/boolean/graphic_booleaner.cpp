#include "kernel/boolean/graphic_booleaner.h"

#include "kernel/boolean/boolean_support.h"
#include "kernel/geometry/fb_bezier_intersection.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphics_utilities.h"
#include "kernel/graphic/span_curves.h"

#include <algorithm>
#include <cmath>

namespace krel {

namespace {

// Crossings this close to a span's end are not cut into the span: the end
// point itself serves.
// Crossings closer than one unit (squared distance) count as one.
constexpr double kDuplicateDistanceSquared = 1.0;

double squaredDistance(const point_d& a, const point_d& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

std::int32_t spanIndexOf(const FBBezierCurve* curve) { return curve ? curve->spanIndex() : -1; }

// Descending by span index (unsigned) of the chosen curve, then by
// parameter; NaN parameters sort last so the order stays strict.
bool comesFirst(const FBBezierIntersection* a, const FBBezierIntersection* b, bool first)
{
    const std::uint32_t ia = std::uint32_t(spanIndexOf(first ? a->curve1 : a->curve2));
    const std::uint32_t ib = std::uint32_t(spanIndexOf(first ? b->curve1 : b->curve2));
    if (ia != ib)
        return ia > ib;
    return boolean_support::descendingKey(first ? a->parameter1 : a->parameter2)
        > boolean_support::descendingKey(first ? b->parameter1 : b->parameter2);
}

// Position of a curve inside its list, or npos when it is not one of them.
std::size_t curvePosition(const std::vector<FBBezierCurve>& curves, const FBBezierCurve* curve)
{
    if (!curve || curves.empty())
        return std::size_t(-1);
    const FBBezierCurve* begin = curves.data();
    if (curve < begin || curve >= begin + curves.size())
        return std::size_t(-1);
    return std::size_t(curve - begin);
}

void buildCurves(const Graphic& g, std::vector<FBBezierCurve>& curves)
{
    std::size_t count = 0;
    for (const Segment& s : g.segments)
        count += s.spans.size();
    curves.reserve(count);
    for (const Segment& s : g.segments)
        for (const Span& span : s.spans)
            curves.push_back(fbCurveFromSpan(span));
}

} // namespace

GraphicBooleaner::GraphicBooleaner(Graphic* a, Graphic* b, BooleanMode m) : graphicA(a), mode(m)
{
    if (!a)
        return;
    initialA = std::make_unique<Graphic>(*a);
    graphicB = b ? std::make_unique<Graphic>(*b) : std::make_unique<Graphic>();

    buildCurves(*graphicA, curves1);
    buildCurves(*graphicB, curves2);
    m_inserted1.assign(curves1.size(), 0);
    m_inserted2.assign(curves2.size(), 0);

    findIntersections();

    switch (mode) {
    case Union:
        doIntersect();
        doUnion();
        break;
    case SubtractAMinusB:
        doIntersect();
        doSubtract(false);
        break;
    case SubtractBMinusA:
        doIntersect();
        doSubtract(true);
        break;
    case Intersection:
        doIntersect();
        break;
    case IntersectionRemove:
        doIntersect();
        doRemoveIntersecting();
        break;
    case CreatePoints:
        createPoints();
        break;
    case RemoveStubs:
        doIntersect();
        doRemoveStubs();
        break;
    case FindIntersections:
    default:
        break;
    }
}

GraphicBooleaner::~GraphicBooleaner() = default;

std::vector<unsigned int> GraphicBooleaner::intersectedSpans() const
{
    std::vector<unsigned int> out;
    out.reserve(intersections.size());
    for (const auto& i : intersections)
        out.push_back(unsigned(spanIndexOf(i->curve1)));
    return out;
}

void GraphicBooleaner::findIntersections()
{
    const FBCurveIntersectionBlock keep = [this](FBBezierIntersection* found, bool* stop) {
        // The search hands over each crossing it reports.
        std::unique_ptr<FBBezierIntersection> owned(found);
        found->computeCurve1();
        bool duplicate = false;
        for (const auto& kept : intersections) {
            kept->computeCurve1();
            if (squaredDistance(kept->point, found->point) < kDuplicateDistanceSquared) {
                duplicate = true;
                break;
            }
        }
        if (!duplicate)
            intersections.push_back(std::move(owned));
        // Every crossing is wanted, so the search never stops early.
        *stop = false;
    };
    for (FBBezierCurve& us : curves1)
        for (FBBezierCurve& them : curves2)
            us.intersectionsWithBezierCurve(&them, nullptr, keep);
}

void GraphicBooleaner::createPoints()
{
    if (!graphicA)
        return;
    graphicA->clear();
    for (const auto& i : intersections) {
        i->computeCurve1();
        graphicA->addPoint(i->point);
    }
    graphicA->recalculate();
}

// Cuts every span of `graphic` at the crossings on it (highest span and
// parameter first, so the spans still to be cut keep their numbers) and
// records the new points in the intersections.
void GraphicBooleaner::insertCrossingPoints(Graphic& graphic, std::vector<FBBezierCurve>& curves, bool first)
{
    std::vector<unsigned int>& inserted = first ? m_inserted1 : m_inserted2;
    std::sort(intersections.begin(), intersections.end(),
              [first](const std::unique_ptr<FBBezierIntersection>& a, const std::unique_ptr<FBBezierIntersection>& b) {
                  return comesFirst(a.get(), b.get(), first);
              });

    for (const auto& r : intersections) {
        const double t = first ? r->parameter1 : r->parameter2;
        if (!(boolean_support::kLowestInsert < t && t < boolean_support::kHighestInsert))
            continue;
        FBBezierCurve* curve = first ? r->curve1 : r->curve2;
        const std::size_t position = curvePosition(curves, curve);
        if (position == std::size_t(-1) || curve->spanIndex() < 0)
            continue;
        const std::uint32_t k = std::uint32_t(curve->spanIndex());
        Segment& segment = graphic.segmentForSpanIndex(k);
        if (&segment == &graphic.emptySegment)
            continue;
        const std::uint32_t c = segment.insertPoint(segment.spanAtIndex(k), t);
        if (c == NoIndex)
            continue;
        graphic.reindexSpans();

        for (const auto& o : intersections) {
            if (o == r)
                continue;
            if ((first ? o->curve1 : o->curve2) == curve) {
                double& p = first ? o->parameter1 : o->parameter2;
                p = p < t ? p / t : (p - t) / (1.0 - t);
            }
            std::int32_t& index = first ? o->pointIndex1 : o->pointIndex2;
            if (index != -1 && std::uint32_t(index) >= c)
                ++index;
        }
        for (FBBezierCurve& other : curves)
            if (other.spanIndex() > std::int32_t(k))
                other.setSpanIndex(other.spanIndex() + 1);
        ++inserted[position];
        (first ? r->pointIndex1 : r->pointIndex2) = std::int32_t(c);
    }
    graphic.recalculate();
}

// Crossings at a span's end point take that point instead of a new one.
void GraphicBooleaner::findEndPointIndices()
{
    auto endPoint = [](Graphic& graphic, const std::vector<FBBezierCurve>& curves,
                       const std::vector<unsigned int>& inserted, const FBBezierCurve* curve, double t,
                       const point_d& at) -> std::int32_t {
        const std::size_t position = curvePosition(curves, curve);
        if (position == std::size_t(-1) || curve->spanIndex() < 0)
            return -1;
        std::uint32_t number = std::uint32_t(curve->spanIndex());
        if (t > boolean_support::kHighestInsert)
            number += inserted[position];
        const Segment& segment = graphic.segmentForSpanIndex(number);
        if (&segment == &graphic.emptySegment)
            return -1;
        const Span& span = segment.spanAtIndex(number);
        const std::uint32_t chosen = squaredDistance(at, span.endPosition) <= squaredDistance(at, span.startPosition)
            ? span.endPoint
            : span.startPoint;
        if (chosen >= graphic.points.size() || chosen > std::uint32_t(INT32_MAX))
            return -1;
        return std::int32_t(chosen);
    };

    for (const auto& r : intersections) {
        const bool atEnd1 = r->parameter1 < boolean_support::kLowestInsert || r->parameter1 > boolean_support::kHighestInsert;
        if (r->pointIndex1 == -1 && atEnd1) {
            r->computeCurve1();
            r->pointIndex1 = endPoint(*graphicA, curves1, m_inserted1, r->curve1, r->parameter1, r->point);
        }
        const bool atEnd2 = r->parameter2 < boolean_support::kLowestInsert || r->parameter2 > boolean_support::kHighestInsert;
        if (r->pointIndex2 == -1 && atEnd2) {
            r->computeCurve1();
            r->pointIndex2 = endPoint(*graphicB, curves2, m_inserted2, r->curve2, r->parameter2, r->point);
        }
    }
}

void GraphicBooleaner::doIntersect()
{
    if (!graphicA || !graphicB)
        return;
    insertCrossingPoints(*graphicA, curves1, true);
    insertCrossingPoints(*graphicB, curves2, false);
    findEndPointIndices();
    populateBooleanSegments();

    const std::uint32_t n = std::uint32_t(graphicA->points.size());
    const std::size_t pointsOfB = graphicB->points.size();
    graphicA->mergeGraphic(*graphicB, trans_affine());

    for (const auto& r : intersections) {
        if (r->pointIndex1 == -1 || r->pointIndex2 == -1)
            continue;
        if (std::uint32_t(r->pointIndex1) >= n || std::size_t(r->pointIndex2) >= pointsOfB)
            continue;
        graphicA->replacePoint(n + std::uint32_t(r->pointIndex2), std::uint32_t(r->pointIndex1));
    }

    std::sort(intersections.begin(), intersections.end(), [](const std::unique_ptr<FBBezierIntersection>& a, const std::unique_ptr<FBBezierIntersection>& b) {
        return std::uint32_t(a->pointIndex2) > std::uint32_t(b->pointIndex2);
    });
    for (const auto& r : intersections) {
        if (r->pointIndex1 == -1)
            continue;
        for (unsigned int v : graphicA->splitSegmentsAtPoint(std::uint32_t(r->pointIndex1))) {
            // The list stays parallel to A's segments: the new piece inherits
            // its source's flags.
            const BooleanSegment copy = v < booleanSegments.size() ? booleanSegments[v] : BooleanSegment {v};
            booleanSegments.push_back(copy);
        }
    }
    graphicA->recalculate();
}

void GraphicBooleaner::populateBooleanSegments()
{
    booleanSegments.clear();
    if (!graphicA || !graphicB)
        return;
    const std::size_t countA = graphicA->segments.size();
    for (std::size_t i = 0; i < countA; ++i)
        booleanSegments.push_back(BooleanSegment {std::uint32_t(i), false, true, false, false});
    for (const PathSegment& e : graphicA->exteriorPath().segments)
        if (e.segment < countA)
            booleanSegments[e.segment].onExteriorA = true;

    std::vector<BooleanSegment> fromB;
    for (std::size_t j = 0; j < graphicB->segments.size(); ++j)
        fromB.push_back(BooleanSegment {std::uint32_t(countA + j), false, false, false, true});
    for (const PathSegment& e : graphicB->exteriorPath().segments)
        if (e.segment < fromB.size())
            fromB[e.segment].onExteriorB = true;
    booleanSegments.insert(booleanSegments.end(), fromB.begin(), fromB.end());
}

void GraphicBooleaner::findOverlaps()
{
    if (!graphicA || !graphicB || !initialA)
        return;
    const std::size_t count = std::min(booleanSegments.size(), graphicA->segments.size());
    for (std::size_t i = 0; i < count; ++i) {
        BooleanSegment& record = booleanSegments[i];
        const Segment& segment = graphicA->segments[i];
        if (segment.spans.empty())
            continue;
        const Span& span = segment.first();
        if (record.inA) {
            record.inB = GraphicsUtilities::graphicContainsPointLegacy(graphicB.get(), span.pointAtPercent(0.2))
                || GraphicsUtilities::graphicContainsPointLegacy(graphicB.get(), span.pointAtPercent(0.8));
        } else if (record.inB) {
            record.inA = GraphicsUtilities::graphicContainsPointLegacy(initialA.get(), span.pointAtPercent(0.2))
                || GraphicsUtilities::graphicContainsPointLegacy(initialA.get(), span.pointAtPercent(0.8));
        }
    }
}

void GraphicBooleaner::removeAndTidy(const std::vector<unsigned int>& positions)
{
    graphicA->removeSegments(positions);
    graphicA->optimizeSegments();
    graphicA->removeUnusedPoints();
    graphicA->recalculate();
}

void GraphicBooleaner::doUnion()
{
    if (!graphicA)
        return;
    findOverlaps();
    std::vector<unsigned int> rejected;
    for (std::size_t i = 0; i < booleanSegments.size(); ++i)
        if (booleanSegments[i].inA && booleanSegments[i].inB)
            rejected.push_back(unsigned(i));
    removeAndTidy(rejected);
}

void GraphicBooleaner::doSubtract(bool bMinusA)
{
    if (!graphicA)
        return;
    findOverlaps();
    std::vector<unsigned int> rejected;
    for (std::size_t i = 0; i < booleanSegments.size(); ++i) {
        const BooleanSegment& r = booleanSegments[i];
        const bool remove = bMinusA ? (r.inA && (!r.onExteriorA || !r.inB)) : (r.inB && (!r.onExteriorB || !r.inA));
        if (remove)
            rejected.push_back(unsigned(i));
    }
    removeAndTidy(rejected);
}

void GraphicBooleaner::doRemoveIntersecting()
{
    if (!graphicA)
        return;
    findOverlaps();
    std::vector<unsigned int> rejected;
    for (std::size_t i = 0; i < booleanSegments.size(); ++i) {
        const BooleanSegment& r = booleanSegments[i];
        if (r.onExteriorA == r.inA && r.onExteriorB == r.inB)
            rejected.push_back(unsigned(i));
    }
    removeAndTidy(rejected);
}

void GraphicBooleaner::doRemoveStubs()
{
    if (!graphicA)
        return;
    std::vector<unsigned int> stubs;
    const std::size_t count = std::min(booleanSegments.size(), graphicA->segments.size());
    for (std::size_t i = 0; i < count; ++i) {
        const BooleanSegment& r = booleanSegments[i];
        const Segment& segment = graphicA->segments[i];
        if (!r.inA || r.inB || segment.spans.empty())
            continue;
        if (graphicA->segmentsWithEndPoint(segment.firstPointIndex(), true).size() == 1
            || graphicA->segmentsWithEndPoint(segment.lastPointIndex(), true).size() == 1)
            stubs.push_back(unsigned(i));
    }
    // A line crossing its partner once leaves two free pieces: only the
    // shorter one goes.
    if (intersections.size() < 2 && stubs.size() == 2) {
        const double first = graphicA->segments[stubs[0]].length;
        const double second = graphicA->segments[stubs[1]].length;
        if (second < first)
            stubs.erase(stubs.begin());
        else
            stubs.pop_back();
    }
    removeAndTidy(stubs);
}

} // namespace krel
