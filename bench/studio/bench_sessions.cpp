// The main road of an edit: from setParameterValue on a node of the active
// graph to the controller's evalComplete, through the 10 ms debounce, a job
// on the pool and the queued completion; on a chain of 10 nodes and on a
// graph of 100 (a fan-out tree fed by the edited node). Reported per
// iteration, with the median and 95th percentile as counters (ms).
//
// Also: closing a raster scene whose layer holds a size x size raster, the
// cache written at once on the calling thread (the way it was) or handed to
// its scratch file's worker (what closing a graph does); reported is what
// the caller waits for, with the time until the worker's write ended as a
// counter.
//
// Also: resident memory of 100 top-level caches holding a 4 MB raster each,
// before and after the soft limit (half of them evaluated over 300 s ago)
// and the hard limit.

#include "bench/studio/bench_application.h"
#include "kernel/raster/raster.h"
#include "studio/core/memory.h"
#include "studio/core/scratch_manager.h"
#include "studio/document/project.h"
#include "studio/document/raster_scene.h"
#include "studio/evaluation/cache_scratch_file.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/layer.h"
#include "studio/nodes/source_nodes.h"
#include "tests/support/raster_layer_scene.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/evaluation_pool.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/parameters/double_parameter.h"
#include "studio/plugins/value_types.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <QTimer>

#include <algorithm>
#include <memory>
#include <random>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace bench_sessions {

class StepNode : public krel::Node
{
public:
    StepNode() : Node("krel.bench.step", 0)
    {
        init();
        addDataPort(new krel::Port(nullptr, krel::DataDecimal, 0, QStringLiteral("In"), krel::InputDirection,
                                   krel::Port::Optional));
        addDataPort(new krel::Port(nullptr, krel::DataDecimal, 1, QStringLiteral("Out"), krel::OutputDirection));
        addParameter(new krel::DoubleParameter(2, QVariant(1.0), 0x82));
    }
    void evaluate(krel::NodeCache* cache, const krel::EvaluationContext& context) const override
    {
        Q_UNUSED(context)
        cache->setValue(3, cache->doubleValue(2) + 1);
    }
};

// A node whose cache holds a raster on port 0.
class RasterNode : public krel::Node
{
public:
    RasterNode() : Node("krel.bench.raster", 0)
    {
        init();
        addDataPort(new krel::Port(nullptr, krel::DataRaster, 0, QStringLiteral("Out"), krel::OutputDirection));
    }
};

// `count` nodes; node i is fed by node (i - 1) / fanOut, so fanOut 1 is a
// chain and 2 a binary tree. The head is edited.
struct EditedGraph
{
    EditedGraph(int count, int fanOut)
    {
        for (int i = 0; i < count; ++i) {
            auto* node = new StepNode();
            graph.insertNode(node);
            if (i > 0)
                graph.connectPorts(nodes[(i - 1) / fanOut]->defaultOutputPort(), node->defaultInputPort());
            nodes.push_back(node);
        }
        cache.reset(static_cast<krel::GraphCache*>(graph.createCache(nullptr)));
        pool.moveToThread(&thread);
        thread.start();
        controller.setEvaluationPool(&pool);
        QObject::connect(&controller, &krel::CacheController::evalComplete, [this] { ++completions; });
        controller.setCache(cache.get());
        settle();
    }
    ~EditedGraph()
    {
        controller.setCache(nullptr);
        pool.cancelAllJobs();
        pool.waitForIdle();
        thread.quit();
        thread.wait();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        cache->destroy();
    }
    // Waits until the controller has nothing more to do.
    void settle()
    {
        const int target = completions + 1;
        waitFor([&] { return completions >= target; });
        waitFor([&] { return !controller.isEvaluating() && !controller.evaluationTimer()->isActive(); });
    }
    template <class Done>
    static bool waitFor(Done done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > 10000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        return true;
    }
    // One edit: milliseconds from the change to the completion.
    double edit(double value)
    {
        const int target = completions + 1;
        QElapsedTimer timer;
        timer.start();
        nodes.front()->setParameterValue(2, value);
        if (!waitFor([&] { return completions >= target; }))
            return -1;
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        waitFor([&] { return !controller.isEvaluating() && !controller.evaluationTimer()->isActive(); });
        return ms;
    }

    krel::Graph graph{"krel.bench.graph", krel::Node::GraphAttribute};
    std::vector<StepNode*> nodes;
    std::unique_ptr<krel::GraphCache> cache;
    QThread thread;
    krel::EvaluationPool pool;
    krel::CacheController controller;
    int completions = 0;
};

double percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const size_t index = std::min(samples.size() - 1, size_t(p * double(samples.size() - 1) + 0.5));
    return samples[index];
}

void BM_EditToResult(benchmark::State& state)
{
    krel::bench::ensureApplication();
    EditedGraph edited(int(state.range(0)), int(state.range(1)));
    std::vector<double> samples;
    double value = 2;
    for (auto _ : state) {
        const double ms = edited.edit(value);
        value += 1;
        if (ms < 0) {
            state.SkipWithError("no completion");
            break;
        }
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["median_ms"] = percentile(samples, 0.5);
    state.counters["p95_ms"] = percentile(samples, 0.95);
    state.counters["nodes"] = double(state.range(0));
}
BENCHMARK(BM_EditToResult)->Args({10, 1})->Args({100, 2})->UseManualTime()->Unit(benchmark::kMillisecond);

// Resident set size of this process in MB, after the allocator gave back
// what it keeps of freed blocks (else it depends on the allocator's history).
double residentMb()
{
    malloc_trim(0);
    QFile file(QStringLiteral("/proc/self/statm"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.read(256).split(' ');
    if (fields.size() < 2)
        return 0;
    return double(fields.at(1).toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_MemoryLimits(benchmark::State& state)
{
    krel::bench::ensureApplication();
    double before = 0, afterSoft = 0, afterHard = 0;
    int emptiedBySoft = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<RasterNode>> nodes;
        std::vector<krel::NodeCache*> caches;
        krel::CacheManager manager;
        krel::Memory memory;
        manager.init(&memory);
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < 100; ++i) {
            nodes.push_back(std::make_unique<RasterNode>());
            krel::NodeCache* cache = nodes.back()->createCache(nullptr);
            manager.addCache(cache);
            caches.push_back(cache);
            auto* raster = new krel::Raster(1024, 1024, krel::RGBA8, krel::Color());
            // Touch every page, so that the raster is resident.
            std::fill(raster->pixelData(), raster->pixelData() + size_t(1024) * 1024 * 4, (unsigned char)(i + 1));
            cache->setData(0, raster, true, 0);
            cache->markClean();
            cache->setLastEvaluationTime(now.addSecs(i % 2 ? -301 : -200));
        }
        before = residentMb();
        state.ResumeTiming();
        memory.simulate(krel::SoftLimitReached);
        state.PauseTiming();
        afterSoft = residentMb();
        emptiedBySoft = int(std::count_if(caches.begin(), caches.end(), [](krel::NodeCache* c) { return c->isEmpty(); }));
        state.ResumeTiming();
        memory.simulate(krel::HardLimitReached);
        state.PauseTiming();
        afterHard = residentMb();
        manager.clearAll();
        state.ResumeTiming();
    }
    state.counters["rss_before_mb"] = before;
    state.counters["rss_after_soft_mb"] = afterSoft;
    state.counters["rss_after_hard_mb"] = afterHard;
    state.counters["emptied_by_soft"] = emptiedBySoft;
}
BENCHMARK(BM_MemoryLimits)->Iterations(3)->Unit(benchmark::kMillisecond);

// A picture's worth of pixels: smooth gradients with a little noise, which
// the encoder neither breezes through (a flat fill) nor gives up on (noise).
krel::Raster* pictureRaster(unsigned int size)
{
    auto* raster = new krel::Raster(size, size, krel::RGBA8, krel::Color());
    unsigned char* p = raster->pixelData();
    std::mt19937 random(size);
    for (unsigned int y = 0; y < size; ++y) {
        for (unsigned int x = 0; x < size; ++x, p += 4) {
            const unsigned int n = random() & 7;
            p[0] = (unsigned char)((x * 255 / size + n) & 255);
            p[1] = (unsigned char)((y * 255 / size + n) & 255);
            p[2] = (unsigned char)(((x + y) * 127 / size) & 255);
            p[3] = 255;
        }
    }
    return raster;
}

void BM_CloseRasterScene(benchmark::State& state)
{
    krel::bench::ensureApplication();
    krel::registerValueTypes();
    const auto size = unsigned(state.range(0));
    const bool background = state.range(1) != 0;
    const std::unique_ptr<krel::Raster> picture(pictureRaster(size));
    std::vector<double> written;
    for (auto _ : state) {
        state.PauseTiming();
        auto project = std::make_unique<krel::Project>();
        krel::Project::setCurrent(project.get());
        project->scratchManager()->init();
        double ms = 0;
        {
            krel::CacheManager manager;
            krel::RasterScene scene;
            scene.initGraph(double(size), double(size), krel::RGBA8);
            krel::Layer* layer = scene.createLayer(nullptr);
            auto* source = new krel::StaticRasterNode(new krel::Raster(*picture));
            source->init();
            scene.insertNode(source);
            layer->addNode(source);
            layer->setRenderNode(source, 1);
            auto* cache = dynamic_cast<krel::SceneCache*>(manager.createCache(&scene));
            auto* file = dynamic_cast<krel::CacheScratchFile*>(
                krel::ScratchManager::current()->findScratchFile(scene.uniqueId(), krel::ScratchFile::CacheFile));
            if (!cache || !file) {
                state.SkipWithError("no cache");
                break;
            }
            krel::test::runScenePass(cache);
            QElapsedTimer timer;
            timer.start();
            if (background) {
                manager.saveAndDestroy(cache);
            } else {
                manager.saveCache(cache);
                manager.destroyCache(cache);
            }
            ms = double(timer.nsecsElapsed()) / 1e6;
            file->finishBackgroundSave();
            written.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        krel::Project::setCurrent(nullptr);
        project.reset();
        state.SetIterationTime(ms / 1000.0);
        state.ResumeTiming();
    }
    state.counters["written_ms"] = percentile(written, 0.5);
    state.counters["size"] = double(size);
}
BENCHMARK(BM_CloseRasterScene)
    ->ArgNames({"size", "background"})
    ->ArgsProduct({{512, 4096, 8192}, {0, 1}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace bench_sessions
