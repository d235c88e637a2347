#pragma once
// The standard plug-in's noise kinds evaluated through the evaluation
// engine: raster kinds in a raster scene (held rasters feeding them, one
// pass of the scene job on a worker thread, as the cache controller runs
// it), vector and parameter kinds in a graph evaluated on the test's
// thread. Expected values come from a generator configured from the
// node's own cache, the way the kinds configure theirs.

#include "plugins/standard/nodes/noise_deform_node.h"
#include "plugins/standard/nodes/parameter_noise_node.h"
#include "plugins/standard/nodes/raster_noise_deform_node.h"
#include "plugins/standard/nodes/raster_noise_node.h"

#include "tests/kernel/graphic/graphic_fixtures.h"
#include "tests/support/graph_pass.h"
#include "tests/support/raster_layer_scene.h"

#include "studio/document/raster_scene.h"
#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/nodes/noise_node_features.h"
#include "studio/nodes/source_nodes.h"
#include "studio/plugins/plugin_factory.h"

#include "kernel/graphic/graphic.h"
#include "kernel/noise/noise_generator.h"
#include "kernel/raster/raster.h"
#include "kernel/raster/strips.h"

#include <QRandomGenerator>

#include <cstring>
#include <memory>

namespace krel::test {
using namespace krel::standard;

inline QVector<NodeInformation> noiseKinds()
{
    return {NoiseDeformNode::info(), ParameterNoiseNode2D::info(), ParameterNoiseNode1D::info(),
            RasterNoiseDeformNode::info(), RasterNoiseNode::info()};
}

// The kinds by id in the running application's registry, with the held
// sources that feed them.
inline void ensureNoiseKinds()
{
    static const bool done = [] {
        PluginFactory* registry = PluginFactory::current();
        for (const NodeInformation& info : noiseKinds())
            registry->registerPluginNode(info);
        registry->registerNodeFactory(StaticRasterNode::IdType, [] { return new StaticRasterNode(); });
        registry->registerNodeFactory(StaticVirudiNode::IdType, [] { return new StaticVirudiNode(); });
        return true;
    }();
    (void)done;
}

// Fixes the number of strips large images are cut into while in scope.
struct NoiseStrips {
    explicit NoiseStrips(int strips) { setStripThreadCount(strips <= 1 ? 1 : strips + 2); }
    ~NoiseStrips() { setStripThreadCount(-1); }
    NoiseStrips(const NoiseStrips&) = delete;
    NoiseStrips& operator=(const NoiseStrips&) = delete;
};

// A generator configured from a node's cache after a pass.
inline std::unique_ptr<NoiseGenerator> generatorOf(NodeCache* cache, unsigned int base)
{
    auto generator = std::make_unique<NoiseGenerator>(NoiseGenerator::NodeMode);
    NoiseNodeFeatures::initGenerator(base, cache, generator.get());
    return generator;
}

// The raw noise of the x field at a position, for the settings in `cache`.
inline double rawNoise(NodeCache* cache, unsigned int base, double x, double y)
{
    auto g = generatorOf(cache, base);
    g->setBounds(-1.0, 1.0);
    return g->noise1D(x, y, 1.0);
}

inline const unsigned char* pixelAt(const Raster& r, unsigned x, unsigned y)
{
    return r.pixelData() + std::size_t(y) * r.scanWidth() + std::size_t(x) * r.pitch();
}

inline std::uint16_t wordAt(const Raster& r, unsigned x, unsigned y, unsigned channel)
{
    std::uint16_t w = 0;
    std::memcpy(&w, pixelAt(r, x, y) + 2 * channel, 2);
    return w;
}

// A raster of one value per channel everywhere (words for 16-bit formats).
inline Raster* solidNoiseRaster(unsigned w, unsigned h, PixelFormat format, std::initializer_list<int> channels,
                                point_d at = {0.0, 0.0})
{
    auto* r = new Raster(w, h, format, Color());
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            unsigned char* p = r->pixelData() + std::size_t(y) * r->scanWidth() + std::size_t(x) * r->pitch();
            int i = 0;
            for (int v : channels) {
                if (r->channelSize() == 8) {
                    p[i] = std::uint8_t(v);
                } else {
                    const auto word = std::uint16_t(v);
                    std::memcpy(p + 2 * i, &word, 2);
                }
                ++i;
            }
        }
    r->position = at;
    return r;
}

// Seeded random opaque colours (grey values for grey formats).
inline Raster* randomNoiseRaster(unsigned w, unsigned h, PixelFormat format, quint32 seed, point_d at = {0.0, 0.0})
{
    auto* r = new Raster(w, h, format, Color());
    QRandomGenerator random(seed);
    for (unsigned y = 0; y < h; ++y) {
        unsigned char* row = r->pixelData() + std::size_t(y) * r->scanWidth();
        for (unsigned x = 0; x < w * r->pitch(); ++x)
            row[x] = std::uint8_t(random.bounded(256));
        if (format == RGBA8)
            for (unsigned x = 0; x < w; ++x)
                row[x * 4 + 3] = 255;
        if (format == RGBA16)
            for (unsigned x = 0; x < w; ++x)
                row[x * 8 + 6] = row[x * 8 + 7] = 255;
    }
    r->position = at;
    return r;
}

// Kinds in one layer of a raster scene; the kind under test renders it.
struct NoiseScene : RasterLayerScene {
    explicit NoiseScene(double width = 64, double height = 48, PixelFormat format = RGBA8)
        : RasterLayerScene(ensureNoiseKinds, width, height, format)
    {
    }
    // A fresh pass after parameter changes.
    const Raster* rerun(Node* node)
    {
        pass();
        return output(node);
    }
};

// Vector and parameter kinds in a plain graph, one pass at a time.
struct NoiseGraph {
    NoiseGraph() { ensureNoiseKinds(); }
    ~NoiseGraph()
    {
        if (cache)
            cache->destroy();
    }
    NoiseGraph(const NoiseGraph&) = delete;
    NoiseGraph& operator=(const NoiseGraph&) = delete;

    Node* add(const QByteArray& id)
    {
        Node* node = Node::makeKind(id, true);
        graph.insertNode(node);
        return node;
    }
    StaticVirudiNode* source(const Graphic& graphic)
    {
        auto* node = new StaticVirudiNode();
        node->init();
        node->setGraphic(new Graphic(graphic));
        graph.insertNode(node);
        return node;
    }
    StaticRasterNode* feed(Node* node, unsigned int port, Raster* raster)
    {
        auto* held = new StaticRasterNode(raster);
        held->init();
        graph.insertNode(held);
        graph.connectPorts(held->defaultOutputPort(), node->dataPort(port));
        return held;
    }
    void connect(Node* from, Node* to) { graph.connectPorts(from->defaultOutputPort(), to->defaultInputPort()); }
    void run()
    {
        if (!cache)
            cache.reset(static_cast<GraphCache*>(graph.createCache(nullptr)));
        runGraphPass(cache.get());
    }
    NodeCache* cacheOf(Node* node) const { return cache ? cache->cacheForNode(node, false) : nullptr; }
    const Graphic* graphicOut(Node* node) const
    {
        NodeCache* c = cacheOf(node);
        return c ? static_cast<const Graphic*>(c->data(node->defaultOutputPortId(), 0)) : nullptr;
    }

    Graph graph {"krel.test.noise", 0};
    std::unique_ptr<GraphCache> cache;
};

} // namespace krel::test
