// The caches of the node model's own classes, made by the makers the
// evaluation installs, and what the nodes read of a cache through the
// readers installed with them.

#include "studio/core/logging.h"
#include "studio/graph/bolt.h"
#include "studio/graph/cache_maker.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"

namespace krel {

void Node::initAfterUserAdded()
{
    Port* input = defaultInputPort();
    if (!input || !input->isConnected())
        return;
    Port* far = input->firstConnection();
    NodeCache* cache = nullptr;
    if (services().cacheForNode)
        cache = services().cacheForNode(far->node());
    if (!cache) {
        qCDebug(lcGraph) << "No cache";
        return;
    }
    // The node is added on the GUI thread, possibly while a pass evaluates
    // the upstream node.
    initDefaultConnection(cacheDataOutsidePass(cache, far->id(), 0), cache);
}

NodeCache* Node::createCache(NodeCache* parent)
{
    return makeInstalledCache(this, parent);
}

NodeCache* Graph::createCache(NodeCache* parent)
{
    return makeInstalledCache(this, parent);
}

NodeCache* SceneNode::createCache(NodeCache* parent)
{
    return makeInstalledCache(this, parent);
}

NodeCache* Layer::createCache(NodeCache* parent)
{
    return makeInstalledCache(this, parent);
}

NodeCache* Bolt::createCache(NodeCache* parent)
{
    return makeInstalledCache(this, parent);
}

SceneNode* SceneNode::sceneNodeFromModel(AbstractParameterModel* model)
{
    if (!model)
        return nullptr;
    if (auto* node = dynamic_cast<SceneNode*>(model))
        return node;
    const CacheReaders& readers = installedCacheReaders();
    return readers.nodeOfCache ? dynamic_cast<SceneNode*>(readers.nodeOfCache(model)) : nullptr;
}

trans_affine Layer::cacheSceneTransform(NodeCache* cache)
{
    const CacheReaders& readers = installedCacheReaders();
    return readers.sceneTransform ? readers.sceneTransform(cache) : trans_affine();
}

} // namespace krel
