// One large ellipse and a linear clone of it with 10,000, 100,000 and
// 1,000,000 copies (children, not merged), made as a person makes them in a
// vector scene of the real application, then shown in a 1600 x 1000 view:
// the steps are the scene's evaluation (on the calling thread, as a worker
// runs it), the publication of the scene's output that the cache controller
// makes on the interface thread when a pass completes, the vector scene
// layer's first paint of the new output and a second paint of the same
// output into the same view (a repaint after a menu or a tool closed over
// it). Each step is a counter in milliseconds (`<step>_ms`) with the
// resident memory after it (`<step>_rss_MiB`); `peak_MiB` is the row's peak.
// Run one row per process for a peak of its own.

#include "tests/support/graph_pass.h"

#include "studio/commands/graph_builder.h"
#include "studio/core/core.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/gui/krel_core.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/viewport/graphic_scene_layer.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/geometry/primitives.h"
#include "kernel/graphic/graphic.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>

#include <chrono>
#include <string>

namespace bench_project_scale {

using namespace krel;

extern KrelCore* g_core;
void closeProject();
GraphicScene* openEmptyScene();

} // namespace bench_project_scale

namespace bench_clone_scale {

using namespace krel;
using bench_project_scale::closeProject;
using bench_project_scale::openEmptyScene;

using Clock = std::chrono::steady_clock;

const QByteArray EllipseKind = QByteArrayLiteral("krel.plugin.node.ellipse");
const QByteArray LinearCloneKind = QByteArrayLiteral("krel.plugin.node.virudi_clone_linear");
const unsigned int CloneCountParameter = 5;

double statusMegabytes(const char* field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray key(field);
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).simplified().split(' ').first().toDouble() / 1024.0;
    return 0.0;
}

void BM_LinearCloneShown(benchmark::State& state)
{
    const int copies = int(state.range(0));
    for (auto _ : state) {
        GraphicScene* scene = openEmptyScene();
        GraphBuilder builder(scene, GraphBuilder::InsertOnly | GraphBuilder::SetRenderNode | GraphBuilder::CreateLayer);
        builder.setInitialValues({{5, QVariant::fromValue(point_d(400.0, 400.0))}, {7, 300.0}, {8, 200.0}});
        builder.addNode(EllipseKind);
        const QList<Node*> added = builder.addedNodes();
        for (Node* node : added)
            node->initAfterUserAdded();
        builder.finalize();
        Node* clone = added.isEmpty() ? nullptr
                                      : GraphBuilder::appendToNode(LinearCloneKind, added.first(),
                                                                   GraphBuilder::SetRenderNode, {});
        if (!clone) {
            state.SkipWithError("the ellipse and its clone were not made");
            return;
        }
        clone->setParameterValue(CloneCountParameter, copies);
        auto* cache = dynamic_cast<GraphCache*>(core::cacheManager()->cacheForNode(scene, false, true));
        auto* sceneCache = dynamic_cast<SceneCache*>(cache);
        if (!cache || !sceneCache) {
            state.SkipWithError("no scene cache");
            return;
        }
        double total = 0.0;
        const auto step = [&](const std::string& name, const auto& work) {
            const auto start = Clock::now();
            work();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            total += seconds;
            state.counters[name + "_ms"] = seconds * 1000.0;
            state.counters[name + "_rss_MiB"] = statusMegabytes("VmRSS");
        };
        step("evaluate", [&] { test::runGraphPass(cache); });
        // The view: a controller showing the scene with its vector layer,
        // reading the published output of a controller of its own.
        CacheController publisher;
        ViewportController view(nullptr);
        QResizeEvent resize(QSize(1600, 1000), QSize());
        view.resizeEvent(&resize);
        auto* layer = new GraphicSceneLayer();
        view.addLayer(layer, ViewportController::AboveCategory);
        view.setCache(sceneCache, GraphAddress());
        ViewportController::installCacheController(&publisher);
        step("publish", [&] {
            const auto* output = static_cast<const Graphic*>(cache->defaultOutputData());
            const_cast<CacheData&>(publisher.cacheData()).assign(DataGraphic, output ? new Graphic(*output) : nullptr,
                                                                 true);
        });
        QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        row_accessor<unsigned char> rows(image.bits(), 1600, 1000, image.bytesPerLine());
        const trans_affine t(0.5, 0, 0, 0.5, 100, 50);
        const bounds_d clip(0, 0, 1600, 1000);
        const auto paint = [&] {
            QPainter painter(&image);
            layer->paint(&painter, rows, t, clip);
        };
        step("first_paint", paint);
        step("repaint", paint);
        state.counters["peak_MiB"] = statusMegabytes("VmHWM");
        ViewportController::installCacheController(nullptr);
        view.setCache(nullptr, GraphAddress());
        state.SetIterationTime(total);
    }
    closeProject();
}
// The checked build's smoke run takes the smallest row, a thousand copies.
BENCHMARK(BM_LinearCloneShown)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace bench_clone_scale
