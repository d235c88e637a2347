// The caches of the framework's own classes: the node model and the
// document ask for them through the makers installed here when the library
// loads.

#include "studio/document/raster_scene.h"
#include "studio/document/scene.h"
#include "studio/evaluation/bolt_cache.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/raster_scene_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/bolt.h"
#include "studio/graph/cache_maker.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/scene_node.h"

namespace krel {

namespace {

// Nothing here reads the constant; its initialiser does the work. The lambda runs once during
// static initialisation, so it must not rely on the dynamically initialised statics of other
// source files being ready.
const bool cacheMakersInstalled = [] {
    installCacheMaker<Node>([](Node* node, NodeCache* parent) -> NodeCache* {
        auto* cache = new NodeCache(node, parent);
        cache->init();
        return cache;
    });
    // Being a `GraphCache` is what lets `CacheIterator` and the manager's `isGraphCache` hook
    // recognise the result, since both test for it with a `dynamic_cast`.
    installCacheMaker<Graph>([](Graph* graph, NodeCache* parent) -> NodeCache* {
        auto* cache = new GraphCache(graph, parent);
        cache->init();
        return cache;
    });
    // The scene-node, layer and bolt caches are initialised by the cache
    // that takes them in.
    installCacheMaker<SceneNode>(
        [](SceneNode* node, NodeCache* parent) -> NodeCache* { return new SceneNodeCache(node, parent); });
    installCacheMaker<Layer>([](Layer* layer, NodeCache* parent) -> NodeCache* { return new LayerCache(layer, parent); });
    installCacheMaker<Bolt>([](Bolt* bolt, NodeCache* parent) -> NodeCache* { return new BoltCache(bolt, parent); });
    // A new scene shows channel 1.
    installCacheMaker<Scene>([](Scene* scene, NodeCache* parent) -> NodeCache* {
        auto* cache = new SceneCache(scene, parent, 1);
        cache->init();
        return cache;
    });
    // Starts on channel 1 like the plain scene's cache, and is likewise handed over already
    // initialised.
    installCacheMaker<RasterScene>([](RasterScene* scene, NodeCache* parent) -> NodeCache* {
        auto* cache = new RasterSceneCache(scene, parent, 1);
        cache->init();
        return cache;
    });
    CacheReaders readers;
    // Forwards without a check, so the cache must not be null here, unlike in the two readers
    // below.
    readers.dataOutsidePass = [](const NodeCache* cache, unsigned int port, unsigned int index) {
        return cache->dataOutsidePass(port, index);
    };
    // A null cache, or one of another kind, answers with a default-constructed transform, so the
    // caller cannot tell it from a scene node that has that same transform.
    readers.sceneTransform = [](NodeCache* cache) {
        auto* sceneCache = dynamic_cast<SceneNodeCache*>(cache);
        return sceneCache ? sceneCache->globalSceneTransform() : trans_affine();
    };
    // Takes the general model type and finds out by cast whether it is a cache; null means either
    // that it is not one or that the cache has no node.
    readers.nodeOfCache = [](AbstractParameterModel* model) {
        auto* cache = dynamic_cast<NodeCache*>(model);
        return cache ? cache->node() : nullptr;
    };
    installCacheReaders(readers);
    return true;
}();

} // namespace

} // namespace krel
