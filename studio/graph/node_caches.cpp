// The caches of the node model's own classes, made by the makers the
// evaluation installs.

#include "studio/graph/bolt.h"
#include "studio/graph/cache_maker.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/scene_node.h"

namespace krel {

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

} // namespace krel
