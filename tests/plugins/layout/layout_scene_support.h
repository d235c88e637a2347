#pragma once
// Scenes for the layout bolt tests: a raster or vector scene with layers
// whose render nodes paint rasters of a given size, colour and shape, bolts
// attached as the layer's own, and one evaluation pass of the scene job on
// a worker thread, the way the cache controller runs it.

#include "plugins/layout/layout_bolt_kinds.h"

#include "studio/document/raster_scene.h"
#include "studio/evaluation/bolt_cache.h"
#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/bolt.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/value_types.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"

#include <QVariant>

#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace krel::test {

inline const QByteArray LayoutPaintKind = QByteArrayLiteral("krel.test.layout.paint");

// Straight BGRA bytes.
struct Bgra
{
    unsigned char b = 0, g = 0, r = 0, a = 0;
    friend bool operator==(const Bgra& x, const Bgra& y)
    {
        return x.b == y.b && x.g == y.g && x.r == y.r && x.a == y.a;
    }
};

inline Bgra pixelOf(const Raster& raster, int i, int j)
{
    Bgra p;
    if (i < 0 || j < 0 || unsigned(i) >= raster.width() || unsigned(j) >= raster.height()
        || raster.format() != RGBA8)
        return p;
    std::memcpy(&p, raster.pixelData() + std::size_t(j) * raster.scanWidth() + std::size_t(i) * 4, 4);
    return p;
}

// Paints an 8-bit BGRA raster (or an empty graphic) on output 1: every
// pixel from `shade` (i, j), straight alpha unless told otherwise.
class LayoutPaintNode : public SceneNode
{
public:
    explicit LayoutPaintNode(DataType type = DataRaster) : SceneNode(LayoutPaintKind, 0), outputType(type)
    {
        init();
        addDataPort(new Port(nullptr, type, 1, QStringLiteral("Out"), OutputDirection));
    }
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override
    {
        Q_UNUSED(context)
        if (outputType != DataRaster) {
            cache->setData(1, new Graphic(), true, 0);
            return;
        }
        auto* raster = new Raster(width, height, format, Color(false));
        raster->position = position;
        raster->setIsPremultiplied(premultiplied);
        if (format == RGBA8) {
            for (unsigned int j = 0; j < height; ++j)
                for (unsigned int i = 0; i < width; ++i) {
                    const Bgra p = shade(int(i), int(j));
                    std::memcpy(raster->pixelData() + std::size_t(j) * raster->scanWidth() + i * 4, &p, 4);
                }
        }
        cache->setData(1, raster, true, 0);
    }
    DataType outputType;
    unsigned int width = 10;
    unsigned int height = 10;
    PixelFormat format = RGBA8;
    bool premultiplied = false;
    point_d position{0.0, 0.0};
    std::function<Bgra(int, int)> shade = [](int, int) { return Bgra{0, 0, 255, 255}; };
};

inline void registerLayoutTestKinds()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerValueTypes();
    PluginFactory* registry = PluginFactory::current();
    layout::registerLayoutBolts(*registry);
    NodeInformation paint([] { return new LayoutPaintNode; });
    paint.id = LayoutPaintKind;
    paint.title = QStringLiteral("Paint");
    registry->registerPluginNode(paint);
}

// A scene of the given kind (RasterScene or GraphicScene) with its cache.
template <class SceneKind>
class BoltScene
{
public:
    explicit BoltScene(double width = 400, double height = 300)
    {
        registerLayoutTestKinds();
        scene.initGraph(width, height, RGBA8);
        scene.setParameterValue(Scene::TransparentParameter, true);
    }
    ~BoltScene()
    {
        if (cache)
            cache->destroy();
    }
    // A new layer, the last child of `parent` (or the last root), at a
    // position.
    Layer* addLayer(Layer* parent = nullptr, const point_d& position = point_d(0.0, 0.0))
    {
        Layer* layer = scene.createLayer(nullptr);
        if (parent)
            layer->setParentLayer(parent, parent->childCount());
        setPosition(layer, position);
        return layer;
    }
    static void setPosition(Layer* layer, const point_d& position)
    {
        layer->setParameterValue(Layer::PositionParameter, QVariant::fromValue(position));
    }
    // A render node painting a width × height raster at `at` in the
    // layer's space.
    LayoutPaintNode* paint(Layer* layer, unsigned int width, unsigned int height, const point_d& at = {0.0, 0.0},
                           DataType type = DataRaster)
    {
        auto* node = new LayoutPaintNode(type);
        node->width = width;
        node->height = height;
        node->position = at;
        scene.insertNode(node);
        layer->addNode(node);
        layer->setRenderNode(node, 1);
        return node;
    }
    template <class BoltKind>
    BoltKind* attach(Layer* layer)
    {
        auto* bolt = new BoltKind();
        bolt->init();
        layer->addBolt(bolt);
        return bolt;
    }
    SceneCache* sceneCache()
    {
        if (!cache)
            cache.reset(static_cast<SceneCache*>(scene.createCache(nullptr)));
        return cache.get();
    }
    // One pass of the scene job, run on a worker thread.
    void pass()
    {
        SceneCache* c = sceneCache();
        c->markWashing();
        GraphEvaluationJob job(QStringLiteral("layout test"));
        c->addEvaluationJob(nullptr, &job, nullptr);
        c->setIsEvaluating(true);
        job.markStarted();
        std::thread worker([&job] { job.run(); });
        worker.join();
        c->finishPass();
        c->setIsEvaluating(false);
        c->markClean();
    }
    LayerCache* layerCache(Layer* layer) { return sceneCache()->cacheForLayer(layer); }
    BoltCache* boltCache(Layer* layer, Bolt* bolt)
    {
        return dynamic_cast<BoltCache*>(layerCache(layer)->cacheForNode(bolt, false));
    }
    // The layer's content bounds in scene space after the last pass.
    bounds_d sceneBoundsOf(Layer* layer) { return layerCache(layer)->globalLayoutBounds(1); }
    point_d cachedPosition(Layer* layer) { return layerCache(layer)->pointValue(Layer::PositionParameter); }
    Raster* composite() { return static_cast<Raster*>(sceneCache()->data(1, 0)); }
    Graphic* vectorOutput() { return static_cast<Graphic*>(sceneCache()->data(1, 0)); }

    SceneKind scene;
    std::unique_ptr<SceneCache> cache;
};

using RasterBoltScene = BoltScene<RasterScene>;
using VectorBoltScene = BoltScene<GraphicScene>;

} // namespace krel::test
