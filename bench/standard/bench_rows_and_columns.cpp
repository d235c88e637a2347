// The rows-and-columns overlay: one snap query against 3 x 3 and
// 1,000 x 1,000 rows and columns (the search takes the first position in
// reach, so a query far from every position walks both lists), and one
// paint of the overlay over a 1920 x 1080 view, beside QPainter drawing the
// same lines from precomputed view coordinates.

#include "bench/studio/bench_application.h"

#include "plugins/standard/overlays/rows_and_columns_overlay.h"

#include "studio/document/raster_scene.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/viewport/viewport_controller.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>
#include <memory>

namespace krel {
using namespace krel::standard;
namespace bench_rows_and_columns {

// A 1920 x 1080 scene shown at zoom 1 in a 1920 x 1080 view, with the
// overlay dividing it into `divisions` rows and columns.
struct OverlayView
{
    explicit OverlayView(int divisions)
    {
        bench::ensureApplication();
        scene.initGraph(1920, 1080, RGBA8);
        cache.reset(static_cast<SceneCache*>(scene.createCache(nullptr)));
        controller = std::make_unique<ViewportController>(nullptr);
        QResizeEvent resize(QSize(1920, 1080), QSize());
        controller->resizeEvent(&resize);
        controller->setCache(cache.get(), GraphAddress());
        controller->setTransform(trans_affine());
        overlay = new RowsAndColumnsOverlay();
        overlay->init();
        overlay->setParameterValue(RowsAndColumnsOverlay::RowCountParameter, divisions);
        overlay->setParameterValue(RowsAndColumnsOverlay::ColumnCountParameter, divisions);
        // Margins inside a division even at 1,000 of them.
        overlay->setParameterValue(RowsAndColumnsOverlay::RowMarginParameter, 0.25);
        overlay->setParameterValue(RowsAndColumnsOverlay::ColumnMarginParameter, 0.25);
        controller->addLayer(overlay, ViewportController::BelowCategory);
    }
    ~OverlayView()
    {
        controller.reset();
        cache->destroy();
        cache.reset();
    }

    RasterScene scene;
    std::unique_ptr<SceneCache> cache;
    std::unique_ptr<ViewportController> controller;
    RowsAndColumnsOverlay* overlay = nullptr;
};

// Range 0: rows and columns; range 1: whether the query is near a position
// (0: outside the scene, so both lists are walked to the end).
void BM_RowsAndColumnsSnap(benchmark::State& state)
{
    OverlayView v(int(state.range(0)));
    const bool near = state.range(1) != 0;
    const std::vector<double>& xs = v.overlay->columnSnapPositions();
    const std::vector<double>& ys = v.overlay->rowSnapPositions();
    QVector<SnapResult> results;
    results.reserve(4);
    size_t step = 0;
    size_t found = 0;
    for (auto _ : state) {
        step = (step + 97) % xs.size();
        const point_d p = near ? point_d(xs[step] + 0.1, ys[step % ys.size()] + 0.1)
                               : point_d(-500.0 - double(step), -500.0);
        results.clear();
        v.overlay->snap(p, results, v.controller.get());
        found += size_t(results.size());
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["results"] = double(found) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_RowsAndColumnsSnap)
    ->ArgNames({"divisions", "near"})
    ->Args({3, 0})
    ->Args({3, 1})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_RowsAndColumnsPaint(benchmark::State& state)
{
    OverlayView v(int(state.range(0)));
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    row_accessor<unsigned char> rows(image.bits(), 1920, 1080, image.bytesPerLine());
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        v.overlay->paint(&painter, rows, v.controller->transform(), bounds_d(0, 0, 1920, 1080));
    }
    state.SetItemsProcessed(state.iterations()
                            * int64_t(v.overlay->columnLines().size() + v.overlay->rowLines().size()
                                      + v.overlay->columnMarginLines().size() + v.overlay->rowMarginLines().size()));
}
BENCHMARK(BM_RowsAndColumnsPaint)->ArgNames({"divisions"})->Arg(3)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same lines drawn straight with QPainter: the floor the overlay's paint
// can reach.
void BM_QPainterSameLines(benchmark::State& state)
{
    OverlayView v(int(state.range(0)));
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    QVector<QLineF> lines;
    QVector<QLineF> margins;
    for (double x : v.overlay->columnLines())
        lines.append(QLineF(std::trunc(x), 0, std::trunc(x), 1080));
    for (double y : v.overlay->rowLines())
        lines.append(QLineF(0, std::trunc(y), 1920, std::trunc(y)));
    for (double x : v.overlay->columnMarginLines())
        margins.append(QLineF(std::trunc(x), 0, std::trunc(x), 1080));
    for (double y : v.overlay->rowMarginLines())
        margins.append(QLineF(0, std::trunc(y), 1920, std::trunc(y)));
    QPen pen(QColor(0, 0, 0, 200), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        pen.setColor(QColor(0, 0, 0, 200));
        painter.setPen(pen);
        for (const QLineF& line : lines)
            painter.drawLine(line);
        pen.setColor(QColor(0, 0, 0, 60));
        painter.setPen(pen);
        for (const QLineF& line : margins)
            painter.drawLine(line);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(lines.size() + margins.size()));
}
BENCHMARK(BM_QPainterSameLines)->ArgNames({"divisions"})->Arg(3)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace bench_rows_and_columns
} // namespace krel
