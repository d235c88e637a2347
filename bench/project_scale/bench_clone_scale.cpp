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

#include "tests/support/event_loop.h"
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
#include "studio/parameters/event_code.h"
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

// An ellipse layer drawn in `scene` as the graph builder draws it, with a
// Linear Clone appended as its render node; the clone, or null.
Node* ellipseWithLinearClone(GraphicScene* scene)
{
    GraphBuilder builder(scene, GraphBuilder::InsertOnly | GraphBuilder::SetRenderNode | GraphBuilder::CreateLayer);
    builder.setInitialValues({{5, QVariant::fromValue(point_d(400.0, 400.0))}, {7, 300.0}, {8, 200.0}});
    builder.addNode(EllipseKind);
    const QList<Node*> added = builder.addedNodes();
    for (Node* node : added)
        node->initAfterUserAdded();
    builder.finalize();
    return added.isEmpty() ? nullptr
                           : GraphBuilder::appendToNode(LinearCloneKind, added.first(), GraphBuilder::SetRenderNode, {});
}

void BM_LinearCloneShown(benchmark::State& state)
{
    const int copies = int(state.range(0));
    for (auto _ : state) {
        GraphicScene* scene = openEmptyScene();
        Node* clone = ellipseWithLinearClone(scene);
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

// A person types ten Copy Count values in a row into a Linear Clone of an
// ellipse with `copies` copies, shown in a 1600 x 1000 view: the program's
// own cache controller evaluates each value in the background and publishes
// it, the vector scene layer asks for a redraw and is painted as the
// viewport paints it. The next value is typed as soon as the last one is
// published, before its picture shows. The row's time runs from the first
// value typed until the last value's picture shows; `after_last_ms` is the
// part from the last value's publication on.
class RedrawWatch : public IEventListener
{
public:
    void receiveEvent(int code, void*, void*, void*) override
    {
        if (code == RedrawRequested)
            asked = true;
    }
    bool asked = false;
};

void BM_LinearCloneCountEdits(benchmark::State& state)
{
    const int copies = int(state.range(0));
    const int edits = 10;
    for (auto _ : state) {
        GraphicScene* scene = openEmptyScene();
        Node* clone = ellipseWithLinearClone(scene);
        // The program's own controller, shown as the program shows it (a
        // row before may have shown another).
        CacheController* controller = core::controller();
        ViewportController::installCacheController(controller);
        auto* sceneCache = dynamic_cast<SceneCache*>(core::cacheManager()->cacheForNode(scene, false, true));
        if (!clone || !controller || !sceneCache) {
            state.SkipWithError("the clone, its scene cache or the program's controller is missing");
            return;
        }
        clone->setParameterValue(CloneCountParameter, copies);
        const auto settled = [&] {
            return controller->cacheData().data() && !controller->isEvaluating() && !sceneCache->isDirty();
        };
        if (!test::spinUntil(settled, 600000)) {
            state.SkipWithError("the first value was never published");
            return;
        }

        ViewportController view(nullptr);
        QResizeEvent resize(QSize(1600, 1000), QSize());
        view.resizeEvent(&resize);
        auto* layer = new GraphicSceneLayer();
        view.addLayer(layer, ViewportController::AboveCategory);
        view.setCache(sceneCache, GraphAddress());
        RedrawWatch watch;
        layer->addEventListener(&watch, QByteArrayLiteral("bench"));
        QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
        const trans_affine t(0.5, 0, 0, 0.5, 100, 50);
        quint64 painted = 0;
        const auto paint = [&] {
            watch.asked = false;
            painted = controller->outputSerial();
            image.fill(Qt::transparent);
            QPainter painter(&image);
            row_accessor<unsigned char> rows(image.bits(), 1600, 1000, image.bytesPerLine());
            layer->paint(&painter, rows, t, bounds_d(0, 0, 1600, 1000));
        };
        // Paints whenever the layer asks; true once the published output's
        // picture shows.
        const auto shown = [&] {
            if (watch.asked)
                paint();
            return settled() && painted == controller->outputSerial() && !layer->isRenderingInBackground()
                   && !watch.asked;
        };
        paint();
        if (!test::spinUntil(shown, 600000)) {
            state.SkipWithError("the first picture never showed");
            return;
        }

        const auto start = Clock::now();
        Clock::time_point lastPublished = start;
        bool ok = true;
        for (int i = 1; i <= edits && ok; ++i) {
            const quint64 before = controller->outputSerial();
            clone->setParameterValue(CloneCountParameter, copies - copies / 100 * i);
            ok = test::spinUntil(
                [&] {
                    if (watch.asked)
                        paint();
                    return settled() && controller->outputSerial() != before && painted == controller->outputSerial();
                },
                600000);
            lastPublished = Clock::now();
        }
        ok = ok && test::spinUntil(shown, 600000);
        const auto end = Clock::now();
        layer->removeEventListener(&watch);
        view.setCache(nullptr, GraphAddress());
        if (!ok) {
            state.SkipWithError("the last picture never showed");
            return;
        }
        state.counters["after_last_ms"] = std::chrono::duration<double>(end - lastPublished).count() * 1000.0;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    closeProject();
}
// The smoke run takes the smallest row, drawn on the interface thread.
BENCHMARK(BM_LinearCloneCountEdits)
    ->Arg(2000)
    ->Arg(500000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace bench_clone_scale
