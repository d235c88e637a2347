// Alt-wheel zoom steps about the pointer on an 8192 x 8192 image in the
// raster viewport, with the repaint each step causes.

#include "bench_application.h"
#include "studio/widgets/raster_viewport.h"
#include "studio/widgets/viewport_content.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QWheelEvent>

namespace krel {
namespace bench_raster_viewport {

void BM_RasterViewportAltWheelZoom(benchmark::State& state)
{
    bench::ensureApplication();
    RasterViewport viewport;
    viewport.resize(800, 600);
    viewport.show();
    QImage image(8192, 8192, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkCyan);
    viewport.setImage(image);
    QCoreApplication::processEvents();
    ViewportContent* content = viewport.content();
    const QPointF at(300, 200);
    int step = 0;
    for (auto _ : state) {
        // In and out alternately, so the scale stays in range.
        const int delta = (step++ / 8) % 2 == 0 ? 120 : -120;
        QWheelEvent event(at, QPointF(content->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::AltModifier,
                          Qt::NoScrollPhase, false);
        // The scroll area's viewport widget takes the wheel.
        QApplication::sendEvent(content->parentWidget(), &event);
        content->repaint();
        benchmark::DoNotOptimize(content->scale());
    }
}
BENCHMARK(BM_RasterViewportAltWheelZoom)->Unit(benchmark::kMillisecond);

} // namespace bench_raster_viewport
} // namespace krel
