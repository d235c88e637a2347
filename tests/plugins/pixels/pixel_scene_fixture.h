#pragma once
// The raster plug-in's kinds in a raster scene: held rasters and kinds in
// one layer, the kind under test as its render node, and one pass of the
// scene job on a worker thread, as the cache controller runs it.

#include "pixels_fixture.h"

#include "tests/support/raster_layer_scene.h"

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

struct PixelScene : RasterLayerScene {
    explicit PixelScene(double width = 64, double height = 48, PixelFormat format = RGBA8)
        : RasterLayerScene(ensurePixelKinds, width, height, format)
    {
    }
};

} // namespace krel::test
