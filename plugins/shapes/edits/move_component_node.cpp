/*
 * Moves selected points by a stored offset, and lets a drag set that offset or the point of a draw
 * span node. The press records the transform, the pressed point and its neighbours in the scene;
 * moves turn the pointer into a parameter value, and snapping draws guides from the neighbours. On
 * commit, a move node whose offset is still zero is taken out again, through the undo history
 * where possible.
 */
#include "plugins/shapes/edits/move_component_node.h"

#include "plugins/shapes/edits/draw_span_node.h"
#include "plugins/shapes/edits/drawing_support.h"
#include "plugins/shapes/plugin/mask_component_iterator.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/commands/create_node_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/undo_group.h"
#include "studio/graph/undo_stack.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/graph_address.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/tools/tool_context.h"

#include "kernel/graphic/graphic.h"

namespace krel::shapes {

const QByteArray MoveComponentNode::IdType = QByteArrayLiteral("krel.plugin.node.move_component");

namespace {

constexpr ParameterRow MoveComponentSheet[] = {
    {MoveComponentNode::OffsetParameter, common(CommonPosition), LengthUnits},
};

} // namespace

MoveComponentNode::MoveComponentNode() : SheetModifierNode(IdType, MoveComponentSheet) {}

void MoveComponentNode::addOwnParameters()
{
    addParameter(new PointDParameter(OffsetParameter, point_d(0.0, 0.0), ValueDirtyFlags));
}

void MoveComponentNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                        GraphicMask& output, const EvaluationContext&) const
{
    // Whatever component is selected, the move is made on points, and this converted selection is
    // also what the node passes on.
    const GraphicMask points = input.converted(*graphic, PointComponent);
    const point_d d = cache->pointValue(OffsetParameter);
    const Graphic* current = nullptr;
    point_d step(0.0, 0.0);
    walkSelection<PointComponent>(
        points, *graphic,
        [&](Graphic& g, std::uint32_t i) {
            // The step is worked out again only when the walk enters another graphic, which saves
            // inverting the transform for each point.
            if (current != &g) {
                // The offset is in the top graphic's space: only the linear
                // part of the way back into the graphic's own space applies.
                const trans_affine l = g.globalTransform().inverted();
                // In a graphic scaled by 2 the inverse has sx = sy = 0.5, so an offset of (10, 4)
                // becomes a step of (5, 2). Adding the translation would be wrong, since an offset
                // is a difference and not a position.
                step = point_d(l.sx * d.x + l.shx * d.y, l.shy * d.x + l.sy * d.y);
                current = &g;
            }
            g.points[i].x += step.x;
            g.points[i].y += step.y;
        },
        [](Graphic& g) { g.recalculate(); });
    graphic->rebuildBounds(true);
    output = points;
}

// ---- MoveComponentModifier ----

int MoveComponentModifier::mousePressEvent(const ToolContext& context)
{
    const Graphic* g = context.info.graphic;
    auto* scene = dynamic_cast<SceneNodeCache*>(context.info.cache);
    // Both are needed to build the transform into the scene, so a press without them is refused.
    if (!g || !scene)
        return 0;
    m_transform = scene->globalTransform() * g->globalTransform();
    const qint32 i = context.info.pointIndex;
    if (i >= 0) {
        for (const Span& span : g->spansWithPoint(std::uint32_t(i))) {
            // The end of the span that is not the pressed point is kept in scene space, where snap
            // compares it with the query point.
            const point_d other = span.startPoint == std::uint32_t(i) ? span.endPosition : span.startPosition;
            m_neighbours.push_back(m_transform.map(other));
        }
        if (std::uint32_t(i) < g->points.size())
            m_pressed = m_transform.map(g->points[std::uint32_t(i)]);
    }
    // Keeps the point from jumping to the pointer: a press at (103, 50) on a point at (100, 48)
    // gives an offset of (3, 2), which the drag takes off again.
    m_grabOffset = point_d(context.scenePosition.x - m_pressed.x, context.scenePosition.y - m_pressed.y);
    return 1;
}

void MoveComponentModifier::mouseMoveEvent(const ToolContext& context)
{
    if (!editedNode())
        return;
    const point_d s = draggedPoint(context, m_pressed, m_grabOffset);
    const trans_affine back = m_transform.inverted();
    // Adding the grab offset back makes this position comparable with the press position.
    // Continuing the numbers above, a pointer at (113, 50) puts the point at (110, 48) when
    // nothing snaps; (113, 50) less the press (103, 50) is a scene move of (10, 0).
    const point_d to = back.map(point_d(s.x + m_grabOffset.x, s.y + m_grabOffset.y));
    const point_d from = back.map(context.pressScenePosition);
    const point_d delta(to.x - from.x, to.y - from.y);
    // A draw span node stores where its point is, so it gets the position itself; a move node gets
    // the difference.
    if (editedNode()->nodeType() == DrawSpanNode::IdType)
        editedNode()->setParameterValue(DrawSpanNode::PointParameter, pointVariant(back.map(s)));
    else
        editedNode()->setParameterValue(MoveComponentNode::OffsetParameter, pointVariant(delta));
    showOffsetFeedback(delta);
}

void MoveComponentModifier::snap(const point_d& point, QVector<SnapResult>& results, ViewportController*)
{
    appendAngleGuides(m_neighbours, point, results);
}

namespace {

// Whether the record, or a record of the group, names the node's creation.
bool recordsCreationOf(Undo* record, const Node* node)
{
    // A creation record answers for itself, while a group is searched through its members, however
    // deeply nested. A null record fails both casts and gives false.
    if (auto* created = dynamic_cast<CreateNodeUndo*>(record))
        return created->node().toNode() == node;
    if (auto* group = dynamic_cast<UndoGroup*>(record)) {
        for (int i = 0; i < group->count(); ++i)
            if (recordsCreationOf(group->at(i), node))
                return true;
    }
    return false;
}

} // namespace

void MoveComponentModifier::commitModifier()
{
    // A draw span node is kept whatever its values, because the zero test below is about the
    // offset of a move node.
    if (!editedNode() || editedNode()->nodeType() == DrawSpanNode::IdType)
        return;
    const point_d d = nodePoint(editedNode(), MoveComponentNode::OffsetParameter);
    if (!(d.x == 0.0 && d.y == 0.0))
        return;
    Node* node = editedNode();
    // The pointer is held locally first and then forgotten here, before the node goes, so the
    // modifier keeps no pointer to a deleted node.
    forgetEditedNode();
    // When the newest step of the history created the node, undoing that
    // step takes the node out as it came in, and dropping the step leaves
    // no record naming a node that is gone.
    UndoManager* undo = UndoManager::current();
    UndoStack* stack = undo ? undo->currentStack() : nullptr;
    // An index equal to the size means nothing is undone, so undo() and pop() both act on the
    // newest step: with three steps and index 3, that is step 2. A pending capture or an open
    // group rules this way out.
    if (stack && stack->size() > 0 && stack->index() == stack->size() && !undo->pendingCapture()
        && !undo->openGroup() && recordsCreationOf(stack->undoAtIndex(stack->size() - 1), node)) {
        // The undo comes first because the step is needed to take the node out; popped earlier, it
        // could no longer do so.
        undo->undo();
        stack->pop();
        return;
    }
    // Here the history does not take the node out, so it is removed by hand: out of its graph if
    // it has one, then destroyed, then deleted.
    if (Graph* graph = node->graph())
        graph->removeNode(node);
    node->destroy();
    delete node;
}

} // namespace krel::shapes
