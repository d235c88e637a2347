/*
 * Separates selected paths from their graphics and moves them by an offset. Evaluation first
 * detaches, recording the resulting paths in the output mask, then converts that mask to points
 * and shifts them. The modifier turns a drag into the offset parameter and leaves the geometry to
 * the node.
 */
#include "plugins/shapes/edits/detach_path_node.h"

#include "plugins/shapes/edits/drawing_support.h"
#include "plugins/shapes/plugin/mask_component_iterator.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/node.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/tools/tool_context.h"

#include "kernel/geometry/fuzzy_equal.h"
#include "kernel/graphic/graphic.h"

namespace krel::shapes {

const QByteArray DetachPathNode::IdType = QByteArrayLiteral("krel.plugin.node.detach_path");

namespace {

constexpr ParameterRow DetachPathSheet[] = {
    {DetachPathNode::OffsetParameter, common(CommonPosition)},
};

} // namespace

DetachPathNode::DetachPathNode() : SheetModifierNode(IdType, DetachPathSheet) {}

void DetachPathNode::addOwnParameters()
{
    addParameter(new PointDParameter(OffsetParameter, point_d(0.0, 0.0), ValueDirtyFlags));
}

void DetachPathNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                     GraphicMask& output, const EvaluationContext&) const
{
    Graphic& top = *graphic;
    // The selection is converted before the first detach, while its indices still match the
    // incoming graphic.
    const GraphicMask paths = input.converted(top, PathComponent);
    output.clear();
    output.component = PathComponent;
    // Only the first selected path of each graphic is detached.
    for (MaskComponentGraphicIterator<PathComponent> it(paths, top); it.graphicValid; it.nextGraphic()) {
        Graphic& g = *it.graphic;
        ComponentMask& entry = output.maskForGraphic(g);
        if (!it.componentValid)
            continue;
        const std::uint32_t k = g.detachPath(g.paths[it.index]);
        // The detached path may have a new index, so the one that detachPath returns is selected,
        // not the index from the input. NoIndex means that there is no path to select.
        if (k != NoIndex)
            entry.setIndex(k, true);
    }
    // Taken from the output mask after detaching, so only points of the detached paths are moved.
    const GraphicMask points = output.converted(top, PointComponent);
    const point_d d = cache->pointValue(OffsetParameter);
    // With no offset the detached paths stay where they are; the output selection is already
    // complete at this point.
    if (fuzzyEqual(d.x, 0.0) && fuzzyEqual(d.y, 0.0))
        return;
    const Graphic* current = nullptr;
    point_d step(0.0, 0.0);
    walkSelection<PointComponent>(
        points, top,
        [&](Graphic& g, std::uint32_t i) {
            if (current != &g) {
                // The offset is given in the space the graphic is placed
                // in: only the linear part of its own placement applies.
                const trans_affine l = g.m_transform.inverted();
                // An offset is a direction, so the inverse's translation is left out. In a graphic
                // scaled by 2 the inverse has sx = 0.5, and an offset of (10, 0) becomes a local
                // step of (5, 0), which shows as 10 once the graphic is placed.
                step = point_d(l.sx * d.x + l.shx * d.y, l.shy * d.x + l.sy * d.y);
                current = &g;
            }
            g.points[i].x += step.x;
            g.points[i].y += step.y;
        },
        [](Graphic& g) { g.recalculate(); });
    // Moving points inside child graphics alters the overall extent, so the top bounds are rebuilt
    // after the walk.
    top.rebuildBounds(true);
}

// ---- DetachPathModifier ----

DetachPathModifier::DetachPathModifier(NodeTool* tool, Node* node) : NodeToolModifier(tool), m_node(node) {}

int DetachPathModifier::mousePressEvent(const ToolContext& context)
{
    const Graphic* g = context.info.graphic;
    auto* scene = dynamic_cast<SceneNodeCache*>(context.info.cache);
    // Without a picked graphic and a scene cache there is no transform to build, and the press is
    // turned down.
    if (!g || !scene)
        return 0;
    m_transform = g->globalTransform() * scene->globalTransform();
    m_origin = m_transform.map(context.pressScenePosition);
    return 1;
}

void DetachPathModifier::mouseMoveEvent(const ToolContext& context)
{
    if (!m_node)
        return;
    const trans_affine back = m_transform.inverted();
    const point_d to = back.map(draggedPoint(context, m_origin));
    const point_d from = back.map(context.pressScenePosition);
    // Both ends are mapped back before they are subtracted, so the transform's translation cancels
    // out. The result covers the drag since the press and replaces the stored offset.
    const point_d v(to.x - from.x, to.y - from.y);
    m_node->setParameterValue(DetachPathNode::OffsetParameter, pointVariant(v));
    showOffsetFeedback(v);
}

int DetachPathModifier::mouseReleaseEvent(const ToolContext&)
{
    clearFeedback();
    return 2;
}

} // namespace krel::shapes
