#include "studio/evaluation/layer_cache.h"

#include "studio/core/logging.h"
#include "studio/document/library_item.h"
#include "studio/document/value_items.h"
#include "studio/evaluation/bolt_cache.h"
#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/pending_bits.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/bolt.h"
#include "studio/graph/layer.h"
#include "studio/graph/list_numbering.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/graph_address.h"
#include "studio/parameters/layer_transform.h"
#include "studio/parameters/parameter.h"
#include "studio/parameters/variant_value.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_hierarchy_iterator.h"
#include "kernel/paint/material.h"
#include "kernel/raster/raster.h"
#include "kernel/render/graphic_renderer.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace krel {

namespace {

const QByteArray kLayerCacheKey = QByteArrayLiteral("Layer Cache");

// How many layer caches stand in more than one child list. Such a cache
// (a tree caught between two moves) is told of each index its lists give
// it; a list that moves its numbering instead of writing its children would
// not tell the other list, so it writes them while any exists.
std::atomic<int> layerCachesListedTwice{0};

// Grows whenever a chain of parents above some layer cache may have
// changed: a cache that others name as their parent links to another
// parent, or a layer cache's bolts change.
std::atomic<quint64> layerChainChanges{0};

// Unchanged while no cache dropped a pending bit and no chain above a cache
// changed: bits passed up a chain meanwhile are still pending all along it.
quint64 chainStamp()
{
    return pendingBitsDropped() + layerChainChanges.load(std::memory_order_relaxed);
}

constexpr quint64 NoStamp = ~quint64(0);

// The rules a layer's visibility, family opacity and renderability follow,
// written once: the single-value accessors and the composite's batched read
// both answer through them.
bool visibleUnder(int visibility, bool parentVisible)
{
    return visibility == Layer::Always || (visibility == Layer::Parent && parentVisible);
}

// `parentOpacity` is read only under a parent (`underParent`).
double opacityUnder(double own, bool underParent, double parentOpacity)
{
    if (own <= 0.0)
        return 0.0;
    return underParent ? own * parentOpacity / 100.0 : own;
}

bool channelRenderable(const LayerCacheChannel* channel, unsigned int bits)
{
    return channel && channel->renderCache && channel->renderCache->defaultOutputData(bits);
}

// Changes of layer transforms that kept global transforms may depend on:
// the low bits count the changes under way, the bits above grow as each
// starts and as each ends. A reader keeps a product only if the count
// stayed the same, with nothing under way, from before it read the first
// local transform to the moment it keeps it; every product kept before a
// change started is forgotten by that change.
std::atomic<quint64> transformChanges{0};
constexpr quint64 ChangesUnderWay = (quint64(1) << 20) - 1;
constexpr quint64 ChangeStep = quint64(1) << 20;

// Guards the lists of the caches linked to each layer cache and the parent
// links against a walk that forgets kept transforms from another thread.
// While it is held, only a cache's kept-transform lock is taken.
std::mutex layerLinksLock;

class TransformChange
{
public:
    TransformChange() { transformChanges.fetch_add(ChangeStep + 1); }
    ~TransformChange() { transformChanges.fetch_add(ChangeStep - 1); }
    TransformChange(const TransformChange&) = delete;
    TransformChange& operator=(const TransformChange&) = delete;
};

// Equal to the bit: a zero of the other sign can change the sign of zeros
// in a product, so it counts as a change.
bool sameBits(const trans_affine& a, const trans_affine& b)
{
    const double x[6] = {a.sx, a.shy, a.shx, a.sy, a.tx, a.ty};
    const double y[6] = {b.sx, b.shy, b.shx, b.sy, b.tx, b.ty};
    return std::memcmp(x, y, sizeof x) == 0;
}

void writeLayerBounds(QDataStream& stream, const bounds_d& b)
{
    stream << b.x1 << b.y1 << b.x2 << b.y2;
}

void readLayerBounds(QDataStream& stream, bounds_d& b)
{
    stream >> b.x1 >> b.y1 >> b.x2 >> b.y2;
}

bool sameModel(void* sender, const AbstractParameterModel* model)
{
    return model && sender == static_cast<const void*>(model);
}

// Puts the children in the order of their indices, those of equal index
// keeping their order. Each index is read once, and a list already in order
// (a child added behind the others, a renumbering that moved nothing: a
// group of many children gets one child at a time) is left as it is, so
// that each added child costs one pass and no sort.
void orderByIndex(QVector<LayerCache*>& children, bool refreshFromLayers)
{
    std::vector<std::pair<int, LayerCache*>> keyed;
    keyed.reserve(std::size_t(children.size()));
    bool inOrder = true;
    for (LayerCache* c : qAsConst(children)) {
        if (refreshFromLayers)
            if (Layer* l = c->layerNode())
                c->setIndex(l->index());
        const int key = c->index();
        if (!keyed.empty() && key < keyed.back().first)
            inOrder = false;
        keyed.emplace_back(key, c);
    }
    if (inOrder)
        return;
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const std::pair<int, LayerCache*>& a, const std::pair<int, LayerCache*>& b) {
                         return a.first < b.first;
                     });
    for (int i = 0; i < children.size(); ++i)
        children[i] = keyed[std::size_t(i)].second;
}

} // namespace

LayerTransform layerTransformValue(const QVariant& value)
{
    return variantAs(value, LayerTransform());
}

struct LayerCache::Impl
{
    LayerCache* parentLayerCache = nullptr;
    QVector<LayerCache*> children;
    QVector<BoltCache*> bolts;
    QVector<LayerCacheChannel*> channels;
    point_d position{0.0, 0.0};
    bounds_d dirtyRect;
    bounds_d familyBounds;
    bounds_d familyLayoutBounds;
    LayoutOffset padding;
    Color outlineColor{false};
    double zDepth = 0.0;
    // Relative to the numbering the scene cache shares with its root caches
    // (indexFromRoots), or to the numbering of the child list that holds it.
    NumberedIndex index{0};
    bool indexFromRoots = false;
    // How many child lists hold the cache.
    int listings = 0;
    // How many caches name this one as their parent.
    int namedAsParent = 0;
    // The bits this cache passed up to its parent, at chainStamp()
    // `passedUpAt`, through parents without bolts: while the stamp stays,
    // every cache above still has them pending and passing them up again
    // would change nothing, so marking stops here instead of walking up a
    // deep tree once for every change under it.
    unsigned int passedUp = 0;
    quint64 passedUpAt = NoStamp;
    bool clipping = false;
    // The layer caches that name this one as their parent or among their
    // children, with how many times: a cache that goes is taken out of
    // those, not looked for in every layer of the scene.
    QHash<LayerCache*, int> linkedFrom;
    // Whether the children were, when last ordered, the caches of the
    // layer's children place for place, each with its place as index, and
    // the layer's child order stamp then. While the stamp stays, the
    // layer's list only grew at its end, so a child put in there is added
    // behind the others without reading every child's index again.
    bool childrenMirrorLayer = false;
    quint64 mirroredStamp = 0;
    // Whether each child's index is its position in the list: a removal
    // then renumbers only the children behind the one that went, and one
    // that finds nothing to remove renumbers nothing.
    bool childrenNumbered = false;
    // Whether, besides, every child keeps its index relative to
    // childNumbering: a child taken out then renumbers only the shorter side
    // of the list, and none when it is at either end (a group emptied from
    // the front). The noted stretch is renumbered at once, so reading an
    // index never writes.
    bool childrenCounted = false;
    std::shared_ptr<ListNumbering> childNumbering;

    void unnumber()
    {
        childrenNumbered = false;
        childrenCounted = false;
    }
    void dropNumbering()
    {
        if (childNumbering)
            childNumbering->setRenumber(nullptr);
    }
    // Gives every child its position as index, counted from a new numbering
    // where each child can count from it (none stands at the scene's root
    // nor twice in the list).
    void numberChildren(LayerCache* self)
    {
        dropNumbering();
        // Children that counted from the list's last numbering move to the
        // new one; one counting from another list's stays there.
        const std::shared_ptr<ListNumbering> last = std::move(childNumbering);
        childNumbering = std::make_shared<ListNumbering>();
        childNumbering->setRenumber([self](int from, int to) {
            const QVector<LayerCache*>& list = self->m_d->children;
            for (int k = from; k < to && k < list.size(); ++k)
                list.at(k)->writeListedIndex(self, k);
        });
        bool counted = true;
        for (int k = 0; k < children.size(); ++k) {
            LayerCache* child = children.at(k);
            const ListNumbering* base = child->m_d->index.base();
            if (child->m_d->indexFromRoots || (base && base != last.get()))
                counted = false;
            else
                child->m_d->index.setBase(childNumbering);
            child->writeListedIndex(self, k);
        }
        childrenNumbered = true;
        childrenCounted = counted;
    }
    // The child's position, read from its index while the list is numbered;
    // a child whose index was written elsewhere is searched for.
    int positionOf(const LayerCache* child) const
    {
        return numberedPosition(children, child, childrenNumbered, child->m_d->index.stored());
    }
    // The child leaves the list's numbering keeping its index.
    void uncount(LayerCache* child) const
    {
        if (childNumbering && child->m_d->index.base() == childNumbering.get())
            child->m_d->index.setBase(nullptr);
    }

    static void noteLink(LayerCache* holder, LayerCache* held)
    {
        if (!held)
            return;
        std::lock_guard<std::mutex> guard(layerLinksLock);
        ++held->m_d->linkedFrom[holder];
    }
    static void dropLink(LayerCache* holder, LayerCache* held)
    {
        if (!held)
            return;
        std::lock_guard<std::mutex> guard(layerLinksLock);
        const auto found = held->m_d->linkedFrom.find(holder);
        if (found != held->m_d->linkedFrom.end() && --found.value() <= 0)
            held->m_d->linkedFrom.erase(found);
    }
    // A child list took the cache in or let it go.
    static void listChild(LayerCache* holder, LayerCache* child)
    {
        if (!child)
            return;
        noteLink(holder, child);
        if (++child->m_d->listings == 2)
            layerCachesListedTwice.fetch_add(1, std::memory_order_relaxed);
    }
    static void unlistChild(LayerCache* holder, LayerCache* child)
    {
        if (!child)
            return;
        dropLink(holder, child);
        if (child->m_d->listings-- == 2)
            layerCachesListedTwice.fetch_sub(1, std::memory_order_relaxed);
    }
    // Tells each list but `except` that holds the cache at its index that
    // the index becomes `index`.
    static void noteIndexChange(LayerCache* self, int index, const LayerCache* except)
    {
        // A child written another index than the one it is listed with: each
        // list that holds it there no longer has its places as indices. Every
        // list that holds the cache is among those linked to it.
        const int stored = self->m_d->index.stored();
        if (stored == index)
            return;
        for (auto it = self->m_d->linkedFrom.constBegin(); it != self->m_d->linkedFrom.constEnd(); ++it) {
            LayerCache* holder = it.key();
            if (holder == except || holder == self || holder->m_d->children.value(stored) != self)
                continue;
            holder->m_d->childrenMirrorLayer = false;
            holder->m_d->unnumber();
        }
    }

    // The parent link, written only here so the other side stays known.
    void linkParent(LayerCache* self, LayerCache* parent)
    {
        TransformChange change;
        linkParentTo(self, parent);
        forgetKeptTransforms(self);
    }
    void linkParentTo(LayerCache* self, LayerCache* parent)
    {
        if (parentLayerCache)
            --parentLayerCache->m_d->namedAsParent;
        dropLink(self, parentLayerCache);
        {
            std::lock_guard<std::mutex> guard(layerLinksLock);
            parentLayerCache = parent;
        }
        noteLink(self, parent);
        if (parent)
            ++parent->m_d->namedAsParent;
        passedUpAt = NoStamp;
        // The caches under this one now pass their bits up another chain.
        if (namedAsParent > 0)
            layerChainChanges.fetch_add(1, std::memory_order_relaxed);
    }

    // Forgets the kept global transform of `top` and of every cache under
    // it that keeps one. A cache keeps one only while its parent does, so
    // the walk stops at each cache that keeps none: a change under a tree
    // that nobody asked since costs one step.
    static void forgetKeptTransforms(LayerCache* top)
    {
        {
            std::lock_guard<std::mutex> guard(top->m_d->keptLock);
            if (!top->m_d->keptValid)
                return;
        }
        // The walk may run on a pass's thread while a cache made meanwhile
        // links itself to a parent on the GUI thread.
        std::lock_guard<std::mutex> links(layerLinksLock);
        std::vector<LayerCache*> pending{top};
        while (!pending.empty()) {
            LayerCache* at = pending.back();
            pending.pop_back();
            Impl* d = at->m_d.get();
            {
                std::lock_guard<std::mutex> guard(d->keptLock);
                if (!d->keptValid)
                    continue;
                d->keptValid = false;
            }
            for (auto it = d->linkedFrom.constBegin(); it != d->linkedFrom.constEnd(); ++it) {
                LayerCache* below = it.key();
                if (below != at && below->m_d->parentLayerCache == at)
                    pending.push_back(below);
            }
        }
    }

    // Marks the cache, its bolts and the caches above it. Answers whether
    // doing it again would change nothing: a bolt may do more than mark
    // itself (a clip bolt marks its layer's children's renderings), so a
    // chain through a layer with bolts is never taken as marked already.
    static bool markUp(LayerCache* self, int bits)
    {
        Impl* d = self->m_d.get();
        self->NodeCache::markDirty(bits | int(DirtyEvaluate));
        for (BoltCache* bolt : qAsConst(d->bolts))
            bolt->markLayerDirty(bits);
        const bool repeatable = d->bolts.isEmpty();
        LayerCache* parent = d->parentLayerCache;
        if (!parent)
            return repeatable;
        const unsigned int wanted = unsigned(bits);
        const quint64 stamp = chainStamp();
        if (d->passedUpAt == stamp && (d->passedUp & wanted) == wanted)
            return repeatable;
        const bool above = markUp(parent, bits);
        // Marking may have set off anything; only an undisturbed walk counts.
        if (!above || chainStamp() != stamp || d->parentLayerCache != parent)
            return false;
        if (d->passedUpAt != stamp) {
            d->passedUp = 0;
            d->passedUpAt = stamp;
        }
        d->passedUp |= wanted;
        return repeatable;
    }

    // Guards the records' fields and data, the rectangles and the values
    // above; the record list, children and bolts change only between
    // evaluations.
    mutable std::recursive_mutex lock;
    // Data replaced on the job's thread, freed on the GUI thread after it.
    QVector<LayerCacheChannel*> retired;
    QVector<std::function<void()>> deferred;
    // The render caches this cache listens to; a record list read from a
    // stream may no longer name them all.
    QVector<SceneNodeCache*> listenedTo;

    QVector<RenderNodeEntry> renderNodes;
    bool transformPorts = false;
    QVariant material;

    // The product of the local transforms from this cache up its parent
    // links, while keptValid, and whether every cache on the way is placed
    // by its local transform alone (then it is the global transform too).
    // Under a lock of its own, taken with no other held.
    mutable std::mutex keptLock;
    trans_affine keptTransform;
    bool keptValid = false;
    bool keptPlacedByLocal = false;
};

LayerCache::LayerCache(Layer* layer, NodeCache* parent) : SceneNodeCache(layer, parent), m_d(new Impl)
{
    if (!layer)
        return;
    for (Bolt* bolt : layer->bolts()) {
        auto* boltCache = bolt ? dynamic_cast<BoltCache*>(bolt->createCache(this)) : nullptr;
        if (!boltCache)
            continue;
        boltCache->addDependent(this, DependentData::Data);
        m_d->bolts.append(boltCache);
    }
    setIndex(layer->index());
}

LayerCache::~LayerCache()
{
    // Nothing may keep pointing at this cache, nor it be remembered as
    // pointing at others.
    releaseLayerLinks();
    m_d->linkParent(this, nullptr);
    for (LayerCache* child : qAsConst(m_d->children)) {
        Impl::unlistChild(this, child);
        m_d->uncount(child);
    }
    m_d->children.clear();
    m_d->childrenMirrorLayer = false;
    m_d->unnumber();
    m_d->dropNumbering();
    for (SceneNodeCache* rc : qAsConst(m_d->listenedTo))
        rc->removeEventListener(this);
    qDeleteAll(m_d->channels);
    qDeleteAll(m_d->retired);
    // The layer cache made its bolt caches and is their only holder.
    const QVector<BoltCache*> bolts = std::move(m_d->bolts);
    for (BoltCache* bolt : bolts) {
        bolt->destroy();
        delete bolt;
    }
}

Layer* LayerCache::layerNode() const
{
    return dynamic_cast<Layer*>(node());
}

SceneCache* LayerCache::sceneCache() const
{
    return dynamic_cast<SceneCache*>(parentCache());
}

unsigned int LayerCache::channelId() const
{
    SceneCache* scene = sceneCache();
    return scene ? scene->channelId() : 1u;
}

void LayerCache::init()
{
    SceneNodeCache::init();
    Layer* layer = layerNode();
    NodeCache* owner = parentCache();
    if (!layer)
        return;
    for (SceneNode* renderNode : layer->renderNodes()) {
        auto* rc = owner ? dynamic_cast<SceneNodeCache*>(owner->cacheForNode(renderNode, false)) : nullptr;
        if (!rc)
            continue;
        LayerCacheChannel local(rc, renderNode->renderChannels());
        local.dataType = renderNode->defaultOutputDataType();
        {
            std::lock_guard<std::recursive_mutex> guard(m_d->lock);
            m_d->channels.append(new LayerCacheChannel(local));
        }
        addDependent(rc, DependentData::Parameter);
        listenTo(rc);
        rc->setLayer(this);
    }
    {
        std::lock_guard<std::recursive_mutex> guard(m_d->lock);
        setIndex(layer->index());
        m_d->outlineColor = variantAs(layer->parameterValue(Layer::ColorParameterId), Color(false));
    }
    for (LayerCache* child : qAsConst(m_d->children)) {
        Impl::unlistChild(this, child);
        m_d->uncount(child);
    }
    m_d->children.clear();
    m_d->childrenMirrorLayer = false;
    m_d->unnumber();
    for (Layer* child : layer->children()) {
        auto* cache = owner ? dynamic_cast<LayerCache*>(owner->cacheForNode(child, true)) : nullptr;
        if (cache && !m_d->children.contains(cache)) {
            m_d->children.append(cache);
            Impl::listChild(this, cache);
        }
    }
    for (BoltCache* bolt : qAsConst(m_d->bolts))
        bolt->init();
    Layer* parentLayer = layer->parentLayer();
    if (parentLayer && owner)
        m_d->linkParent(this, dynamic_cast<LayerCache*>(owner->cacheForNode(parentLayer, false)));
    takeSnapshot();
}

void LayerCache::destroy()
{
    NodeCache::destroy();
    const QVector<SceneNodeCache*> listened = std::move(m_d->listenedTo);
    m_d->listenedTo.clear();
    for (SceneNodeCache* rc : listened)
        rc->removeEventListener(this);
}

void LayerCache::listenTo(SceneNodeCache* rc)
{
    if (!rc || m_d->listenedTo.contains(rc))
        return;
    m_d->listenedTo.append(rc);
    rc->addEventListener(this, kLayerCacheKey);
}

void LayerCache::stopListening(SceneNodeCache* rc)
{
    if (m_d->listenedTo.removeAll(rc) > 0)
        rc->removeEventListener(this);
}

// ---- The layer tree ----

bool LayerCache::addChildBehind(LayerCache* child)
{
    Layer* own = m_d->childrenMirrorLayer ? layerNode() : nullptr;
    if (!own || own->childOrderStamp() != m_d->mirroredStamp)
        return false;
    Layer* layer = child->m_d->indexFromRoots ? nullptr : child->layerNode();
    const int count = m_d->children.size();
    const int at = layer ? layer->index() : -1;
    if (at < 0 || at > count || own->childAtIndex(at) != layer)
        return false;
    if (at < count) {
        // Listed already: the cache in that place is the child's own, or
        // another of the same layer, which the full ordering sorts out.
        return m_d->children.at(at) == child;
    }
    // A list of every earlier child of the layer cannot hold a cache of
    // this one.
    m_d->children.append(child);
    Impl::listChild(this, child);
    // Put in behind the others, the child counts from the list's numbering
    // unless it still counts from another list's.
    if (m_d->childrenCounted) {
        if (child->m_d->index.base())
            m_d->childrenCounted = false;
        else
            child->m_d->index.setBase(m_d->childNumbering);
    }
    child->writeListedIndex(this, at);
    return true;
}

void LayerCache::noteWhetherChildrenMirrorLayer()
{
    Layer* own = layerNode();
    bool mirror = own && own->childCount() == m_d->children.size();
    for (int i = 0; mirror && i < m_d->children.size(); ++i) {
        LayerCache* c = m_d->children.at(i);
        mirror = !c->m_d->indexFromRoots && c->index() == i && c->layerNode() == own->childAtIndex(i);
    }
    m_d->childrenMirrorLayer = mirror;
    m_d->mirroredStamp = own ? own->childOrderStamp() : 0;
}

void LayerCache::addChild(LayerCache* child)
{
    if (!child)
        return;
    if (!addChildBehind(child)) {
        if (!m_d->children.contains(child)) {
            m_d->children.append(child);
            Impl::listChild(this, child);
        }
        orderByIndex(m_d->children, true);
        noteWhetherChildrenMirrorLayer();
        // A mirror's children have their places as indices; they count from
        // a numbering of the list from here on.
        if (m_d->childrenMirrorLayer) {
            m_d->numberChildren(this);
        } else {
            m_d->unnumber();
        }
    }
    markDirty(0x200000);
}

void LayerCache::removeChild(LayerCache* child)
{
    m_d->childrenMirrorLayer = false;
    const int at = child ? m_d->positionOf(child) : -1;
    if (at >= 0) {
        m_d->children.remove(at);
        Impl::unlistChild(this, child);
        m_d->uncount(child);
    }
    if (!m_d->childrenNumbered) {
        m_d->numberChildren(this);
    } else if (at >= 0 && m_d->childrenCounted
               && layerCachesListedTwice.load(std::memory_order_relaxed) == 0) {
        m_d->childNumbering->shift(at, -1, m_d->children.size());
        m_d->childNumbering->settle();
    } else if (at >= 0) {
        for (int i = at; i < m_d->children.size(); ++i)
            m_d->children.at(i)->writeListedIndex(this, i);
    }
    markDirty(0x400000);
}

void LayerCache::sortChildren()
{
    m_d->childrenMirrorLayer = false;
    m_d->unnumber();
    orderByIndex(m_d->children, false);
    markDirty(0x20000);
}

bool LayerCache::wouldCloseLoop(const LayerCache* parent)
{
    if (parent == this)
        return true;
    if (!parent)
        return false;
    // Whether the parent stands under this cache. The walk up from the
    // parent is as long as the tree is deep, the walk down from this cache
    // as long as its family is big: both go a step at a time, and the first
    // to end answers, so that a small family moved deep down, or a big one
    // moved near the roots, costs little. The caches naming one as their
    // parent are among those linked to it.
    const LayerCache* up = parent->m_d->parentLayerCache;
    QVector<const LayerCache*> down{this};
    for (int next = 0;; ++next) {
        if (!up)
            return false;
        if (up == this)
            return true;
        up = up->m_d->parentLayerCache;
        if (next == down.size())
            return false;
        const LayerCache* at = down.at(next);
        for (auto it = at->m_d->linkedFrom.constBegin(); it != at->m_d->linkedFrom.constEnd(); ++it) {
            const LayerCache* below = it.key();
            if (below == at || below->m_d->parentLayerCache != at)
                continue;
            if (below == parent)
                return true;
            down.append(below);
        }
    }
}

void LayerCache::setParentLayerCache(LayerCache* parent)
{
    // A parent under this cache would close a loop that marking dirty and
    // the global transform follow for ever. Only events replayed after a
    // pass can ask for one, and the scene cache then sets the whole tree.
    if (parent == m_d->parentLayerCache || wouldCloseLoop(parent))
        return;
    if (m_d->parentLayerCache)
        m_d->parentLayerCache->removeChild(this);
    m_d->linkParent(this, parent);
    if (Layer* l = layerNode())
        setIndex(l->index());
    if (parent)
        parent->addChild(this);
}

bool LayerCache::hasParentLayerCache(LayerCache* cache) const
{
    for (LayerCache* p = m_d->parentLayerCache; p; p = p->m_d->parentLayerCache)
        if (p == cache)
            return true;
    return false;
}

LayerCache* LayerCache::parentLayerCache() const { return m_d->parentLayerCache; }
QVector<LayerCache*> LayerCache::children() const { return m_d->children; }
int LayerCache::childCount() const { return m_d->children.size(); }

LayerCache* LayerCache::childAtIndex(int i) const
{
    return i >= 0 && i < m_d->children.size() ? m_d->children.at(i) : nullptr;
}

LayerCache* LayerCache::childAtReverseIndex(int i) const
{
    return childAtIndex(m_d->children.size() - 1 - i);
}

QVector<BoltCache*> LayerCache::bolts() const { return m_d->bolts; }
namespace {

std::atomic<quint64> layerCacheIndexWrites{0};

} // namespace

int LayerCache::index() const { return m_d->index.read(); }
int LayerCache::storedIndex() const { return m_d->index.stored(); }

void LayerCache::setIndex(int index)
{
    Impl::noteIndexChange(this, index, nullptr);
    m_d->index.write(index);
    // Only a root cache's index bears on a root list's numbering.
    if (m_d->indexFromRoots)
        layerCacheIndexWrites.fetch_add(1, std::memory_order_relaxed);
}

void LayerCache::setIndexBase(std::shared_ptr<const ListNumbering> base)
{
    // A child list whose numbering the cache leaves no longer moves it.
    const ListNumbering* was = m_d->index.base();
    if (was && !m_d->indexFromRoots && was != base.get()) {
        const int stored = m_d->index.stored();
        for (auto it = m_d->linkedFrom.constBegin(); it != m_d->linkedFrom.constEnd(); ++it)
            if (it.key() != this && it.key()->m_d->children.value(stored) == this)
                it.key()->m_d->unnumber();
    }
    m_d->index.setBase(std::move(base));
    m_d->indexFromRoots = m_d->index.base() != nullptr;
}

void LayerCache::writeListedIndex(const LayerCache* listedBy, int index)
{
    // Another list that holds the child learns of the change as ever; the
    // list that renumbers is itself linked to each child it holds, so a
    // child linked to one cache only is held by that list alone.
    if (m_d->linkedFrom.size() != 1)
        Impl::noteIndexChange(this, index, listedBy);
    m_d->index.write(index);
    if (m_d->indexFromRoots)
        layerCacheIndexWrites.fetch_add(1, std::memory_order_relaxed);
}

bool LayerCache::hasIndexBase(const ListNumbering* base) const { return base && m_d->index.base() == base; }

quint64 LayerCache::indexWrites() { return layerCacheIndexWrites.load(std::memory_order_relaxed); }

void LayerCache::moveChild(int from, int to)
{
    m_d->childrenMirrorLayer = false;
    const int n = m_d->children.size();
    if (from >= 0 && from < n && to >= 0 && to < n && from != to)
        m_d->children.move(from, to);
    m_d->numberChildren(this);
}

bool LayerCache::setTreeLinks(LayerCache* parent, const QVector<LayerCache*>& children)
{
    bool changed = false;
    if (parent != m_d->parentLayerCache && parent != this) {
        m_d->linkParent(this, parent);
        changed = true;
    }
    if (children != m_d->children) {
        for (LayerCache* child : qAsConst(m_d->children)) {
            Impl::unlistChild(this, child);
            m_d->uncount(child);
        }
        m_d->children = children;
        for (LayerCache* child : qAsConst(m_d->children))
            Impl::listChild(this, child);
        m_d->childrenMirrorLayer = false;
        m_d->unnumber();
        changed = true;
    }
    return changed;
}

void LayerCache::numberChildren()
{
    m_d->numberChildren(this);
    noteWhetherChildrenMirrorLayer();
}

void LayerCache::forgetLayerCache(LayerCache* cache)
{
    if (m_d->parentLayerCache == cache)
        m_d->linkParent(this, nullptr);
    m_d->childrenMirrorLayer = false;
    m_d->unnumber();
    for (int n = m_d->children.removeAll(cache); n > 0; --n)
        Impl::unlistChild(this, cache);
    m_d->uncount(cache);
}

void LayerCache::releaseLayerLinks()
{
    const QList<LayerCache*> holders = m_d->linkedFrom.keys();
    for (LayerCache* holder : holders)
        if (holder != this)
            holder->forgetLayerCache(this);
}

void LayerCache::gatherFamily(QVector<LayerCache*>& out)
{
    out.append(this);
    for (LayerCache* child : qAsConst(m_d->children))
        child->gatherFamily(out);
}

void LayerCache::visitFamily(const std::function<void(LayerCache*)>& visit)
{
    visit(this);
    for (LayerCache* child : qAsConst(m_d->children))
        child->visitFamily(visit);
}

// ---- Channel data ----

LayerCacheChannel* LayerCache::channelFor(unsigned int bits) const
{
    for (LayerCacheChannel* c : m_d->channels)
        if (c->channelBits & bits)
            return c;
    return nullptr;
}

int LayerCache::channelCount() const
{
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    return m_d->channels.size();
}

void LayerCache::setDataCache(int type, void* data, bool owns, unsigned int channelBits)
{
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    // Whether a reader may still hold what is replaced: outside the GUI
    // thread, or inside a pass, the old data lives until the pass ends.
    const bool keepOld = !onOwnerThread() || isInPass();
    bool stored = false;
    for (LayerCacheChannel* c : qAsConst(m_d->channels)) {
        if (!(c->channelBits & channelBits))
            continue;
        if (c->ownsData && c->data && c->data != data) {
            if (keepOld) {
                auto* old = new LayerCacheChannel();
                old->dataType = c->dataType;
                old->data = c->data;
                old->ownsData = true;
                m_d->retired.append(old);
                c->ownsData = false;
            } else {
                c->deleteData();
            }
        }
        // Only the first record may delete data shared by several.
        c->setData(type, data, owns && !stored);
        stored = true;
    }
    // Owned data that no record took would be lost: nobody else has it.
    if (!stored && owns && data) {
        LayerCacheChannel orphan;
        orphan.dataType = type;
        orphan.data = data;
        orphan.ownsData = true;
    }
}

void* LayerCache::dataCache(unsigned int bits) const
{
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    LayerCacheChannel* c = channelFor(bits);
    return c ? c->data : nullptr;
}

int LayerCache::dataCacheType(unsigned int bits) const
{
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    LayerCacheChannel* c = channelFor(bits);
    return c ? c->dataType : 0;
}

QImage LayerCache::dataCacheThumbnail(unsigned int bits)
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_d->lock);
        LayerCacheChannel* c = channelFor(bits);
        if (!c)
            return QImage();
        if (!c->thumbnailStale)
            return c->thumbnail;
    }
    // Outside the lock: dropping stale data first may reach render caches.
    regenerateThumbnails();
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    LayerCacheChannel* c = channelFor(bits);
    return c ? c->thumbnail : QImage();
}

SceneNodeCache* LayerCache::renderCache(unsigned int bits) const
{
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    LayerCacheChannel* c = channelFor(bits ? bits : channelId());
    return c ? c->renderCache : nullptr;
}

void LayerCache::renderCacheMade(SceneNodeCache* cache)
{
    Layer* layer = layerNode();
    auto* renderNode = cache ? dynamic_cast<SceneNode*>(cache->node()) : nullptr;
    if (!layer || !renderNode || !layer->renderNodes().contains(renderNode))
        return;
    {
        std::lock_guard<std::recursive_mutex> guard(m_d->lock);
        for (const LayerCacheChannel* c : qAsConst(m_d->channels))
            if (c->renderCache == cache)
                return;
    }
    addRenderCache(cache, renderNode->renderChannels(), true);
    markDirty(0x180);
    takeSnapshot();
}

unsigned int LayerCache::channelBitsFor(unsigned int bits) const
{
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    LayerCacheChannel* c = channelFor(bits);
    return c ? c->channelBits : 0u;
}

int LayerCache::defaultOutputDataType(unsigned int bits) const
{
    SceneNodeCache* rc = renderCache(bits);
    return rc ? rc->defaultOutputDataType(bits) : 0;
}

void* LayerCache::defaultOutputData(unsigned int bits) const
{
    SceneNodeCache* rc = renderCache(bits);
    return rc ? rc->defaultOutputData(bits) : nullptr;
}

void* LayerCache::data(unsigned int port, unsigned int position, unsigned int bits) const
{
    SceneNodeCache* rc = renderCache(bits);
    return rc ? rc->data(port, position, bits) : nullptr;
}

void* LayerCache::dataOutsidePass(unsigned int port, unsigned int position) const
{
    SceneNodeCache* rc = renderCache(0);
    return rc ? rc->dataOutsidePass(port, position) : nullptr;
}

void* LayerCache::selectionData(unsigned int bits) const
{
    SceneNodeCache* rc = renderCache(bits);
    return rc ? rc->selectionData(bits) : nullptr;
}

bool LayerCache::isRenderable(unsigned int bits) const
{
    return isRenderable(bits, isVisible());
}

bool LayerCache::isRenderable(unsigned int bits, bool visible) const
{
    if (!visible)
        return false;
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    return channelRenderable(channelFor(bits), bits);
}

bool LayerCache::isVisible() const
{
    const int visibility = integerValue(Layer::VisibilityParameter);
    // The chain above is asked only when the answer hangs on it.
    const LayerCache* parent = m_d->parentLayerCache;
    return visibleUnder(visibility, visibility != Layer::Parent || !parent || parent->isVisible());
}

bool LayerCache::isVisibleUnder(bool parentVisible) const
{
    return visibleUnder(integerValue(Layer::VisibilityParameter), !m_d->parentLayerCache || parentVisible);
}

bool LayerCache::isInteractable(unsigned int bits) const
{
    Q_UNUSED(bits)
    Layer* layer = layerNode();
    return layer && !layer->isLocked();
}

bool LayerCache::isSnappable(unsigned int bits) const
{
    Layer* layer = layerNode();
    return isRenderable(bits) && layer && layer->isSnapEnabled();
}

double LayerCache::familyOpacity() const
{
    const double own = doubleValue(Layer::OpacityParameter);
    const LayerCache* parent = m_d->parentLayerCache;
    return opacityUnder(own, parent, own > 0.0 && parent ? parent->familyOpacity() : 0.0);
}

double LayerCache::familyOpacityUnder(double parentOpacity) const
{
    return opacityUnder(doubleValue(Layer::OpacityParameter), m_d->parentLayerCache, parentOpacity);
}

LayerCache::CompositeView LayerCache::compositeView(unsigned int bits, bool root, bool parentVisible,
                                                   double parentOpacity) const
{
    CompositeView view;
    const LayerCache* parent = m_d->parentLayerCache;
    // A root under a parent cache asks up its chain, as isVisible and
    // familyOpacity do; the walk never starts at one but the answer is kept.
    if (root && parent) {
        parentVisible = parent->isVisible();
        parentOpacity = parent->familyOpacity();
    }
    static const unsigned int ids[4] = {Layer::VisibilityParameter, Layer::OpacityParameter,
                                        Layer::RenderOrderParameter, Layer::ExportParameter};
    QVariant read[4];
    values(ids, 4, read);
    view.visible = visibleUnder(read[0].toInt(), !parent || parentVisible);
    view.opacity = opacityUnder(read[1].toDouble(), parent, parentOpacity);
    view.renderOrder = read[2].toInt();
    view.exported = read[3].toBool();
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    view.hasBolts = !m_d->bolts.isEmpty();
    if (LayerCacheChannel* c = channelFor(bits)) {
        view.renderable = view.visible && channelRenderable(c, bits);
        view.dataType = c->dataType;
        view.data = c->data;
    }
    return view;
}

LayerCache::CompositeData LayerCache::compositeData(unsigned int bits) const
{
    CompositeData out;
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    out.hasBolts = !m_d->bolts.isEmpty();
    out.hasChildren = !m_d->children.isEmpty();
    if (LayerCacheChannel* c = channelFor(bits)) {
        out.dataType = c->dataType;
        out.data = c->data;
    }
    return out;
}

bool LayerCache::isClipping() const
{
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    return m_d->clipping;
}

void LayerCache::setIsClipping(bool clipping)
{
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    m_d->clipping = clipping;
}

Color LayerCache::outlineColor() const
{
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    return m_d->outlineColor;
}

double LayerCache::zDepth() const
{
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    return m_d->zDepth;
}

void LayerCache::setZDepth(double depth)
{
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    m_d->zDepth = depth;
}

point_d LayerCache::position() const
{
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    return m_d->position;
}

void LayerCache::setPosition(const point_d& position)
{
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    m_d->position = position;
}

LayoutOffset LayerCache::padding() const
{
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    return m_d->padding;
}

void LayerCache::setPadding(const LayoutOffset& padding)
{
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    m_d->padding = padding;
}

void LayerCache::setPadding(double all)
{
    setPadding(LayoutOffset(all));
}

NodeCache* LayerCache::cacheForNode(Node* node, bool recursive) const
{
    Q_UNUSED(recursive)
    if (!node)
        return nullptr;
    const QUuid id = node->uniqueId();
    if (id == nodeUniqueId())
        return const_cast<LayerCache*>(this);
    // Read only: a pass may hold a copy of the list, and a non-const walk
    // would detach it, writing the list the pass reads.
    for (BoltCache* bolt : qAsConst(m_d->bolts))
        if (bolt->nodeUniqueId() == id)
            return bolt;
    return nullptr;
}

void LayerCache::dropStaleData()
{
    if (!onOwnerThread() || isInPass() || isEvaluating())
        return;
    bool dropped = false;
    QVector<SceneNodeCache*> emptied;
    {
        std::lock_guard<std::recursive_mutex> guard(m_d->lock);
        for (LayerCacheChannel* c : qAsConst(m_d->channels)) {
            if (!c->data || c->ownsData)
                continue;
            // Borrowed data is the render cache's output; once the render
            // cache no longer holds it, the pointer may be freed memory.
            void* held = c->renderCache ? c->renderCache->defaultOutputData(c->channelBits) : nullptr;
            if (held == c->data)
                continue;
            c->data = nullptr;
            c->thumbnailStale = true;
            dropped = true;
            // A render cache that let its output go must make it again.
            if (c->renderCache && c->renderCache->isEmpty())
                emptied.append(c->renderCache);
        }
    }
    for (SceneNodeCache* render : qAsConst(emptied))
        render->markDirty(int(DirtyEvaluate));
    if (dropped)
        markDirty(int(DirtyEvaluate));
}

void LayerCache::freeRetired()
{
    QVector<LayerCacheChannel*> retired;
    {
        std::lock_guard<std::recursive_mutex> guard(m_d->lock);
        retired = std::move(m_d->retired);
        m_d->retired.clear();
    }
    qDeleteAll(retired);
}

// ---- Transforms ----

void LayerCache::rebuildTransform()
{
    LayerTransform t;
    const point_d position = pointValue(Layer::PositionParameter);
    const point_d scale = pointValue(Layer::ScaleParameter);
    const point_d anchor = pointValue(Layer::AnchorParameter);
    t.tx = position.x;
    t.ty = position.y;
    t.sx = scale.x / 100.0;
    t.sy = scale.y / 100.0;
    t.rot = doubleValue(Layer::RotationParameter);
    t.px = -anchor.x;
    t.py = -anchor.y;
    setLocalTransform(t.matrix());
    setValue(Layer::LocalTransformParameter, QVariant::fromValue(t));
}

void LayerCache::setLocalTransform(const trans_affine& transform)
{
    // A pass sets every layer's transform again, mostly to what it was.
    if (sameBits(localTransform(), transform))
        return;
    TransformChange change;
    SceneNodeCache::setLocalTransform(transform);
    Impl::forgetKeptTransforms(this);
}

void LayerCache::setTransformParent(SceneNodeCache* parent)
{
    TransformChange change;
    SceneNodeCache::setTransformParent(parent);
    Impl::forgetKeptTransforms(this);
}

trans_affine LayerCache::chainTransform(bool& placedByLocalAlone) const
{
    const quint64 stamp = transformChanges.load();
    const bool quiet = (stamp & ChangesUnderWay) == 0;
    // This cache and those above it up to the first that keeps its product
    // (to the root while a change is under way), each below the next. The
    // product is built from the top in the order of the walk it replaces,
    // so that it is the same to the bit.
    QVarLengthArray<const LayerCache*, 32> chain;
    trans_affine above;
    bool aboveByLocal = true;
    bool haveAbove = false;
    for (const LayerCache* at = this; at; at = at->m_d->parentLayerCache) {
        if (quiet) {
            std::lock_guard<std::mutex> guard(at->m_d->keptLock);
            if (at->m_d->keptValid) {
                above = at->m_d->keptTransform;
                aboveByLocal = at->m_d->keptPlacedByLocal;
                haveAbove = true;
                break;
            }
        }
        chain.append(at);
    }
    for (int i = chain.size() - 1; i >= 0; --i) {
        const LayerCache* at = chain.at(i);
        const trans_affine local = at->localTransform();
        const trans_affine product = haveAbove ? local * above : local;
        const bool byLocal = aboveByLocal && at->placedByLocalTransform();
        if (quiet) {
            std::lock_guard<std::mutex> guard(at->m_d->keptLock);
            if (transformChanges.load() == stamp) {
                at->m_d->keptTransform = product;
                at->m_d->keptPlacedByLocal = byLocal;
                at->m_d->keptValid = true;
            }
        }
        above = product;
        aboveByLocal = byLocal;
        haveAbove = true;
    }
    placedByLocalAlone = aboveByLocal;
    return above;
}

trans_affine LayerCache::globalLayerTransform() const
{
    bool byLocal = false;
    return chainTransform(byLocal);
}

trans_affine LayerCache::globalSceneTransform() const
{
    return globalLayerTransform();
}

trans_affine LayerCache::globalTransform() const
{
    bool byLocal = false;
    const trans_affine product = chainTransform(byLocal);
    if (byLocal)
        return product;
    const trans_affine own = SceneNodeCache::globalTransform();
    if (m_d->parentLayerCache)
        return own * m_d->parentLayerCache->globalTransform();
    return own;
}

// ---- Bounds ----

bounds_d LayerCache::localBounds(unsigned int bits) const
{
    SceneNodeCache* rc = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_d->lock);
        LayerCacheChannel* c = channelFor(bits);
        if (!c)
            return bounds_d();
        rc = c->renderCache;
    }
    return rc ? rc->localBounds(bits) : bounds_d();
}

bounds_d LayerCache::layoutBounds(unsigned int bits) const
{
    SceneNodeCache* rc = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_d->lock);
        LayerCacheChannel* c = channelFor(bits);
        if (!c)
            return bounds_d();
        rc = c->renderCache;
    }
    return rc ? rc->layoutBounds(bits) : bounds_d();
}

void LayerCache::recalcFamilyBounds(unsigned int bits)
{
    const bounds_d local = localBounds(bits);
    const bounds_d layout = layoutBounds(bits);
    bounds_d family;
    bounds_d familyLayout;
    QVector<LayerCache*> children;
    bool hasChannel = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_d->lock);
        children = m_d->children;
        hasChannel = channelFor(bits) != nullptr;
    }
    if (hasChannel) {
        family = local;
        familyLayout = layout;
    }
    // The children are read without this cache's lock held: a layer moved
    // under its own former child would otherwise take the two locks in the
    // other order on its next pass.
    for (LayerCache* child : qAsConst(children)) {
        const trans_affine m = child->localTransform();
        family.include(m.mapBounds(child->familyBounds(bits)));
        familyLayout.include(m.mapBounds(child->familyLayoutBounds(bits)));
    }
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    LayerCacheChannel* c = channelFor(bits);
    if (c) {
        c->familyBounds = family;
        c->familyLayoutBounds = familyLayout;
    }
    m_d->familyBounds = family;
    m_d->familyLayoutBounds = familyLayout;
}

bounds_d LayerCache::familyBounds(unsigned int bits) const
{
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    LayerCacheChannel* c = channelFor(bits);
    return c ? c->familyBounds : m_d->familyBounds;
}

bounds_d LayerCache::familyLayoutBounds(unsigned int bits) const
{
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    LayerCacheChannel* c = channelFor(bits);
    return c ? c->familyLayoutBounds : m_d->familyLayoutBounds;
}

bounds_d LayerCache::globalFamilyBounds(unsigned int bits) const
{
    const bounds_d b = familyBounds(bits);
    if (b.x1 >= b.x2 && b.y1 >= b.y2)
        return bounds_d();
    return globalTransform().mapBounds(b);
}

bounds_d LayerCache::globalFamilyLayoutBounds(unsigned int bits) const
{
    const bounds_d b = familyLayoutBounds(bits);
    if (b.x1 >= b.x2 && b.y1 >= b.y2)
        return bounds_d();
    return globalTransform().mapBounds(b);
}

void LayerCache::calculateDirtyRect()
{
    const trans_affine m = globalLayerTransform();
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    for (LayerCacheChannel* c : qAsConst(m_d->channels)) {
        if (!c->renderCache)
            continue;
        const bounds_d b = m.mapBounds(c->renderCache->dirtyRect(c->channelBits));
        if (b.isValid())
            c->dirtyRect.include(b);
    }
}

void LayerCache::setDirtyRect(const bounds_d& bounds, unsigned int bits)
{
    SceneCache* scene = sceneCache();
    const bounds_d sceneBounds = scene ? scene->localBounds() : bounds_d();
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    LayerCacheChannel* c = channelFor(bits);
    if (!c)
        return;
    if (bounds.isValid())
        c->dirtyRect.include(bounds);
    else
        c->dirtyRect = sceneBounds;
}

bounds_d LayerCache::dirtyRect(unsigned int bits) const
{
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    LayerCacheChannel* c = channelFor(bits);
    if (!c)
        return m_d->dirtyRect;
    bounds_d b = c->dirtyRect;
    b.include(c->lastDirtyRect);
    return b;
}

// ---- Dirty state and evaluation ----

void LayerCache::markDirty(int bits)
{
    Impl::markUp(this, bits);
}

void LayerCache::markWashing()
{
    NodeCache::markWashing();
    for (BoltCache* bolt : qAsConst(m_d->bolts))
        bolt->markWashing();
}

void LayerCache::markClean()
{
    SceneNodeCache::markClean();
    for (BoltCache* bolt : qAsConst(m_d->bolts))
        bolt->markClean();
    {
        std::lock_guard<std::recursive_mutex> guard(m_d->lock);
        for (LayerCacheChannel* c : qAsConst(m_d->channels)) {
            if (c->dirtyRect.isValid())
                c->lastDirtyRect = c->dirtyRect;
            c->dirtyRect.reset();
        }
        m_d->dirtyRect.reset();
    }
    freeRetired();
    dropStaleData();
}

void LayerCache::finishPass()
{
    NodeCache::finishPass();
    for (BoltCache* bolt : qAsConst(m_d->bolts))
        if (bolt->isWashing() || bolt->isInPass())
            bolt->finishPass();
    freeRetired();
    dropStaleData();
}

void LayerCache::setIsEvaluating(bool evaluating)
{
    SceneNodeCache::setIsEvaluating(evaluating);
    for (BoltCache* bolt : qAsConst(m_d->bolts))
        bolt->setIsEvaluating(evaluating);
    if (evaluating)
        return;
    const QVector<std::function<void()>> actions = std::move(m_d->deferred);
    m_d->deferred.clear();
    for (const auto& action : actions)
        action();
}

void LayerCache::whenIdle(std::function<void()> action)
{
    if (isEvaluating())
        m_d->deferred.append(std::move(action));
    else
        action();
}

void LayerCache::setFrame(double frame)
{
    NodeCache::setFrame(frame);
    for (BoltCache* bolt : qAsConst(m_d->bolts))
        bolt->setFrame(frame);
}

void LayerCache::prepareForEvaluation()
{
    NodeCache::prepareForEvaluation();
    for (BoltCache* bolt : qAsConst(m_d->bolts))
        bolt->prepareForEvaluation();
    takeSnapshot();
}

void LayerCache::takeSnapshot()
{
    if (!onOwnerThread())
        return;
    Layer* layer = layerNode();
    QVector<RenderNodeEntry> entries;
    if (layer) {
        for (SceneNode* n : layer->renderNodes())
            entries.append(RenderNodeEntry{n->renderChannels(), n->defaultOutputDataType()});
    }
    QVariant material = value(Layer::MaterialParameterId);
    const GraphAddress address = variantAs(value(Layer::LibraryMaterialParameter), GraphAddress());
    if (auto* item = dynamic_cast<MaterialItem*>(address.toLibraryItem()))
        material = QVariant::fromValue(item->material());
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    m_d->renderNodes = entries;
    m_d->transformPorts = layer && layer->hasTransformPorts();
    m_d->material = material;
}

QVector<LayerCache::RenderNodeEntry> LayerCache::renderNodeEntries() const
{
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    return m_d->renderNodes;
}

bool LayerCache::hasTransformPorts() const
{
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    return m_d->transformPorts;
}

QVariant LayerCache::layerMaterial() const
{
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    return m_d->material;
}

GraphEvaluationJob* LayerCache::addEvaluationJob(EvaluationPool* pool, GraphEvaluationJob* job,
                                                 GraphEvaluationJob* root)
{
    if (!job)
        return job;
    job->addEvaluationData(EvaluationData(this, EvaluationData::BeforeChildren));
    for (LayerCache* child : qAsConst(m_d->children))
        if (child->isWashing())
            child->addEvaluationJob(pool, job, root);
    job->addEvaluationData(EvaluationData(this, EvaluationData::AfterChildren));
    return job;
}

unsigned int LayerCache::memoryUsage() const
{
    unsigned int usage = sizeof(Impl);
    for (BoltCache* bolt : qAsConst(m_d->bolts))
        usage += bolt->memoryUsage();
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    for (const LayerCacheChannel* c : m_d->channels)
        usage += c->memoryUsage();
    return usage + unsigned(m_d->children.size() * sizeof(void*));
}

void LayerCache::restore()
{
    GraphCache* owner = dynamic_cast<GraphCache*>(parentCache());
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    for (LayerCacheChannel* c : qAsConst(m_d->channels)) {
        if (c->renderNodeId.isNull() || !owner)
            continue;
        // Every layer of a scene restores its channels after a read: the
        // owner's index keeps that linear in the scene's size.
        NodeCache* n = owner->cacheForUniqueId(c->renderNodeId, false);
        if (n && n != owner)
            c->renderCache = dynamic_cast<SceneNodeCache*>(n);
    }
}

// ---- Events ----

void LayerCache::addRenderCache(SceneNodeCache* rc, unsigned int bits, bool announce)
{
    bool found = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_d->lock);
        for (LayerCacheChannel* c : qAsConst(m_d->channels)) {
            if (c->renderCache == rc) {
                c->channelBits |= bits;
                found = true;
                break;
            }
        }
        if (!found)
            m_d->channels.append(new LayerCacheChannel(rc, bits));
    }
    if (!found) {
        addDependent(rc, DependentData::Parameter);
        rc->setLayer(this);
        listenTo(rc);
        if (rc->isEmpty())
            rc->markDirty(int(DirtyEvaluate));
    }
    rc->setRenderChannels(rc->renderChannels() | bits);
    if (announce)
        dispatchEvent(RenderCacheAttached, rc, nullptr);
}

void LayerCache::removeRenderRecord(int at)
{
    LayerCacheChannel* record = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_d->lock);
        if (at < 0 || at >= m_d->channels.size())
            return;
        record = m_d->channels.takeAt(at);
    }
    delete record;
}

void LayerCache::receiveEvent(int code, void* sender, void* a, void* b)
{
    SceneNodeCache::receiveEvent(code, sender, a, b);
    handleEvent(code, sender, a, b);
}

void LayerCache::handleEvent(int code, void* sender, void* a, void* b)
{
    Layer* layer = layerNode();
    const bool fromLayer = layer && sameModel(sender, layer);
    if (!fromLayer) {
        switch (code) {
        case ModelWillBeDestroyed:
        case CacheDeleted: {
            int at = -1;
            SceneNodeCache* rc = nullptr;
            for (SceneNodeCache* c : qAsConst(m_d->listenedTo))
                if (sameModel(sender, c))
                    rc = c;
            {
                std::lock_guard<std::recursive_mutex> guard(m_d->lock);
                for (int i = 0; i < m_d->channels.size(); ++i) {
                    SceneNodeCache* c = m_d->channels.at(i)->renderCache;
                    if (c && sameModel(sender, c)) {
                        at = i;
                        rc = c;
                        break;
                    }
                }
            }
            if (!rc)
                return;
            removeDependent(rc);
            stopListening(rc);
            if (at < 0)
                return;
            LayerCacheChannel* record = m_d->channels.at(at);
            if (code == CacheDeleted) {
                setDataCache(0, nullptr, true, 1);
                // Data borrowed from the cache went with it.
                std::lock_guard<std::recursive_mutex> guard(m_d->lock);
                if (!record->ownsData)
                    record->data = nullptr;
            }
            {
                std::lock_guard<std::recursive_mutex> guard(m_d->lock);
                record->renderCache = nullptr;
            }
            whenIdle([this, record] {
                const int i = m_d->channels.indexOf(record);
                if (i >= 0)
                    removeRenderRecord(i);
            });
            return;
        }
        case CacheDirty:
            if (a)
                markDirty(int(unsigned(*static_cast<const qint32*>(a)) | DirtyEvaluate));
            return;
        default:
            return;
        }
    }

    switch (code) {
    case ParameterValueChanged: {
        auto* p = static_cast<Parameter*>(a);
        if (p && p->id() == Layer::ColorParameterId) {
            std::lock_guard<std::recursive_mutex> guard(m_d->lock);
            m_d->outlineColor = variantAs(p->value(), Color(false));
        }
        break;
    }
    case ParentLayerWillChange:
        whenIdle([this] { setLocalTransform(globalTransform()); });
        break;
    case ParentLayerChanged: {
        auto* parentLayer = static_cast<Layer*>(a);
        const QUuid parentId = parentLayer ? parentLayer->uniqueId() : QUuid();
        whenIdle([this, parentId] {
            Layer* l = layerNode();
            if (!l || (l->attributes() & 0x40000))
                return;
            NodeCache* owner = parentCache();
            LayerCache* parent = nullptr;
            if (!parentId.isNull() && owner)
                parent = dynamic_cast<LayerCache*>(owner->cacheForUniqueId(parentId, false));
            // Held back by a pass, the change may meet a tree the other
            // layers' changes have not reached yet: a loop is refused, and
            // the scene cache sets the whole tree once its events are
            // replayed.
            if (parent == m_d->parentLayerCache || wouldCloseLoop(parent))
                return;
            if (m_d->parentLayerCache)
                m_d->parentLayerCache->removeChild(this);
            m_d->linkParent(this, parent);
            setIndex(l->index());
            if (parent)
                parent->addChild(this);
        });
        break;
    }
    case LayerNodeAdded:
    case LayerNodeRemoved: {
        auto* n = static_cast<Node*>(a);
        if (!n)
            break;
        const QUuid id = n->uniqueId();
        whenIdle([this, id] {
            SceneCache* scene = sceneCache();
            NodeCache* c = scene ? scene->cacheForUniqueId(id, false) : nullptr;
            if (c && (c->nodeAttributes() & Node::SceneNodeAttribute))
                if (auto* sc = dynamic_cast<SceneNodeCache*>(c))
                    sc->setRenderChannels(0);
        });
        break;
    }
    case VisibilityChanged:
        whenIdle([this] { markDirty(0x10); });
        break;
    case RenderNodeAdded:
    case RenderNodeRemoved: {
        auto* n = static_cast<Node*>(a);
        if (!n || !b)
            break;
        const QUuid id = n->uniqueId();
        const unsigned int f = *static_cast<const unsigned int*>(b);
        whenIdle([this, id, f, code] {
            SceneCache* scene = sceneCache();
            NodeCache* c = scene ? scene->cacheForUniqueId(id, false) : nullptr;
            auto* rc = (c && (c->nodeAttributes() & Node::SceneNodeAttribute)) ? dynamic_cast<SceneNodeCache*>(c)
                                                                                : nullptr;
            if (!rc)
                return;
            if (code == RenderNodeAdded) {
                addRenderCache(rc, f, true);
                markDirty(0x180);
            } else {
                {
                    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
                    m_d->dirtyRect.include(scene->localBounds());
                }
                int found = -1;
                {
                    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
                    for (int i = 0; i < m_d->channels.size(); ++i) {
                        LayerCacheChannel* record = m_d->channels.at(i);
                        if (f == 7 || record->channelBits == f) {
                            found = i;
                            break;
                        }
                        if (record->channelBits & f)
                            record->channelBits ^= f;
                    }
                }
                if (found >= 0) {
                    SceneNodeCache* recordCache = m_d->channels.at(found)->renderCache;
                    removeRenderRecord(found);
                    removeDependent(rc);
                    stopListening(rc);
                    if (recordCache && recordCache != rc) {
                        removeDependent(recordCache);
                        stopListening(recordCache);
                    }
                }
                rc->setRenderChannels(rc->renderChannels() ^ f);
                dispatchEvent(RenderCacheDetached, rc, nullptr);
                markDirty(int(DirtyEvaluate));
            }
            takeSnapshot();
        });
        break;
    }
    case BoltAdded: {
        auto* bolt = static_cast<Bolt*>(a);
        if (!bolt)
            break;
        const QUuid id = bolt->uniqueId();
        whenIdle([this, id] {
            Layer* l = layerNode();
            Bolt* added = l ? l->boltById(id) : nullptr;
            auto* boltCache = added ? dynamic_cast<BoltCache*>(added->createCache(this)) : nullptr;
            if (!boltCache)
                return;
            boltCache->setFrame(frame());
            boltCache->addDependent(this, DependentData::Data);
            m_d->bolts.append(boltCache);
            layerChainChanges.fetch_add(1, std::memory_order_relaxed);
            boltCache->init();
        });
        break;
    }
    case BoltRemoved: {
        auto* bolt = static_cast<Bolt*>(a);
        if (!bolt)
            break;
        const QUuid id = bolt->uniqueId();
        whenIdle([this, id] {
            for (int i = 0; i < m_d->bolts.size(); ++i) {
                BoltCache* boltCache = m_d->bolts.at(i);
                if (boltCache->nodeUniqueId() != id)
                    continue;
                boltCache->removeDependent(this);
                m_d->bolts.remove(i);
                layerChainChanges.fetch_add(1, std::memory_order_relaxed);
                // Nothing else holds the cache of a removed bolt.
                boltCache->destroy();
                delete boltCache;
                // A bolt places the layer and its children by writing over
                // their cached values: without it they stand where their own
                // parameters put them.
                refreshValuesFromNode();
                for (LayerCache* child : qAsConst(m_d->children))
                    child->refreshValuesFromNode();
                markDirty(0x100);
                return;
            }
        });
        break;
    }
    case ChildLayersReindexed:
        whenIdle([this] {
            m_d->childrenMirrorLayer = false;
            m_d->unnumber();
            orderByIndex(m_d->children, false);
            markDirty(0x20080);
        });
        break;
    default:
        break;
    }
}

// ---- Stream ----

void LayerCache::writeToStream(QDataStream& stream, const WriteInfo& info)
{
    SceneNodeCache::writeToStream(stream, info);
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    stream << m_d->channels;
    stream << m_d->position.x << m_d->position.y;
    writeLayerBounds(stream, m_d->dirtyRect);
    writeLayerBounds(stream, m_d->familyBounds);
    writeLayerBounds(stream, m_d->familyLayoutBounds);
    stream << m_d->outlineColor;
    stream << m_d->padding << m_d->zDepth << qint32(index()) << m_d->clipping;
}

void LayerCache::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    {
        // The record holds the local transform.
        TransformChange change;
        SceneNodeCache::readFromStream(stream, info);
        Impl::forgetKeptTransforms(this);
    }
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    stream >> m_d->channels;
    stream >> m_d->position.x >> m_d->position.y;
    readLayerBounds(stream, m_d->dirtyRect);
    readLayerBounds(stream, m_d->familyBounds);
    if (info.version >= QVersionNumber(1, 2, 2))
        readLayerBounds(stream, m_d->familyLayoutBounds);
    else
        m_d->familyLayoutBounds = m_d->familyBounds;
    if (info.version >= QVersionNumber(1, 2, 5))
        stream >> m_d->outlineColor;
    qint32 index = 0;
    stream >> m_d->padding >> m_d->zDepth >> index >> m_d->clipping;
    setIndex(index);
}

// ---- Thumbnails ----

namespace {

// The working storage of thumbnail renders on this thread. Each thumbnail
// is a render of its own, and after an edit of thousands of layers each
// would allocate and clear a rasteriser's cells anew.
std::unique_ptr<RenderScratch>& thumbnailScratch()
{
    thread_local std::unique_ptr<RenderScratch> scratch;
    return scratch;
}

} // namespace

void LayerCache::regenerateThumbnails()
{
    dropStaleData();
    std::lock_guard<std::recursive_mutex> guard(m_d->lock);
    for (LayerCacheChannel* c : qAsConst(m_d->channels)) {
        if (!c->thumbnailStale)
            continue;
        if (!c->data) {
            c->thumbnail = QImage();
            c->thumbnailStale = false;
            continue;
        }
        if (c->dataType == DataGraphic) {
            const auto* source = static_cast<const Graphic*>(c->data);
            // An empty result (a text emptied, a shape drawn nowhere) shows
            // as no preview, not as the last one drawn.
            if (source->isEmpty()) {
                c->thumbnail = QImage();
                c->thumbnailStale = false;
                continue;
            }
            Graphic copy(*source);
            copy.opacity = doubleValue(Layer::OpacityParameter) / 100.0;
            copy.blendingMode = BlendingModes(integerValue(Layer::BlendingModeParameter));
            const trans_affine fill = layerTransformValue(value(Layer::FillTransformParameter)).matrix();
            const trans_affine stroke
                = layerTransformValue(value(Layer::StrokeTransformParameter)).matrix();
            for (GraphicHierarchyIterator it(&copy); it.valid(); it.next()) {
                Graphic* g = it.current().graphic;
                if (!g)
                    continue;
                // Each graphic's own flags say whether it follows the layer.
                if (g->inheritFillTransform)
                    g->setFillTransform(fill);
                if (g->inheritStrokeTransform)
                    g->setStrokeTransform(stroke);
            }
            GraphicRenderer renderer;
            if (std::unique_ptr<RenderScratch>& kept = thumbnailScratch())
                renderer.scratch.give(std::move(kept));
            renderer.setScaleStrokes(true);
            renderer.setMaterial(variantAs(layerMaterial(), Material()));
            const bounds_d b = copy.boundsWithStroke();
            const double s = b.isValid() ? std::min(100.0 / (b.x2 - b.x1), 100.0 / (b.y2 - b.y1)) : 0.0;
            // A graphic without extent has no scale that fits the preview.
            if (!std::isfinite(s) || !(s > 0.0)) {
                c->thumbnail = QImage();
                c->thumbnailStale = false;
                continue;
            }
            trans_affine m = trans_affine::scaling(s);
            m.multiply(trans_affine::translation(-b.x1 * s, -b.y1 * s));
            QImage image(100, 100, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            row_accessor<unsigned char> rows(image.bits(), 100, 100, image.bytesPerLine());
            renderer.render(rows, &copy, m, bounds_d(0, 0, 100, 100));
            thumbnailScratch() = renderer.scratch.take();
            c->thumbnail = image;
            c->thumbnailStale = false;
        } else if (c->dataType == DataRaster) {
            auto* raster = static_cast<Raster*>(c->data);
            if (raster->isNull()) {
                c->thumbnail = QImage();
            } else if (raster->format() == RGBA16 || raster->format() == RGBA8) {
                QImage image = raster->toQImage().scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                if (raster->format() == RGBA16)
                    image = image.rgbSwapped();
                c->thumbnail = image;
            }
            c->thumbnailStale = false;
        } else {
            c->thumbnailStale = false;
        }
    }
}

} // namespace krel
