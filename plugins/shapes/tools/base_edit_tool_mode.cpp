/*
 * Supplies the default behaviour of the edit modes and the helpers they share for appending nodes
 * that carry the selection's mask. A drag runs in stages: armGestureOnSelection() picks clone or
 * move on the press, mouseMoveEvent() turns the armed flag into nodes and gives the tool a
 * modifier for each, and mouseReleaseEvent() disarms what is left. Nudging, subdividing and
 * changing the span type need no drag and edit the scene through GraphUtils::modifyScene().
 * Changes of the selection, from either signal, end in the one hook selectionChanged().
 */
#include "plugins/shapes/tools/base_edit_tool_mode.h"

#include "plugins/shapes/edits/clone_component_node.h"
#include "plugins/shapes/edits/move_component_node.h"
#include "plugins/shapes/edits/span_type_node.h"
#include "plugins/shapes/edits/subdivide_node.h"
#include "plugins/shapes/tools/base_edit_tool.h"
#include "plugins/shapes/tools/node_edit_support.h"

#include "studio/commands/graph_builder.h"
#include "studio/commands/graph_utils_support.h"
#include "studio/commands/undo_manager.h"
#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/core/help_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/commands/graph_utils.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/graph/layer.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/geometry/graphic_id.h"
#include "kernel/graphic/graphic_mask.h"
#include "studio/document/selection_manager.h"

#include <QMenu>
#include <QSet>
#include <QPixmap>

#include <climits>
#include <cmath>

namespace krel::shapes {

namespace {

CacheController* baseEditModeController()
{
    return core::controller();
}

} // namespace

// Without a selection manager at this moment no connection is made, and the mode is not told of
// selection changes later.
BaseEditToolMode::BaseEditToolMode(BaseEditTool* tool, Component component) : m_component(component), m_tool(tool)
{
    if (SelectionManager* selection = graph_utils::selectionManager()) {
        connect(selection, &SelectionManager::selectionChanged, this, &BaseEditToolMode::selectionDidChange);
        m_storedConnection =
            connect(selection, &SelectionManager::componentStored, this, &BaseEditToolMode::componentStored);
    }
}

// If no connection was made the handle is empty, and disconnect() on it merely answers false.
BaseEditToolMode::~BaseEditToolMode() { disconnect(m_storedConnection); }

// Arrow keys become unit directions with y growing downwards, so Up is (0, -1). Answering true
// makes the tool withhold the key from its base class; other keys are left to it.
bool BaseEditToolMode::keyDown(const ToolContext& context)
{
    switch (context.key) {
    case Qt::Key_Left: nudge(point_d(-1.0, 0.0), context); return true;
    case Qt::Key_Up: nudge(point_d(0.0, -1.0), context); return true;
    case Qt::Key_Right: nudge(point_d(1.0, 0.0), context); return true;
    case Qt::Key_Down: nudge(point_d(0.0, 1.0), context); return true;
    default: return false;
    }
}

bool BaseEditToolMode::keyUp(const ToolContext&) { return false; }

int BaseEditToolMode::mousePressEvent(const ToolContext&)
{
    // Paired with endPreview() in mouseReleaseEvent(). An override of one of the two has to keep
    // the pair balanced, for example by calling the base version.
    if (CacheController* controller = baseEditModeController())
        controller->startPreview();
    return 0;
}

int BaseEditToolMode::mouseDoubleClickEvent(const ToolContext&) { return 0; }

int BaseEditToolMode::mouseMoveEvent(const ToolContext& context)
{
    // Cloning is tested first and starts with the first move event, without the distance a move
    // needs. Both flags are dropped before any node is made, so the following events of the drag
    // do not append more.
    if (m_cloneArmed) {
        m_cloneArmed = false;
        m_moveArmed = false;
        BaseEditTool* tool = m_tool;
        // The lambda holds a copy of the tool pointer instead of the mode, so it does not depend
        // on this object.
        appendGestureNodes(CloneComponentNode::IdType, m_component, [tool](const GraphicMask& mask, Node* node) {
            if (node->defaultOutputDataType() != DataGraphic)
                return;
            setSelectionMask(node, mask);
            // Points are the fallback: the switch names spans, segments and paths, and any other
            // selection mode clones points.
            int kind = CloneComponentNode::ClonePoints;
            switch (core::selection()->selectionMode()) {
            case SpanComponent: kind = CloneComponentNode::CloneSpans; break;
            case SegmentComponent: kind = CloneComponentNode::CloneSegments; break;
            case PathComponent: kind = CloneComponentNode::ClonePaths; break;
            default: break;
            }
            node->setParameterValue(CloneComponentNode::KindParameter, kind);
            if (tool)
                tool->addModifier(new CloneComponentModifier(node));
        });
        return 0;
    }
    if (m_moveArmed) {
        const point_d d = context.viewDeltaFromPress;
        // Keeps a click with a slightly unsteady hand from becoming a move. At (1, 1) from the
        // press the distance is 1.41 and the gesture stays armed; at (2, 0) it is exactly 2 and
        // the move begins.
        if (std::hypot(d.x, d.y) < 2.0)
            return 0;
        m_cloneArmed = false;
        m_moveArmed = false;
        BaseEditTool* tool = m_tool;
        // Each appended node gets its own modifier, so one drag moves the selected parts of
        // several layers together.
        appendGestureNodes(MoveComponentNode::IdType, m_component, [tool](const GraphicMask& mask, Node* node) {
            setSelectionMask(node, mask);
            if (tool)
                tool->addModifier(new MoveComponentModifier(node));
        });
    }
    return 0;
}

int BaseEditToolMode::mouseReleaseEvent(const ToolContext& context)
{
    if (CacheController* controller = baseEditModeController())
        controller->endPreview();
    if (context.viewport)
        if (UberSelectionLayer* layer = context.viewport->selectionLayer())
            layer->requestRedraw(bounds_i(INT_MAX, INT_MAX, INT_MIN, INT_MIN));
    // A click that never became a drag leaves its flag set; cleared here, it cannot start a
    // gesture at the next mouse move.
    m_moveArmed = false;
    m_cloneArmed = false;
    return 2;
}

int BaseEditToolMode::hoverEnter(const ToolContext&)
{
    HelpHint hint;
    using Codes = QList<HintOption::ActionCode>;
    hint.options << HintOption(QStringLiteral("Clear Selection"), Codes {HintOption::LeftClick})
                 << HintOption(QStringLiteral("Draw Selection"), Codes {HintOption::Drag})
                 << HintOption(QStringLiteral("Toggle Selection"), Codes {HintOption::Ctrl})
                 << HintOption(QStringLiteral("Add to Selection"), Codes {HintOption::Shift})
                 << HintOption(QStringLiteral("Subtract from Selection"), Codes {HintOption::Ctrl, HintOption::Shift})
                 << HintOption(QStringLiteral("Clone"), Codes {HintOption::Drag, HintOption::Alt});
    core::showHint(hint);
    return 0;
}

int BaseEditToolMode::hoverMove(const ToolContext&) { return 0; }

int BaseEditToolMode::hoverLeave(const ToolContext&) { return 0; }

void BaseEditToolMode::prepareForTransform(const trans_affine&) {}

void BaseEditToolMode::performTransform(const trans_affine&) {}

void BaseEditToolMode::transformCompleted(const trans_affine&)
{
    // Completes what the gesture functions began with addModifier(). The two transform hooks
    // before this one do nothing by default.
    if (m_tool)
        m_tool->commitModifiers();
}

void BaseEditToolMode::modeChanged() {}

void BaseEditToolMode::selectionChanged() {}

ViewportLayer* BaseEditToolMode::createGizmoLayer() { return nullptr; }

void BaseEditToolMode::snap(const point_d&, QVector<SnapResult>&, ViewportController*) {}

// This and componentStored() lead to the same virtual, so a derived mode overrides one function
// and hears of both. The stored node and component are not passed on; an override has to ask the
// selection for them.
void BaseEditToolMode::selectionDidChange() { selectionChanged(); }

void BaseEditToolMode::componentStored(krel::NodePtr, krel::Component) { selectionChanged(); }

// Moves the selected points by one step per key press, with the step's length depending on the
// modifier keys. It either extends the move node that is already there or appends a new one.
void BaseEditToolMode::nudge(const point_d& direction, const ToolContext& context)
{
    const double distance = nudgeDistance(context.modifiers);
    const point_d offset(direction.x * distance, direction.y * distance);
    // Checked before the builder exists, so a step that is not finite changes nothing.
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y))
        return;
    GraphBuilder builder(graph_utils::activeGraph(), GraphBuilder::RasterMask | GraphBuilder::RecordUndo
                                                        | GraphBuilder::SelectAdded | GraphBuilder::SetRenderNode
                                                        | GraphBuilder::CreateLayer);
    GraphUtils::modifyScene(PointComponent, [&](const GraphicMask& mask, Node* render, QList<Node*>&) {
        // Repeated nudges of one selection add up in the node they made.
        if (render->nodeType() == MoveComponentNode::IdType
            && render->parameterValue(MaskedVirudiModifierNode::MaskParameterId).value<GraphicMask>() == mask) {
            const point_d now = render->parameterValue(MoveComponentNode::OffsetParameter).value<point_d>();
            render->setParameterValue(MoveComponentNode::OffsetParameter,
                                      QVariant::fromValue(point_d(now.x + offset.x, now.y + offset.y)));
            return;
        }
        const int before = builder.addedNodes().size();
        builder.setAppendNode(render);
        builder.addNode(MoveComponentNode::IdType);
        const QList<Node*> added = builder.addedNodes();
        // An unchanged count means that no node was added, and last() would then be an older one.
        if (added.size() == before || !added.last())
            return;
        Node* move = added.last();
        setSelectionMask(move, mask);
        move->setParameterValue(MoveComponentNode::OffsetParameter, QVariant::fromValue(offset));
    });
    // Called once after the walk, also when existing nodes took up the whole step.
    builder.finalize();
}

QCursor BaseEditToolMode::pointerCursor(const char* path)
{
    const QPixmap image(QString::fromLatin1(path));
    if (image.isNull())
        return QCursor(Qt::ArrowCursor);
    return QCursor(image.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation), 0, 0);
}

void BaseEditToolMode::appendSelectionNode(const QByteArray& type, Component kind)
{
    GraphUtils::modifyScene(
        type, kind,
        [](const GraphicMask& mask, Node* node) { setSelectionMask(node, mask); },
        {});
}

// Appends one node of the type to each render node with a selection of the given kind, and calls
// the edit with the mask and the new node. The edit is where a gesture sets parameters and
// registers its modifier.
void BaseEditToolMode::appendGestureNodes(const QByteArray& type, Component kind, const GraphUtils::AppendedEdit& edit)
{
    SelectionManager* selection = graph_utils::selectionManager();
    if (!selection)
        return;
    // The appending walk of the scene edits, recorded as the gesture's one
    // "Edit" step: the builder's records (the render node changes and the
    // creations) go into that group instead of a group of their own.
    UndoManager* undo = graph_utils::undoManager();
    // The group is opened before the builder is made and closed after finalize(), so records
    // written at either end still fall inside it. Both ends test the same pointer, which keeps
    // them paired.
    if (undo)
        undo->startGroup(QStringLiteral("Edit"));
    GraphBuilder builder(graph_utils::activeGraph(),
                         GraphBuilder::RasterMask | GraphBuilder::RecordUndo | GraphBuilder::NoUndoGroup
                             | GraphBuilder::KeepUndoGroup | GraphBuilder::SelectAdded | GraphBuilder::SetRenderNode
                             | GraphBuilder::CreateLayer);
    // Selected nodes can resolve to the same render node; remembering those already handled keeps
    // one from being extended twice.
    QSet<Node*> visited;
    const QList<Node*> nodes = selection->currentNodeSelection();
    for (Node* node : nodes) {
        Node* render = Layer::getRenderNode(node, 0);
        if (!render || visited.contains(render) || render->defaultOutputDataType() != DataGraphic)
            continue;
        visited.insert(render);
        if (!selection->retrieveComponentSelection(render, kind).hasSelection())
            continue;
        const int before = builder.addedNodes().size();
        builder.setAppendNode(render);
        builder.addNode(type);
        const QList<Node*> added = builder.addedNodes();
        if (added.size() == before || !added.last())
            continue;
        Node* last = added.last();
        const GraphicMask mask = selection->retrieveComponentSelection(last, kind);
        // An empty edit is permitted and skipped, since calling an empty function object would
        // throw.
        if (mask.hasSelection() && edit)
            edit(mask, last);
    }
    builder.finalize();
    if (undo)
        undo->endGroup();
}

void BaseEditToolMode::setSelectionMask(Node* node, const GraphicMask& mask) { node_edit_support::giveMask(node, mask); }

// Takes ownership: exec() blocks until the menu is closed, and then the menu is deleted. It has to
// come from new, and the caller must not touch it afterwards.
void BaseEditToolMode::runContextMenu(QMenu* menu)
{
    if (!menu)
        return;
    menu->exec(QCursor::pos());
    delete menu;
}

// True for a right press on some graphic. Over empty space the id equals a default-constructed one
// and the answer is false.
bool BaseEditToolMode::isContextPress(const ToolContext& context)
{
    return (context.buttons & Qt::RightButton) && context.info.graphicId != GraphicId();
}

// Answers 1 when a gesture was armed and 0 when the press did not select a component of the wanted
// kind. With Alt the drag clones, otherwise it moves.
int BaseEditToolMode::armGestureOnSelection(const ToolContext& context, int hitKind)
{
    if (!context.madeSelection || context.selectionType != hitKind)
        return 0;
    if (context.modifiers & Qt::AltModifier)
        cloneSelection();
    else
        moveSelection();
    // Follows the arming, and is reached only if a gesture was armed.
    if (m_tool)
        m_tool->mouseDownModifiers(context);
    return 1;
}

// White over a component of the mode's kind and black elsewhere. Both go into the dark slot, since
// that is the one the tool answers for any style but the light one.
void BaseEditToolMode::showHoverCursor(const ToolContext& context, int hitKind)
{
    if (m_tool)
        m_tool->setCursor(DarkCursorStyle, pointerCursor(context.selectionType == hitKind
                                                             ? ":/plugin_resources/cursors/pointer-white.png"
                                                             : ":/plugin_resources/cursors/pointer-black.png"));
}

void BaseEditToolMode::showAddCursor()
{
    if (m_tool)
        m_tool->setCursor(DarkCursorStyle, pointerCursor(":/plugin_resources/cursors/pointer-white-plus.png"));
}

// The answer is false even after a reset, so a keyUp() that passes it on still lets the tool's
// base class see the key.
bool BaseEditToolMode::resetCursorOnControlUp(const ToolContext& context)
{
    if (context.key == Qt::Key_Control && m_tool)
        m_tool->resetCursor(DarkCursorStyle);
    return false;
}

void BaseEditToolMode::applySelectionFeatures(unsigned int features)
{
    if (m_tool)
        m_tool->setSelectionLayerFeatures(features);
}

void BaseEditToolMode::createUndo(const QList<Node*>& nodes)
{
    // An empty list would otherwise leave an undo step that changes nothing.
    if (nodes.isEmpty())
        return;
    if (UndoManager* undo = graph_utils::undoManager())
        undo->push(nodes, QStringLiteral("Edit"));
}

// Works on selected spans whatever component the mode itself edits. The count is passed on as
// given, so any limit on it has to come from the caller or the parameter.
void BaseEditToolMode::subdivide(int count)
{
    GraphUtils::modifyScene(
        SubdivideNode::IdType, SpanComponent,
        [count](const GraphicMask& mask, Node* node) {
            // A node whose output is not vector geometry is left with its own defaults.
            if (node->defaultOutputDataType() != DataGraphic)
                return;
            setSelectionMask(node, mask);
            node->setParameterValue(SubdivideNode::CountParameter, count);
        },
        {});
}

// Takes the same path as subdivide(), again on spans, with a fixed type in place of the count.
void BaseEditToolMode::changeSpanType()
{
    GraphUtils::modifyScene(
        SpanTypeNode::IdType, SpanComponent,
        [](const GraphicMask& mask, Node* node) {
            if (node->defaultOutputDataType() != DataGraphic)
                return;
            setSelectionMask(node, mask);
            node->setParameterValue(SpanTypeNode::SpanTypeParameter, 1);
        },
        {});
}

} // namespace krel::shapes
