/*
 * Duplicates the selected components by copying the whole graphic, stripping the copy down to the
 * selection, shifting it and merging it back. The node's output selection is found by counting
 * components before and after the merge, so it relies on merged components being appended at the
 * end. The modifier does no geometry edits itself: on each mouse move it writes the drag's offset
 * into the node's parameter, from which evaluation starts afresh.
 */
#include "plugins/shapes/edits/clone_component_node.h"

#include "plugins/shapes/edits/remove_span_node.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/node.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/tools/tool_context.h"

#include "kernel/graphic/graphic.h"

#include <cmath>

namespace krel::shapes {

const QByteArray CloneComponentNode::IdType = QByteArrayLiteral("krel.plugin.node.clone_component");

namespace {

constexpr ParameterRow CloneComponentSheet[] = {
    {CloneComponentNode::OffsetParameter, common(CommonPosition)},
    {CloneComponentNode::KindParameter, common(CommonMode)},
};

// Counts in the unit of the clone kind, so that evaluateGraphic can use the numbers directly as
// indices. An unknown kind counts as 0 both before and after the merge and so selects nothing.
std::uint64_t clonedKindCount(const Graphic& g, int kind)
{
    switch (kind) {
    case CloneComponentNode::ClonePoints: return g.points.size();
    case CloneComponentNode::CloneSpans: return g.spanCount;
    case CloneComponentNode::CloneSegments: return g.segments.size();
    case CloneComponentNode::ClonePaths: return g.paths.size();
    default: return 0;
    }
}

// Finds the graphic in the work copy that a mask entry refers to. A failed lookup gives null, and
// the callers skip that entry.
Graphic* cloneGraphicIn(Graphic& root, const GraphicId& id)
{
    Graphic* g = nullptr;
    if (!Graphic::graphicForGraphicId(id, root, &g))
        return nullptr;
    return g;
}

// Cuts the work copy down to the selected components of `kind`.
void keepSelectedForClone(Graphic& work, const GraphicMask& input, GraphicMask& output, int kind)
{
    // Points are kept by collecting them and rebuilding the graphic from them alone, which drops
    // the spans. The other kinds go the opposite way: the selection is inverted and everything
    // outside it is deleted, so the kept parts stay connected.
    switch (kind) {
    case CloneComponentNode::ClonePoints:
        for (const ComponentMask& entry : input.converted(work, PointComponent).masks) {
            Graphic* g = cloneGraphicIn(work, entry.graphicId);
            if (!g)
                continue;
            std::vector<point_d> kept;
            for (unsigned int i : entry.toVector(unsigned(g->points.size())))
                kept.push_back(g->points[i]);
            // The kept points are copied out first, because clearing the graphic empties the array
            // they come from.
            g->clear();
            g->insertPoints(kept, 0);
        }
        break;
    case CloneComponentNode::CloneSpans: {
        GraphicMask others = input.converted(work, SpanComponent);
        others.invert(&work);
        output.clear();
        removeSelectedSpans(work, others, true);
        break;
    }
    case CloneComponentNode::CloneSegments:
    case CloneComponentNode::ClonePaths: {
        const bool segments = kind == CloneComponentNode::CloneSegments;
        // With paths 0, 1 and 2 and only 1 selected, the inverted mask holds 0 and 2. Those are
        // deleted, and the selected path remains as the copy's only one.
        GraphicMask others = input.converted(work, segments ? SegmentComponent : PathComponent);
        others.invert(&work);
        output.clear();
        for (const ComponentMask& entry : others.masks) {
            Graphic* g = cloneGraphicIn(work, entry.graphicId);
            if (!g)
                continue;
            if (segments)
                g->deleteSegments(entry.toVector(unsigned(g->segments.size())));
            else
                g->deletePaths(entry.toVector(unsigned(g->paths.size())));
            g->optimizeSegments();
            g->recalculate();
        }
        break;
    }
    default: break;
    }
}

} // namespace

CloneComponentNode::CloneComponentNode() : SheetModifierNode(IdType, CloneComponentSheet) {}

void CloneComponentNode::addOwnParameters()
{
    addParameter(new PointDParameter(OffsetParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    // The options stand in the order of CloneKind, 0 to 3, since the stored integer is compared
    // with that enum.
    addParameter(new OptionParameter(KindParameter,
                                     translatedOptions(IdType + ".kinds",
                                                       {QStringLiteral("Point"), QStringLiteral("Span"),
                                                        QStringLiteral("Segment"), QStringLiteral("Path")}),
                                     ClonePoints, ValueDirtyFlags));
}

void CloneComponentNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                         GraphicMask& output, const EvaluationContext&) const
{
    if (input.masks.empty())
        return;
    Graphic& g = *graphic;
    const int kind = cache->integerValue(KindParameter);
    // The work copy is taken whole, so the selection's indices mean the same
    // components in it.
    Graphic work(g);
    keepSelectedForClone(work, input, output, kind);
    const point_d d = cache->pointValue(OffsetParameter);
    work.transform(trans_affine(1.0, 0.0, 0.0, 1.0, d.x, d.y));
    // The first count has to be taken before the merge. With 4 points and 2 clones the counts are
    // 4 and 6, and the range 4 to 5 is selected. If nothing was added, the test below also keeps
    // c1 - 1 from wrapping round at zero.
    const std::uint64_t c0 = clonedKindCount(g, kind);
    g.mergeGraphic(work, trans_affine());
    const std::uint64_t c1 = clonedKindCount(g, kind);
    // Only what the merge added: the range's end is inclusive.
    if (c1 > c0)
        output.maskForGraphic(g).setRange(unsigned(c0), unsigned(c1 - 1), true);
}

// ---- CloneComponentModifier ----

int CloneComponentModifier::mousePressEvent(const ToolContext& context)
{
    const Graphic* g = context.info.graphic;
    if (!g || !dynamic_cast<SceneNodeCache*>(context.info.cache))
        return 0;
    m_transform = pickedGraphicToScene(context);
    point_d p(0.0, 0.0);
    const qint32 i = context.info.pointIndex;
    // A press that hit no point has an index outside the array; the origin then stands in for the
    // point's position.
    if (i >= 0 && std::size_t(i) < g->points.size())
        p = m_transform.map(g->points[std::size_t(i)]);
    // Remembers how far from the point the pointer took hold, so that snapping during the drag
    // acts on the point and not on the pointer.
    m_grabOffset = point_d(context.scenePosition.x - p.x, context.scenePosition.y - p.y);
    return 1;
}

void CloneComponentModifier::mouseMoveEvent(const ToolContext& context)
{
    if (!editedNode())
        return;
    const trans_affine back = m_transform.inverted();
    const point_d at = back.map(context.scenePosition);
    const point_d s = snappedPoint(context, point_d(at.x - m_grabOffset.x, at.y - m_grabOffset.y));
    const point_d from = back.map(context.pressScenePosition);
    // Adding the grab offset back undoes its subtraction before the snap. With an identity
    // transform, a press at (12, 5) on a point at (10, 5) gives a grab of (2, 0); moving to (15,
    // 5) without snapping gives s = (13, 5) and v = 2 + 13 - 12 = 3 in x.
    const point_d v =
        axisLockedOffset(context, point_d(m_grabOffset.x + s.x - from.x, m_grabOffset.y + s.y - from.y));
    // The offset is measured from the press, not from the last move, so each write replaces the
    // previous one and nothing accumulates.
    editedNode()->setParameterValue(CloneComponentNode::OffsetParameter, pointVariant(v));
    showTextFeedback(QStringLiteral("Clone: ") + feedbackNumber(v.x) + QLatin1Char(' ') + feedbackNumber(v.y));
}

} // namespace krel::shapes
