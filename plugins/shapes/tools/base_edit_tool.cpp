/*
 * Routes viewport input to a replaceable mode object and keeps the state the modes read back: edit
 * mode, draw settings, cursors and pivot. Parameter changes arrive in parameterUpdated(), which
 * copies them into members or signals the gizmo layer. One list, m_nodes, serves two gestures: a
 * press collects layers in it and the release empties it, while beginTransform() fills it with new
 * transform nodes, the gizmo slots write to them and endTransform() forgets them. The gizmo slots
 * have no effect while that list is empty, so beginTransform() has to come first.
 */
#include "plugins/shapes/tools/base_edit_tool.h"

#include "plugins/shapes/edits/drawing_support.h"
#include "plugins/shapes/tools/base_edit_tool_mode.h"
#include "plugins/shapes/tools/graphic_edit_tool_mode.h"
#include "plugins/shapes/tools/path_edit_tool_mode.h"
#include "plugins/shapes/tools/point_edit_tool_mode.h"
#include "plugins/shapes/tools/segment_edit_tool_mode.h"
#include "plugins/shapes/tools/span_edit_tool_mode.h"
#include "plugins/shapes/tools/transform_tool_layer.h"

#include "studio/commands/graph_builder.h"
#include "studio/commands/graph_utils_support.h"
#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/core/icon_factory.h"
#include "studio/gui/krel_core.h"
#include "studio/core/logging.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/document/scene.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/selection_set.h"
#include "studio/nodes/transform_points_node.h"
#include "studio/parameter_views/parameter_toolbar.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/button_parameter.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/option_parameter.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/graphic/graphic_mask.h"

#include <QPainter>

#include <cmath>

namespace krel::shapes {

namespace {

constexpr unsigned int BaseEditToolDirty = 0x82;
const char* const BaseEditToolDarkPointer = ":/plugin_resources/cursors/pointer-black.png";
const char* const BaseEditToolLightPointer = ":/plugin_resources/cursors/pointer-white.png";

// A 16 x 16 pointer from the image, hot spot at its corner; the arrow when
// the image is missing (the standard plug-in's resources are not loaded).
QCursor baseEditToolPointer(const char* path)
{
    const QPixmap image(QString::fromLatin1(path));
    if (image.isNull())
        return QCursor(Qt::ArrowCursor);
    return QCursor(image.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation), 0, 0);
}

// False for infinities and for NaN, in either coordinate.
bool baseEditToolFinite(const point_d& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

} // namespace

using namespace krel::rows;

// The names are the tooltips too: the base answers a tooltip with the name.
const ParameterRow BaseEditToolRows[] = {
    {BaseEditTool::DrawModeParameter, key("krel.plugin.tool.edit.draw_mode")},
    {BaseEditTool::JoinActiveModeParameter, key("krel.plugin.tool.edit.join_active_mode"), 0, 0, 4},
    {BaseEditTool::DrawActiveModeParameter, key("krel.plugin.tool.edit.draw_active_mode"), 0, 0, 4},
    {BaseEditTool::GizmoParameter, plain("Gizmo"), 0, 0, 1, "Show Gizmo", "krel.core.transform_gizmo"},
    {BaseEditTool::ResetParameter, plain("Reset"), 0, 0, 1, "Reset Gizmo", "krel.core.reset"},
};

// The defaults given to the options repeat the members' initial values in the header: 1 for the
// draw mode, 0 (PenEnded) for joining and 2 (PenDrawing) for drawing. Change both places together,
// or the tool bar and the members disagree until the user picks an entry. The mode is made last,
// so it receives a tool that already has its parameters.
BaseEditTool::BaseEditTool(const QByteArray& id)
    : WithParameterRows(BaseEditToolRows, id),
      m_darkCursor(baseEditToolPointer(BaseEditToolDarkPointer)),
      m_lightCursor(baseEditToolPointer(BaseEditToolLightPointer))
{
    // Without the plug-in's texts the lists keep their entries, so the
    // modes stay choosable by index.
    QStringList drawModes = translateStringList("krel.plugin.tool.edit.draw_modes");
    // A translated list of one or two entries is replaced as a whole, not filled up.
    if (drawModes.size() < 3)
        drawModes = QStringList {QStringLiteral("Line"), QStringLiteral("Curve"), QStringLiteral("Points")};
    addParameter(new OptionParameter(DrawModeParameter, drawModes, 1, BaseEditToolDirty));
    addParameter(new OptionParameter(JoinActiveModeParameter, drawActiveModeOptions(), 0, BaseEditToolDirty));
    addParameter(new OptionParameter(DrawActiveModeParameter, drawActiveModeOptions(), 2, BaseEditToolDirty));
    addParameter(new BoolParameter(GizmoParameter, true, BaseEditToolDirty));
    addParameter(new ButtonParameter(ResetParameter, BaseEditToolDirty));
    createMode();
}

// Only the mode is deleted. m_nodes holds plain pointers to nodes of the graph, so clearing it
// frees none of them.
BaseEditTool::~BaseEditTool()
{
    delete m_mode;
    m_mode = nullptr;
    m_nodes.clear();
}

// Replaces the mode by the one for m_componentMode. The old object is deleted first, so a pointer
// taken from mode() earlier is dead afterwards and no code of the old mode may go on using its
// members once this has run.
void BaseEditTool::createMode()
{
    delete m_mode;
    m_mode = nullptr;
    switch (m_componentMode) {
    case PointComponentMode: m_mode = new PointEditToolMode(this); break;
    case SpanComponentMode: m_mode = new SpanEditToolMode(this); break;
    case SegmentComponentMode: m_mode = new SegmentEditToolMode(this); break;
    case PathComponentMode: m_mode = new PathEditToolMode(this); break;
    case GraphicComponentMode: m_mode = new GraphicEditToolMode(this); break;
    }
    // The selection mode comes from the new mode's own component, so this has to follow the
    // switch. It keeps what the user can select in step with what the mode edits.
    if (m_mode)
        if (SelectionManager* selection = graph_utils::selectionManager())
            selection->setSelectionMode(m_mode->component());
}

void BaseEditTool::setComponentMode(EditComponentMode mode)
{
    // Only the five component modes exist.
    if (mode < PointComponentMode || mode > GraphicComponentMode || mode == m_componentMode)
        return;
    m_componentMode = mode;
    createMode();
}

void BaseEditTool::setEditMode(EditToolMode mode)
{
    m_editMode = mode;
    if (m_mode)
        m_mode->modeChanged();
}

// Writes the parameter and leaves the member alone; m_drawActiveMode is assigned in
// parameterUpdated(), so the tool bar and the member have one source.
void BaseEditTool::setDrawActiveMode(ToolActiveMode mode) { setParameterValue(DrawActiveModeParameter, int(mode)); }

void BaseEditTool::setJoinActiveMode(ToolActiveMode mode) { setParameterValue(JoinActiveModeParameter, int(mode)); }

// Reloads the standard image, which discards whatever setCursor() or setToolCursor() stored in
// that slot. A style other than LightCursorStyle means the dark slot, as in setCursor() and
// cursor().
void BaseEditTool::resetCursor(CursorStyle style)
{
    if (style == LightCursorStyle)
        m_lightCursor = baseEditToolPointer(BaseEditToolLightPointer);
    else
        m_darkCursor = baseEditToolPointer(BaseEditToolDarkPointer);
    updateCursor();
}

void BaseEditTool::setCursor(CursorStyle style, const QCursor& cursor)
{
    if (style == LightCursorStyle)
        m_lightCursor = cursor;
    else
        m_darkCursor = cursor;
    updateCursor();
}

void BaseEditTool::setToolCursor(const QPixmap& icon)
{
    // The sizes are matched: the pointer covers 0 to 16, the icon 12 to 30 and its tinted copy 14
    // to 32, which just reaches the edge of the pixmap. A larger icon or offset would be cut off.
    QPixmap composed(32, 32);
    composed.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is made into a cursor; a pixmap
        // should not be copied while a painter is still active on it.
        QPainter painter(&composed);
        const QPixmap pointer(QString::fromLatin1(BaseEditToolDarkPointer));
        if (!pointer.isNull())
            painter.drawPixmap(0, 0, pointer.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        const QPixmap scaled = icon.isNull() ? QPixmap() : icon.scaled(18, 18);
        if (scaled.isNull()) {
            qCDebug(lcPlugins) << "Icon is null";
        } else {
            // The translucent black copy is drawn first and two pixels further down and right, so
            // it shows as a shadow from under the icon.
            painter.drawPixmap(14, 14, IconFactory::tintImage(scaled.toImage(), QColor(0, 0, 0, 0x96)));
            painter.drawPixmap(12, 12, scaled);
        }
    }
    m_darkCursor = QCursor(composed, 0, 0);
}

QCursor BaseEditTool::cursor(CursorStyle style) const
{
    return style == LightCursorStyle ? m_lightCursor : m_darkCursor;
}

void BaseEditTool::toggleEditMode()
{
    // Anything but DrawingMode turns into DrawingMode, so the initial UnchosenMode goes to
    // DrawingMode on the first toggle and to EditingMode on the second; a toggle never brings
    // UnchosenMode back.
    m_editMode = m_editMode == DrawingMode ? EditingMode : DrawingMode;
    if (m_mode)
        m_mode->modeChanged();
}

bool BaseEditTool::keyDown(const ToolContext& context)
{
    // Holding P switches the edit mode for as long as it is down: this toggles once and keyUp()
    // toggles back. The latch makes further key-down events before the release do nothing, where
    // they would otherwise flip the mode each time.
    if (context.key == Qt::Key_P && !m_keyLatch) {
        m_keyLatch = true;
        toggleEditMode();
    }
    // The mode sees the key after the toggle and comes before the base class. When it answers true
    // the base does not get the key; otherwise the base runs and its own answer is dropped.
    if (m_mode && m_mode->keyDown(context))
        return true;
    GraphicEditTool::keyDown(context);
    return false;
}

bool BaseEditTool::keyUp(const ToolContext& context)
{
    // Without the latch the press was not seen here, so there is no toggle to undo.
    if (context.key == Qt::Key_P && m_keyLatch) {
        m_keyLatch = false;
        toggleEditMode();
    }
    if (m_mode && m_mode->keyUp(context))
        return true;
    GraphicEditTool::keyUp(context);
    return false;
}

// Flags the layers whose components are selected, then passes the press on. The answer is the
// mode's, or 0 without a mode. mouseUp() takes the flags off again, so each press needs its
// release.
int BaseEditTool::mouseDown(const ToolContext& context)
{
    SelectionManager* selection = graph_utils::selectionManager();
    Graph* scene = context.viewport ? context.viewport->scene() : nullptr;
    if (selection && scene) {
        const Component kind = selection->selectionMode();
        const auto& masks = selection->currentSelection().maskHash();
        for (auto it = masks.constBegin(); it != masks.constEnd(); ++it) {
            // The masks are keyed by unique id; an id that this viewport's scene does not know is
            // skipped.
            Node* node = scene->findNodeByUniqueId(it.key());
            if (!node || !(node->attributes() & Node::SceneNodeAttribute))
                continue;
            Node* render = Layer::getRenderNode(node, 0);
            // The component selection is looked up on the layer's render node, since that is the
            // geometry being shown and edited.
            if (!render || !selection->retrieveComponentSelection(render, kind).hasSelection())
                continue;
            Layer* layer = render->layer();
            // Several masks can lead to one layer; it is listed and flagged once.
            if (!layer || m_nodes.contains(layer))
                continue;
            // Nothing snaps to the geometry being edited.
            layer->setTempBlockSnap(true);
            layer->setAttributes(Node::InteractiveEdit, true);
            m_nodes.append(layer);
        }
    }
    // The layers are flagged before the mode handles the press, so whatever it starts already runs
    // with their snapping blocked. The mode comes before the base here, and after it in mouseUp().
    const int answer = m_mode ? m_mode->mousePressEvent(context) : 0;
    GraphicEditTool::mouseDown(context);
    return answer;
}

int BaseEditTool::mouseDoubleClick(const ToolContext& context)
{
    if (m_mode)
        m_mode->mouseDoubleClickEvent(context);
    return 0;
}

int BaseEditTool::mouseUp(const ToolContext& context)
{
    int answer = GraphicEditTool::mouseUp(context);
    // With a mode present its answer replaces the one from the base class.
    if (m_mode)
        answer = m_mode->mouseReleaseEvent(context);
    // The member is emptied before the nodes are touched, so code reached from the calls below
    // finds nodeList() empty, and the local copy keeps the loop unaffected by changes to m_nodes.
    const QList<Node*> nodes = m_nodes;
    m_nodes.clear();
    for (Node* node : nodes) {
        node->setAttributes(Node::InteractiveEdit, false);
        // The list is typed as Node and also serves transform nodes, so the cast picks out the
        // layers, which alone have a snap block to lift.
        if (auto* layer = dynamic_cast<Layer*>(node))
            layer->setTempBlockSnap(false);
    }
    return answer;
}

int BaseEditTool::mouseMove(const ToolContext& context)
{
    GraphicEditTool::mouseMove(context);
    if (m_mode)
        m_mode->mouseMoveEvent(context);
    return 0;
}

int BaseEditTool::hoverEnter(const ToolContext& context) { return m_mode ? m_mode->hoverEnter(context) : 0; }

int BaseEditTool::hoverMove(const ToolContext& context) { return m_mode ? m_mode->hoverMove(context) : 0; }

int BaseEditTool::hoverLeave(const ToolContext& context) { return m_mode ? m_mode->hoverLeave(context) : 0; }

// Connects both directions: the layer reports pivot and drags to the slots below, and the tool's
// centerPivot and toggleGizmo signals drive the layer. The tool keeps no pointer to it, so these
// signals are its only later access.
ViewportLayer* BaseEditTool::createGizmoLayer()
{
    auto* layer = new TransformToolLayer();
    connect(layer, &TransformToolLayer::pivotUpdated, this, &BaseEditTool::pivotUpdated);
    connect(layer, &TransformToolLayer::rotated, this, &BaseEditTool::gizmoRotated);
    connect(layer, &TransformToolLayer::scaled, this, &BaseEditTool::gizmoScaled);
    connect(layer, &TransformToolLayer::translated, this, &BaseEditTool::gizmoTranslated);
    connect(layer, &TransformToolLayer::prepareForTransform, this, &BaseEditTool::beginTransform);
    connect(layer, &TransformToolLayer::transformCompleted, this, &BaseEditTool::endTransform);
    connect(this, &BaseEditTool::centerPivot, layer, &TransformToolLayer::centerPivot);
    connect(this, &BaseEditTool::toggleGizmo, layer, &TransformToolLayer::setVisibility);
    // toggleGizmo is emitted only when the parameter is updated, so a new layer has to be given
    // the current value by hand; otherwise it could appear although the gizmo is switched off.
    layer->setVisibility(parameterValue(GizmoParameter).toBool());
    return layer;
}

void BaseEditTool::buildToolbar(ParameterToolbar* toolbar)
{
    if (!toolbar)
        return;
    // Every mode other than DrawingMode gets the gizmo controls, UnchosenMode included.
    if (m_editMode == DrawingMode) {
        toolbar->addParameter(this, DrawModeParameter);
        toolbar->addParameter(this, DrawActiveModeParameter);
        toolbar->addParameter(this, JoinActiveModeParameter);
        toolbar->addSpacer(4);
    } else {
        toolbar->addParameter(this, GizmoParameter);
        toolbar->addSpacer(4);
        toolbar->addParameter(this, ResetParameter);
    }
}

// The mode adds its candidates to the shared result list first, and the base class gets the same
// list afterwards.
void BaseEditTool::snap(const point_d point, QVector<SnapResult>& results, ViewportController* controller)
{
    if (m_mode)
        m_mode->snap(point, results, controller);
    GraphicEditTool::snap(point, results, controller);
}

// The link from parameters to members. A changed draw mode is also announced to the mode; the two
// active modes are only stored and take effect when they are next read.
void BaseEditTool::parameterUpdated(Parameter* parameter)
{
    if (!parameter)
        return;
    const QVariant value = parameter->value();
    switch (parameter->id()) {
    case DrawModeParameter:
        m_drawMode = value.toInt();
        if (m_mode)
            m_mode->modeChanged();
        break;
    // The option's index is cast straight to the enum, so the order of the entries has to stay
    // that of ToolActiveMode.
    case JoinActiveModeParameter: m_joinActiveMode = ToolActiveMode(value.toInt()); break;
    case DrawActiveModeParameter: m_drawActiveMode = ToolActiveMode(value.toInt()); break;
    case GizmoParameter: emit toggleGizmo(value.toBool()); break;
    // A button has no value worth reading; the update itself is the request.
    case ResetParameter: emit centerPivot(); break;
    default: break;
    }
}

// Stored for the next beginTransform(), which maps the pivot into each layer's space. The rotation
// is in radians, since it is added there to a matrix rotation before the conversion to degrees.
void BaseEditTool::pivotUpdated(krel::point_d pivot, double rotation)
{
    m_pivot = pivot;
    m_pivotRotation = rotation;
}

// Prepares a gizmo drag: each selected render node that yields vector geometry and has selected
// components gets a transform node carrying the mask and a pivot in its own space. It reads the
// m_pivot and m_pivotRotation last reported, so those reports must arrive before the drag starts.
void BaseEditTool::beginTransform(krel::trans_affine hierarchy)
{
    // Whatever an earlier gesture left in the list must not be moved by this one.
    m_nodes.clear();
    SelectionManager* selection = graph_utils::selectionManager();
    KrelCore* core = KrelCore::instance();
    if (!selection || !core)
        return;
    const Component kind = core::selection()->selectionMode();
    // The appending walk of the scene edits, with one more test: a layer
    // whose placement cannot be inverted gets no node, so nothing infinite
    // reaches a parameter.
    GraphBuilder builder(graph_utils::activeGraph(), GraphBuilder::RasterMask | GraphBuilder::RecordUndo
                                                        | GraphBuilder::SelectAdded | GraphBuilder::SetRenderNode
                                                        | GraphBuilder::CreateLayer);
    const QList<Node*> nodes = selection->currentNodeSelection();
    for (Node* node : nodes) {
        Node* render = Layer::getRenderNode(node, 0);
        if (!render || render->defaultOutputDataType() != DataGraphic)
            continue;
        if (!selection->retrieveComponentSelection(render, kind).hasSelection())
            continue;
        // A maps the viewport's hierarchy space into the layer's own.
        trans_affine a;
        // Only a render node with the scene attribute has a placement to take into account; for
        // others the matrix stays as constructed.
        if (render->attributes() & Node::SceneNodeAttribute) {
            a = hierarchy;
            NodeCache* cache = core::cacheManager() ? core::cacheManager()->cacheForNode(render, true, true) : nullptr;
            if (auto* layerCache = dynamic_cast<SceneNodeCache*>(cache ? cache->layerCache() : nullptr))
                a.multiply(layerCache->localTransform());
            // A layer scaled to 0 in one direction has determinant 0, and inverting would divide
            // by it. The finite test is needed as well, because a NaN compares false with the
            // limit and would pass.
            const double det = a.determinant();
            if (!std::isfinite(det) || std::fabs(det) < 1e-300)
                continue;
            a.invert();
        }
        double sx = 1.0;
        double sy = 1.0;
        static_cast<const agg::trans_affine&>(a).scaling(&sx, &sy);
        const point_d pivot = a.map(m_pivot);
        // The matrix leads into the layer, so its scale is the reciprocal of the layer's. A layer
        // shown at twice its size gives sx = 0.5 and a pivot scale of 100 / 0.5 = 200 percent.
        const point_d pivotScale(100.0 / sx, 100.0 / sy);
        // Sums in radians, then converts to degrees. For a layer turned by 30 degrees the inverse
        // contributes -30, so a gizmo at 90 degrees becomes 60 in the layer's own space.
        const double pivotRotation = (static_cast<const agg::trans_affine&>(a).rotation() + m_pivotRotation) * 180.0 / M_PI;
        // A zero scale makes the division above infinite and is caught here. The test stands
        // before addNode(), so a rejected layer's graph is left as it was.
        if (!baseEditToolFinite(pivot) || !baseEditToolFinite(pivotScale) || !std::isfinite(pivotRotation))
            continue;
        const int before = builder.addedNodes().size();
        builder.setAppendNode(render);
        builder.addNode(TransformPointsNode::IdType);
        const QList<Node*> added = builder.addedNodes();
        // Success shows only in the builder's list: it has to be longer than before, and its last
        // entry is then the new node. Without the comparison, a failed addition would pick up the
        // node of the previous layer.
        if (added.size() == before || !added.last())
            continue;
        Node* transform = added.last();
        const GraphicMask mask = selection->retrieveComponentSelection(transform, kind);
        if (!mask.hasSelection())
            continue;
        BaseEditToolMode::setSelectionMask(transform, mask);
        transform->setParameterValue(TransformPointsNode::PivotParameter, QVariant::fromValue(pivot));
        transform->setParameterValue(TransformPointsNode::PivotScaleParameter, QVariant::fromValue(pivotScale));
        transform->setParameterValue(TransformPointsNode::PivotRotationParameter, pivotRotation);
        // Added last, so the gizmo slots reach only nodes that already have their mask and pivot.
        m_nodes.append(transform);
    }
    // One builder serves the whole selection, so it is finished once, after the loop.
    builder.finalize();
}

// Writes one value to each node of the running drag. A report replaces the one before and nothing
// is summed, so it has to describe the whole drag so far. A value that is not finite is dropped,
// which leaves the nodes at the last good one.
void BaseEditTool::setOnTransformNodes(unsigned int id, const point_d& value)
{
    if (!baseEditToolFinite(value))
        return;
    // The loop runs over a copy, so a change to m_nodes caused by setting a parameter cannot upset
    // it.
    for (Node* node : QList<Node*>(m_nodes))
        node->setParameterValue(id, QVariant::fromValue(value));
}

void BaseEditTool::gizmoTranslated(const krel::point_d& translation)
{
    setOnTransformNodes(TransformPointsNode::TranslateParameter, translation);
}

void BaseEditTool::gizmoScaled(const krel::point_d& scale)
{
    // The gizmo reports factors and the node takes percent: a factor of 1.5 is written as 150.
    setOnTransformNodes(TransformPointsNode::ScaleParameter, point_d(scale.x * 100.0, scale.y * 100.0));
}

// A plain number instead of a point, hence its own loop, under the same rules as
// setOnTransformNodes().
void BaseEditTool::gizmoRotated(double angle)
{
    if (!std::isfinite(angle))
        return;
    for (Node* node : QList<Node*>(m_nodes))
        node->setParameterValue(TransformPointsNode::RotateParameter, angle);
}

// Forgets the nodes without removing them; they stay in the graph with the last values written.
void BaseEditTool::endTransform() { m_nodes.clear(); }

} // namespace krel::shapes
