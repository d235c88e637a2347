// Scene records: writing and reading a scene of 1000 root layers with five
// scene nodes each (a project file is mostly such records), in bytes of
// record per second, to set beside the plain node records; and moving a
// layer among 1000 root layers.

#include "bench/studio/bench_application.h"
#include "studio/document/raster_scene.h"
#include "studio/graph/layer.h"
#include "studio/graph/scene_node.h"
#include "studio/plugins/plugin_factory.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace bench_scene_records {

// Times a whole scene streamed out and read back through QDataStream, and a layer moved within the
// root list. Each benchmark calls prepare first, because makeScene asks the plugin factory for its
// nodes by DrawKind. The write benchmark streams one scene again and again; the read benchmark
// keeps only the bytes and builds a new scene from them in each pass. The move benchmark uses
// layers without nodes, so that little but the root list is involved.
const QByteArray DrawKind = QByteArrayLiteral("krel.bench.scene_node");

void prepare()
{
    krel::bench::ensureApplication();
    // The benchmark library may enter a benchmark function several times and each entry calls
    // prepare; the flag keeps the registration to one per process.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    auto add = [](const QByteArray& id, std::function<krel::Node*()> make) {
        krel::NodeInformation info(std::move(make));
        info.id = id;
        krel::PluginFactory::current()->registerPluginNode(info);
    };
    add(DrawKind, [] { return new krel::SceneNode(DrawKind, 0); });
    add(krel::Layer::TypeName, [] { return krel::Layer::create(); });
    add(krel::RasterScene::TypeName, [] { return new krel::RasterScene(); });
}

std::unique_ptr<krel::RasterScene> makeScene(int layers, int nodesPerLayer)
{
    auto scene = std::make_unique<krel::RasterScene>();
    scene->initGraph(1920, 1080, krel::RGBA8);
    for (int i = 0; i < layers; ++i) {
        krel::Layer* layer = scene->createLayer(nullptr);
        for (int k = 0; k < nodesPerLayer; ++k) {
            krel::Node* node = krel::PluginFactory::current()->createNode(DrawKind, true);
            scene->insertNode(node);
            node->setLayer(layer);
            // Only the last node becomes the layer's render node: k == 4 for five nodes, and none
            // when nodesPerLayer is 0. The unchecked cast holds because prepare registers DrawKind
            // with a lambda that makes a SceneNode.
            if (k == nodesPerLayer - 1)
                layer->setRenderNode(static_cast<krel::SceneNode*>(node), 1);
        }
    }
    return scene;
}

QByteArray writeScene(krel::Node* scene)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << scene;
    return bytes;
}

void BM_WriteSceneRecord(benchmark::State& state)
{
    prepare();
    const auto scene = makeScene(1000, 5);
    qint64 size = 0;
    for (auto _ : state) {
        const QByteArray bytes = writeScene(scene.get());
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["record_bytes"] = double(size);
}
BENCHMARK(BM_WriteSceneRecord)->Unit(benchmark::kMillisecond);

void BM_ReadSceneRecord(benchmark::State& state)
{
    prepare();
    // The temporary scene lives until the end of this statement, so only its bytes remain when the
    // loop starts.
    const QByteArray bytes = writeScene(makeScene(1000, 5).get());
    for (auto _ : state) {
        QDataStream in(bytes);
        krel::Node* node = nullptr;
        in >> node;
        // The cast gives null for a null node as well as for one of another type, so both fail the
        // check below.
        auto* scene = dynamic_cast<krel::Scene*>(node);
        if (!scene || scene->rootLayerCount() != 1000)
            state.SkipWithError("the scene did not read back");
        // Destroying the 1000 layers and their 5000 nodes is kept out of the measured time.
        state.PauseTiming();
        delete node;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ReadSceneRecord)->Unit(benchmark::kMillisecond);

void BM_MoveLayerToIndex(benchmark::State& state)
{
    prepare();
    const auto scene = makeScene(1000, 0);
    int step = 0;
    for (auto _ : state) {
        // From the front to the back and back again: every move shifts and
        // renumbers the whole root list.
        krel::Layer* layer = scene->rootLayerAtIndex(step % 2 == 0 ? 0 : 999);
        // Step 0 takes index 0 to 999 and step 1 takes the same layer back, so the order is
        // restored after every second move.
        scene->moveLayerToIndex(layer, step % 2 == 0 ? 999 : 0);
        ++step;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoveLayerToIndex);

} // namespace bench_scene_records
