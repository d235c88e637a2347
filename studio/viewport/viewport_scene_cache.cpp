/*
 * Views one pointer as either a scene cache or a node cache by reinterpret_cast, with
 * fromNodeCache as the checked way in and scene() reading the node behind it.
 */
#include "studio/viewport/viewport_scene_cache.h"

#include "studio/document/scene.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/node.h"

namespace krel {

namespace viewport_scene_cache {

// A scene's node carries this attribute.
constexpr int kSceneAttribute = 0x80;

NodeCache* asNodeCache(SceneCache* cache) { return reinterpret_cast<NodeCache*>(cache); }

SceneCache* fromNodeCache(NodeCache* cache)
{
    // Null is tested first, then both the attribute and the node's type must agree.
    if (!cache || !(cache->nodeAttributes() & kSceneAttribute) || !dynamic_cast<Scene*>(cache->node()))
        return nullptr;
    return reinterpret_cast<SceneCache*>(cache);
}

Scene* scene(SceneCache* cache)
{
    NodeCache* node = asNodeCache(cache);
    return node ? dynamic_cast<Scene*>(node->node()) : nullptr;
}

void setIsolationMode(SceneCache*, int) {}
void setChannelId(SceneCache*, unsigned int) {}

} // namespace viewport_scene_cache

} // namespace krel
