// Gizmo layers: the hover hit test over a layer of 100 handles, and a drag
// through a viewport, counting how often the layer's whole area is redrawn
// (at most once per 60 ms) against the moves that reach the handle.

#include "bench_application.h"

#include "studio/parameters/event_code.h"
#include "studio/tools/viewport_mouse_event.h"
#include "studio/viewport/gizmo_layer.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/viewport_controller.h"

#include <QElapsedTimer>
#include <QResizeEvent>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace bench_gizmos {

// 100 squares of 12 pixels on a 10 by 10 grid, 40 pixels apart.
void fillGrid(krel::GizmoLayer& layer)
{
    for (int i = 0; i < 100; ++i) {
        auto* g = new krel::RectangleGizmo;
        g->setRect(krel::bounds_d(-6, -6, 6, 6));
        g->setPosition(krel::point_d(20 + 40 * (i % 10), 20 + 40 * (i / 10)));
        layer.addGizmo(g);
    }
}

std::vector<krel::point_i> randomPoints(int count)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> coordinate(0, 400);
    std::vector<krel::point_i> points;
    points.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        points.emplace_back(coordinate(random), coordinate(random));
    return points;
}

void BM_GizmoHitTest(benchmark::State& state)
{
    krel::bench::ensureApplication();
    krel::GizmoLayer layer;
    fillGrid(layer);
    const std::vector<krel::point_i> points = randomPoints(1024);
    size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        hits += layer.contains(points[i++ & 1023]) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GizmoHitTest);

// Hover moves inside one handle (no change of hovered gizmo, so no tooltip)
// and across empty space, as a pointer mostly moves.
void BM_GizmoHoverMove(benchmark::State& state)
{
    krel::bench::ensureApplication();
    krel::GizmoLayer layer;
    fillGrid(layer);
    const std::vector<krel::point_i> points = randomPoints(1024);
    size_t i = 0;
    for (auto _ : state) {
        krel::point_i p = points[i++ & 1023];
        // Between the handles: a miss that tries every gizmo's rectangle.
        p = krel::point_i(p.x - p.x % 40, p.y - p.y % 40);
        krel::ViewportMouseEvent move(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        benchmark::DoNotOptimize(layer.hoverMoveEvent(&move));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GizmoHoverMove);

class RedrawCounter : public krel::IEventListener
{
public:
    void receiveEvent(int code, void*, void* a, void*) override
    {
        if (code != krel::RedrawRequested || !a)
            return;
        const auto* r = static_cast<krel::bounds_i*>(a);
        if (r->width() > 100)
            ++areaRedraws;
        else
            ++smallRedraws;
    }
    long areaRedraws = 0;
    long smallRedraws = 0;
};

// A drag of the handle at (20, 20): moves per second and whole-area redraws
// per second (bounded near 1000 / 60 by the drag timer).
void BM_GizmoDragRedrawRate(benchmark::State& state)
{
    krel::bench::ensureApplication();
    krel::ViewportController controller(nullptr);
    QResizeEvent resize(QSize(800, 600), QSize(0, 0));
    controller.resizeEvent(&resize);
    auto* layer = new krel::GizmoLayer;
    fillGrid(*layer);
    controller.addLayer(layer, krel::ViewportController::BelowCategory);
    layer->setEnabled(true);
    RedrawCounter counter;
    layer->addEventListener(&counter, QByteArrayLiteral("bench"));

    krel::ViewportMouseEvent press(QEvent::MouseButtonPress, krel::point_i(20, 20), Qt::LeftButton, Qt::LeftButton,
                                   Qt::NoModifier);
    layer->mousePressEvent(&press);
    counter.areaRedraws = 0;
    QElapsedTimer clock;
    clock.start();
    long moves = 0;
    for (auto _ : state) {
        const int step = int(moves++ % 200);
        krel::ViewportMouseEvent move(QEvent::MouseMove, krel::point_i(20 + step, 20 + step / 2), Qt::NoButton,
                                      Qt::LeftButton, Qt::NoModifier);
        layer->mouseMoveEvent(&move);
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    krel::ViewportMouseEvent release(QEvent::MouseButtonRelease, krel::point_i(20, 20), Qt::LeftButton, Qt::NoButton,
                                     Qt::NoModifier);
    layer->mouseReleaseEvent(&release);
    layer->removeEventListener(&counter);
    state.counters["moves_per_s"] = seconds > 0 ? double(moves) / seconds : 0.0;
    state.counters["area_redraws_per_s"] = seconds > 0 ? double(counter.areaRedraws) / seconds : 0.0;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GizmoDragRedrawRate);

} // namespace bench_gizmos
