/*
 * Keeps a scene node's placement and extent beside its evaluated data, and turns them into global
 * transforms and boxes. Data written to an output port sets the local and layout bounds, and a
 * graphic also grows the dirty rectangle until markClean resets it. The global getters chain local
 * transforms upward through the transform parent, the layer or a holding scene node, then map the
 * bounds through the result. One non-recursive mutex guards these values, so code here lets go of
 * it before calling another method that takes it.
 */
#include "studio/evaluation/scene_node_cache.h"

#include "studio/core/logging.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/scene_channel.h"
#include "studio/graph/scene_node.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"

#include <QDateTime>

namespace krel {

namespace {

// Render data of every channel is what the viewers show: a render node's
// cache keeps it short of the hard limit.
constexpr unsigned int KeptChannels = SceneChannel::AllChannels;

// Both directions must be empty: a flat line from (0, 5) to (10, 5) has no height but still has
// extent, because 0 >= 10 fails.
bool hasNoExtent(const bounds_d& b)
{
    return b.x1 >= b.x2 && b.y1 >= b.y2;
}

void writeBounds(QDataStream& stream, const bounds_d& b)
{
    stream << b.x1 << b.y1 << b.x2 << b.y2;
}

void readBounds(QDataStream& stream, bounds_d& b)
{
    stream >> b.x1 >> b.y1 >> b.x2 >> b.y2;
}

} // namespace

// ---- SceneNodeCache ----

SceneNodeCache::SceneNodeCache(SceneNode* node, NodeCache* parent)
    : NodeCache(node, parent), m_sceneNode(node), m_renderChannels(node ? node->renderChannels() : 0)
{
}

SceneNodeCache::~SceneNodeCache() = default;

QVariant SceneNodeCache::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    // Only a graph cache that belongs to a scene answers here; otherwise the base class does, as
    // for the other roles.
    if (role == Parameter::ResolutionRole) {
        GraphCache* owner = graphCache();
        if (owner && (owner->nodeAttributes() & Node::SceneAttribute))
            return owner->value(3);
    }
    return NodeCache::parameterData(id, role);
}

void SceneNodeCache::init()
{
    NodeCache::init();
}

void SceneNodeCache::setData(unsigned int portId, void* data, bool owned, unsigned int index)
{
    NodeCache::setData(portId, data, owned, index);
    if (!data)
        return;
    const PortCache* record = nullptr;
    // Parameter ports are skipped, so one with the same id is not taken for the data port.
    for (const PortCache* p : ports()) {
        if (!p->parameterPort && p->id == portId) {
            record = p;
            break;
        }
    }
    // Only what the node puts out describes its extent. Data on an input or an unknown port leaves
    // the bounds alone, as null data does above.
    if (!record || record->isInput())
        return;
    if (record->dataType == DataRaster) {
        const bounds_d b = static_cast<const Raster*>(data)->bounds();
        std::lock_guard<std::mutex> lock(m_transformMutex);
        m_localBounds = b;
        m_layoutBounds = b;
    } else if (record->dataType == DataGraphic) {
        const auto* graphic = static_cast<const Graphic*>(data);
        // Local bounds include strokes, layout bounds do not: a box from 0 to 100 whose stroke
        // reaches from -2 to 102 gets local bounds of -2 to 102 and layout bounds of 0 to 100. The
        // graphic's own box joins its children's only when valid.
        bounds_d local = graphic->childrenBoundsWithStroke();
        const bounds_d withStroke = graphic->boundsWithStroke();
        if (withStroke.isValid())
            local.include(withStroke);
        bounds_d layout = graphic->childrenBounds();
        if (graphic->bounds.isValid())
            layout.include(graphic->bounds);
        {
            std::lock_guard<std::mutex> lock(m_transformMutex);
            m_localBounds = local;
            m_layoutBounds = layout;
        }
        // The block above has released the mutex by now; setDirtyRect locks it again and would
        // deadlock otherwise.
        setDirtyRect(local, SceneChannel::BaseChannel);
    }
}

void SceneNodeCache::markClean()
{
    NodeCache::markClean();
    std::lock_guard<std::mutex> lock(m_transformMutex);
    m_dirtyRect.reset();
}

void SceneNodeCache::reduceMemory(MemoryHealth health)
{
    // A cache in a pass belongs to its job.
    if (isInPass() || isEmpty() || int(health) > 3)
        return;
    if (int(health) == 3) {
        clearData();
        return;
    }
    if (m_renderChannels & KeptChannels)
        return;
    const QDateTime last = lastEvaluationTime();
    // An age of -1 means no evaluation time and exceeds no limit, so such data stays. Data
    // evaluated 600 seconds ago stays at level 1 (limit 900) and goes at level 2 (limit 300).
    const qint64 age = last.isValid() ? last.secsTo(QDateTime::currentDateTime()) : -1;
    const qint64 limit = int(health) == 1 ? 900 : 300;
    if (age > limit)
        clearData();
}

void SceneNodeCache::writeToStream(QDataStream& stream, const WriteInfo& info)
{
    Q_UNUSED(info)
    WriteInfo own;
    // The render channels alone decide whether data is written, not the caller's info. The flag
    // goes first because readFromStream needs it before the base class reads its part.
    own.withData = (m_renderChannels & KeptChannels) != 0;
    stream << own.withData;
    NodeCache::writeToStream(stream, own);
    const trans_affine local = localTransform();
    stream << local.sx << local.sy << local.shx << local.shy << local.tx << local.ty;
    bounds_d localBox;
    bounds_d dirtyBox;
    bounds_d layoutBox;
    {
        std::lock_guard<std::mutex> lock(m_transformMutex);
        localBox = m_localBounds;
        dirtyBox = m_dirtyRect;
        layoutBox = m_layoutBounds;
    }
    writeBounds(stream, localBox);
    writeBounds(stream, dirtyBox);
    stream << qint32(m_renderChannels);
    writeBounds(stream, layoutBox);
}

bool SceneNodeCache::recordReadsBack(const WriteInfo& info) const
{
    Q_UNUSED(info)
    WriteInfo own;
    // Must choose as writeToStream does, or the answer would concern a different record from the
    // one written.
    own.withData = (m_renderChannels & KeptChannels) != 0;
    return NodeCache::recordReadsBack(own);
}

void SceneNodeCache::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    ReadInfo own = info;
    stream >> own.withData;
    NodeCache::readFromStream(stream, own);
    trans_affine local;
    stream >> local.sx >> local.sy >> local.shx >> local.shy >> local.tx >> local.ty;
    bounds_d localBox;
    bounds_d dirtyBox;
    readBounds(stream, localBox);
    readBounds(stream, dirtyBox);
    qint32 channels = 0;
    stream >> channels;
    m_renderChannels = quint32(channels);
    // Records before 1.2.2 carry no layout bounds, so the local bounds stand in for them. The
    // field is last in the record, so its absence shifts nothing else.
    bounds_d layoutBox = localBox;
    if (info.version >= QVersionNumber(1, 2, 2))
        readBounds(stream, layoutBox);
    std::lock_guard<std::mutex> lock(m_transformMutex);
    m_localTransform = local;
    m_localBounds = localBox;
    m_dirtyRect = dirtyBox;
    m_layoutBounds = layoutBox;
}

void SceneNodeCache::setLocalTransform(const trans_affine& transform)
{
    std::lock_guard<std::mutex> lock(m_transformMutex);
    m_localTransform = transform;
}

trans_affine SceneNodeCache::localTransform() const
{
    std::lock_guard<std::mutex> lock(m_transformMutex);
    return m_localTransform;
}

SceneNodeCache* SceneNodeCache::ownLayerCache() const
{
    // A cache can be its own layer cache. Null ends the chain there, where following it would
    // recurse without end.
    auto* layer = dynamic_cast<SceneNodeCache*>(layerCache());
    return layer == this ? nullptr : layer;
}

bool SceneNodeCache::placedByLocalTransform() const
{
    // Tests the same conditions in the same order as globalTransform; a change to one needs the
    // matching change in the other.
    if (m_transformParent)
        return false;
    NodeCache* parent = parentCache();
    if (!parent)
        return true;
    if (ownLayerCache())
        return false;
    return !((parent->nodeAttributes() & Node::SceneNodeAttribute) && dynamic_cast<SceneNodeCache*>(parent));
}

trans_affine SceneNodeCache::globalTransform() const
{
    // A transform parent takes precedence over the layer, and the layer over a scene node that
    // holds this one. Each step puts the local transform on the left of the next cache's global
    // one; the order matters because affine products do not commute. A cache with none of the
    // three ends the recursion.
    if (m_transformParent)
        return localTransform() * m_transformParent->globalTransform();
    NodeCache* parent = parentCache();
    if (parent) {
        if (SceneNodeCache* layer = ownLayerCache())
            return localTransform() * layer->globalTransform();
        if (parent->nodeAttributes() & Node::SceneNodeAttribute) {
            if (auto* sceneParent = dynamic_cast<SceneNodeCache*>(parent))
                return localTransform() * sceneParent->globalTransform();
        }
    }
    return localTransform();
}

trans_affine SceneNodeCache::globalSceneTransform() const
{
    if (m_transformParent)
        return localTransform() * m_transformParent->globalSceneTransform();
    if (SceneNodeCache* layer = ownLayerCache())
        return localTransform() * layer->globalSceneTransform();
    return localTransform();
}

bounds_d SceneNodeCache::localBounds(unsigned int channel) const
{
    Q_UNUSED(channel)
    std::lock_guard<std::mutex> lock(m_transformMutex);
    return m_localBounds;
}

bounds_d SceneNodeCache::layoutBounds(unsigned int channel) const
{
    Q_UNUSED(channel)
    std::lock_guard<std::mutex> lock(m_transformMutex);
    return m_layoutBounds;
}

void SceneNodeCache::setLocalBounds(const bounds_d& bounds)
{
    std::lock_guard<std::mutex> lock(m_transformMutex);
    m_localBounds = bounds;
}

void SceneNodeCache::setLayoutBounds(const bounds_d& bounds)
{
    std::lock_guard<std::mutex> lock(m_transformMutex);
    m_layoutBounds = bounds;
}

void SceneNodeCache::setDirtyRect(const bounds_d& bounds, unsigned int channel)
{
    Q_UNUSED(channel)
    if (!bounds.isValid())
        return;
    std::lock_guard<std::mutex> lock(m_transformMutex);
    // Marks add up: 0 to 50 followed by 30 to 80 leaves 0 to 80.
    m_dirtyRect.include(bounds);
}

bounds_d SceneNodeCache::dirtyRect(unsigned int channel) const
{
    bounds_d dirty;
    {
        std::lock_guard<std::mutex> lock(m_transformMutex);
        dirty = m_dirtyRect;
    }
    // Tested outside the lock, because localBounds takes the same mutex.
    if (hasNoExtent(dirty))
        return localBounds(channel);
    return dirty;
}

bounds_d SceneNodeCache::globalBounds(unsigned int channel) const
{
    // Asks the virtual getter rather than the field, so a derived class's own bounds count. A flat
    // box is still mapped; only one empty both ways stops here.
    if (hasNoExtent(localBounds(channel)))
        return bounds_d();
    return globalTransform().mapBounds(localBounds(channel));
}

bounds_d SceneNodeCache::globalLayoutBounds(unsigned int channel) const
{
    if (hasNoExtent(layoutBounds(channel)))
        return bounds_d();
    return globalTransform().mapBounds(layoutBounds(channel));
}

bounds_d SceneNodeCache::globalSceneBounds(unsigned int channel) const
{
    if (hasNoExtent(localBounds(channel)))
        return bounds_d();
    return globalSceneTransform().mapBounds(localBounds(channel));
}

} // namespace krel
