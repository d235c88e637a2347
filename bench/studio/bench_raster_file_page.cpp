// The "Pick Raster" dialog's file page on a folder of large pictures: the
// time until the first rows are painted, and the longest stall of the GUI
// thread while the pictures' icons are made. The full row (200 pictures of
// twelve megapixels) runs with KREL_BENCH_FULL=1; the smoke run takes a
// small folder.

#include "bench/studio/bench_application.h"

#include "kernel/raster/raster.h"
#include "studio/plugins/io_plugin.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/widgets/raster_input_dialog.h"
#include "studio/widgets/raster_source_widgets.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QImage>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

namespace krel {
namespace bench_raster_file_page {

class PngReader : public RasterIOPlugin
{
public:
    PngReader() : RasterIOPlugin("krel.bench.png_reader", {QStringLiteral("png")}, IOPlugin::Input | IOPlugin::RasterFeature) {}
    IOResult loadRasterFromFile(QFile* file, Raster** raster) const override
    {
        QImage image;
        if (!image.load(file->fileName(), "PNG"))
            return {false, QStringLiteral("unreadable")};
        *raster = new Raster(image.convertToFormat(QImage::Format_ARGB32), true);
        return {true, QString()};
    }
};

void BM_FilePageOnLargePictures(benchmark::State& state)
{
    bench::ensureApplication();
    static PngReader reader;
    if (PluginFactory::current()->rasterInputExtensions().isEmpty())
        PluginFactory::current()->registerPluginIO(&reader);
    const bool full = qEnvironmentVariableIntValue("KREL_BENCH_FULL") == 1;
    const int count = full ? 200 : 6;
    const QSize size = full ? QSize(4000, 3000) : QSize(400, 300);
    QTemporaryDir folder;
    {
        QImage image(size, QImage::Format_RGB32);
        for (int i = 0; i < count; ++i) {
            image.fill(QColor::fromHsv((i * 37) % 360, 200, 200));
            image.save(folder.path() + QStringLiteral("/picture-%1.png").arg(i, 3, 10, QLatin1Char('0')));
        }
    }
    QSettings().setValue(QStringLiteral("app/rasterinputpath"), folder.path());
    double firstRows = 0;
    qint64 longestStall = 0;
    for (auto _ : state) {
        RasterInputDialog dialog;
        dialog.show();
        QElapsedTimer clock;
        clock.start();
        auto* page = new RasterFileSourceWidget(&dialog);
        dialog.addPage(page);
        QFileSystemModel* model = page->model();
        while (model->rowCount(page->view()->rootIndex()) < count && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        page->view()->viewport()->grab();
        firstRows = double(clock.elapsed());
        // The GUI thread's longest gap between two turns of its loop while
        // the icons are made.
        QElapsedTimer turn;
        turn.start();
        qint64 stall = 0;
        while (page->iconProvider()->loadCount() < count && clock.elapsed() < 600000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            page->view()->viewport()->update();
            stall = std::max(stall, turn.restart());
        }
        longestStall = std::max(longestStall, stall);
    }
    state.counters["first_rows_ms"] = firstRows;
    state.counters["longest_stall_ms"] = double(longestStall);
    state.counters["pictures"] = count;
}
BENCHMARK(BM_FilePageOnLargePictures)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace bench_raster_file_page
} // namespace krel
