/*
 * Edits layers from the viewport: drags move or clone them, keys nudge or delete them, a
 * double-click follows an instance to its source, and the overlay's handles scale and turn them.
 * Two gestures share m_records. A drag runs mouseDown(), mouseMove() and finishDrag() inside an
 * undo group; a handle gesture runs prepareForTransform(), performTransform() and
 * transformCompleted(), called by the overlay's signals, inside a parameter capture. Both store
 * each layer's state at the start and compute later steps from it, so repeated events do not add
 * up. Recording a layer blocks its snapping, and the gesture's end must lift that again.
 */
#include "plugins/standard/tools/layer_tool.h"

#include "plugins/standard/tools/layer_tool_overlay.h"

#include "studio/commands/undo_manager.h"
#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/document/graph_session.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/gui/gui_manager.h"
#include "studio/nodes/instance_cache.h"
#include "studio/parameter_views/parameter_toolbar.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/button_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/tool_information.h"
#include "studio/viewport/snap_manager.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/geometry/primitives.h"

#include <QHash>
#include <QPixmap>
#include <QUuid>

#include <cmath>

namespace krel::standard {

const QByteArray LayerTool::TypeName = QByteArrayLiteral("krel.plugin.tool.layer");

namespace {

constexpr unsigned int kLayerToolDirty = 130;
constexpr double kLayerToolPi = 3.14159265358979323846;

KrelCore* layerToolCore() { return KrelCore::instance(); }

UndoManager* layerToolUndo()
{
    return UndoManager::current();
}

CacheController* layerToolController()
{
    return core::controller();
}

ViewportController* layerToolActiveViewport()
{
    KrelCore* core = layerToolCore();
    GuiManager* gui = core ? core->gui() : nullptr;
    return gui ? gui->activeViewport() : nullptr;
}

QCursor layerToolPointer(const char* path)
{
    // A picture that cannot be loaded, for instance because its resources are not registered,
    // falls back to the arrow. The hot spot is the top left pixel.
    const QPixmap image(QString::fromLatin1(path));
    if (image.isNull())
        return QCursor(Qt::ArrowCursor);
    return QCursor(image.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation), 0, 0);
}

// A transform that can be inverted without producing infinities: a layer
// scaled to nothing by a typed value has none, and writing through it
// would put NaN into the parameters.
bool layerToolInvertible(const trans_affine& m)
{
    // The determinant is the factor by which areas grow: a uniform scale of 0.001 gives 0.000001
    // and passes, a zero scale on one axis gives 0 and fails. The isfinite tests catch NaN and
    // infinity, also in the translation.
    const double det = m.sx * m.sy - m.shy * m.shx;
    return std::isfinite(det) && std::fabs(det) > 1e-12 && std::isfinite(m.tx) && std::isfinite(m.ty);
}

bool layerToolFinite(const point_d& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool layerToolBoundsValid(const bounds_d& b) { return b.x1 <= b.x2 && b.y1 <= b.y2; }

trans_affine layerToolParentTransform(LayerCache* cache)
{
    LayerCache* parent = cache ? cache->parentLayerCache() : nullptr;
    return parent ? parent->globalTransform() : trans_affine();
}

bool layerToolHasSelectedAncestor(Layer* layer, const QList<Layer*>& selected)
{
    // The walk starts at the parent, so a layer does not count as its own ancestor. The cap of
    // 4096 ends it even if the parent links formed a ring.
    int depth = 0;
    for (Layer* p = layer ? layer->parentLayer() : nullptr; p && depth < 4096; p = p->parentLayer(), ++depth)
        if (selected.contains(p))
            return true;
    return false;
}

} // namespace

using namespace krel::rows;

const ParameterRow LayerToolRows[] = {
    {LayerTool::CoordinateParameter, plain("Pivot"), 0, 0, 0, "Pivot Location"},
    {LayerTool::ResetParameter, plain("Reset"), 0, 0, 0, "Reset Gizmo", "krel.core.reset"},
    {LayerTool::PixelParameter, plain("Pixel"), 0, 0, 1, "Select raster layers by pixel"},
};

LayerTool::LayerTool() : WithParameterRows(LayerToolRows, TypeName)
{
    // The chosen index is cast straight to ToolCoordinateSpace in parameterUpdated() and
    // createGizmoLayer(), so the order of these options has to match that enumeration.
    addParameter(new OptionParameter(CoordinateParameter,
                                     {QStringLiteral("krel.plugin.tool.layer.coord.pivot"),
                                      QStringLiteral("krel.plugin.tool.layer.coord.center")},
                                     0, kLayerToolDirty, 1, DataOption));
    addParameter(new ButtonParameter(ResetParameter, kLayerToolDirty));
    addParameter(new BoolParameter(PixelParameter, true, kLayerToolDirty, 1, DataBool));
    setSelectionLayerFeatures(Features);
    if (layerToolCore())
        if (SelectionManager* selection = core::selection())
            selection->setSelectionMode(LayerComponent);
    setSnapOnMove(false);
}

LayerTool::~LayerTool()
{
    // A tool switch in the middle of a gesture must not leave its group,
    // capture, preview or snapping blocks behind.
    finishDrag();
    // finishDrag() returns at once when no mouse drag is running, so an open handle gesture needs
    // its own closing steps, the same as in transformCompleted().
    if (m_transforming) {
        if (UndoManager* undo = layerToolUndo())
            undo->endCapture();
        liftSnapBlocks();
        m_transforming = false;
    }
}

ToolInformation LayerTool::info()
{
    ToolInformation record;
    record.id = TypeName;
    record.factory = [] { return static_cast<Tool*>(new LayerTool()); };
    return record;
}

QCursor LayerTool::cursor(CursorStyle style) const
{
    return layerToolPointer(style == LightCursorStyle ? ":/plugin_resources/cursors/pointer-white.png"
                                                      : ":/plugin_resources/cursors/pointer-black.png");
}

void LayerTool::activated() {}

HelpHint LayerTool::toolHint()
{
    using Codes = QList<HintOption::ActionCode>;
    HelpHint hint;
    hint.options << HintOption(QStringLiteral("Clear Selection"), Codes {HintOption::LeftClick})
                 << HintOption(QStringLiteral("Draw Selection"), Codes {HintOption::Drag})
                 << HintOption(QStringLiteral("Add to Selection"), Codes {HintOption::Shift})
                 << HintOption(QStringLiteral("Toggle Selection"), Codes {HintOption::Ctrl})
                 << HintOption(QStringLiteral("Remove from Selection"), Codes {HintOption::Ctrl, HintOption::Shift})
                 << HintOption(QStringLiteral("Clone"), Codes {HintOption::Drag, HintOption::Alt});
    hint.value = -1;
    hint.total = 0;
    return hint;
}

int LayerTool::hoverEnter(const ToolContext& context)
{
    core::showHint(toolHint());
    return Tool::hoverEnter(context);
}

ViewportLayer* LayerTool::createGizmoLayer()
{
    auto* overlay = new LayerToolOverlay();
    connect(overlay, &LayerToolOverlay::prepareForTransform, this, &LayerTool::prepareForTransform);
    connect(overlay, &LayerToolOverlay::performTransform, this, &LayerTool::performTransform);
    connect(overlay, &LayerToolOverlay::transformCompleted, this, &LayerTool::transformCompleted);
    connect(this, &LayerTool::coordinateSpaceChanged, overlay, &LayerToolOverlay::coordinateSpaceChanged);
    connect(this, &LayerTool::resetPivot, overlay, &LayerToolOverlay::resetPivot);
    connect(this, &LayerTool::togglePixelSelection, overlay, &LayerToolOverlay::togglePixelSelection);
    // coordinateSpaceChanged is emitted when the parameter is updated, so a new overlay has to be
    // told the current choice once by hand.
    overlay->coordinateSpaceChanged(ToolCoordinateSpace(parameterValue(CoordinateParameter).toInt()));
    return overlay;
}

void LayerTool::buildToolbar(ParameterToolbar* toolbar)
{
    if (!toolbar)
        return;
    toolbar->addParameter(this, CoordinateParameter);
    toolbar->addSpacer(4);
    toolbar->addParameter(this, ResetParameter);
    toolbar->addSpacer(4);
    toolbar->addParameter(this, PixelParameter);
}

void LayerTool::parameterUpdated(Parameter* parameter)
{
    if (!parameter)
        return;
    switch (parameter->id()) {
    case CoordinateParameter:
        emit coordinateSpaceChanged(ToolCoordinateSpace(parameterValue(CoordinateParameter).toInt()));
        break;
    case ResetParameter: emit resetPivot(); break;
    case PixelParameter: emit togglePixelSelection(parameterValue(PixelParameter).toBool()); break;
    default: break;
    }
}

// ---- keys ------------------------------------------------------------------

bool LayerTool::keyDown(const ToolContext& context)
{
    // Delete and the arrows count as handled even with nothing selected. Y grows downward, hence
    // -1 for Up.
    switch (context.key) {
    case Qt::Key_Delete: deleteLayers(); return true;
    case Qt::Key_Left: nudge(context, point_d(-1.0, 0.0)); return true;
    case Qt::Key_Up: nudge(context, point_d(0.0, -1.0)); return true;
    case Qt::Key_Right: nudge(context, point_d(1.0, 0.0)); return true;
    case Qt::Key_Down: nudge(context, point_d(0.0, 1.0)); return true;
    case Qt::Key_Escape:
        // A drag cut short keeps what it did as its one undo step; the key
        // itself stays with the layers below.
        finishDrag();
        return false;
    default: return false;
    }
}

bool LayerTool::keyUp(const ToolContext&) { return false; }

void LayerTool::nudge(const ToolContext& context, const point_d& direction)
{
    const double distance = nudgeDistance(context.modifiers);
    if (!std::isfinite(distance))
        return;
    ViewportController* viewport = layerToolActiveViewport();
    UberSelectionLayer* selection = viewport ? viewport->selectionLayer() : nullptr;
    if (!selection)
        return;
    const QList<Layer*> layers = selection->selectedLayers();
    if (layers.isEmpty())
        return;
    UndoManager* undo = layerToolUndo();
    // The capture has to open before the first position is written and close after the last, so
    // that the whole nudge lies in one.
    if (undo)
        undo->startParameterCapture(Layer::layersToNodes(layers));
    for (Layer* layer : layers) {
        const point_d p = layer->parameterValue(Layer::PositionParameter).value<point_d>();
        layer->setParameterValue(Layer::PositionParameter,
                                 QVariant::fromValue(point_d(p.x + direction.x * distance,
                                                             p.y + direction.y * distance)));
    }
    if (undo)
        undo->endCapture();
}

void LayerTool::deleteLayers()
{
    SelectionManager* selection = core::selection();
    if (!selection)
        return;
    const QList<Layer*> layers = Layer::layersUsedInList(selection->currentNodeSelection());
    if (layers.isEmpty())
        return;
    // Comes before the deletion, while the selection still refers to existing nodes.
    if (UndoManager* undo = layerToolUndo())
        undo->storeSelection();
    GraphUtils::deleteNodes(Layer::layersToNodes(layers));
}

// ---- mouse -----------------------------------------------------------------

int LayerTool::mouseDown(const ToolContext& context)
{
    // A second button during a drag: the first gesture ends here, whole.
    finishDrag();
    if (!context.madeSelection)
        return 0;
    ViewportController* viewport = context.viewport;
    UberSelectionLayer* selection = viewport ? viewport->selectionLayer() : nullptr;
    SceneCache* scene = viewport ? viewport->cache() : nullptr;
    UndoManager* undo = layerToolUndo();

    // Cleared after finishDrag() above, which needs the old records to lift their snap blocks.
    m_records.clear();
    m_moved.clear();
    // The group opens before anything is duplicated or captured, and m_dragging is set with it:
    // finishDrag() ends the group just when that flag is set, so the two must stay paired.
    if (undo)
        undo->startGroup(QStringLiteral("Layer Tool"));
    m_dragging = true;

    if (selection && (context.modifiers & Qt::AltModifier)) {
        // A layer whose ancestor is selected too is left out, so it does not get a second copy
        // besides the one inside its ancestor's.
        const QList<Node*> nodes = Layer::layersToNodes(Layer::layersWithoutNested(selection->selectedLayers()));
        QHash<QUuid, QUuid> ids;
        // ids maps each original's id to its copy's. The list of copies may hold more nodes than
        // were asked for, so a copy is looked up by id and not by its place in the list.
        const QList<Node*> copies = GraphUtils::duplicateNodes(nodes, &ids, nullptr);
        for (Node* original : nodes) {
            const QUuid copyId = ids.value(original->uniqueId());
            Node* copy = nullptr;
            for (Node* candidate : copies)
                if (candidate->uniqueId() == copyId) {
                    copy = candidate;
                    break;
                }
            if (!copy || !(copy->attributes() & Node::LayerAttribute))
                continue;
            auto* layer = static_cast<Layer*>(copy);
            auto* cache = scene ? dynamic_cast<LayerCache*>(scene->cacheForNode(original, true)) : nullptr;
            // The original's cache gives the copy's parent transform and bounds.
            appendMoveRecord(layer, layer->parameterValue(Layer::PositionParameter).value<point_d>(), cache);
        }
        // Stored before the copies replace the selection. From here on the copies are what the
        // drag moves; the originals stay where they were.
        if (undo)
            undo->storeSelection();
        if (layerToolCore())
            if (SelectionManager* manager = core::selection())
                manager->setSelection(m_moved, SelectionReplace, 0);
        // The whole copied family is recorded, not only the moved layers:
        // undoing must take the copies' content nodes away with them.
        if (undo)
            undo->push(copies, QStringLiteral("Duplicate"));
    } else if (selection) {
        recordMove(selection->selectedLayerCaches());
    }
    if (undo)
        undo->startParameterCapture(m_moved);

    // Shift and Ctrl on the press edit the selection, so a press with either held starts no drag
    // even when layers are selected.
    const bool taken = !m_records.empty() && !(context.modifiers & (Qt::ShiftModifier | Qt::ControlModifier));
    if (!taken) {
        // Nothing to drag: whatever the press opened closes at once.
        if (undo)
            undo->cancelCapture();
        finishDrag();
        return 0;
    }
    return 1;
}

int LayerTool::mouseMove(const ToolContext& context)
{
    if (!m_dragging)
        return 0;
    if (CacheController* controller = layerToolController()) {
        controller->startPreview();
        m_previewing = true;
    }
    // Shift works here when it is pressed after the drag has begun, since a press with Shift held
    // is not taken. Both points are in scene coordinates.
    moveRecords(context.viewport, context.pressScenePosition, context.scenePosition,
                (context.modifiers & Qt::ShiftModifier) != 0);
    return 0;
}

void LayerTool::recordMove(const QList<LayerCache*>& caches)
{
    QList<Layer*> selectedLayers;
    for (LayerCache* cache : caches)
        if (cache && cache->layerNode())
            selectedLayers.append(cache->layerNode());
    for (LayerCache* cache : caches) {
        Layer* layer = cache ? cache->layerNode() : nullptr;
        if (!layer)
            continue;
        // A selected parent carries its children: recorded as well, a child would go 20 units for
        // a drag of 10.
        if (layerToolHasSelectedAncestor(layer, selectedLayers))
            continue;
        appendMoveRecord(layer, cache->pointValue(Layer::PositionParameter), cache);
    }
}

void LayerTool::appendMoveRecord(Layer* layer, const point_d& position, LayerCache* cache)
{
    LayerToolData record;
    record.layer = layer;
    record.position = position;
    // Without a cache the record keeps its default transform and bounds; the layer is still
    // recorded, and moveRecords() looks its cache up again on each move.
    if (cache) {
        if (LayerCache* parent = cache->parentLayerCache())
            record.firstTransform = parent->globalLayerTransform();
        record.bounds = cache->globalLayoutBounds(1);
    }
    layer->setTempBlockSnap(true);
    m_records.push_back(record);
    m_moved.append(layer);
}

void LayerTool::moveRecords(ViewportController* viewport, const point_d& press, const point_d& cursor,
                            bool constrain)
{
    SceneCache* scene = viewport ? viewport->cache() : nullptr;
    if (!scene)
        return;
    const point_d c = constrain ? SnapManager::constrain(press, cursor, 0.0) : cursor;
    const point_d d(c.x - press.x, c.y - press.y);
    const bool snapping = viewport->isSnapEnabled();
    for (const LayerToolData& record : m_records) {
        LayerCache* cache = scene->cacheForLayer(record.layer);
        if (!cache)
            continue;
        // A position is stored in the parent's space while the cursor moves in the scene's, so a
        // parent that cannot be inverted leaves its layer out of this move.
        const trans_affine P = layerToolParentTransform(cache);
        if (!layerToolInvertible(P))
            continue;
        point_d o = c;
        if (snapping && layerToolBoundsValid(record.bounds)) {
            const bounds_d& b = record.bounds;
            const point_d mn(b.x1, b.y1);
            const point_d mx(b.x2, b.y2);
            const point_d m(mn.x + (mx.x - mn.x) * 0.5, mn.y + (mx.y - mn.y) * 0.5);
            // Two corners and the middle of the box are offered for snapping, each moved by d and
            // paired with its offset from the press. For a press at (100, 100), a cursor at (130,
            // 100) and bounds from 80 to 120 on both axes, the first is (110, 80) with offset
            // (-20, -20). A point less its offset is the cursor, and o is used below as the
            // snapped cursor.
            QVector<SnapQuery> queries;
            queries.reserve(3);
            for (const point_d& q : {mn, mx, m})
                queries.append(SnapQuery {point_d(q.x + d.x, q.y + d.y), point_d(q.x - press.x, q.y - press.y)});
            viewport->snap(queries, &o);
        } else {
            o = viewport->snap(c);
        }
        // Maps the start position to the scene, adds the distance dragged, and maps back. Under a
        // parent scaled by 2, position 10 lies at 20; a move of 30 takes it to 50, which is 25 in
        // the parent.
        const point_d at = P.map(record.position);
        const point_d moved = P.inverted().map(point_d(at.x + o.x - press.x, at.y + o.y - press.y));
        if (!layerToolFinite(moved))
            continue;
        record.layer->setParameterValue(Layer::PositionParameter, QVariant::fromValue(moved));
    }
}

int LayerTool::mouseUp(const ToolContext&)
{
    finishDrag();
    return 2;
}

void LayerTool::finishDrag()
{
    // Called from the destructor, Escape, a new press, an untaken press and the release, so it
    // must do nothing when no drag runs. The flag falls first, so a call arriving during the steps
    // below returns here.
    if (!m_dragging)
        return;
    m_dragging = false;
    if (UndoManager* undo = layerToolUndo())
        undo->endGroup();
    ClearToolFeedback();
    if (CacheController* controller = layerToolController())
        controller->endPreview();
    m_previewing = false;
    liftSnapBlocks();
}

void LayerTool::liftSnapBlocks()
{
    for (const LayerToolData& record : m_records)
        if (record.layer)
            record.layer->setTempBlockSnap(false);
}

int LayerTool::mouseDoubleClick(const ToolContext& context)
{
    ViewportController* viewport = context.viewport;
    UberSelectionLayer* selection = viewport ? viewport->selectionLayer() : nullptr;
    if (!selection)
        return 0;
    // Takes the first selected layer that leads to an instance source; a missing link anywhere in
    // the chain moves on to the next layer.
    for (LayerCache* cache : selection->selectedLayerCaches()) {
        SceneNodeCache* render = cache ? cache->renderCache(0) : nullptr;
        Node* node = render ? render->node() : nullptr;
        if (!node || !(node->attributes() & Node::Container))
            continue;
        auto* instance = dynamic_cast<InstanceCache*>(render);
        NodeCache* source = instance ? instance->sourceCache() : nullptr;
        if (!source)
            continue;
        GraphSessionManager* sessions = core::sessions();
        GraphSession* session = sessions ? sessions->activeSession() : nullptr;
        if (!session)
            continue;
        session->moveToAddress(source->address());
        return 1;
    }
    return 0;
}

// ---- handle interactions ------------------------------------------------------

void LayerTool::prepareForTransform(LayerToolOverlay*)
{
    m_records.clear();
    ViewportController* viewport = layerToolActiveViewport();
    UberSelectionLayer* selection = viewport ? viewport->selectionLayer() : nullptr;
    if (!selection)
        return;
    // The filtered list keeps children of selected layers out, since they already follow their
    // parent's scale and turn.
    recordTransform(selection->selectedLayerCaches(), Layer::layersWithoutNested(selection->selectedLayers()));
    QList<Node*> nodes;
    for (const LayerToolData& record : m_records)
        nodes.append(record.layer);
    // Needs the recorded layers, so it follows recordTransform(), and it must open before
    // performTransform() writes the first value.
    if (UndoManager* undo = layerToolUndo())
        undo->startParameterCapture(nodes);
    m_transforming = true;
}

void LayerTool::recordTransform(const QList<LayerCache*>& caches, const QList<Layer*>& layers)
{
    for (LayerCache* cache : caches) {
        Layer* layer = cache ? cache->layerNode() : nullptr;
        if (!layer || !layers.contains(layer))
            continue;
        LayerToolData record;
        record.layer = layer;
        record.position = layer->parameterValue(Layer::PositionParameter).value<point_d>();
        const point_d scale = layer->parameterValue(Layer::ScaleParameter).value<point_d>();
        // Scale is kept in percent and rotation in degrees; the records hold a factor and radians,
        // so 150 becomes 1.5 and 90 becomes about 1.571. applyTransform() converts back.
        record.scale = point_d(scale.x / 100.0, scale.y / 100.0);
        record.pivot = layer->parameterValue(Layer::AnchorParameter).value<point_d>();
        record.rotation = layer->parameterValue(Layer::RotationParameter).toDouble() * kLayerToolPi / 180.0;
        record.bounds = cache->globalLayoutBounds(1);
        record.pivotTranslation = trans_affine::translation(record.pivot.x, record.pivot.y);
        // In a handle gesture firstTransform is the layer's own global transform;
        // appendMoveRecord() puts one of the parent's there, so the field must not be read across
        // gestures.
        record.firstTransform = cache->globalTransform();
        record.localTransform = cache->localTransform();
        record.parentTransform = layerToolParentTransform(cache);
        layer->setTempBlockSnap(true);
        m_records.push_back(record);
    }
}

void LayerTool::performTransform(LayerToolOverlay* overlay)
{
    ViewportController* viewport = layerToolActiveViewport();
    SceneCache* scene = viewport ? viewport->cache() : nullptr;
    if (!overlay || !scene)
        return;
    // The overlay's deltas are applied to the state at the start of the gesture, so they have to
    // be totals since then, not steps since the last signal.
    applyTransform(scene, overlay->pivot(), overlay->scaleDelta(), overlay->rotateDelta(), overlay->translateDelta());
}

void LayerTool::applyTransform(SceneCache* scene, const point_d& c, const point_d& sd, double rd, const point_d& td)
{
    if (!scene)
        return;
    for (const LayerToolData& record : m_records) {
        if (!scene->cacheForLayer(record.layer))
            continue;
        const trans_affine& G = record.firstTransform;
        const trans_affine& P = record.parentTransform;
        // Singular records (a layer scaled to nothing) have no inverse:
        // they sit this event out rather than write NaN.
        if (!layerToolInvertible(G) || !layerToolInvertible(P))
            continue;
        const point_d l = G.inverted().map(c);
        const point_d& q = record.pivot;
        const point_d& s = record.scale;
        const point_d& p = record.position;
        // multiply() appends, so the steps run from top to bottom. The first three scale about the
        // pivot along the layer's own axes, before its rotation. For a layer at x 10 with no
        // parent, no rotation, unit scale and its anchor at 0, a scale delta of 2 about scene x 0
        // has l.x = -10: the origin goes to 10, 20 and back to 10, and adding p.x puts it at 20.
        trans_affine M = trans_affine::translation(q.x - l.x, q.y - l.y);
        M.multiply(trans_affine::scaling(sd.x, sd.y));
        M.multiply(trans_affine::translation(l.x - q.x, l.y - q.y));
        M.multiply(trans_affine::scaling(s.x, s.y));
        M.multiply(trans_affine::rotation(record.rotation));
        M.multiply(trans_affine::translation(q.x, q.y));
        M.multiply(trans_affine::translation(p.x, p.y));
        M.multiply(P);
        M.multiply(trans_affine::translation(-c.x, -c.y));
        // The turn and the shift come after P, so they work in scene coordinates; moving c to the
        // origin first makes rd turn about the pivot.
        M.multiply(trans_affine::rotation(rd));
        M.multiply(trans_affine::translation(td.x, td.y));
        M.multiply(trans_affine::translation(c.x - q.x, c.y - q.y));
        M.multiply(P.inverted());
        const point_d position = M.map(point_d(0.0, 0.0));
        double scaleX = 0.0;
        double scaleY = 0.0;
        // The cast reaches AGG's own scaling() and rotation() getters; on trans_affine these names
        // are used above for the factory functions. The angle comes from atan2, so a layer at 170
        // degrees turned by 20 reads -170.
        const auto& plain = static_cast<const agg::trans_affine&>(M);
        plain.scaling(&scaleX, &scaleY);
        const double rotation = plain.rotation() * 180.0 / kLayerToolPi;
        // The results are checked before the first write, so a layer gets its three new values
        // together or keeps the old ones.
        if (!layerToolFinite(position) || !std::isfinite(scaleX) || !std::isfinite(scaleY)
            || !std::isfinite(rotation))
            continue;
        record.layer->setParameterValue(Layer::PositionParameter, QVariant::fromValue(position));
        record.layer->setParameterValue(Layer::ScaleParameter,
                                        QVariant::fromValue(point_d(100.0 * scaleX, 100.0 * scaleY)));
        record.layer->setParameterValue(Layer::RotationParameter, rotation);
    }
}

void LayerTool::transformCompleted(LayerToolOverlay*)
{
    // Closes the capture that prepareForTransform() opened; with m_transforming down, the
    // destructor has no handle gesture left to end.
    if (UndoManager* undo = layerToolUndo())
        undo->endCapture();
    liftSnapBlocks();
    m_transforming = false;
}

} // namespace krel::standard
