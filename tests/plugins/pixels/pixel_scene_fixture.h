#pragma once
// The raster plug-in's kinds in a raster scene: held rasters and kinds in
// one layer, the kind under test as its render node, and one pass of the
// scene job on a worker thread, as the cache controller runs it.

#include "pixels_fixture.h"

#include "studio/document/raster_scene.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/layer.h"

#include <thread>

namespace krel::test {

// A held raster on another port of the graph's node.
inline StaticRasterNode* feedPort(PixelGraph& g, unsigned int port, Raster* raster)
{
    auto* source = new StaticRasterNode(raster);
    source->init();
    g.graph.insertNode(source);
    g.graph.connectPorts(source->defaultOutputPort(), g.node->dataPort(port));
    return source;
}

// The raster on a port of the graph's node after the last run.
inline const Raster* portOutput(PixelGraph& g, unsigned int port)
{
    NodeCache* c = g.cache ? g.cache->cacheForNode(g.node, false) : nullptr;
    return c ? static_cast<const Raster*>(c->data(port, 0)) : nullptr;
}

// One kind with nothing connected, run once on the test's thread.
struct LoneKind {
    explicit LoneKind(const QByteArray& id)
    {
        ensurePixelKinds();
        node = Node::makeKind(id, true);
        graph.insertNode(node);
    }
    ~LoneKind()
    {
        if (cache)
            cache->destroy();
    }
    const Raster* run()
    {
        if (!cache)
            cache.reset(static_cast<GraphCache*>(graph.createCache(nullptr)));
        cache->setIsEvaluating(true);
        cache->markWashing();
        GraphEvaluationJob job(QStringLiteral("lone"));
        cache->addEvaluationJob(nullptr, &job, nullptr);
        job.run();
        cache->setIsEvaluating(false);
        cache->finishPass();
        NodeCache* c = cache->cacheForNode(node, false);
        return c ? static_cast<const Raster*>(c->data(1, 0)) : nullptr;
    }
    Graph graph {"krel.test.pixels", 0};
    std::unique_ptr<GraphCache> cache;
    Node* node = nullptr;
};

struct PixelScene {
    explicit PixelScene(double width = 64, double height = 48, PixelFormat format = RGBA8)
    {
        ensurePixelKinds();
        scene.initGraph(width, height, format);
        layer = scene.createLayer(nullptr);
    }
    ~PixelScene()
    {
        if (cache)
            cache->destroy();
    }
    PixelScene(const PixelScene&) = delete;
    PixelScene& operator=(const PixelScene&) = delete;

    // A kind of the plug-in in the layer, shown by it.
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
        cache->markWashing();
        GraphEvaluationJob job(QStringLiteral("pixel scene"));
        cache->addEvaluationJob(nullptr, &job, nullptr);
        cache->setIsEvaluating(true);
        job.markStarted();
        std::thread worker([&job] { job.run(); });
        worker.join();
        cache->finishPass();
        cache->setIsEvaluating(false);
        cache->markClean();
    }
    const Raster* output(Node* node, unsigned int port = 1)
    {
        LayerCache* lc = cache ? cache->cacheForLayer(layer) : nullptr;
        NodeCache* c = lc ? lc->cacheForNode(node, false) : nullptr;
        if (!c && cache)
            c = cache->cacheForNode(node, true);
        return c ? static_cast<const Raster*>(c->data(port, 0)) : nullptr;
    }

    RasterScene scene;
    std::unique_ptr<SceneCache> cache;
    Layer* layer = nullptr;
};

} // namespace krel::test
