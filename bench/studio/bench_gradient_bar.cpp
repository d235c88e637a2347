// One step of a stop drag on the gradient bar: a 1,000-column strip with ten
// stops and Bezier interpolation. Each move rebuilds the stops from the
// handles, renders the strip through the graphic renderer and paints the
// bar. Beside it, the same strip filled by QPainter with a QLinearGradient
// of the same ten stops (linear blending only, no mid-points or steps),
// beside the bar's strip render alone.
// Rows report microseconds per step.

#include "bench_application.h"

#include "studio/widgets/gradient_bar.h"

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace bench_gradient_bar {

krel::Gradient tenStops()
{
    krel::Gradient g;
    g.clear();
    for (int i = 0; i < 10; ++i) {
        const double t = i / 9.0;
        g.addColor(krel::Color(t, 1.0 - t, (i % 3) / 2.0, 0.0, 0.5 + 0.05 * i), t, 0.3 + 0.04 * i);
    }
    g.interpolation = krel::Gradient::BezierInterpolation;
    return g;
}

void BM_GradientBarStopDragStep(benchmark::State& state)
{
    krel::bench::ensureApplication();
    krel::GradientBar bar(tenStops());
    bar.resize(1000 + 2 * krel::GradientBar::Margin, 60);
    bar.show();
    QImage target(bar.size(), QImage::Format_ARGB32_Premultiplied);
    const QPoint handle = bar.handles()[5].pos + QPoint(krel::GradientBar::Margin, 10);
    const auto send = [&](QEvent::Type type, QPoint at) {
        QMouseEvent event(type, QPointF(at), QPointF(bar.mapToGlobal(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&bar, &event);
    };
    send(QEvent::MouseButtonPress, handle);
    const int renders = bar.renderCount();
    int step = 0;
    for (auto _ : state) {
        // Back and forth across two neighbours, so the stop order changes.
        const int x = handle.x() - 150 + (step++ % 300);
        send(QEvent::MouseMove, QPoint(x, 45));
        bar.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    send(QEvent::MouseButtonRelease, QPoint(handle.x(), 45));
    if (bar.renderCount() == renders)
        state.SkipWithError("the drag did not reach the bar");
}
BENCHMARK(BM_GradientBarStopDragStep)->Unit(benchmark::kMicrosecond);

// The strip alone, as the QPainter row below makes it.
void BM_GradientBarStripRender(benchmark::State& state)
{
    krel::bench::ensureApplication();
    krel::GradientBar bar(tenStops());
    bar.resize(1000 + 2 * krel::GradientBar::Margin, 60);
    bar.show();
    for (auto _ : state) {
        bar.redrawGradient();
        benchmark::DoNotOptimize(bar.image().constBits());
    }
}
BENCHMARK(BM_GradientBarStripRender)->Unit(benchmark::kMicrosecond);

void BM_QPainterGradientStrip(benchmark::State& state)
{
    krel::bench::ensureApplication();
    const krel::Gradient g = tenStops();
    QImage target(1000, 40, QImage::Format_ARGB32);
    for (auto _ : state) {
        QLinearGradient linear(0, 0, 1000, 0);
        for (const krel::Gradient::StopData& stop : g.stops)
            linear.setColorAt(stop.position, QColor(stop.color));
        QPainter painter(&target);
        painter.fillRect(target.rect(), Qt::white);
        painter.fillRect(target.rect(), linear);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_QPainterGradientStrip)->Unit(benchmark::kMicrosecond);

} // namespace bench_gradient_bar
