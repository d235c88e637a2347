/*
 * Turns presses, keys and menu choices on points into nodes appended to the graph, and hands each
 * press on to modifiers that carry out the drag. mousePressEvent picks a handler from the edit
 * mode, the kind of hit and whether the graphic has an active point, the one a drawing continues
 * from. The handlers share a pattern: open an undo step, append and set up the nodes, add a
 * modifier for each, then pass the press to the modifiers. Selection changes also refresh the draw
 * targets that snap offers as guides, and hovering shows the matching hint and cursor.
 */
#include "plugins/shapes/tools/point_edit_tool_mode.h"

#include "plugins/shapes/edits/create_point_node.h"
#include "plugins/shapes/edits/drawing_support.h"
#include "plugins/shapes/edits/draw_span_node.h"
#include "plugins/shapes/edits/insert_point_node.h"
#include "plugins/shapes/edits/join_span_node.h"
#include "plugins/shapes/edits/move_component_node.h"
#include "plugins/shapes/edits/move_control_point_node.h"
#include "plugins/shapes/edits/set_active_point_node.h"
#include "plugins/shapes/edits/span_type_node.h"
#include "plugins/shapes/edits/start_span_node.h"
#include "plugins/shapes/overlays/handle_overlay.h"
#include "plugins/shapes/tools/base_edit_tool.h"

#include "studio/commands/graph_builder.h"
#include "studio/commands/graph_utils_support.h"
#include "studio/commands/undo_manager.h"
#include "studio/gui/application.h"
#include "studio/core/help_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/evaluation/snap_source.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/selection_set.h"
#include "studio/gui/gui_manager.h"
#include "studio/nodes/source_nodes.h"
#include "studio/parameters/data_type.h"
#include "studio/tools/viewport_mouse_event.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/graphic/graphic.h"
#include "studio/core/core.h"

#include <QMenu>
#include <QPixmap>
#include <QSet>

#include <cmath>

// The drawing cursors are compiled into the vector kinds' library; a static
// library's resources are registered by name.
static void shapesDrawCursorResources() { Q_INIT_RESOURCE(shapes_draw_cursors); }

namespace krel::shapes {

namespace {

// The builder bits that put a builder's records into the open "Edit" group
// instead of a step of its own: each gesture is one step, and undoing it
// gives back the graph as it was, render-node changes included.
constexpr int PointEditRecorded = GraphBuilder::RecordUndo | GraphBuilder::NoUndoGroup | GraphBuilder::KeepUndoGroup;

// Opens the gesture's "Edit" group for its lifetime; an empty group leaves
// no step.
class PointEditStep
{
public:
    // Without an undo manager both the constructor and the destructor do nothing, so a gesture
    // still runs, just unrecorded. As the group closes in the destructor, the early returns in the
    // handlers cannot leave it open.
    PointEditStep() : m_undo(graph_utils::undoManager())
    {
        if (m_undo)
            m_undo->startGroup(QStringLiteral("Edit"));
    }
    ~PointEditStep()
    {
        if (m_undo)
            m_undo->endGroup();
    }
    // A copy would close the same group a second time, so copying is ruled out.
    PointEditStep(const PointEditStep&) = delete;
    PointEditStep& operator=(const PointEditStep&) = delete;

private:
    UndoManager* m_undo;
};

// Null counts as not vector, so callers can pass the result of a render node lookup straight in.
bool pointEditOutputsVector(const Node* node) { return node && node->defaultOutputDataType() == DataGraphic; }

// An empty vector node in a layer of its own, for a drawing that has no
// selected shape to go into.
Node* pointEditAddEmptyVector(int flags)
{
    // Needs a PointEditStep open around the call, because the recording bits make the builder join
    // a group instead of opening one.
    GraphBuilder builder(graph_utils::activeGraph(), flags | GraphBuilder::InsertOnly | PointEditRecorded);
    builder.addNode(EmptyVirudiNode::IdType);
    builder.finalize();
    return builder.findAddedNode(EmptyVirudiNode::IdType);
}

// The layer an empty vector node was made in, given the name the user sees.
Layer* pointEditNameNewLayer(Node* target, const QString& name)
{
    // A null target gives a null layer, which callers later read as "no layer was made for this
    // drawing".
    Layer* created = target ? target->layer() : nullptr;
    if (created)
        created->setName(name);
    return created;
}

// Hands the press to the modifier of a node just added. The selection goes
// to the layer made for the drawing, or to the node itself when it went into
// an existing shape.
template <typename ModifierType>
void pointEditBeginAdded(BaseEditTool* t, SelectionManager* selection, Layer* created, Node* added,
                         const ToolContext& context)
{
    t->lockSelection();
    if (created)
        selection->setSelection(created, SelectionReplace);
    else
        selection->setSelection(added, SelectionReplace);
    // The modifier has to be on the tool before the press is passed on; the other way round, the
    // new node would miss the very press that created it and its drag would have no start.
    t->addModifier(new ModifierType(added));
    t->mouseDownModifiers(context);
}

// The graphic a drawing continues in, when it has an active point.
bool pointEditHasActivePoint(Graphic* top)
{
    if (!top)
        return false;
    // The index is checked against the point count as well as NoIndex, so one left over from a
    // graphic with more points does not count as active.
    const Graphic* g = activeGraphicOf(*top);
    return g && g->activePointIndex() != NoIndex && g->activePointIndex() < g->points.size();
}

Node* pointEditHitRender(const ToolContext& context)
{
    // Goes from the node under the pointer to the render node of its layer, which is where the
    // handlers append their edits. Null when the press hit no cached node.
    Node* node = context.info.cache ? context.info.cache->node() : nullptr;
    return node ? Layer::getRenderNode(node, 0) : nullptr;
}

// Every distinct vector render node of the node selection that holds a
// point selection, with that selection.
void pointEditWalkPoints(const std::function<void(Node* render, const GraphicMask& mask)>& visit)
{
    SelectionManager* selection = graph_utils::selectionManager();
    if (!selection)
        return;
    // Several selected nodes can share a render node, for example two nodes of one layer. The set
    // lets each render node through once, so a gesture does not append its edit twice.
    QSet<Node*> visited;
    // Held as a list of its own because the visitors append nodes and may select them, which
    // changes the node selection while this loop is still running.
    const QList<Node*> nodes = selection->currentNodeSelection();
    for (Node* node : nodes) {
        Node* render = Layer::getRenderNode(node, 0);
        if (!render || visited.contains(render) || !pointEditOutputsVector(render))
            continue;
        visited.insert(render);
        const GraphicMask mask = selection->retrieveComponentSelection(render, PointComponent);
        // Layers that are selected but have no selected points are passed over, so they gain no
        // empty edits.
        if (mask.hasSelection())
            visit(render, mask);
    }
}

// In one step, appends a `type` node behind every vector render node that
// holds a point selection, lets `setUp` ready it and hands the tool a
// `ModifierType` for it.
template <typename ModifierType, typename SetUp>
void pointEditAppendAtPoints(BaseEditTool* t, const QByteArray& type, int flags, SetUp setUp)
{
    // The step covers the appending and setUp alike, so one undo takes back the nodes of all
    // layers together with their parameters. The press is not passed on here: the caller does that
    // once, after the modifiers of all layers are in place.
    PointEditStep step;
    pointEditWalkPoints([&](Node* render, const GraphicMask&) {
        Node* node = GraphBuilder::appendToNode(type, render, flags, {});
        if (!node)
            return;
        setUp(node);
        t->addModifier(new ModifierType(node));
    });
}

// A 32 x 32 drawing cursor, hot spot at its corner.
QCursor pointEditDrawCursor(const char* path)
{
    const QPixmap image(QString::fromLatin1(path));
    // A missing image falls back to the system cross, which keeps the pointer visible.
    if (image.isNull())
        return QCursor(Qt::CrossCursor);
    return QCursor(image.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation), 0, 0);
}

const char* const PointEditDrawCurve = ":/virudi-resources/cursors/draw-curve.png";
const char* const PointEditDrawCurveWhite = ":/virudi-resources/cursors/draw-curve-white.png";
const char* const PointEditDrawLine = ":/virudi-resources/cursors/draw-line.png";
const char* const PointEditDrawLineWhite = ":/virudi-resources/cursors/draw-line-white.png";
const char* const PointEditDrawPoints = ":/virudi-resources/cursors/draw-points.png";

} // namespace

PointEditToolMode::PointEditToolMode(BaseEditTool* tool) : BaseEditToolMode(tool, PointComponent)
{
    // Has to run before the first hover asks for a drawing cursor, or the images would not be
    // found and the cross would show instead. The function stands outside the namespace because
    // Q_INIT_RESOURCE cannot be used inside one.
    shapesDrawCursorResources();
    KrelCore* core = KrelCore::instance();
    if (GuiManager* gui = core ? core->gui() : nullptr) {
        // Viewports that are already open get their handle overlay here, later ones through the
        // signal; both take the same path through viewportAdded.
        for (ViewportController* viewport : gui->viewports())
            viewportAdded(viewport);
        connect(gui, &GuiManager::viewportAdded, this, &PointEditToolMode::viewportAdded);
    }
    // Applies the selection features for the edit mode the tool is in now, without waiting for a
    // first change of mode.
    modeChanged();
}

PointEditToolMode::~PointEditToolMode()
{
    // The core or its interface may already be gone at shutdown; there are then no viewports left
    // to tidy.
    KrelCore* core = KrelCore::instance();
    GuiManager* gui = core ? core->gui() : nullptr;
    if (!gui)
        return;
    for (ViewportController* viewport : gui->viewports()) {
        if (!viewport)
            continue;
        if (ViewportLayer* overlay = viewport->findLayerByType(HandleOverlay::ViewportLayerId)) {
            // Taken out of the viewport before it is deleted, so the viewport is not left with a
            // dangling layer.
            viewport->removeLayer(overlay);
            delete overlay;
        }
    }
}

void PointEditToolMode::viewportAdded(krel::ViewportController* viewport)
{
    // No pointer is kept. The destructor finds the overlay again by its layer type, which is why
    // each viewport should get one.
    if (viewport)
        viewport->addLayer(new HandleOverlay(), ViewportController::BelowCategory);
}

void PointEditToolMode::modeChanged()
{
    // Editing and drawing let the selection layer pick different things. Without a tool the
    // drawing set is used.
    applySelectionFeatures(tool() && tool()->editMode() == BaseEditTool::EditingMode ? EditingFeatures
                                                                                     : DrawingFeatures);
}

ViewportLayer* PointEditToolMode::createGizmoLayer() { return nullptr; }

// ---- Keys -----------------------------------------------------------------

bool PointEditToolMode::keyDown(const ToolContext& context)
{
    // Backspace and Delete act alike: with Control held the points are dissolved, otherwise
    // deleted. Keys not listed go to the base mode.
    switch (context.key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (context.modifiers & Qt::ControlModifier)
            removePoint(RemovePointNode::DissolveMode, QStringLiteral("Disolve Point"));
        else
            removePoint(RemovePointNode::DeleteMode, QStringLiteral("Delete Point"));
        return true;
    case Qt::Key_End: setActiveFromSelection(); return true;
    default: return BaseEditToolMode::keyDown(context);
    }
}

bool PointEditToolMode::keyUp(const ToolContext&) { return false; }

// ---- Selection edits --------------------------------------------------------

void PointEditToolMode::removePoint(RemovePointNode::RemoveModes mode, const QString&)
{
    // Deleting and dissolving use the same node type and differ in its mode parameter alone. The
    // mask ties each node to the points selected at this moment, so selecting others later does
    // not change what was removed.
    appendGestureNodes(RemovePointNode::IdType, PointComponent, [mode](const GraphicMask& mask, Node* node) {
        setSelectionMask(node, mask);
        node->setParameterValue(RemovePointNode::ModeParameter, int(mode));
    });
}

void PointEditToolMode::appendSetActive(const std::function<void(Node* node, const GraphicMask& mask)>& edit)
{
    // One step for all layers, so a single undo restores the active points everywhere. The edit
    // runs inside it and its parameter changes are recorded along with the new nodes.
    PointEditStep step;
    pointEditWalkPoints([&](Node* render, const GraphicMask& mask) {
        Node* node = GraphBuilder::appendToNode(SetActivePointNode::IdType, render,
                                                GraphBuilder::SelectAdded | GraphBuilder::SetRenderNode
                                                    | PointEditRecorded,
                                                {});
        if (node && edit)
            edit(node, mask);
    });
}

void PointEditToolMode::setActiveFromSelection()
{
    // With several points selected the whole selection goes into the mask; picking one of them is
    // left to the node.
    appendSetActive([](Node* node, const GraphicMask& mask) { setSelectionMask(node, mask); });
}

void PointEditToolMode::clearActive()
{
    // The point mask is ignored, since clearing needs no particular point. The walk still requires
    // a point selection, so a selected layer without one is not touched.
    appendSetActive([](Node* node, const GraphicMask&) {
        node->setParameterValue(SetActivePointNode::SetPointModeParameter, true);
    });
}

void PointEditToolMode::setActiveSlot()
{
    // As the End key: the point selection is the node's mask, so the menu
    // makes exactly the chosen point active.
    setActiveFromSelection();
}

void PointEditToolMode::convertPointsSlot()
{
    appendGestureNodes(SpanTypeNode::IdType, PointComponent, [](const GraphicMask& mask, Node* node) {
        if (!pointEditOutputsVector(node) || !mask.hasSelection())
            return;
        setSelectionMask(node, mask);
        // The same value the drawing handlers pass as span type in draw mode 1, the mode whose
        // hints speak of curves.
        node->setParameterValue(SpanTypeNode::SpanTypeParameter, 1);
    });
}

void PointEditToolMode::deletePointsSlot() { removePoint(RemovePointNode::DeleteMode, QStringLiteral("Delete Points")); }

void PointEditToolMode::disolvePointsSlot()
{
    removePoint(RemovePointNode::DissolveMode, QStringLiteral("Disolve Points"));
}

QMenu* PointEditToolMode::createContextMenu()
{
    // One non-empty point mask in any selected graphic is enough to enable the entries. This is
    // worked out once, when the menu is built; a menu kept open does not follow the selection.
    bool enabled = false;
    if (SelectionManager* selection = graph_utils::selectionManager()) {
        SelectionSet set = selection->currentSelection();
        if (set.nodeCount() > 0)
            for (const GraphicMask& mask : set.maskHash())
                if (mask.component == PointComponent && mask.hasSelection())
                    enabled = true;
    }
    // Created without a parent, so whoever asked for the menu has to delete it.
    auto* menu = new QMenu();
    auto add = [&](const QString& text, void (PointEditToolMode::*slot)()) {
        QAction* action = menu->addAction(text);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
    };
    add(QStringLiteral("Convert Points"), &PointEditToolMode::convertPointsSlot);
    add(QStringLiteral("Delete Points"), &PointEditToolMode::deletePointsSlot);
    add(QStringLiteral("Disolve Points"), &PointEditToolMode::disolvePointsSlot);
    add(QStringLiteral("Make Active Point"), &PointEditToolMode::setActiveSlot);
    return menu;
}

// ---- Draw targets and guide snapping ----------------------------------------

void PointEditToolMode::selectionChanged()
{
    // Emptied before the early returns below, so losing the selection or the scene also drops the
    // old guides.
    m_drawTargets.clear();
    SelectionManager* selection = graph_utils::selectionManager();
    KrelCore* core = KrelCore::instance();
    auto* scene = core ? dynamic_cast<SceneCache*>(core->cache()) : nullptr;
    if (!selection || !scene)
        return;
    const QList<Node*> nodes = selection->currentNodeSelection();
    for (Node* node : nodes) {
        Node* render = Layer::getRenderNode(node, 0);
        NodeCache* cache = render ? scene->cacheForSceneNode(render, true) : nullptr;
        if (!cache)
            continue;
        // The walk ends at the first node that is not vector.
        if (cache->defaultOutputDataType() != DataGraphic)
            return;
        const auto* g = static_cast<const Graphic*>(cache->defaultOutputData());
        if (!g)
            continue;
        trans_affine m;
        // Points are stored in the graphic's own coordinates. The global transform brings them
        // into one common space, so that guides from several layers can be compared with the same
        // pointer position.
        if (auto* sceneNode = dynamic_cast<SceneNodeCache*>(cache))
            m = sceneNode->globalTransform();
        const std::size_t count = g->points.size();
        // A graphic with a single point has no segment ends to offer, so its point is added
        // directly.
        if (count == 1)
            m_drawTargets.push_back(m.map(g->points[0]));
        if (g->activePointIndex() != NoIndex && g->activePointIndex() < count)
            m_drawTargets.push_back(m.map(g->points[g->activePointIndex()]));
        for (const Segment& segment : g->segments) {
            // A closed segment has no free end to continue from, and an empty one has no points to
            // ask for.
            if (segment.spans.empty() || segment.closed())
                continue;
            // An end counts as free when one segment alone ends there. If two open segments meet
            // at point 3, the lookup returns two and point 3 is left out, while their outer ends
            // are still added.
            for (const std::uint32_t end : {segment.firstPointIndex(), segment.lastPointIndex()})
                if (end < count && g->segmentsWithEndPoint(end, false).size() == 1)
                    m_drawTargets.push_back(m.map(g->points[end]));
        }
    }
}

void PointEditToolMode::snap(const point_d& point, QVector<SnapResult>& results, ViewportController*)
{
    // Guides are offered while the pointer hovers. Once a press has added modifiers the drag gets
    // none from here.
    if (!tool() || tool()->hasModifiers())
        return;
    appendAngleGuides(m_drawTargets, point, results, SnapResult::BoundsKind, true);
}

// ---- Press ------------------------------------------------------------------

int PointEditToolMode::mousePressEvent(const ToolContext& context)
{
    // Returns 1 when a handler took the press and 0 when it is left to others. In editing mode,
    // handles and points are taken; in drawing mode spans and empty space are too.
    if (!tool())
        return 0;
    const bool drawing = tool()->editMode() == BaseEditTool::DrawingMode;
    bool taken = false;
    if (context.madeSelection) {
        switch (context.selectionType) {
        // Control handles can be dragged in both modes, so this case does not ask whether the tool
        // is drawing.
        case ViewportMouseEvent::HandleSelection1:
        case ViewportMouseEvent::HandleSelection2:
        case ViewportMouseEvent::HandleSelection3:
            handleControlHandleMove(context);
            taken = true;
            break;
        case ViewportMouseEvent::SpanSelection:
            if (drawing) {
                SelectionManager* selection = graph_utils::selectionManager();
                Node* hit = context.info.cache ? context.info.cache->node() : nullptr;
                // Either the hit node or its layer may be what is selected, and both count. On a
                // selected shape the press inserts a point into the span; on any other shape it
                // draws as if the span were not there.
                const bool selected = hit && selection
                                   && (selection->currentNodeSelection().contains(hit)
                                       || (hit->layer() && selection->currentNodeSelection().contains(hit->layer())));
                if (selected)
                    handleInsertPoint(context);
                else
                    pressDrawing(context);
                taken = true;
            }
            break;
        case ViewportMouseEvent::PointSelection:
            if (!drawing) {
                // Outside drawing, a press on a point moves or clones the selection and does not
                // touch the active point.
                handleStartMovePoints(context);
                taken = true;
                break;
            }
            // With an active point there are two outcomes. If point 4 is active, pressing point 4
            // moves it, while pressing point 7 joins the two with a span.
            if (const Graphic* g = context.info.graphic;
                g && g->activePointIndex() != NoIndex && g->activePointIndex() < g->points.size()) {
                // The sign is tested before the cast: an index of -1 would otherwise become
                // 4294967295.
                if (context.info.pointIndex >= 0 && std::uint32_t(context.info.pointIndex) == g->activePointIndex())
                    moveActivePoints(context);
                else
                    handleAddSpan(context);
            } else {
                const UberSelectionLayer* layer = context.viewport ? context.viewport->selectionLayer() : nullptr;
                // With no active point, a point of a selected layer becomes the place to continue
                // from. A point of an unselected layer is no such start, so the press draws
                // instead.
                if (layer && context.info.layerCache && layer->selectedLayerCaches().contains(context.info.layerCache))
                    handleSetActive(context);
                else
                    pressDrawing(context);
            }
            taken = true;
            break;
        default: break;
        }
    } else if (drawing) {
        pressDrawing(context);
        taken = true;
    }
    if (!taken)
        return 0;
    // Called after the handler, and just for presses that were taken.
    BaseEditToolMode::mousePressEvent(context);
    return 1;
}

void PointEditToolMode::pressDrawing(const ToolContext& context)
{
    // Draw modes 0 and 1 draw spans, mode 2 draws single points, and any other value draws
    // nothing. With an active point, modes 0 and 1 extend the drawing; without one they start a
    // new one. Mode 2 makes no such difference.
    const int d = tool() ? tool()->drawMode() : 1;
    if (pointEditHasActivePoint(context.info.rootGraphic)) {
        if (d == 0 || d == 1)
            handleDrawing(context);
        else if (d == 2)
            handleStartDrawPoints(context);
        return;
    }
    if (d == 0 || d == 1)
        handleStartDrawing(context);
    else if (d == 2)
        handleStartDrawPoints(context);
}

int PointEditToolMode::mouseDoubleClickEvent(const ToolContext& context)
{
    // Depends on the hit alone, so it works in both edit modes. The first click has normally
    // selected the point, and that selection is what becomes active.
    if (!context.madeSelection || context.selectionType != ViewportMouseEvent::PointSelection)
        return 0;
    setActiveFromSelection();
    return 1;
}

// ---- Gesture handlers -------------------------------------------------------

void PointEditToolMode::handleStartMovePoints(const ToolContext& context)
{
    // Either call readies the nodes and modifiers for the drag, so the press is passed on
    // afterwards.
    if (context.modifiers & Qt::AltModifier)
        cloneSelection();
    else
        moveSelection();
    if (tool())
        tool()->mouseDownModifiers(context);
}

void PointEditToolMode::handleControlHandleMove(const ToolContext& context)
{
    BaseEditTool* t = tool();
    Node* render = pointEditHitRender(context);
    if (!t || !render)
        return;
    // A span's control handle is addressed by its span; a pending handle
    // belongs to a point and has no span, so it is addressed by its point:
    // the node then moves that handle and keeps the point selected.
    const bool pending = context.selectionType == ViewportMouseEvent::HandleSelection3;
    GraphicMask mask(pending ? PointComponent : SpanComponent);
    // A custom mask makes the node work on exactly the handle set below instead of on the user's
    // selection.
    mask.maskMode = GraphicMask::CustomMask;
    // A negative index leaves the mask empty instead of being cast to a huge one.
    if (pending && context.info.pointIndex >= 0)
        mask.maskForGraphicId(context.info.graphicId).setIndex(std::uint32_t(context.info.pointIndex), true);
    else if (!pending && context.info.spanIndex >= 0)
        mask.maskForGraphicId(context.info.graphicId).setIndex(std::uint32_t(context.info.spanIndex), true);
    const Graphic* g = context.info.graphic;
    // This case appends nothing and opens no undo step: the draw node at the end of the layer
    // already holds these handles, so its own parameters are changed.
    if (render->nodeType() == DrawSpanNode::IdType && g && context.info.pointIndex >= 0
        && g->activePointIndex() == std::uint32_t(context.info.pointIndex)) {
        // The handles of the point being drawn belong to its draw node.
        t->addModifier(new UpdateDrawControlModifier(render));
    } else {
        PointEditStep step;
        Node* node = GraphBuilder::appendToNode(MoveControlPointNode::IdType, render, 115 | PointEditRecorded, {});
        // Returning here means the press is not passed on, so no drag starts without a node behind
        // it.
        if (!node)
            return;
        setSelectionMask(node, mask);
        t->addModifier(new MoveControlPointModifier(node));
    }
    t->mouseDownModifiers(context);
}

void PointEditToolMode::handleInsertPoint(const ToolContext& context)
{
    BaseEditTool* t = tool();
    Node* render = pointEditHitRender(context);
    // The new point needs a span to sit on, so a hit without a span index ends here, before an
    // undo step is opened.
    if (!t || !render || context.info.spanIndex < 0)
        return;
    GraphicMask mask(SpanComponent);
    mask.maskMode = GraphicMask::CustomMask;
    mask.maskForGraphicId(context.info.graphicId).setIndex(std::uint32_t(context.info.spanIndex), true);
    // Declared outside the block so that the step can close after the node has its mask, while the
    // modifier and the press still reach the node below.
    Node* node = nullptr;
    {
        PointEditStep step;
        node = GraphBuilder::appendToNode(InsertPointNode::IdType, render, 115 | PointEditRecorded, {});
        if (!node)
            return;
        setSelectionMask(node, mask);
    }
    t->addModifier(new InsertPointModifier(node));
    t->mouseDownModifiers(context);
}

void PointEditToolMode::moveActivePoints(const ToolContext& context)
{
    BaseEditTool* t = tool();
    if (!t)
        return;
    {
        PointEditStep step;
        // Moves the selected points of every selected vector layer and not merely the pressed one,
        // which is why the walk supplies the masks and the hit is not used.
        pointEditWalkPoints([&](Node* render, const GraphicMask& mask) {
            if (render->nodeType() == DrawSpanNode::IdType) {
                // The draw node places its own point.
                t->addModifier(new MoveComponentModifier(render));
                return;
            }
            Node* node = GraphBuilder::appendToNode(MoveComponentNode::IdType, render,
                                                    GraphBuilder::SelectAdded | GraphBuilder::SetRenderNode
                                                        | PointEditRecorded,
                                                    {});
            if (!node)
                return;
            setSelectionMask(node, mask);
            t->addModifier(new MoveComponentModifier(node));
        });
    }
    // Passed on once, after the walk, so the modifiers of all layers start their drag from the
    // same press.
    t->mouseDownModifiers(context);
}

void PointEditToolMode::handleAddSpan(const ToolContext& press)
{
    BaseEditTool* t = tool();
    if (!t)
        return;
    // Copied so that the values of the press, such as the graphic id and point index, stay as they
    // were while nodes are appended.
    const ToolContext context = press;
    // The mask names the pressed point, the far end of the new span. Where the node is appended is
    // decided by the layers' own point selections.
    GraphicMask hit = pointSelection(context.info.graphicId, std::uint32_t(std::max(0, context.info.pointIndex)));
    const int joinMode = int(t->joinActiveMode());
    // Draw mode 1 passes span type 1, the others 0.
    const int spanType = t->drawMode() == 1 ? 1 : 0;
    pointEditAppendAtPoints<JoinSpanModifier>(t, JoinSpanNode::IdType, 50 | PointEditRecorded, [&](Node* node) {
        setSelectionMask(node, hit);
        node->setParameterValue(JoinSpanNode::JoinParameter, joinMode);
        node->setParameterValue(JoinSpanNode::SpanTypeParameter, spanType);
    });
    // The drawing handlers lock the selection while the pen is at work. A join that ends the pen
    // finishes the drawing, so the lock is released here.
    if (joinMode == BaseEditTool::PenEnded)
        t->unlockSelection();
    t->mouseDownModifiers(context);
}

void PointEditToolMode::handleSetActive(const ToolContext& press)
{
    BaseEditTool* t = tool();
    if (!t)
        return;
    const ToolContext context = press;
    const GraphicMask hit = pointSelection(context.info.graphicId, std::uint32_t(std::max(0, context.info.pointIndex)));
    pointEditAppendAtPoints<SetActivePointModifier>(
        t, SetActivePointNode::IdType, 115 | PointEditRecorded, [&](Node* node) {
            // The mode and the mask are both given while the step is open, so undoing it removes
            // the node with its settings.
            node->setParameterValue(SetActivePointNode::SetPointModeParameter, int(SetActivePointNode::SetPoint));
            setSelectionMask(node, hit);
        });
    // From here on a drawing is under way, so the selection is held until it ends.
    t->lockSelection();
    t->mouseDownModifiers(context);
}

void PointEditToolMode::handleDrawing(const ToolContext& context)
{
    BaseEditTool* t = tool();
    SelectionManager* selection = graph_utils::selectionManager();
    if (!t || !selection)
        return;
    // Handed over with the append call, so the node has its pen mode and span type from the start
    // and needs no later parameter changes.
    const GraphBuilder::Values values {{DrawSpanNode::ActiveModeParameter, int(t->drawActiveMode())},
                                       {DrawSpanNode::SpanTypeParameter, t->drawMode() == 1 ? 1 : 0}};
    Node* node = nullptr;
    {
        PointEditStep step;
        Node* target = nullptr;
        Node* first = selection->firstNode();
        // Just a scene node is looked at, and its render node is used if it yields vectors. In all
        // other cases, an empty selection included, the target stays null and an empty vector node
        // is made below.
        if (first && (first->attributes() & Node::SceneNodeAttribute)) {
            Node* render = Layer::getRenderNode(first, 0);
            if (pointEditOutputsVector(render))
                target = render;
        }
        if (!target)
            target = pointEditAddEmptyVector(115);
        if (target && (target->attributes() & Node::LayerAttribute))
            target = Layer::getRenderNode(target, 0);
        // The step closes on this return as well; if nothing was added to it, it leaves no undo
        // entry.
        if (!target)
            return;
        node = GraphBuilder::appendToNode(DrawSpanNode::IdType, target, 50 | PointEditRecorded, values);
    }
    // The cast covers a failed append too, since casting null gives null.
    auto* draw = dynamic_cast<DrawSpanNode*>(node);
    if (!draw)
        return;
    t->addModifier(new DrawSpanModifier(draw));
    t->lockSelection();
    t->mouseDownModifiers(context);
}

void PointEditToolMode::handleStartDrawing(const ToolContext& context)
{
    BaseEditTool* t = tool();
    SelectionManager* selection = graph_utils::selectionManager();
    if (!t || !selection)
        return;
    Node* start = nullptr;
    Layer* created = nullptr;
    {
        PointEditStep step;
        Node* target = nullptr;
        Node* first = selection->firstNode();
        // The graph itself cannot be drawn into. For a layer the drawing goes behind its render
        // node, for any other node directly behind that node, so a selected node in mid-chain is
        // where the drawing continues.
        if (first && !(first->attributes() & Node::GraphAttribute)) {
            Node* candidate = (first->attributes() & Node::LayerAttribute) ? Layer::getRenderNode(first, 0) : first;
            if (pointEditOutputsVector(candidate))
                target = candidate;
        }
        if (!target) {
            // Made with a layer of its own. The layer is remembered in created, which stays null
            // when an existing shape is used.
            target = pointEditAddEmptyVector(GraphBuilder::SetRenderNode | GraphBuilder::CreateLayer);
            created = pointEditNameNewLayer(target, QStringLiteral("Drawn Shape"));
        }
        if (!target)
            return;
        start = GraphBuilder::appendToNode(StartSpanNode::IdType, target,
                                           GraphBuilder::SelectAdded | GraphBuilder::SetRenderNode | PointEditRecorded,
                                           {{StartSpanNode::SpanTypeParameter, t->drawMode() == 1 ? 1 : 0}});
    }
    if (!start)
        return;
    // Run after the step has closed. The new layer is selected if there is one, otherwise the
    // start node.
    pointEditBeginAdded<StartSpanModifier>(t, selection, created, start, context);
}

void PointEditToolMode::handleStartDrawPoints(const ToolContext& context)
{
    BaseEditTool* t = tool();
    SelectionManager* selection = graph_utils::selectionManager();
    if (!t || !selection)
        return;
    Node* point = nullptr;
    Layer* created = nullptr;
    {
        PointEditStep step;
        Node* target = nullptr;
        if (Node* first = selection->firstNode()) {
            // Unlike the start of a span, this goes to the render node whatever the first selected
            // node is, so points land at the end of the layer.
            Node* render = Layer::getRenderNode(first, 0);
            if (pointEditOutputsVector(render))
                target = render;
        }
        if (!target) {
            target = pointEditAddEmptyVector(115);
            // The name is given inside the step, so undoing takes back the naming together with
            // the node.
            created = pointEditNameNewLayer(target, QStringLiteral("Points"));
        }
        if (!target)
            return;
        point = GraphBuilder::appendToNode(CreatePointNode::IdType, target,
                                           GraphBuilder::SelectAdded | GraphBuilder::SetRenderNode | PointEditRecorded,
                                           {});
    }
    if (!point)
        return;
    // The drag that follows belongs to the new point, so press and drag place one point in a
    // single gesture.
    pointEditBeginAdded<CreatePointModifier>(t, selection, created, point, context);
}

// ---- Hover ------------------------------------------------------------------

int PointEditToolMode::hoverMove(const ToolContext& context)
{
    // Changes hints and cursors but not the graph, and returns 0 on every path, so a hover is not
    // claimed. The order of the branches matters: each one relies on the earlier ones having
    // failed.
    BaseEditTool* t = tool();
    if (!t)
        return 0;
    using Codes = QList<HintOption::ActionCode>;
    const auto P = HintOption::ActionCode(24);
    const auto Q = HintOption::ActionCode(25);
    const int e = t->editMode();
    const bool drawing = e == BaseEditTool::DrawingMode;
    const int d = t->drawMode();
    const int h = context.selectionType;
    // Looks at the root graphic under the pointer, the same test pressDrawing uses, so the hint
    // for empty space matches what a press would do.
    const bool active = pointEditHasActivePoint(context.info.rootGraphic);
    HelpHint hint;
    const char* dark = nullptr;
    const char* light = nullptr;
    bool pointer = false;
    bool show = true;
    // Hints appear in the order in which they are added.
    auto opt = [&](const char* text, Codes codes) { hint.options << HintOption(QString::fromLatin1(text), codes); };

    if (drawing && h == ViewportMouseEvent::SpanSelection && context.info.cache
        && graph_utils::selectionManager()
        && graph_utils::selectionManager()->currentNodeSelection().contains(context.info.cache->node())) {
        opt("Insert Point", {HintOption::LeftClick});
        opt("Move Inserted Point", {HintOption::Drag});
        dark = ":/plugin_resources/cursors/pointer-white-plus.png";
        // Marks the cursor as one of the pointer images, which are loaded by another function than
        // the drawing cursors.
        pointer = true;
    } else if (h == ViewportMouseEvent::PointSelection && !drawing) {
        opt("Select Points", {HintOption::LeftClick});
        opt("Move Points", {HintOption::Drag});
        opt("Clone", {HintOption::Alt});
        opt("Constrain to Axis", {HintOption::Shift});
        opt("Snap to Point", {Q});
        dark = ":/plugin_resources/cursors/pointer-white.png";
        pointer = true;
    } else if (h == ViewportMouseEvent::PointSelection) {
        // From here the tool is drawing, since the branch above took points in editing mode. An
        // active point means a click connects to it; otherwise a click starts from the point under
        // the pointer.
        if (active && d == 1) {
            opt("Connect Span", {HintOption::LeftClick});
            opt("Adjust Handle", {HintOption::Drag});
            opt("Disconnect Handles", {HintOption::Alt});
            opt("Constrain Handle to Axis", {HintOption::Shift});
            opt("Snap to Point", {Q});
            dark = PointEditDrawCurveWhite;
        } else if (active) {
            opt("Connect Span", {HintOption::LeftClick});
            opt("Snap to Point", {Q});
            dark = PointEditDrawLineWhite;
        } else if (d == 1) {
            opt("Start Curve from Point", {HintOption::LeftClick});
            opt("Adjust Handle", {HintOption::Drag});
            opt("Disconnect Handles", {HintOption::Alt});
            opt("Constrain Handle to Axis", {HintOption::Shift});
            opt("Snap to Point", {Q});
            dark = PointEditDrawCurve;
        } else if (d == 0) {
            opt("Start Line from Point", {HintOption::LeftClick});
            opt("Snap to Point", {Q});
            dark = PointEditDrawLineWhite;
        } else {
            // Draw mode 2 over a point with no active point has nothing to announce, so the hint
            // and cursor stay as they were.
            show = false;
        }
    } else if (!drawing) {
        // What remains in editing mode once points are dealt with: a click clears the selection
        // and a drag selects.
        opt("Clear Selection", {HintOption::LeftClick});
        opt("Draw Selection", {HintOption::Drag});
        opt("Remove from Selection", {HintOption::Ctrl, HintOption::Shift});
        opt("Toggle Selection", {HintOption::Ctrl});
        opt("Add to Selection", {HintOption::Shift});
        opt("Toggle Pen", {P});
        dark = ":/plugin_resources/cursors/pointer-black.png";
        // The remaining branches are for drawing away from points. Those with an active point come
        // first because they extend a drawing; the later ones start one.
        pointer = true;
    } else if (active && d == 1) {
        opt("Draw Span", {HintOption::LeftClick});
        opt("Adjust Handle", {HintOption::Drag});
        opt("Disconnect Handles", {HintOption::Alt});
        opt("Constrain Handle to Axis", {HintOption::Shift});
        dark = PointEditDrawCurve;
        light = PointEditDrawCurveWhite;
    } else if (active) {
        opt("Draw Span", {HintOption::LeftClick});
        opt("Move Point", {HintOption::Drag});
        opt("Constrain Handle to Axis", {HintOption::Shift});
        dark = PointEditDrawLine;
    } else if (d == 1) {
        opt("Start Curve", {HintOption::LeftClick});
        opt("Adjust Handle", {HintOption::Drag});
        opt("Disconnect Handles", {HintOption::Alt});
        opt("Constrain Handle to Axis", {HintOption::Shift});
        dark = PointEditDrawCurve;
        light = PointEditDrawCurveWhite;
    } else if (d == 0) {
        opt("Start Line", {HintOption::LeftClick});
        opt("Move Point", {HintOption::Drag});
        opt("Snap to Point", {Q});
        dark = PointEditDrawLine;
    } else {
        // Reached with draw mode 2 and no active point, where each click makes a separate point.
        opt("Draw Point", {HintOption::LeftClick});
        opt("Move Point", {HintOption::Drag});
        dark = PointEditDrawPoints;
    }
    if (!show)
        return 0;
    if (dark)
        t->setCursor(DarkCursorStyle, pointer ? pointerCursor(dark) : pointEditDrawCursor(dark));
    // Set for curves away from points, which have a white version of the cursor for the light
    // style.
    if (light)
        t->setCursor(LightCursorStyle, pointEditDrawCursor(light));
    core::showHint(hint);
    return 0;
}

} // namespace krel::shapes
