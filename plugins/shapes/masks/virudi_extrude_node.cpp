#include "plugins/shapes/masks/virudi_extrude_node.h"

#include "plugins/shapes/masks/mask_node_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/point_d_parameter.h"

#include "kernel/boolean/graphic_self_intersector.h"
#include "kernel/editing/graphic_offsetter.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/graphic/graphic_hierarchy_iterator.h"
#include "kernel/graphic/graphics_utilities.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <vector>

namespace krel::shapes {

const QByteArray VirudiExtrudeNode::IdType = QByteArrayLiteral("krel.plugin.node.extrude_component");

namespace {

constexpr ParameterRow VirudiExtrudeSheet[] = {
    {VirudiExtrudeNode::DirectionParameter, common(DirectionText)},
    {VirudiExtrudeNode::SelfIntersectParameter, plain("Self Intersect")},
    {VirudiExtrudeNode::RemoveInternalParameter, plain("Remove Interal")},
    {VirudiExtrudeNode::InsetParameter, plain("Inset")},
};

} // namespace

VirudiExtrudeNode::VirudiExtrudeNode() : ParameterSheetNode<MaskedVirudiModifierNode>(IdType, VirudiExtrudeSheet) {}

void VirudiExtrudeNode::addOwnParameters()
{
    addParameter(new PointDParameter(DirectionParameter, point_d(20.0, -20.0), ValueDirtyFlags));
    addParameter(new BoolParameter(SelfIntersectParameter, true, ValueDirtyFlags, 1, DataBool));
    addParameter(new BoolParameter(RemoveInternalParameter, false, ValueDirtyFlags, 1, DataBool));
    addParameter(new DoubleParameter(InsetParameter, 0, ValueDirtyFlags));
    if (MaskParameter* mask = maskParameter())
        mask->setType(SpanComponent);
}

void VirudiExtrudeNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    addIdsGroup(cache, layout, IdType, {DirectionParameter, SelfIntersectParameter, InsetParameter});
    MaskedVirudiModifierNode::layoutModifierParameters(cache, layout);
}

namespace {

constexpr double kExtrudePi = 3.141592653589793;
constexpr double kExtrudeTwoPi = 6.283185307179586;

// Whether the chord a -> b runs along `angle` either way, within
// `tolerance`. The differences are deliberately not wrapped: a direction
// near ±pi matches only from its own side.
bool chordParallel(const point_d& a, const point_d& b, double angle, double tolerance)
{
    const double forward = std::atan2(b.y - a.y, b.x - a.x);
    double backward = forward + kExtrudePi;
    if (backward > kExtrudePi)
        backward -= kExtrudeTwoPi;
    return std::abs(forward - angle) < tolerance || std::abs(backward - angle) < tolerance;
}

} // namespace

bool VirudiExtrudeNode::findNormal(const Span& span, double angle, double tolerance, int steps, int start,
                                   double* t, int* index) const
{
    point_d previous = span.pointAtPercent(double(start - 1) / steps);
    if (start >= steps - 1)
        return false;
    for (int k = start; k <= steps - 2; ++k) {
        const point_d current = span.pointAtPercent(double(k) / steps);
        if (chordParallel(previous, current, angle, tolerance)) {
            if (t)
                *t = (k + 0.5) / steps;
            if (index)
                *index = k;
            return true;
        }
        previous = current;
    }
    return false;
}

bool VirudiExtrudeNode::splitParameter(const Span& span, double angle, double* t) const
{
    if (span.type != Span::Curve)
        return false;
    point_d previous = span.pointAtPercent(-0.125);
    int coarse = -1;
    for (int i = 0; i <= 6; ++i) {
        const point_d current = span.pointAtPercent(i / 8.0);
        if (chordParallel(previous, current, angle, 0.5)) {
            coarse = i;
            break;
        }
        previous = current;
    }
    if (coarse < 0)
        return false;
    int fine = 0;
    if (!findNormal(span, angle, 0.1, 32, 4 * coarse, nullptr, &fine))
        return false;
    double at = 0.0;
    if (!findNormal(span, angle, 0.025, 128, 4 * fine, &at, nullptr))
        return false;
    if (!(at > 0.005 && at < 0.995))
        return false;
    *t = at;
    return true;
}

namespace {

// The cuts of the curve spans of the graphic's outline, at most one per
// span, largest span number first.
QVector<InsertData> extrudeCuts(const VirudiExtrudeNode& node, const Graphic& g, double angle)
{
    QVector<InsertData> cuts;
    std::vector<bool> seen(std::size_t(g.spanCount), false);
    for (const PathSegment& entry : g.exteriorPath().segments) {
        if (entry.segment >= g.segments.size())
            continue;
        const Segment& segment = g.segments[entry.segment];
        for (std::size_t position = 0; position < segment.spans.size(); ++position) {
            const std::uint32_t number = segment.startIndex() + std::uint32_t(position);
            // A segment the outline visits twice is still cut once.
            if (number < seen.size()) {
                if (seen[number])
                    continue;
                seen[number] = true;
            }
            double t = 0.0;
            if (node.splitParameter(segment.spans[position], angle, &t))
                cuts.append({number, t});
        }
    }
    std::stable_sort(cuts.begin(), cuts.end(),
                     [](const InsertData& a, const InsertData& b) { return a.spanIndex > b.spanIndex; });
    return cuts;
}

// Cuts the spans and keeps `selected` (a points mask) on the same points:
// a point inserted after the cut span's start point moves the later
// indices up and is selected with that start point; a point appended at
// the end is selected when the start point is.
void applyExtrudeCuts(Graphic& g, const QVector<InsertData>& cuts, ComponentMask& selected)
{
    for (const InsertData& cut : cuts) {
        Segment& segment = g.segmentForSpanIndex(cut.spanIndex);
        if (!segment.containsSpanIndex(cut.spanIndex))
            continue;
        const Span& span = segment.spanAtIndex(cut.spanIndex);
        const std::uint32_t start = span.startPoint;
        const std::uint32_t count = std::uint32_t(g.points.size());
        std::uint32_t added = NoIndex;
        segment.splitSpanAtPercent(cut.spanIndex, cut.t, &added);
        if (added == NoIndex)
            continue;
        if (g.points.size() > count && added < count) {
            selected.insert(start, 1);
        } else if (selected[start]) {
            selected.setIndex(added, true);
        }
    }
}

} // namespace

void VirudiExtrudeNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                        GraphicMask& output, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    output = GraphicMask(PointComponent);
    const point_d direction = cache->pointValue(DirectionParameter);
    const double angle = std::atan2(direction.y, direction.x);
    const double inset = cache->doubleValue(InsetParameter);
    const bool selfIntersect = cache->boolValue(SelfIntersectParameter);
    const GraphicMask points = input.converted(*graphic, PointComponent);

    // Every graphic is listed before any changes, so that no graphic's
    // merged copy is walked and extruded again.
    std::vector<Graphic*> graphics;
    for (const GraphicHierarchyIterator::Entry& entry : GraphicHierarchyIterator(graphic))
        graphics.push_back(entry.graphic);

    for (Graphic* g : graphics) {
        if (g->points.empty())
            continue;
        ComponentMask selected = points.maskForGraphic(*g);
        // The children stay out while the graphic's own outline is worked
        // on: the copy, the inset and the clean-up concern its own content,
        // and each child has its own turn. The list nodes keep their
        // addresses, so the children's entries above stay valid.
        std::list<Graphic> children;
        children.swap(g->children);

        applyExtrudeCuts(*g, extrudeCuts(*this, *g, angle), selected);
        g->recalculate();
        Graphic front(*g);
        if (inset != 0.0 && g->spanCount > 0) {
            GraphicMask spans(SpanComponent);
            spans.maskForGraphic(*g).fill(std::uint32_t(g->spanCount - 1), true);
            GraphicOffsetter offsetter(*g);
            offsetter.setMask(spans);
            offsetter.offset(inset);
            g->recalculate();
        }
        front.transform(trans_affine::translation(direction.x, direction.y));
        const std::uint32_t base = std::uint32_t(g->points.size());
        g->mergeGraphic(front, trans_affine());
        {
            GraphicBuilder builder(g);
            for (unsigned int i : selected.toVector(base)) {
                builder.moveToIndex(i);
                builder.lineToIndex(base + i, 1);
            }
            builder.endGraphic();
        }
        g->optimizeSegments();
        g->recalculate();
        if (selfIntersect) {
            GraphicSelfIntersector intersector(g);
            GraphicsUtilities::removeStumps(*g);
        }
        children.swap(g->children);
    }
    graphic->rebuildBounds(true);
}

} // namespace krel::shapes
