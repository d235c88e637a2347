#pragma once
// Kinds in one layer of a raster scene, the kind under test as the layer's
// render node, held rasters feeding it, and one pass of the scene job on a
// worker thread, as the cache controller runs it.

#include "studio/document/raster_scene.h"
#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/nodes/source_nodes.h"

#include "kernel/raster/raster.h"

#include <memory>
#include <thread>

namespace krel::test {

// One pass over the scene's dirty caches, the job run on a worker thread;
// the cache is left clean.
inline void runScenePass(SceneCache* cache)
{
    cache->markWashing();
    GraphEvaluationJob job(QStringLiteral("scene pass"));
    cache->addEvaluationJob(nullptr, &job, nullptr);
    cache->setIsEvaluating(true);
    job.markStarted();
    std::thread worker([&job] { job.run(); });
    worker.join();
    cache->finishPass();
    cache->setIsEvaluating(false);
    cache->markClean();
}

struct RasterLayerScene {
    // `ensureKinds` registers the kinds the scene is to make, before the
    // scene is set up.
    RasterLayerScene(void (*ensureKinds)(), double width, double height, PixelFormat format)
    {
        ensureKinds();
        scene.initGraph(width, height, format);
        layer = scene.createLayer(nullptr);
    }
    ~RasterLayerScene()
    {
        if (cache)
            cache->destroy();
    }
    RasterLayerScene(const RasterLayerScene&) = delete;
    RasterLayerScene& operator=(const RasterLayerScene&) = delete;

    // A kind in the layer, shown by it.
    Node* add(const QByteArray& id)
    {
        Node* node = Node::makeKind(id, true);
        scene.insertNode(node);
        layer->addNode(node);
        layer->setRenderNode(static_cast<SceneNode*>(node), 1);
        return node;
    }
    // A held raster feeding a port of `node`.
    StaticRasterNode* feed(Node* node, unsigned int port, Raster* raster)
    {
        auto* source = new StaticRasterNode(raster);
        source->init();
        scene.insertNode(source);
        layer->addNode(source);
        scene.connectPorts(source->defaultOutputPort(), node->dataPort(port));
        return source;
    }
    void pass()
    {
        if (!cache)
            cache.reset(static_cast<SceneCache*>(scene.createCache(nullptr)));
        runScenePass(cache.get());
    }
    NodeCache* cacheOf(Node* node)
    {
        LayerCache* lc = cache ? cache->cacheForLayer(layer) : nullptr;
        NodeCache* c = lc ? lc->cacheForNode(node, false) : nullptr;
        if (!c && cache)
            c = cache->cacheForNode(node, true);
        return c;
    }
    // The raster on a port of `node` after the last pass.
    const Raster* output(Node* node, unsigned int port = 1)
    {
        NodeCache* c = cacheOf(node);
        return c ? static_cast<const Raster*>(c->data(port, 0)) : nullptr;
    }

    RasterScene scene;
    std::unique_ptr<SceneCache> cache;
    Layer* layer = nullptr;
};

} // namespace krel::test
