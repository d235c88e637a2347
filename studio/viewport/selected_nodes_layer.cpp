/*
 * Maintains the list of caches for the selected scene nodes and reports changes to it through
 * virtual hooks. Work arrives by three routes: signals of the selection manager, the viewport
 * switching scenes, and events sent by the scene cache or by the tracked caches themselves. All
 * three go through the same pair of containers in Impl, a list that keeps order and a hash that
 * finds a cache from an event's sender, so both must change together. Cleaning events that come
 * while the scene is washing are gathered and closed by finishCleanedNodes.
 */
#include "studio/viewport/selected_nodes_layer.h"

#include "studio/core/logging.h"
#include "studio/document/project.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/parameters/event_code.h"
#include "studio/viewport/viewport_controller.h"

#include <QHash>
#include <QPointer>

namespace krel {

namespace {

const QByteArray kSelectedNodesListenerKey = QByteArrayLiteral("SelectedNodesLayer");

// Whether the node's render node for the default channel gives vector data.
Node* selectedNodesVectorRender(Node* node)
{
    Node* render = Layer::getRenderNode(node, 0);
    return render && render->defaultOutputDataType() == DataGraphic ? render : nullptr;
}

// The sender a cache's events carry.
const void* selectedNodesSender(const SceneNodeCache* cache)
{
    // Events hand over a bare pointer, and with several base classes the address of a base part
    // can differ from that of the whole object. Keys must therefore be made with this same cast,
    // or the lookup in receiveEvent would miss.
    return static_cast<const AbstractParameterModel*>(cache);
}

// The mask a newly selected node is announced with: its stored component
// selection of the current mode when it renders vector data, else none.
GraphicMask selectedNodesAddedMask(SelectionManager* manager, Node* node)
{
    // Without a manager the mode falls back to points, but the mask still comes out empty because
    // the test below also asks for a manager.
    const Component mode = manager ? manager->selectionMode() : PointComponent;
    Node* render = Layer::getRenderNode(node, 0);
    if (mode == LayerComponent || !render || render->defaultOutputDataType() != DataGraphic || !manager)
        return GraphicMask();
    return GraphicMask(manager->retrieveComponentSelection(render, mode));
}

} // namespace

struct SelectedNodesLayer::Impl
{
    // Holds the same caches as bySender, in the order they were tracked.
    QList<SceneNodeCache*> tracked;
    // The tracked caches by the sender their events carry.
    QHash<const void*, SceneNodeCache*> bySender;
    // Tracked caches were cleaned while the scene's pass was ending and
    // nodesModified has not run for them yet.
    bool cleanedPending = false;
    // At most one closing call waits in the event loop, however many caches are cleaned before it
    // runs.
    bool finishQueued = false;
    // Governs the redraws after selection changes and after the modification events handled last
    // in receiveEvent; cleaned or dying caches request theirs regardless.
    bool redrawAfterSelection = true;
    // Becomes null by itself if the manager is destroyed first, which is why the methods test it
    // before use.
    QPointer<SelectionManager> manager;
    // The shown scene's cache, heard for caches it makes late: a node
    // inserted while the scene evaluates gets its cache only when the pass
    // ends, possibly after the node was selected.
    SceneCache* sceneCache = nullptr;
};

SelectedNodesLayer::SelectedNodesLayer(const QByteArray& layerId, QObject* parent)
    : ViewportLayer(layerId, parent), m_d(std::make_unique<Impl>())
{
    m_d->manager = ViewportController::selectionManager();
    if (SelectionManager* manager = m_d->manager) {
        connect(manager, &SelectionManager::nodeSelectionChanged, this, &SelectedNodesLayer::selectionChanged);
        connect(manager, &SelectionManager::componentSelectionChanged, this,
                &SelectedNodesLayer::componentSelectionChanged);
    }
}

// QObject would cut the signal connections on its own, but only after m_d is gone. The scene cache
// and the tracked caches know this object as a listener and have to be told before it disappears.
SelectedNodesLayer::~SelectedNodesLayer()
{
    if (SelectionManager* manager = m_d->manager)
        disconnect(manager, nullptr, this, nullptr);
    listenToScene(nullptr);
    for (SceneNodeCache* cache : qAsConst(m_d->tracked))
        cache->removeEventListener(this);
}

// The hooks do nothing here, so a derived layer overrides just those it needs.
void SelectedNodesLayer::selectionWillChange() {}
void SelectedNodesLayer::nodeSelectionAdded(SceneNodeCache*, const GraphicMask&) {}
void SelectedNodesLayer::nodeSelectionRemoved(SceneNodeCache*) {}
void SelectedNodesLayer::nodeSelectionModified(SceneNodeCache*, const GraphicMask&) {}
void SelectedNodesLayer::componentSelectionModified(SceneNodeCache*, const GraphicMask&) {}
void SelectedNodesLayer::nodeModified(SceneNodeCache*) {}
void SelectedNodesLayer::selectionDidChange() {}
void SelectedNodesLayer::nodesModified() {}

void SelectedNodesLayer::becameEnabled() {}
bool SelectedNodesLayer::isInteractive() const { return false; }
int SelectedNodesLayer::category() const { return 2; }

// Returns a copy, so a caller can walk it while hooks change the tracked list.
QList<SceneNodeCache*> SelectedNodesLayer::nodes() const { return m_d->tracked; }

bool SelectedNodesLayer::isTracked(const SceneNodeCache* cache) const
{
    return cache && m_d->bySender.contains(selectedNodesSender(cache));
}

void SelectedNodesLayer::track(SceneNodeCache* cache)
{
    // Must be asked before the insert below, since isTracked reads the hash. Tracking a cache
    // twice thus leaves a single entry in the list.
    if (!isTracked(cache))
        m_d->tracked.append(cache);
    m_d->bySender.insert(selectedNodesSender(cache), cache);
    cache->addEventListener(this, kSelectedNodesListenerKey);
}

// Only forgets the cache in both containers; taking this layer off the cache's listeners is left
// to the caller.
void SelectedNodesLayer::untrack(SceneNodeCache* cache)
{
    m_d->tracked.removeOne(cache);
    m_d->bySender.remove(selectedNodesSender(cache));
}
void SelectedNodesLayer::setRedrawAfterSelection(bool redraw) { m_d->redrawAfterSelection = redraw; }
bool SelectedNodesLayer::isSetRedrawAfterSelection() const { return m_d->redrawAfterSelection; }

void SelectedNodesLayer::selectionChanged(SelectionManager::SelectionData data)
{
    selectionWillChange();
    SceneCache* sceneCache = viewport() ? cache() : nullptr;
    if (!sceneCache) {
        qCDebug(lcViewport) << "No cache";
        requestRedraw(bounds_i());
        return;
    }
    // Gives null for a null node, for one that is not a scene node, and when the scene has no
    // cache of the right type for it; the loops below skip those.
    auto cacheOf = [sceneCache](Node* node) -> SceneNodeCache* {
        if (!node || !(node->attributes() & Node::SceneNodeAttribute))
            return nullptr;
        return dynamic_cast<SceneNodeCache*>(sceneCache->cacheForNode(node, false));
    };
    bool changed = false;
    // Here the cache is untracked before its hook runs, so nodes() no longer lists it inside
    // nodeSelectionRemoved. When a cache dies or the scene changes, the hook still finds it
    // listed.
    for (Node* node : qAsConst(data.removed)) {
        SceneNodeCache* nodeCache = cacheOf(node);
        if (!nodeCache || !isTracked(nodeCache))
            continue;
        untrack(nodeCache);
        nodeCache->removeEventListener(this);
        nodeSelectionRemoved(nodeCache);
        changed = true;
    }
    SelectionManager* manager = m_d->manager;
    const Component mode = manager ? manager->selectionMode() : PointComponent;
    for (Node* node : qAsConst(data.added)) {
        // A node without a cache yet is taken up when its cache comes.
        SceneNodeCache* nodeCache = cacheOf(node);
        // Graph nodes are left out even when they have a scene cache; initializeSelection and
        // sceneCacheAdded apply the same rule.
        if (!nodeCache || (node->attributes() & Node::GraphAttribute))
            continue;
        track(nodeCache);
        nodeSelectionAdded(nodeCache, selectedNodesAddedMask(manager, node));
        changed = true;
    }
    // Nodes that stay selected may have a different component mask now, so they get a fresh one.
    // This does not count as a change: if nothing was added or removed, neither nodesModified nor
    // a redraw follows.
    for (Node* node : qAsConst(data.unchanged)) {
        SceneNodeCache* nodeCache = cacheOf(node);
        Node* render = nodeCache ? selectedNodesVectorRender(node) : nullptr;
        if (!render || !manager)
            continue;
        nodeSelectionModified(nodeCache, GraphicMask(manager->retrieveComponentSelection(render, mode)));
    }
    if (changed) {
        nodesModified();
        selectionDidChange();
        if (m_d->redrawAfterSelection)
            requestRedraw(bounds());
    } else {
        selectionDidChange();
    }
}

void SelectedNodesLayer::componentSelectionChanged(Component kind)
{
    SelectionManager* manager = m_d->manager;
    // Walks a copy, so a hook that alters the tracked list does not disturb the loop.
    for (SceneNodeCache* nodeCache : QList<SceneNodeCache*>(m_d->tracked)) {
        // Component masks exist only for vector output; tracked nodes that render something else
        // are passed over.
        Node* render = selectedNodesVectorRender(nodeCache->node());
        if (!render || !manager)
            continue;
        componentSelectionModified(nodeCache, GraphicMask(manager->retrieveComponentSelection(render, kind)));
    }
    if (m_d->redrawAfterSelection)
        requestRedraw(bounds());
}

// Fills the tracked list from the manager's current selection once a scene is shown. It adds
// without clearing, relying on viewportSceneWillChange having emptied the list. Without a current
// project it returns before any hook runs.
void SelectedNodesLayer::initializeSelection()
{
    if (!Project::current())
        return;
    SelectionManager* manager = m_d->manager;
    SceneCache* sceneCache = viewport() ? cache() : nullptr;
    selectionWillChange();
    if (manager && sceneCache) {
        const Component mode = manager->selectionMode();
        const QList<Node*> selected = manager->currentNodeSelection();
        for (Node* node : selected) {
            if (!node || !(node->attributes() & Node::SceneNodeAttribute) || (node->attributes() & Node::GraphAttribute))
                continue;
            auto* nodeCache = dynamic_cast<SceneNodeCache*>(sceneCache->cacheForNode(node, false));
            if (!nodeCache)
                continue;
            track(nodeCache);
            if (Node* render = selectedNodesVectorRender(node))
                nodeSelectionAdded(nodeCache, GraphicMask(manager->retrieveComponentSelection(render, mode)));
        }
    }
    selectionDidChange();
    nodesModified();
}

// Moves the registration from the old scene cache to the new one; null just detaches. The early
// return keeps a repeated call from registering twice.
void SelectedNodesLayer::listenToScene(SceneCache* sceneCache)
{
    if (sceneCache == m_d->sceneCache)
        return;
    if (m_d->sceneCache)
        m_d->sceneCache->removeEventListener(this);
    m_d->sceneCache = sceneCache;
    if (sceneCache)
        sceneCache->addEventListener(this, kSelectedNodesListenerKey);
}

void SelectedNodesLayer::sceneCacheAdded(NodeCache* added)
{
    auto* nodeCache = dynamic_cast<SceneNodeCache*>(added);
    Node* node = nodeCache ? nodeCache->node() : nullptr;
    SelectionManager* manager = m_d->manager;
    // The isTracked test keeps a cache that selectionChanged already took up from being announced
    // a second time, and listsNode drops caches of nodes that are not selected.
    if (!node || !manager || isTracked(nodeCache) || !(node->attributes() & Node::SceneNodeAttribute)
        || (node->attributes() & Node::GraphAttribute) || !manager->listsNode(node))
        return;
    // The same hooks, in the same order, as for a selection change that
    // adds the node.
    selectionWillChange();
    track(nodeCache);
    nodeSelectionAdded(nodeCache, selectedNodesAddedMask(manager, node));
    nodesModified();
    selectionDidChange();
    if (m_d->redrawAfterSelection)
        requestRedraw(bounds());
}

void SelectedNodesLayer::viewportSceneWillChange(Scene* scene, SceneCache* sceneCache)
{
    ViewportLayer::viewportSceneWillChange(scene, sceneCache);
    listenToScene(nullptr);
    // The hooks run over a copy while the containers are still full; both are cleared only after
    // the last one.
    const QList<SceneNodeCache*> tracked = m_d->tracked;
    for (SceneNodeCache* nodeCache : tracked) {
        nodeCache->removeEventListener(this);
        nodeSelectionRemoved(nodeCache);
    }
    m_d->tracked.clear();
    m_d->bySender.clear();
    // A closing call may still be queued from the old scene. With the flag down it finds nothing
    // to do and does not run nodesModified for caches that are gone.
    m_d->cleanedPending = false;
}

// Listening starts before the selection is read, so caches made from here on are heard. Without a
// scene the layer only detaches.
void SelectedNodesLayer::viewportSceneDidChange(Scene* scene, SceneCache* sceneCache)
{
    ViewportLayer::viewportSceneDidChange(scene, sceneCache);
    listenToScene(scene ? sceneCache : nullptr);
    if (scene && sceneCache)
        initializeSelection();
}

void SelectedNodesLayer::receiveEvent(int code, void* sender, void* a, void* b)
{
    ViewportLayer::receiveEvent(code, sender, a, b);
    if (m_d->sceneCache && sender == static_cast<AbstractParameterModel*>(m_d->sceneCache)) {
        // Events of the scene cache end in this branch and never reach the lookup of tracked
        // caches. A cache about to go is left properly through listenToScene, whereas after
        // ModelDeleted the pointer is simply dropped, with no call on the object.
        if (code == CacheNodeAdded)
            sceneCacheAdded(static_cast<NodeCache*>(a));
        else if (code == CacheClean)
            finishCleanedNodes();
        else if (code == ModelWillBeDestroyed || code == CacheDeleted)
            listenToScene(nullptr);
        else if (code == ModelDeleted)
            m_d->sceneCache = nullptr;
        return;
    }
    // Filters by code first, so other events cost no hash lookup.
    if (code != ModelWillBeDestroyed && code != CacheDeleted && code != CacheClean && code != 99)
        return;
    SceneNodeCache* nodeCache = m_d->bySender.value(sender, nullptr);
    if (!nodeCache)
        return;
    switch (code) {
    case ModelWillBeDestroyed:
    case CacheDeleted:
        // Listening stops before the hooks, so the dying cache sends nothing more to this layer
        // while they run. The redraw is also requested before untracking, when bounds() can still
        // take the cache into account.
        nodeCache->removeEventListener(this);
        selectionWillChange();
        nodeSelectionRemoved(nodeCache);
        requestRedraw(bounds());
        selectionDidChange();
        // The hooks above still see the cache listed.
        untrack(nodeCache);
        return;
    case CacheClean:
        nodeModified(nodeCache);
        if (m_d->sceneCache && m_d->sceneCache->isWashing()) {
            // The scene's pass is ending member by member: the batch ends
            // when the scene is clean, or, should the pass end otherwise,
            // when control is back in the event loop.
            m_d->cleanedPending = true;
            // With three caches cleaned in one pass, the first queues the call and the other two
            // find it queued. If the scene's own clean event comes first, it closes the batch, and
            // the queued call later sees cleanedPending down and returns.
            if (!m_d->finishQueued) {
                m_d->finishQueued = true;
                // Having this layer as context object, the call is discarded if the layer is
                // destroyed before the event loop reaches it.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // Lowered before the batch is closed, so caches cleaned by the hooks can
                        // queue a new call.
                        m_d->finishQueued = false;
                        finishCleanedNodes();
                    },
                    Qt::QueuedConnection);
            }
            return;
        }
        nodesModified();
        requestRedraw(bounds());
        return;
    default:
        // Given the filter above, only code 99 arrives here.
        nodeModified(nodeCache);
        nodesModified();
        if (m_d->redrawAfterSelection)
            requestRedraw(bounds());
        return;
    }
}

void SelectedNodesLayer::finishCleanedNodes()
{
    // Two callers may try to close the same batch, the scene's clean event and the queued call;
    // whichever comes second stops here.
    if (!m_d->cleanedPending)
        return;
    // Cleared ahead of the hook, so a cache cleaned during nodesModified opens a new batch instead
    // of being wiped out with this one.
    m_d->cleanedPending = false;
    nodesModified();
    requestRedraw(bounds());
}

} // namespace krel
