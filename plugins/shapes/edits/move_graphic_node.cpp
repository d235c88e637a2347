/*
 * Shifts the selected child graphics by one offset, which a drag supplies. Evaluation adds the
 * offset to each child's translation and leaves the child's points alone. The modifier keeps a
 * grab offset from the press and on each move writes the whole displacement since the press,
 * replacing the previous value instead of adding to it.
 */
#include "plugins/shapes/edits/move_graphic_node.h"

#include "plugins/shapes/edits/drawing_support.h"
#include "plugins/shapes/plugin/mask_component_iterator.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/tools/tool_context.h"

#include "kernel/graphic/graphic.h"

#include <cmath>

namespace krel::shapes {

const QByteArray MoveGraphicNode::IdType = QByteArrayLiteral("krel.plugin.node.move_graphic");

namespace {

constexpr ParameterRow MoveGraphicSheet[] = {
    {MoveGraphicNode::OffsetParameter, common(CommonPosition)},
};

} // namespace

MoveGraphicNode::MoveGraphicNode() : SheetModifierNode(IdType, MoveGraphicSheet) {}

void MoveGraphicNode::addOwnParameters()
{
    addParameter(new PointDParameter(OffsetParameter, point_d(0.0, 0.0), ValueDirtyFlags));
}

void MoveGraphicNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask&,
                                      const EvaluationContext&) const
{
    // The indices in this mask count the children of the graphic being walked, not points or
    // spans.
    const GraphicMask children = input.converted(*graphic, GraphicComponent);
    const point_d d = cache->pointValue(OffsetParameter);
    walkSelection<GraphicComponent>(children, *graphic, [&](Graphic& parent, std::uint32_t i) {
        Graphic* child = nullptr;
        // An index without a child behind it is skipped.
        if (parent.childAtIndex(i, &child) && child) {
            // The translation applies after the child's own scale and rotation, so the offset is
            // measured in the parent's space: a child scaled by 3 still moves by exactly d.
            child->m_transform.tx += d.x;
            child->m_transform.ty += d.y;
        }
    });
    // Child positions feed into the bounds above them, so these are rebuilt once after the whole
    // walk.
    graphic->rebuildBounds(true);
}

// ---- MoveGraphicModifier ----

int MoveGraphicModifier::mousePressEvent(const ToolContext& context)
{
    const Graphic* g = context.info.graphic;
    auto* scene = dynamic_cast<SceneNodeCache*>(context.info.cache);
    // Returning 0 leaves m_grabOffset as it was; a drag needs both a picked graphic and a scene
    // node cache.
    if (!g || !scene)
        return 0;
    const trans_affine t = pickedGraphicToScene(context);
    point_d p(0.0, 0.0);
    if (context.info.pointIndex >= 0 && std::uint32_t(context.info.pointIndex) < g->points.size())
        p = g->points[std::uint32_t(context.info.pointIndex)];
    const point_d at = t.map(context.scenePosition);
    m_grabOffset = point_d(at.x - p.x, at.y - p.y);
    return 1;
}

void MoveGraphicModifier::mouseMoveEvent(const ToolContext& context)
{
    if (!editedNode())
        return;
    // Snapping is applied to the cursor position less the grab offset, not to the cursor itself.
    const point_d s = snappedPoint(context, point_d(context.scenePosition.x - m_grabOffset.x,
                                                    context.scenePosition.y - m_grabOffset.y));
    // The grab offset is added back, so without snapping it cancels out. With a press at (10, 10),
    // a grab offset of (2, 1) and the cursor at (15, 10), s is (13, 9) and the offset (5, 0). The
    // axis lock comes last, so snapping cannot pull the result off the locked axis.
    const point_d v = axisLockedOffset(context, point_d(m_grabOffset.x + s.x - context.pressScenePosition.x,
                                                        m_grabOffset.y + s.y - context.pressScenePosition.y));
    editedNode()->setParameterValue(MoveGraphicNode::OffsetParameter, pointVariant(v));
    showTextFeedback(QStringLiteral("Move: x: ") + feedbackNumber(v.x) + QStringLiteral(" y: ")
                     + feedbackNumber(v.y));
}

} // namespace krel::shapes
