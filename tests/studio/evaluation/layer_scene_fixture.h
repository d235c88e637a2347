#pragma once
// A raster scene with layers, render nodes and bolts for the layer-cache
// and scene-cache tests, and a helper that runs one pass of a scene job the
// way the cache controller does (optionally on another thread).

#include "tests/support/node_kinds.h"
#include "evaluation_test_nodes.h"

#include "studio/document/raster_scene.h"
#include "studio/evaluation/bolt_cache.h"
#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/raster_scene_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/bolt.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"
#include "studio/plugins/plugin_factory.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"

#include <QVector>

#include <atomic>
#include <memory>
#include <thread>

namespace krel::test {

inline const QByteArray PaintKind = QByteArrayLiteral("krel.test.layercache.paint");
inline const QByteArray HookBoltKind = QByteArrayLiteral("krel.test.layercache.bolt");

// A scene node whose evaluation stores a raster (or graphic) on output 1.
class PaintNode : public SceneNode
{
public:
    explicit PaintNode(DataType type = DataRaster) : SceneNode(PaintKind, 0), outputType(type)
    {
        ensureValueTypes();
        init();
        addDataPort(new Port(nullptr, type, 1, QStringLiteral("Out"), OutputDirection));
    }
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override
    {
        Q_UNUSED(context)
        evaluations.fetch_add(1, std::memory_order_relaxed);
        if (outputType == DataRaster) {
            auto* raster = new Raster(width, height, RGBA8, color);
            if (premultiplied) {
                raster->premultiply();
                raster->setIsPremultiplied(true);
            }
            raster->position = position;
            cache->setData(1, raster, true, 0);
        } else {
            cache->setData(1, new Graphic(graphic), true, 0);
        }
    }
    DataType outputType;
    unsigned int width = 10;
    unsigned int height = 10;
    Color color{1.0, 0.0, 0.0, 0.0, 1.0};
    point_d position{0.0, 0.0};
    // Stores the raster premultiplied, as most raster nodes do.
    bool premultiplied = false;
    Graphic graphic;
    mutable std::atomic<int> evaluations{0};
};

// Counts its hooks.
class HookBolt : public Bolt
{
public:
    HookBolt() : Bolt(HookBoltKind, 0) {}
    void init() override { Bolt::init(); }
    void evaluateBeforeLayer(BoltCache*) const override { before.fetch_add(1); }
    void evaluateAfterLayerChildren(BoltCache*) const override { afterChildren.fetch_add(1); }
    void evaluateAfterLayer(BoltCache* cache) const override
    {
        after.fetch_add(1);
        if (clips)
            if (auto* layer = dynamic_cast<LayerCache*>(cache->layerCache()))
                layer->setIsClipping(true);
    }
    bool clips = false;
    void evaluate(NodeCache*, const EvaluationContext&) const override { evaluated.fetch_add(1); }
    mutable std::atomic<int> before{0};
    mutable std::atomic<int> afterChildren{0};
    mutable std::atomic<int> after{0};
    mutable std::atomic<int> evaluated{0};
};

inline void registerLayerCacheKinds()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerNodeKind(Layer::TypeName, [] { return Layer::create(); });
    registerNodeKind(RasterScene::TypeName, [] { return new RasterScene(); });
    registerNodeKind(PaintKind, [] { return new PaintNode; });
    registerNodeKind(HookBoltKind, [] { return new HookBolt; });
}

class LayerScene
{
public:
    explicit LayerScene(double width = 100, double height = 80)
    {
        ensureValueTypes();
        registerLayerCacheKinds();
        scene.initGraph(width, height, RGBA8);
    }
    ~LayerScene()
    {
        if (cache) {
            cache->destroy();
            cache.reset();
        }
    }
    // A new layer at the front of the roots, or the first child of parent.
    Layer* addLayer(Layer* parent = nullptr)
    {
        Layer* layer = scene.createLayer(nullptr);
        if (parent)
            layer->setParentLayer(parent, 0);
        return layer;
    }
    PaintNode* addPaint(Layer* layer, DataType type = DataRaster, unsigned int channels = 1)
    {
        auto* node = new PaintNode(type);
        scene.insertNode(node);
        layer->addNode(node);
        if (channels)
            layer->setRenderNode(node, channels);
        return node;
    }
    SceneCache* makeCache()
    {
        cache.reset(static_cast<SceneCache*>(scene.createCache(nullptr)));
        return cache.get();
    }
    LayerCache* layerCache(Layer* layer) const { return cache->cacheForLayer(layer); }

    // One pass: wash, build the job, evaluate (on a worker when asked),
    // finish, clean. `during` runs on this thread while the job runs.
    GraphEvaluationJob* pass(const EvaluationContext& context = EvaluationContext(), bool worker = false,
                             const std::function<void()>& during = {})
    {
        cache->markWashing();
        job = std::make_unique<GraphEvaluationJob>(QStringLiteral("test"));
        job->setContext(context);
        cache->addEvaluationJob(nullptr, job.get(), nullptr);
        cache->setIsEvaluating(true);
        if (worker) {
            job->markStarted();
            std::thread thread([this] { job->run(); });
            if (during)
                during();
            thread.join();
        } else {
            job->run();
            if (during)
                during();
        }
        cache->finishPass();
        cache->setIsEvaluating(false);
        return job.get();
    }
    Raster* sceneRaster() const { return static_cast<Raster*>(cache->data(1, 0)); }

    RasterScene scene;
    std::unique_ptr<SceneCache> cache;
    std::unique_ptr<GraphEvaluationJob> job;
};

// Answers the layers' and nodes' caches from the scene's cache while in
// scope, as the application's cache manager does.
struct SceneCacheService
{
    explicit SceneCacheService(LayerScene& s) : previous(Node::services())
    {
        NodeServices services = previous;
        services.cacheForNode = [&s](Node* node) -> NodeCache* {
            if (auto* layer = dynamic_cast<Layer*>(node))
                return s.layerCache(layer);
            return s.cache->cacheForNode(node, true);
        };
        Node::installServices(services);
    }
    ~SceneCacheService() { Node::installServices(previous); }
    NodeServices previous;
};

} // namespace krel::test
