#include "studio/evaluation/scene_cache.h"


#include "studio/core/logging.h"
#include "studio/document/scene.h"
#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/cache_data.h"
#include "studio/graph/layer.h"
#include "studio/graph/list_numbering.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/event_code.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"

#include <QHash>
#include <QPair>
#include <QSet>

#include <atomic>
#include <mutex>

namespace krel {

namespace {

void writeSceneBounds(QDataStream& stream, const bounds_d& b)
{
    stream << b.x1 << b.y1 << b.x2 << b.y2;
}

void readSceneBounds(QDataStream& stream, bounds_d& b)
{
    stream >> b.x1 >> b.y1 >> b.x2 >> b.y2;
}

int channelSlot(unsigned int channel)
{
    switch (channel) {
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return 0;
    }
}

QVariant idValue(const Node* node)
{
    return node ? QVariant::fromValue(node->uniqueId()) : QVariant();
}

} // namespace

PixelFormat SceneCache::SceneSnapshot::pixelFormat(unsigned int channel) const
{
    return pixelFormats[channelSlot(channel)];
}

struct SceneCache::Impl
{
    QVector<LayerCache*> layers;
    // The caches in `layers`, which names each once, with the position of
    // each relative to the base of `layerNumbering`: a layer added or
    // removed is not looked for in the list. A cache taken out in the middle
    // leaves the positions of one side to be written when one of them is
    // next needed, once for a run of removals; a position is checked
    // against the list before it is trusted.
    QHash<LayerCache*, int> listed;
    ListNumbering layerNumbering;

    Impl()
    {
        layerNumbering.setRenumber([this](int from, int to) {
            const int base = layerNumbering.base();
            for (int k = from; k < to && k < layers.size(); ++k)
                listed[layers.at(k)] = k - base;
        });
    }
    void addLayer(LayerCache* cache)
    {
        if (!listed.contains(cache)) {
            listed.insert(cache, layers.size() - layerNumbering.base());
            layers.append(cache);
        }
    }
    void removeLayer(LayerCache* cache)
    {
        const auto found = listed.constFind(cache);
        if (found == listed.constEnd())
            return;
        auto at = [&]() {
            const int p = listed.value(cache) + layerNumbering.base();
            return p >= 0 && p < layers.size() && layers.at(p) == cache ? p : -1;
        };
        int p = at();
        if (p < 0 && !layerNumbering.isSettled()) {
            layerNumbering.settle();
            p = at();
        }
        if (p < 0)
            p = layers.indexOf(cache);
        listed.remove(cache);
        if (p >= 0) {
            layers.remove(p);
            layerNumbering.shift(p, -1, layers.size());
        }
    }
    QVector<LayerCache*> rootLayers;
    Scene* scene = nullptr;
    LayerCache* isolatedLayer = nullptr;
    bounds_d localBounds;
    bounds_d dirtyBounds;
    bounds_d lastDirtyBounds;
    IsolationMode isolationMode = IsolationHide;
    unsigned int channelId = 1;

    // Guards the bounds and the snapshot, which the job shares.
    mutable std::mutex lock;
    SceneSnapshot snapshot;
    QVector<std::function<void()>> deferred;
    int pendingHealth = -1;
    std::atomic<int> layerMarks{0};

    // The numbering the root caches' indices are kept relative to (see
    // LayerCache::setIndexBase), and whether every root cache's index is
    // its position (once the stretch the numbering noted is renumbered), as
    // of the count of index writes noted beside it: any other write since
    // may have changed one, and then the list is renumbered whole, as it
    // always was. A list naming one cache twice is never trusted.
    std::shared_ptr<ListNumbering> rootBase = makeNumbering();
    bool rootsNumbered = false;
    bool rootListedTwice = false;
    quint64 indexWritesSeen = 0;
    // Whether a pass held back a change of the layer tree. The changes are
    // replayed one by one when it ends, each against the layers' tree as it
    // stands then, not as it stood when the change was made; the caches'
    // tree is then set from the layers' in one go.
    bool treeChangesHeld = false;

    // The caches outlive the list by a moment when the scene cache goes:
    // they are numbered now and the numbering no longer reaches the list.
    ~Impl()
    {
        rootBase->settle();
        rootBase->setRenumber(nullptr);
    }

    std::shared_ptr<ListNumbering> makeNumbering()
    {
        auto numbering = std::make_shared<ListNumbering>();
        numbering->setRenumber([this](int from, int to) {
            // The numbering's own writes do not make the list untrusted.
            const bool seen = indexWritesSeen == LayerCache::indexWrites();
            for (int k = from; k < to && k < rootLayers.size(); ++k)
                rootLayers.at(k)->setIndex(k);
            if (seen)
                indexWritesSeen = LayerCache::indexWrites();
        });
        return numbering;
    }

    void attachRoot(LayerCache* cache)
    {
        if (cache->hasIndexBase(rootBase.get()))
            rootListedTwice = true;
        cache->setIndexBase(rootBase);
    }
    bool numbered() const
    {
        return rootsNumbered && !rootListedTwice && indexWritesSeen == LayerCache::indexWrites();
    }
    // Every root cache takes its position as index. With `trusted`, those
    // before `from` hold theirs already and those from it on stand `shift`
    // places off; the numbering notes the shorter side to write when an
    // index is read, the rest follow its base.
    void renumberRoots(bool trusted, int from, int shift)
    {
        const int n = rootLayers.size();
        if (!trusted) {
            for (int i = 0; i < n; ++i)
                rootLayers.at(i)->setIndex(i);
            rootBase->markSettled();
        } else {
            rootBase->shift(shift > 0 ? from - 1 : from, shift, n);
        }
        rootsNumbered = true;
        indexWritesSeen = LayerCache::indexWrites();
    }
};

// ---- Members of the scene kinds that need the cache ----

void Scene::evaluateAfterChildren(NodeCache* cache, const EvaluationContext& context) const
{
    auto* sceneCache = dynamic_cast<SceneCache*>(cache);
    if (sceneCache)
        sceneCache->recalculateDirtyBounds();
    if (!(attributes() & HasGraphOutputs))
        processLayers(sceneCache, context);
}

// ---- SceneCache ----

SceneCache::SceneCache(Scene* scene, NodeCache* parent, unsigned int channelId)
    : GraphCache(scene, parent), m_d(new Impl)
{
    m_d->scene = scene;
    m_d->channelId = channelId;
    if (!scene)
        return;
    // Sets beside the lists: a scene of thousands of layers must not search
    // its lists once per layer.
    QSet<LayerCache*> inRoots;
    std::function<void(Layer*)> addFamily = [&](Layer* layer) {
        if (auto* cache = dynamic_cast<LayerCache*>(cacheForNode(layer, false)))
            m_d->addLayer(cache);
        for (Layer* child : layer->children())
            addFamily(child);
    };
    for (Layer* root : scene->rootLayers()) {
        auto* cache = dynamic_cast<LayerCache*>(cacheForNode(root, false));
        if (cache && !inRoots.contains(cache)) {
            inRoots.insert(cache);
            m_d->rootLayers.append(cache);
            m_d->attachRoot(cache);
            m_d->rootsNumbered = false;
        }
        addFamily(root);
    }
}

SceneCache::~SceneCache() = default;

QVariant SceneCache::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::ResolutionRole)
        return value(Scene::DpiParameter);
    return NodeCache::parameterData(id, role);
}

void SceneCache::init()
{
    GraphCache::init();
    {
        std::lock_guard<std::mutex> guard(m_d->lock);
        if (m_d->scene)
            m_d->dirtyBounds = m_d->scene->bounds();
    }
    takeSnapshot();
}

void SceneCache::takeSnapshot()
{
    if (!m_d->scene || !onOwnerThread())
        return;
    SceneSnapshot s;
    s.bounds = m_d->scene->bounds();
    s.size = m_d->scene->size();
    s.offset = m_d->scene->offset();
    s.outputType = m_d->scene->defaultOutputDataType();
    const unsigned int channels[4] = {1, 2, 4, 8};
    for (int i = 0; i < 4; ++i)
        s.pixelFormats[i] = m_d->scene->pixelFormat(channels[i]);
    std::lock_guard<std::mutex> guard(m_d->lock);
    m_d->snapshot = s;
}

SceneCache::SceneSnapshot SceneCache::snapshot() const
{
    // Outside an evaluation the GUI thread reads the live scene.
    if (onOwnerThread() && !isEvaluating())
        const_cast<SceneCache*>(this)->takeSnapshot();
    std::lock_guard<std::mutex> guard(m_d->lock);
    return m_d->snapshot;
}

void SceneCache::setData(unsigned int port, void* data, bool owned, unsigned int index)
{
    NodeCache::setData(port, data, owned, index);
    const PortCache* record = nullptr;
    for (const PortCache* p : ports()) {
        if (!p->parameterPort && p->id == port) {
            record = p;
            break;
        }
    }
    if (!record || record->isInput() || !data)
        return;
    std::lock_guard<std::mutex> guard(m_d->lock);
    if (record->dataType == DataGraphic)
        m_d->localBounds = static_cast<const Graphic*>(data)->bounds;
    else if (record->dataType == DataRaster)
        m_d->localBounds = static_cast<const Raster*>(data)->bounds();
}

bounds_d SceneCache::localBounds() const
{
    std::lock_guard<std::mutex> guard(m_d->lock);
    return m_d->localBounds;
}

// ---- Layers ----

QVector<LayerCache*> SceneCache::layers() const { return m_d->layers; }
int SceneCache::layerCount() const { return m_d->layers.size(); }
QVector<LayerCache*> SceneCache::rootLayers() const { return m_d->rootLayers; }
Scene* SceneCache::scene() const { return m_d->scene; }

LayerCache* SceneCache::cacheForLayer(Layer* layer) const
{
    if (!layer)
        return nullptr;
    // Through the member index first: a selection of thousands of layers
    // looks each one up, and a walk over every layer per look-up costs the
    // square of their count.
    NodeCache* member = cacheForNode(layer, false);
    // Every listed layer cache is a member under its layer, so a layer with
    // no member cache has none listed: the copies a duplication selects are
    // looked up before their caches are made, and a walk for each would
    // cost the square of their count.
    if (!member)
        return nullptr;
    auto* indexed = dynamic_cast<LayerCache*>(member);
    if (indexed && m_d->listed.contains(indexed) && indexed->layerNode() == layer)
        return indexed;
    for (LayerCache* c : m_d->layers)
        if (c->layerNode() == layer)
            return c;
    return nullptr;
}

NodeCache* SceneCache::cacheForSceneNode(Node* node, bool recursive) const
{
    if (!node || !(node->attributes() & Node::SceneNodeAttribute))
        return nullptr;
    return cacheForNode(node, recursive);
}

void SceneCache::nodeWasAdded(NodeCache* cache)
{
    auto* layerCache = dynamic_cast<LayerCache*>(cache);
    if (!layerCache) {
        // A render node's cache made after its layer's: the layer missed
        // the render node's arrival, so hand it over now.
        auto* sceneNodeCache = dynamic_cast<SceneNodeCache*>(cache);
        Node* node = sceneNodeCache ? sceneNodeCache->node() : nullptr;
        Layer* owner = node ? node->layer() : nullptr;
        if (auto* ownerCache = owner ? dynamic_cast<LayerCache*>(cacheForNode(owner, false)) : nullptr)
            ownerCache->renderCacheMade(sceneNodeCache);
        return;
    }
    Layer* layer = layerCache->layerNode();
    if (layer && layer->parentLayer())
        layerCache->setParentLayerCache(dynamic_cast<LayerCache*>(cacheForNode(layer->parentLayer(), false)));
    markDirty(0x40);
}

void SceneCache::nodeWasRemoved(NodeCache* cache)
{
    auto* layerCache = dynamic_cast<LayerCache*>(cache);
    if (!layerCache)
        return;
    m_d->removeLayer(layerCache);
    // Every cache in the root list took its numbering: one without it is
    // not looked for. The list keeps its numbering, so a step removing
    // thousands of roots finds each by its index, not by a search.
    if (layerCache->hasIndexBase(m_d->rootBase.get()))
        removeRoot(layerCache);
    // The cache is deleted next: nothing may keep pointing at it.
    if (m_d->isolatedLayer == layerCache)
        m_d->isolatedLayer = nullptr;
    layerCache->releaseLayerLinks();
    markDirty(0x40);
}

// ---- Channel and isolation ----

unsigned int SceneCache::channelId() const { return m_d->channelId; }

void SceneCache::setChannelId(unsigned int id)
{
    whenIdle([this, id] {
        if (id == m_d->channelId)
            return;
        m_d->channelId = id;
        markDirty(0x100);
    });
}

LayerCache* SceneCache::isolatedLayer() const { return m_d->isolatedLayer; }

void SceneCache::setIsolatedLayer(LayerCache* layer)
{
    const QUuid id = layer ? layer->nodeUniqueId() : QUuid();
    whenIdle([this, layer, id] {
        // Found again by id: the layer may have gone in the meantime.
        m_d->isolatedLayer = layer ? dynamic_cast<LayerCache*>(cacheForUniqueId(id, false)) : nullptr;
    });
}

IsolationMode SceneCache::isolationMode() const { return m_d->isolationMode; }

void SceneCache::setIsolationMode(IsolationMode mode)
{
    whenIdle([this, mode] { m_d->isolationMode = mode; });
}

void SceneCache::whenIdle(std::function<void()> action)
{
    if (isEvaluating())
        m_d->deferred.append(std::move(action));
    else
        action();
}

// ---- Bounds ----

bounds_d SceneCache::dirtyBounds() const
{
    std::lock_guard<std::mutex> guard(m_d->lock);
    bounds_d b = m_d->dirtyBounds;
    b.include(m_d->lastDirtyBounds);
    return b;
}

void SceneCache::recalculateDirtyBounds()
{
    const unsigned int channel = m_d->channelId;
    bounds_d area;
    for (LayerCache* layer : qAsConst(m_d->layers)) {
        if (!layer->isWashing())
            continue;
        layer->calculateDirtyRect();
        area.include(layer->dirtyRect(channel));
    }
    const bounds_d sceneBounds = snapshot().bounds;
    std::lock_guard<std::mutex> guard(m_d->lock);
    m_d->dirtyBounds.include(area);
    if (!m_d->dirtyBounds.isValid())
        m_d->dirtyBounds = sceneBounds;
}

// ---- Dirty state and evaluation ----

void SceneCache::markDirty(int bitsIn)
{
    const unsigned int bits = unsigned(bitsIn);
    // Only a request whose every bit already waits is dropped; one that
    // brings a new bit adds it, so a frame change or a move to the root is
    // not lost while other bits wait.
    if ((dirtyType() & bits) == bits)
        return;
    if (bits & 0x40) {
        GraphCache::markDirty(bitsIn);
    } else if (bits & 0x10) {
        GraphCache::markDirty(int(bits | DirtyEvaluate));
    } else if (bits & 0x8100) {
        if (m_d->scene) {
            const bounds_d whole = m_d->scene->bounds();
            std::lock_guard<std::mutex> guard(m_d->lock);
            m_d->dirtyBounds = whole;
        }
        GraphCache::markDirty(int(bits | DirtyEvaluate));
    } else {
        GraphCache::markDirty(bitsIn);
    }
}

void SceneCache::markClean()
{
    GraphCache::markClean();
    {
        std::lock_guard<std::mutex> guard(m_d->lock);
        m_d->lastDirtyBounds = m_d->dirtyBounds;
        m_d->dirtyBounds.reset();
    }
    applyLayerMarks();
}

void SceneCache::markLayersDirty(int bits)
{
    m_d->layerMarks.fetch_or(bits, std::memory_order_acq_rel);
    if (onOwnerThread() && !isEvaluating() && !isInPass())
        applyLayerMarks();
}

void SceneCache::applyLayerMarks()
{
    const int bits = m_d->layerMarks.exchange(0, std::memory_order_acq_rel);
    if (!bits)
        return;
    for (LayerCache* layer : qAsConst(m_d->layers))
        layer->markDirty(bits);
}

void SceneCache::setIsEvaluating(bool evaluating)
{
    GraphCache::setIsEvaluating(evaluating);
    if (evaluating)
        return;
    if (m_d->treeChangesHeld) {
        m_d->treeChangesHeld = false;
        matchLayerTree();
    }
    const QVector<std::function<void()>> actions = std::move(m_d->deferred);
    m_d->deferred.clear();
    for (const auto& action : actions)
        action();
    applyLayerMarks();
    if (m_d->pendingHealth >= 0) {
        const int health = m_d->pendingHealth;
        m_d->pendingHealth = -1;
        reduceMemory(MemoryHealth(health));
    }
}

void SceneCache::reduceMemory(MemoryHealth health)
{
    // Layers of the running job composite what their render caches hold.
    if (isEvaluating()) {
        m_d->pendingHealth = std::max(m_d->pendingHealth, int(health));
        return;
    }
    GraphCache::reduceMemory(health);
    for (LayerCache* layer : qAsConst(m_d->layers))
        layer->dropStaleData();
}

GraphEvaluationJob* SceneCache::addEvaluationJob(EvaluationPool* pool, GraphEvaluationJob* job,
                                                 GraphEvaluationJob* root)
{
    if (!job)
        return job;
    for (LayerCache* layer : qAsConst(m_d->layers))
        layer->dropStaleData();
    // The job's threads read the root caches' indices: none may be left
    // for a read to write.
    m_d->rootBase->settle();
    takeSnapshot();
    job->addEvaluationData(EvaluationData(this, EvaluationData::BeforeChildren));
    // Every washing layer's work before its children's, in the tree's
    // order; the work after them, which comes once the members are done,
    // is noted on the same walk (children first). A scene of thousands of
    // layers is walked once, not once for each end.
    QVector<LayerCache*> afterChildren;
    addLayerEnds(m_d->rootLayers, job, afterChildren);
    // One walk over the members: those that are no layers are evaluated
    // between the layers' two ends, the washing layers' render nodes last.
    QVector<SceneNodeCache*> renders;
    for (NodeCache* member : nodes()) {
        if (!member->isWashing())
            continue;
        if (!(member->nodeAttributes() & Node::LayerAttribute)) {
            member->addEvaluationJob(pool, job, root);
            continue;
        }
        auto* layer = dynamic_cast<LayerCache*>(member);
        if (SceneNodeCache* render = layer ? layer->renderCache(m_d->channelId) : nullptr)
            renders.append(render);
    }
    for (LayerCache* layer : qAsConst(afterChildren))
        job->addEvaluationData(EvaluationData(layer, EvaluationData::AfterChildren));
    for (SceneNodeCache* render : qAsConst(renders))
        job->addEvaluationData(EvaluationData(render, EvaluationData::AfterRenderNode));
    job->addEvaluationData(EvaluationData(this, EvaluationData::AfterChildren));
    return job;
}

void SceneCache::addLayerEnds(const QVector<LayerCache*>& layers, GraphEvaluationJob* job,
                              QVector<LayerCache*>& afterChildren)
{
    for (LayerCache* layer : layers) {
        const bool washing = layer->isWashing();
        if (washing)
            job->addEvaluationData(EvaluationData(layer, EvaluationData::BeforeChildren));
        if (layer->childCount() > 0)
            addLayerEnds(layer->children(), job, afterChildren);
        if (washing)
            afterChildren.append(layer);
    }
}

unsigned int SceneCache::memoryUsage() const
{
    return GraphCache::memoryUsage() + unsigned((m_d->layers.size() + m_d->rootLayers.size()) * sizeof(void*))
           + unsigned(sizeof(Impl));
}

// ---- Root list and indices ----

void SceneCache::insertRoot(LayerCache* cache)
{
    if (!cache)
        return;
    const bool trusted = m_d->numbered();
    if (!trusted)
        m_d->rootBase->settle();
    m_d->attachRoot(cache);
    int at = cache->index();
    if (at < 0 || at > m_d->rootLayers.size())
        at = m_d->rootLayers.size();
    m_d->rootLayers.insert(at, cache);
    // The new cache takes its place below, moved with those in front.
    m_d->renumberRoots(trusted && !m_d->rootListedTwice, at + 1, 1);
    cache->setIndex(at);
    m_d->indexWritesSeen = LayerCache::indexWrites();
}

void SceneCache::removeRoot(LayerCache* cache)
{
    const bool trusted = m_d->numbered();
    if (!trusted)
        m_d->rootBase->settle();
    // A trusted list names each cache once: the cache's own index finds it
    // unless it stands in the stretch the numbering left off.
    int at = -1;
    if (trusted && cache && cache->hasIndexBase(m_d->rootBase.get())) {
        const int p = cache->storedIndex();
        if (p >= 0 && p < m_d->rootLayers.size() && m_d->rootLayers.at(p) == cache)
            at = p;
    }
    if (at < 0)
        at = m_d->rootLayers.indexOf(cache);
    if (at >= 0) {
        // A cache in the stretch the numbering left to renumber stood at its
        // position.
        if (trusted && m_d->rootBase->covers(at))
            m_d->rootLayers.at(at)->setIndex(at);
        m_d->rootLayers.remove(at);
        if (!m_d->rootListedTwice || !m_d->rootLayers.contains(cache))
            cache->setIndexBase(nullptr);
    }
    m_d->renumberRoots(trusted && at >= 0, at, -1);
}

void SceneCache::changeIndex(LayerCache* cache, int previous)
{
    Layer* layer = cache ? cache->layerNode() : nullptr;
    if (!layer)
        return;
    cache->setIndex(layer->index());
    const int to = cache->index();
    if (LayerCache* parent = cache->parentLayerCache()) {
        parent->moveChild(previous, to);
        markDirty(0x100);
        return;
    }
    const int n = m_d->rootLayers.size();
    if (previous >= 0 && previous < n && to >= 0 && to < n && previous != to)
        m_d->rootLayers.move(previous, to);
    m_d->renumberRoots(false, 0, 0);
    markDirty(0x800100);
}

// The child's own link to its parent is set here too: a layer put back by
// undo had its cache made before its parent was known, and its global
// transform, opacity and visibility follow that link.
void SceneCache::attach(LayerCache* cache, LayerCache* parent)
{
    if (!cache)
        return;
    if (parent) {
        cache->setParentLayerCache(parent);
        parent->addChild(cache);
        return;
    }
    cache->setParentLayerCache(nullptr);
    if (Layer* layer = cache->layerNode())
        cache->setIndex(layer->index());
    insertRoot(cache);
    markDirty(0x200080);
}

void SceneCache::detach(LayerCache* cache, LayerCache* parent)
{
    if (!cache)
        return;
    cache->calculateDirtyRect();
    // Everything the layer covered, in scene coordinates.
    bounds_d area = cache->globalFamilyBounds(1);
    area.include(cache->dirtyRect(m_d->channelId));
    {
        std::lock_guard<std::mutex> guard(m_d->lock);
        m_d->dirtyBounds.include(area);
    }
    if (parent) {
        parent->removeChild(cache);
        markDirty(int(DirtyEvaluate));
    } else {
        removeRoot(cache);
        markDirty(0x400080);
    }
}

// Each cache under its layer's parent's cache, with its layer's children's
// caches as children and the root layers' caches as roots, in the layers'
// order, every index its position. The links are all set before any is
// followed.
void SceneCache::matchLayerTree()
{
    if (!m_d->scene)
        return;
    const auto cacheOf = [this](Layer* layer) { return dynamic_cast<LayerCache*>(cacheForNode(layer, false)); };
    const auto cachesOf = [&](const QVector<Layer*>& layers) {
        QVector<LayerCache*> caches;
        caches.reserve(layers.size());
        for (Layer* layer : layers)
            if (LayerCache* cache = cacheOf(layer))
                caches.append(cache);
        return caches;
    };
    QVector<LayerCache*> changed;
    QVector<LayerCache*> parents;
    const QVector<Layer*> rootLayers = m_d->scene->rootLayers();
    // Depth first, in the layers' order, on a list of its own: a deep
    // nesting must not run out of stack.
    QVector<QPair<Layer*, LayerCache*>> pending;
    for (auto it = rootLayers.crbegin(); it != rootLayers.crend(); ++it)
        pending.append(qMakePair(*it, static_cast<LayerCache*>(nullptr)));
    while (!pending.isEmpty()) {
        const auto [layer, parent] = pending.takeLast();
        LayerCache* cache = cacheOf(layer);
        const QVector<Layer*> children = layer->children();
        if (cache) {
            if (cache->setTreeLinks(parent, cachesOf(children)))
                changed.append(cache);
            parents.append(cache);
        }
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            pending.append(qMakePair(*it, cache));
    }
    for (LayerCache* cache : qAsConst(parents))
        cache->numberChildren();

    const QVector<LayerCache*> roots = cachesOf(rootLayers);
    const bool rootsChanged = roots != m_d->rootLayers;
    if (rootsChanged) {
        // What the numbering left to write goes to the list it was noted
        // for.
        m_d->rootBase->settle();
        const QSet<LayerCache*> kept(roots.cbegin(), roots.cend());
        for (LayerCache* cache : qAsConst(m_d->rootLayers))
            if (!kept.contains(cache))
                cache->setIndexBase(nullptr);
        for (LayerCache* cache : roots)
            if (!cache->hasIndexBase(m_d->rootBase.get()))
                cache->setIndexBase(m_d->rootBase);
        m_d->rootLayers = roots;
        m_d->rootListedTwice = false;
    }
    m_d->renumberRoots(false, 0, 0);

    for (LayerCache* cache : qAsConst(changed))
        cache->markDirty(0x200000);
    if (rootsChanged || !changed.isEmpty())
        markDirty(0x800100);
}

// ---- Events ----

void SceneCache::destroy()
{
    m_d->scene = nullptr;
    GraphCache::destroy();
}

void SceneCache::receiveEvent(int code, void* sender, void* a, void* b)
{
    GraphCache::receiveEvent(code, sender, a, b);
    handleSceneEvent(code, sender, a, b);
    // The cache may outlive its scene by a pass (the content of an instance
    // that an undo deleted while a pass ran): nothing may reach the scene
    // once it is going.
    if ((code == ModelWillBeDestroyed || code == ModelDeleted) && m_d->scene
        && sender == static_cast<void*>(static_cast<AbstractParameterModel*>(m_d->scene)))
        m_d->scene = nullptr;
}

void SceneCache::handleSceneEvent(int code, void* sender, void* a, void* b)
{
    if (!m_d->scene || sender != static_cast<void*>(static_cast<AbstractParameterModel*>(m_d->scene)))
        return;
    if (code < ChildRelationshipAdded || code > LayerIsolationCleared)
        return;
    const bool queue = isEvaluating();
    switch (code) {
    case ChildRelationshipAdded: {
        auto* parent = static_cast<Layer*>(a);
        auto* layer = static_cast<Layer*>(b);
        if (queue) {
            addQueuedEvent(QueuedEvent{code, idValue(parent), idValue(layer)});
            m_d->treeChangesHeld = true;
            break;
        }
        attach(dynamic_cast<LayerCache*>(cacheForNode(layer, false)),
               parent ? dynamic_cast<LayerCache*>(cacheForNode(parent, false)) : nullptr);
        break;
    }
    case ChildRelationshipRemoved: {
        auto* parent = static_cast<Layer*>(a);
        auto* layer = static_cast<Layer*>(b);
        if (queue) {
            addQueuedEvent(QueuedEvent{code, idValue(parent), idValue(layer)});
            m_d->treeChangesHeld = true;
            break;
        }
        auto* cache = dynamic_cast<LayerCache*>(cacheForNode(layer, false));
        if (cache)
            detach(cache, parent ? dynamic_cast<LayerCache*>(cacheForNode(parent, false)) : nullptr);
        break;
    }
    case LayerMoved: {
        auto* layer = static_cast<Layer*>(a);
        const qint32 previous = b ? *static_cast<const qint32*>(b) : 0;
        if (queue) {
            addQueuedEvent(QueuedEvent{code, idValue(layer), QVariant(previous)});
            m_d->treeChangesHeld = true;
            break;
        }
        changeIndex(dynamic_cast<LayerCache*>(cacheForNode(layer, false)), previous);
        break;
    }
    case SceneResized:
        whenIdle([this] { markDirty(0x100); });
        break;
    case LayerAdded: {
        auto* layer = static_cast<Layer*>(a);
        if (queue) {
            addQueuedEvent(QueuedEvent{code, idValue(layer), QVariant()});
            break;
        }
        auto* cache = dynamic_cast<LayerCache*>(cacheForNode(layer, false));
        if (!cache)
            break;
        m_d->addLayer(cache);
        nodeWasAdded(cache);
        markDirty(int(DirtyEvaluate));
        break;
    }
    case LayerRemoved: {
        auto* layer = static_cast<Layer*>(a);
        if (queue) {
            addQueuedEvent(QueuedEvent{code, idValue(layer), QVariant()});
            break;
        }
        auto* cache = dynamic_cast<LayerCache*>(cacheForNode(layer, false));
        if (!cache)
            break;
        const bounds_d area = cache->dirtyRect(m_d->channelId);
        {
            std::lock_guard<std::mutex> guard(m_d->lock);
            m_d->dirtyBounds.include(area);
        }
        nodeWasRemoved(cache);
        markDirty(int(DirtyEvaluate));
        break;
    }
    case LayerVisibilityChanged:
        whenIdle([this] { markDirty(0x10); });
        break;
    case LayerIsolated: {
        auto* layer = static_cast<Layer*>(a);
        const QUuid id = layer ? layer->uniqueId() : QUuid();
        whenIdle([this, id] {
            m_d->isolatedLayer = id.isNull() ? nullptr : dynamic_cast<LayerCache*>(cacheForUniqueId(id, false));
            markDirty(0x100);
        });
        break;
    }
    case LayerIsolationCleared:
        whenIdle([this] {
            m_d->isolatedLayer = nullptr;
            markDirty(0x100);
        });
        break;
    case 91:
        whenIdle([this] { markAllDirty(1); });
        break;
    default:
        break;
    }
}

void SceneCache::processQueuedEvents(const QueuedEvent& event)
{
    GraphCache::processQueuedEvents(event);
    const auto layerById = [this](const QVariant& v) -> LayerCache* {
        if (v.isNull() || !v.isValid())
            return nullptr;
        return dynamic_cast<LayerCache*>(cacheForUniqueId(v.toUuid(), false));
    };
    switch (event.event) {
    case ChildRelationshipAdded: {
        attach(layerById(event.second), layerById(event.first));
        break;
    }
    case ChildRelationshipRemoved: {
        LayerCache* cache = layerById(event.second);
        if (cache)
            detach(cache, layerById(event.first));
        break;
    }
    case LayerMoved:
        if (LayerCache* cache = layerById(event.first))
            changeIndex(cache, event.second.toInt());
        break;
    case LayerAdded:
        if (LayerCache* cache = layerById(event.first)) {
            m_d->addLayer(cache);
            nodeWasAdded(cache);
            markDirty(int(DirtyEvaluate));
        }
        break;
    case LayerRemoved:
        if (LayerCache* cache = layerById(event.first)) {
            const bounds_d area = cache->dirtyRect(m_d->channelId);
            {
                std::lock_guard<std::mutex> guard(m_d->lock);
                m_d->dirtyBounds.include(area);
            }
            nodeWasRemoved(cache);
            markDirty(int(DirtyEvaluate));
        }
        break;
    default:
        break;
    }
}

// ---- Stream ----

void SceneCache::writeToStream(QDataStream& stream, const WriteInfo& info)
{
    GraphCache::writeToStream(stream, info);
    std::lock_guard<std::mutex> guard(m_d->lock);
    writeSceneBounds(stream, m_d->localBounds);
    writeSceneBounds(stream, m_d->dirtyBounds);
    writeSceneBounds(stream, m_d->lastDirtyBounds);
}

void SceneCache::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    GraphCache::readFromStream(stream, info);
    {
        std::lock_guard<std::mutex> guard(m_d->lock);
        readSceneBounds(stream, m_d->localBounds);
        readSceneBounds(stream, m_d->dirtyBounds);
        readSceneBounds(stream, m_d->lastDirtyBounds);
    }
    markDirty(0x110);
}

} // namespace krel
