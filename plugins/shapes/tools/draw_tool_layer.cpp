/*
 * Keeps the pen's lock and end buttons in step with one draw span or join span node.
 * addFromNodeList picks the node and its cache; after that a CacheClean event from the cache leads
 * to nodeModified, which reads the pen mode and lays out the buttons. A press runs the other way,
 * from gizmoPressed to the node's parameter and sometimes the tool. While a matching node has no
 * cache, the layer listens on m_lateScene and tries again when a node is added. The node and cache
 * are borrowed and are dropped together.
 */
#include "plugins/shapes/tools/draw_tool_layer.h"

#include "plugins/shapes/edits/draw_span_node.h"
#include "plugins/shapes/edits/join_span_node.h"
#include "plugins/shapes/tools/draw_tool.h"

#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/core/event_dispatcher.h"
#include "studio/gui/krel_core.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/event_code.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/graphic/graphic.h"
#include "studio/document/selection_manager.h"

#include <climits>

namespace krel::shapes {

namespace {

const QByteArray DrawToolLayerListenerKey = QByteArrayLiteral("DrawToolLayer");

// Buttons start hidden; layoutGizmos shows them once a node is tracked.
IconGizmo* drawToolLayerButton(const QByteArray& icon, const QString& tooltip)
{
    auto* gizmo = new IconGizmo(createPixmapIcon(icon, QSize(12, 12)));
    gizmo->setTooltip(tooltip);
    gizmo->setOffset(point_d(12.0, 12.0));
    gizmo->setIsCheckable(true);
    gizmo->setVisible(false);
    return gizmo;
}

// The vector output of a cache, only when the cache has one: a node not yet
// evaluated, or one whose output is no graphic, has none to read. The
// buttons are laid out whenever the selection changes, also while a pass
// may be writing that output.
const Graphic* drawToolLayerGraphic(NodeCache* cache)
{
    if (!cache || cache->defaultOutputDataType() != DataGraphic)
        return nullptr;
    return static_cast<const Graphic*>(cache->dataOutsidePass(cache->defaultOutputPortId(), 0));
}

} // namespace

DrawToolLayer::DrawToolLayer(DrawTool* tool) : m_tool(tool)
{
    setTransformSpace(HierarchyTransformSpace);
    m_lock = drawToolLayerButton(QByteArrayLiteral("krel.plugin.draw.locked"), QStringLiteral("Lock Pen"));
    m_end = drawToolLayerButton(QByteArrayLiteral("krel.plugin.draw.stop"), QStringLiteral("End Pen"));
    addGizmo(m_lock);
    addGizmo(m_end);
    if (SelectionManager* selection = ViewportController::selectionManager())
        connect(selection, &SelectionManager::nodeSelectionChanged, this, &DrawToolLayer::selectionChanged);
}

DrawToolLayer::~DrawToolLayer()
{
    // Both listener registrations hold a pointer to this layer, so they have to end before it
    // does.
    listenForLateCaches(false);
    if (m_cache)
        m_cache->removeEventListener(this);
    m_cache = nullptr;
    m_node = nullptr;
}

void DrawToolLayer::addedToViewport(ViewportController* controller)
{
    // addFromNodeList returns at once without a viewport, so the base call comes first. The
    // current selection is then read because it may predate the layer.
    GizmoLayer::addedToViewport(controller);
    addFromNodeList(core::selection()->currentNodeSelection());
}

void DrawToolLayer::removedFromViewport(ViewportController* controller)
{
    listenForLateCaches(false);
    forgetTracked();
    GizmoLayer::removedFromViewport(controller);
}

void DrawToolLayer::forgetTracked()
{
    if (m_cache)
        m_cache->removeEventListener(this);
    m_cache = nullptr;
    m_node = nullptr;
}

void DrawToolLayer::listenForLateCaches(bool listen)
{
    // The new target is null unless listening is wanted and the layer is in a viewport, so calling
    // this with false ends the wait.
    moveListener(m_lateScene, listen && viewport() ? cache() : nullptr, this, DrawToolLayerListenerKey);
}

// The rectangle is inverted, with INT_MAX as its minimum and INT_MIN as its maximum, and so
// describes no real area; here it stands for a redraw of everything.
void DrawToolLayer::redrawWhole() { requestRedraw(bounds_i(INT_MAX, INT_MAX, INT_MIN, INT_MIN)); }

void DrawToolLayer::clearCurrentNode()
{
    if (!m_cache)
        return;
    forgetTracked();
    m_lock->setVisible(false);
    m_end->setVisible(false);
    updateAllGizmos();
}

// Tracks the first node in the list whose render node is a draw or join span and has a cache. For
// example, with a fill, an uncached draw span and a cached join span, the fill is skipped, the
// draw span is noted as waiting and the join span is tracked, so no waiting is needed. A list with
// no match leaves the tracked node as it was.
void DrawToolLayer::addFromNodeList(const QList<Node*>& nodes)
{
    ViewportController* controller = viewport();
    if (!controller)
        return;
    CacheManager* caches = core::cacheManager();
    Node* found = nullptr;
    NodeCache* foundCache = nullptr;
    bool waiting = false;
    for (Node* node : nodes) {
        Node* render = node ? Layer::getRenderNode(node, controller->sceneChannel()) : nullptr;
        if (!render || (render->nodeType() != DrawSpanNode::IdType && render->nodeType() != JoinSpanNode::IdType))
            continue;
        // The old target goes as soon as a match turns up, even one without a cache, so the
        // buttons don't stay on the old node during the wait.
        clearCurrentNode();
        // Only the scene's own cache of the node: one made apart from the
        // scene would never be evaluated.
        foundCache = caches ? caches->cacheForNode(render, true, false) : nullptr;
        if (foundCache) {
            found = render;
            break;
        }
        waiting = true;
    }
    listenForLateCaches(!found && waiting);
    if (!found || !foundCache)
        return;
    m_node = found;
    m_cache = foundCache;
    m_cache->addEventListener(this, DrawToolLayerListenerKey);
    // The two node types keep the pen mode under different parameters. The id must be set before
    // nodeModified, which reads through it, and gizmoPressed later writes through it.
    m_modeId = found->nodeType() == DrawSpanNode::IdType ? unsigned(DrawSpanNode::ActiveModeParameter)
                                                          : unsigned(JoinSpanNode::JoinParameter);
    nodeModified(m_cache);
}

void DrawToolLayer::selectionChanged(krel::SelectionManager::SelectionData data)
{
    // Removal is handled before the added nodes, so it can't clear a target that the added list
    // has just brought in.
    if (m_node && data.removed.contains(m_node))
        clearCurrentNode();
    addFromNodeList(data.added);
    redrawWhole();
}

void DrawToolLayer::nodeModified(NodeCache* cache)
{
    if (!cache || cache != m_cache)
        return;
    // The checked states are derived from the node's mode: PenLocked checks the lock, PenEnded
    // checks the end button, and PenDrawing checks neither.
    const int mode = cache->integerValue(m_modeId);
    m_lock->setIsChecked(mode == BaseEditTool::PenLocked);
    m_end->setIsChecked(mode == BaseEditTool::PenEnded);
    layoutGizmos();
    updateAllGizmos();
}

void DrawToolLayer::layoutGizmos()
{
    if (!m_node || !m_cache) {
        m_lock->setVisible(false);
        m_end->setVisible(false);
        return;
    }
    trans_affine t;
    // A cache that is not a scene node cache has no global transform to give, so t keeps its
    // default.
    if (auto* scene = dynamic_cast<SceneNodeCache*>(m_cache))
        t = scene->globalTransform();
    auto placement = [&](const Graphic& sub) {
        trans_affine m = t;
        m.multiply(sub.globalTransform());
        return m;
    };

    // Lock: the point the drawing continues from, in the graphic the node
    // receives.
    bool lockShown = false;
    Node* upstream = m_node->previousNode(0);
    if (upstream && m_cache->graphCache()) {
        NodeCache* upstreamCache = m_cache->graphCache()->cacheForNode(upstream, false);
        if (const Graphic* g = drawToolLayerGraphic(upstreamCache)) {
            const Graphic* sub = nullptr;
            // The active index is checked against the point count before use: with 4 points, index
            // 3 places the lock, while index 4 leaves it hidden.
            if (g->graphicForGraphicId(g->activeGraphicId(), &sub) && sub
                && sub->activePointIndex() < sub->points.size()) {
                m_lock->setPosition(placement(*sub).map(sub->points[sub->activePointIndex()]));
                lockShown = true;
            }
        }
    }
    m_lock->setVisible(lockShown);

    // End: the node's first selected point; the button keeps its place when
    // there is none.
    if (const Graphic* g = drawToolLayerGraphic(m_cache)) {
        // The selection names both a point and the graphic it belongs to, so the index is checked
        // against that graphic's own points.
        const GraphicMask selection = g->activeSelection();
        unsigned int index = 0;
        GraphicId id;
        const Graphic* sub = nullptr;
        if (selection.firstSelected(&index, &id) && g->graphicForGraphicId(id, &sub) && sub
            && index < sub->points.size())
            m_end->setPosition(placement(*sub).map(sub->points[index]));
    }
    m_end->setVisible(true);
}

void DrawToolLayer::gizmoPressed(ToolGizmo* gizmo, GizmoMouseEvent* event)
{
    GizmoLayer::gizmoPressed(gizmo, event);
    if (!m_node || (gizmo != m_lock && gizmo != m_end))
        return;
    // The buttons toggle themselves after this: the checked state read here
    // is the one before the press.
    if (gizmo == m_lock) {
        // An unlocked pen reads unchecked here, so PenLocked is written and the button then turns
        // itself on. The next press reads checked and goes back to PenDrawing.
        if (m_lock->isChecked()) {
            m_node->setParameterValue(m_modeId, int(BaseEditTool::PenDrawing));
            if (m_tool)
                m_tool->setDrawActiveMode(BaseEditTool::PenDrawing);
        } else {
            if (m_tool)
                m_tool->setDrawActiveMode(BaseEditTool::PenLocked);
            m_node->setParameterValue(m_modeId, int(BaseEditTool::PenLocked));
        }
        // Only the pressed button toggles itself, so the other one is cleared by hand to keep both
        // from showing as checked.
        m_end->setIsChecked(false);
    } else {
        if (m_end->isChecked()) {
            m_node->setParameterValue(m_modeId, int(BaseEditTool::PenDrawing));
            if (m_tool)
                m_tool->setDrawActiveMode(BaseEditTool::PenDrawing);
        } else {
            // Ending sets only the node: the next drawing starts in the
            // tool's mode.
            m_node->setParameterValue(m_modeId, int(BaseEditTool::PenEnded));
        }
        m_lock->setIsChecked(false);
    }
}

void DrawToolLayer::receiveEvent(int code, void* sender, void* a, void* b)
{
    ViewportLayer::receiveEvent(code, sender, a, b);
    // A void pointer keeps the address of the base it was converted from, so the cache is cast to
    // AbstractParameterModel before the comparison.
    if (m_lateScene && sender == static_cast<AbstractParameterModel*>(m_lateScene)) {
        if (code == CacheNodeAdded) {
            // The whole selection is tried again, whichever node was added. Once a cache is found,
            // addFromNodeList itself ends the listening.
            addFromNodeList(core::selection()->currentNodeSelection());
            if (m_cache)
                redrawWhole();
        } else if (code == ModelWillBeDestroyed || code == CacheDeleted) {
            listenForLateCaches(false);
        } else if (code == ModelDeleted) {
            // The model is already gone, so the pointer is just cleared, with no call made through
            // it.
            m_lateScene = nullptr;
        }
        // Returning here keeps the end of the awaited cache from reaching the branch below, which
        // would drop the tracked node.
        return;
    }
    if (code == ModelWillBeDestroyed) {
        // The cache goes: nothing of it or its node is touched again.
        m_node = nullptr;
        if (m_cache)
            m_cache->removeEventListener(this);
        m_cache = nullptr;
        m_lock->setVisible(false);
        m_end->setVisible(false);
        redrawWhole();
    } else if (code == CacheClean) {
        // The tracked cache is up to date again, so the mode and the button positions are read
        // afresh.
        if (m_cache && sender == static_cast<AbstractParameterModel*>(m_cache))
            nodeModified(m_cache);
    }
}

} // namespace krel::shapes
