/*
 * Replays one drag of a Bezier handle on the selection and records that drag as parameter values.
 * A press fixes the graphic's scene transform, the handle's anchor and the grab offset, and writes
 * the handle type; the press and each later move then write the link flag and the offset.
 * Evaluation reads the values back from the cache and either passes each selected span to a
 * ControlPointMover or adds the offset to the pending handles of points. The offset is stored in
 * the graphic's own space, so evaluation needs no scene transform.
 */
#include "plugins/shapes/edits/move_control_point_node.h"

#include "plugins/shapes/edits/control_point_mover.h"
#include "plugins/shapes/plugin/mask_component_iterator.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/node.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/tools/tool_context.h"

#include "kernel/graphic/graphic.h"

namespace krel::shapes {

const QByteArray MoveControlPointNode::IdType = QByteArrayLiteral("krel.plugin.node.move_control_point");

namespace {

// Rows refer to parameters by id, so their order is independent of the order in which
// addOwnParameters creates them.
constexpr ParameterRow MoveControlPointSheet[] = {
    {MoveControlPointNode::OffsetParameter, kindKey(".offset"), LengthUnits},
    {MoveControlPointNode::HandleTypeParameter, kindKey(".handle_type")},
    {MoveControlPointNode::LinkParameter, kindKey(".link")},
};

} // namespace

MoveControlPointNode::MoveControlPointNode() : SheetModifierNode(IdType, MoveControlPointSheet) {}

void MoveControlPointNode::addOwnParameters()
{
    // The stored option index is cast straight to ControlPointMover::HandleType, so the order of
    // these names must match that enum's values.
    addParameter(new OptionParameter(HandleTypeParameter,
                                     translatedOptions(IdType + ".handle_types",
                                                       {QStringLiteral("Output"), QStringLiteral("Input"),
                                                        QStringLiteral("Temp")}),
                                     ControlPointMover::OutputHandle, ValueDirtyFlags));
    addParameter(new PointDParameter(OffsetParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(new BoolParameter(LinkParameter, false, ValueDirtyFlags, 1, DataBool));
}

void MoveControlPointNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                           GraphicMask& output, const EvaluationContext&) const
{
    const int type = cache->integerValue(HandleTypeParameter);
    const point_d offset = cache->pointValue(OffsetParameter);
    // Pending handles belong to points, so the input is converted to points here and to spans
    // below. Link is not read in this mode, and output stays as it was passed in.
    if (type == ControlPointMover::TemporaryHandle) {
        const GraphicMask points = input.converted(*graphic, PointComponent);
        walkSelection<PointComponent>(
            points, *graphic,
            [&offset](Graphic& g, std::uint32_t d) {
                const point_d h = g.temporaryHandle(d);
                const point_d sum(h.x + offset.x, h.y + offset.y);
                // A point without a pending handle that would get a zero one
                // keeps having none.
                if (sum.x == 0.0 && sum.y == 0.0 && h.x == 0.0 && h.y == 0.0)
                    return;
                // A handle of (2, 0) moved by (-2, 0) does reach this call and is stored as (0,
                // 0); the early return needs the old handle to be zero as well.
                g.setTemporaryHandle(d, sum);
            },
            [](Graphic& g) { g.rebuildBounds(true); });
        graphic->rebuildBounds(true);
        return;
    }

    // The outgoing selection is rebuilt as points, whatever component type came in.
    output.clear();
    output.component = PointComponent;
    const GraphicMask spans = input.converted(*graphic, SpanComponent);
    const bool link = cache->boolValue(LinkParameter);
    // Caches the output entry of the graphic being walked, so it is looked up again only when the
    // graphic id changes. The last callback drops it, so the pointer is not carried over to the
    // next graphic's entry.
    ComponentMask* owners = nullptr;
    walkSelection<SpanComponent>(
        spans, *graphic,
        [&](Graphic& g, std::uint32_t d) {
            if (!owners || owners->graphicId != g.graphicId())
                owners = &output.maskForGraphicId(g.graphicId());
            // The owning point is read before the move, which may
            // recalculate the graphic.
            const Span& span = g.spanAtIndex(d);
            // The outgoing handle sits at the span's start and the incoming one at its end, which
            // decides the point to select.
            const std::uint32_t owner = type == ControlPointMover::OutputHandle ? span.startPoint : span.endPoint;
            ControlPointMover mover(g);
            mover.initialize(d, ControlPointMover::HandleType(type));
            mover.move(offset, link);
            owners->setIndex(owner, true);
        },
        [&](Graphic& g) {
            owners = nullptr;
            output.maskForGraphicId(g.graphicId());
            g.rebuildBounds(true);
        });
    graphic->rebuildBounds(true);
}

// ---- MoveControlPointModifier ----

int MoveControlPointModifier::mousePressEvent(const ToolContext& context)
{
    const Graphic* g = context.info.graphic;
    if (!g)
        return 0;
    // Kept for the whole drag, so each move is converted with the transform that was current at
    // the press, even as the node changes the graphic.
    m_toScene = pickedGraphicToScene(context);
    point_d handle(0.0, 0.0);
    const qint32 hit = context.info.spanIndex;
    const bool pending = context.selectionType == 4;
    const qint32 point = context.info.pointIndex;
    if (pending) {
        // A point's pending handle: moved in "Temp" mode.
        if (point >= 0 && std::size_t(point) < g->points.size()) {
            // Handles are stored relative to their point, so the two are added before mapping: a
            // point at (10, 10) with a handle of (3, 0) gives (13, 10) in local space.
            const point_d at = g->points[std::size_t(point)];
            const point_d t = g->temporaryHandle(std::uint32_t(point));
            m_anchor = m_toScene.map(at);
            handle = m_toScene.map(point_d(at.x + t.x, at.y + t.y));
        }
    } else if (hit >= 0 && std::uint64_t(hit) < g->spanCount) {
        const Span& span = g->spanAtIndex(std::uint32_t(hit));
        if (context.selectionType == 2) {
            const point_d start = span.startPosition;
            m_anchor = m_toScene.map(start);
            handle = m_toScene.map(point_d(start.x + span.controlOut.x, start.y + span.controlOut.y));
        } else if (context.selectionType == 3) {
            const point_d end = span.endPosition;
            m_anchor = m_toScene.map(end);
            handle = m_toScene.map(point_d(end.x + span.controlIn.x, end.y + span.controlIn.y));
        }
    }
    // The distance from the handle to the cursor. A handle at (10, 10) grabbed at (12, 11) gives
    // (2, 1), which keeps the handle from jumping to the cursor.
    m_grabOffset = point_d(context.scenePosition.x - handle.x, context.scenePosition.y - handle.y);
    m_pressed = context.scenePosition;
    if (editedNode())
        editedNode()->setParameterValue(MoveControlPointNode::HandleTypeParameter,
                                  pending                        ? int(ControlPointMover::TemporaryHandle)
                                  : context.selectionType == 3 ? int(ControlPointMover::InputHandle)
                                                               : int(ControlPointMover::OutputHandle));
    // Writes the link flag and offset at once, before any movement. It reads the transform,
    // anchor, grab offset and press position, so it has to come after they are set.
    processMouseEvent(context);
    return 1;
}

void MoveControlPointModifier::processMouseEvent(const ToolContext& context)
{
    if (!editedNode())
        return;
    // Handles move linked by default; holding Alt or the right button frees them, and since this
    // is tested on each event the choice can change in mid-drag.
    const bool unlinked = (context.modifiers & Qt::AltModifier) || (context.buttons & Qt::RightButton);
    editedNode()->setParameterValue(MoveControlPointNode::LinkParameter, !unlinked);
    const point_d p = draggedPoint(context, m_anchor, m_grabOffset);
    // Both ends of the drag are mapped back before subtracting, so the transform's translation
    // cancels and only its scale and rotation count. In a graphic scaled by 2, a scene drag of 10
    // becomes an offset of 5.
    const trans_affine back = m_toScene.inverted();
    const point_d to = back.map(point_d(p.x + m_grabOffset.x, p.y + m_grabOffset.y));
    const point_d from = back.map(m_pressed);
    editedNode()->setParameterValue(MoveControlPointNode::OffsetParameter, pointVariant(point_d(to.x - from.x, to.y - from.y)));
}

void MoveControlPointModifier::mouseMoveEvent(const ToolContext& context)
{
    processMouseEvent(context);
    // Shows the value just stored in the node, so the feedback agrees with what evaluation will
    // use.
    showOffsetFeedback(nodePoint(editedNode(), MoveControlPointNode::OffsetParameter));
}

} // namespace krel::shapes
