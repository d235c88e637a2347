// What showing a graphic's components costs on the GUI thread, for 100,000
// points (5,000 in the smoke run): the info overlay rebuilding its labels
// and painting them into a 1920 x 1080 picture (first and later paints), and the spreadsheet panel's
// point table taking a new graphic while a table view shows it, beside the
// same view over a plain table model of the same rows.

#include "bench/studio/bench_application.h"
#include "plugins/shapes/overlays/virudi_info_overlay.h"
#include "plugins/shapes/panels/spreadsheet_models.h"

#include "kernel/graphic/graphic.h"

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTableView>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace bench_info_spreadsheet {

using namespace krel;
using namespace krel::shapes;

int pointCount() { return krel::bench::isSmokeRun() ? 5000 : 100000; }

// `n` loose points spread over a 1920 x 1080 picture.
Graphic spread(int n, double shift = 0.0)
{
    Graphic g;
    g.points.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        g.addPoint(point_d(std::fmod(i * 37.0 + shift, 1900.0), std::fmod(i * 11.0, 1060.0) + 20.0));
    g.recalculate();
    return g;
}

void BM_InfoLabelsRebuild(benchmark::State& state)
{
    Graphic g = spread(pointCount());
    std::vector<VirudiInfoOverlay::PointInfo> labels;
    for (auto _ : state) {
        labels.clear();
        bounds_i bounds;
        VirudiInfoOverlay::collectLabels(&g, trans_affine(), PointComponent, std::string(), labels, bounds);
        benchmark::DoNotOptimize(bounds);
    }
    state.counters["labels"] = double(labels.size());
}
BENCHMARK(BM_InfoLabelsRebuild)->Unit(benchmark::kMillisecond);

void paintInfoLabels(QImage& image, const std::vector<VirudiInfoOverlay::PointInfo>& labels,
                     VirudiInfoOverlay::ShapedLabels& shaped)
{
    image.fill(Qt::white);
    QPainter painter(&image);
    VirudiInfoOverlay::paintLabels(&painter, labels, trans_affine(), Qt::black, 12, bounds_d(0, 0, 1920, 1080),
                                   shaped);
}

// The labels of the spread's points at 1080p, as the overlay collects them.
std::vector<VirudiInfoOverlay::PointInfo> spreadLabels()
{
    krel::bench::ensureApplication();
    Graphic g = spread(pointCount());
    std::vector<VirudiInfoOverlay::PointInfo> labels;
    bounds_i bounds;
    VirudiInfoOverlay::collectLabels(&g, trans_affine(), PointComponent, std::string(), labels, bounds);
    return labels;
}

// A repaint: what the first paint laid out is kept, as between the
// overlay's paints. The first paint is made before timing.
void BM_InfoLabelsPaint1080p(benchmark::State& state)
{
    const std::vector<VirudiInfoOverlay::PointInfo> labels = spreadLabels();
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    VirudiInfoOverlay::ShapedLabels shaped;
    paintInfoLabels(image, labels, shaped);
    for (auto _ : state)
        paintInfoLabels(image, labels, shaped);
}
BENCHMARK(BM_InfoLabelsPaint1080p)->Unit(benchmark::kMillisecond);

// The first paint of new labels: every text laid out, every glyph made.
void BM_InfoLabelsFirstPaint1080p(benchmark::State& state)
{
    const std::vector<VirudiInfoOverlay::PointInfo> labels = spreadLabels();
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        VirudiInfoOverlay::ShapedLabels shaped;
        paintInfoLabels(image, labels, shaped);
    }
}
BENCHMARK(BM_InfoLabelsFirstPaint1080p)->Unit(benchmark::kMillisecond);

// The same rows as the point table, from a plain vector, reset wholesale.
class PlainPointModel : public QAbstractTableModel
{
public:
    void setPoints(const std::vector<point_d>& list)
    {
        beginResetModel();
        points = list;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(points.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return QVariant();
        const point_d& p = points[std::size_t(index.row())];
        return index.column() == 0 ? p.x : p.y;
    }
    std::vector<point_d> points;
};

// Two graphics a row apart, taken in turn, so each step adds or removes a
// row and changes every cell.
struct Shown
{
    Shown() : a(spread(pointCount())), b(spread(pointCount() + 1, 5.0))
    {
        krel::bench::ensureApplication();
        view.resize(400, 600);
        view.show();
        QCoreApplication::processEvents();
    }
    Graphic a;
    Graphic b;
    QTableView view;
};

void BM_SpreadsheetSetGraphicShown(benchmark::State& state)
{
    Shown shown;
    const std::unique_ptr<BaseSpreadsheetModel> table(newSpreadsheetModel(PointComponent));
    BaseSpreadsheetModel& model = *table;
    shown.view.setModel(&model);
    bool flip = false;
    for (auto _ : state) {
        model.setGraphic(flip ? &shown.a : &shown.b);
        shown.view.repaint();
        flip = !flip;
    }
    shown.view.setModel(nullptr);
}
BENCHMARK(BM_SpreadsheetSetGraphicShown)->Unit(benchmark::kMillisecond);

void BM_PlainTableModelShown(benchmark::State& state)
{
    Shown shown;
    PlainPointModel model;
    shown.view.setModel(&model);
    bool flip = false;
    for (auto _ : state) {
        model.setPoints(flip ? shown.a.points : shown.b.points);
        shown.view.repaint();
        flip = !flip;
    }
    shown.view.setModel(nullptr);
}
BENCHMARK(BM_PlainTableModelShown)->Unit(benchmark::kMillisecond);

} // namespace bench_info_spreadsheet
