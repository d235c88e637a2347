// Reading a large PNG and JPEG through the image reader beside Qt's own
// QImageReader::read (the reader adds one conversion to straight BGRA and
// one copy into the raster), and one evaluation of the raster-from-file
// node on the same files through the registry.

#include "bench/studio/bench_application.h"

#include "plugins/image-reader/image_reader.h"
#include "plugins/standard/nodes/raster_from_file_node.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/plugins/plugin_factory.h"
#include "tests/support/graph_pass.h"

#include "kernel/raster/raster.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace krel {
using namespace krel::standard;
namespace bench_image_reader {

// Times the decoding of the same two generated pictures by three routes, all choosing the file by
// one index, 0 for PNG and anything else for JPEG. The first path lookup builds the pictures and
// registers an image reader with the plugin factory; later lookups reuse both. Each benchmark does
// its lookup before the timed loop, so generation is not counted, and then decodes afresh in every
// iteration.
struct Files
{
    QTemporaryDir folder;
    QString png;
    QString jpg;
};

// The full 8192 x 4608 picture, or a small one for the smoke run: a
// gradient with noise, so that neither codec has it easy.
const Files& files()
{
    static Files* made = [] {
        bench::ensureApplication();
        auto* f = new Files;
        const bool smoke = bench::isSmokeRun();
        const int w = smoke ? 256 : 8192;
        const int h = smoke ? 144 : 4608;
        QImage image(w, h, QImage::Format_ARGB32);
        quint32 state = 12345;
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                // The 32-bit state wraps around, and its top four bits give noise from 0 to 15. At
                // the right edge red is 254 before noise, so noise 15 makes 269, which the mask
                // wraps to 13. The fixed seed repeats the same pixels on every run.
                state = state * 1664525u + 1013904223u;
                const int noise = int(state >> 28);
                row[x] = qRgba((x * 255 / w + noise) & 255, (y * 255 / h) & 255, (x + y + noise) & 255, 255);
            }
        }
        f->png = f->folder.filePath(QStringLiteral("large.png"));
        f->jpg = f->folder.filePath(QStringLiteral("large.jpg"));
        image.save(f->png, "PNG", 50);
        image.save(f->jpg, "JPG", 90);
        // Static, because the factory is handed a pointer that must outlast this lambda.
        static image_reader::ImageReader reader;
        PluginFactory::current()->registerPluginIO(&reader);
        return f;
    }();
    return *made;
}

const QString& pathFor(int which)
{
    return which == 0 ? files().png : files().jpg;
}

void BM_QtImageReaderRead(benchmark::State& state)
{
    const QString path = pathFor(int(state.range(0)));
    for (auto _ : state) {
        QImageReader reader(path);
        QImage image = reader.read();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(state.range(0) == 0 ? "png" : "jpg");
}
BENCHMARK(BM_QtImageReaderRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ImageReaderLoad(benchmark::State& state)
{
    const QString path = pathFor(int(state.range(0)));
    image_reader::ImageReader reader;
    for (auto _ : state) {
        QFile file(path);
        Raster* raster = nullptr;
        reader.loadRasterFromFile(&file, &raster);
        // Takes over the returned raster, so freeing it is timed too, as freeing the QImage is in
        // the Qt case; a null raster is simply not deleted.
        std::unique_ptr<Raster> owned(raster);
        benchmark::DoNotOptimize(owned.get());
    }
    state.SetLabel(state.range(0) == 0 ? "png" : "jpg");
}
BENCHMARK(BM_ImageReaderLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RasterFromFileEvaluation(benchmark::State& state)
{
    // Needed before the pass even when this benchmark runs alone, since the lookup also registers
    // the reader.
    const QString path = pathFor(int(state.range(0)));
    Graph graph("krel.bench.image_graph", 0);
    auto* node = new RasterFromFileNode();
    node->init();
    node->setParameterValue(RasterFromFileNode::PathParameter, path);
    graph.insertNode(node);
    std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(graph.createCache(nullptr)));
    for (auto _ : state) {
        // Without this a later pass could reuse the earlier raster and time no decoding.
        node->markDirty();
        test::runGraphPass(cache.get());
        benchmark::DoNotOptimize(cache->cacheForNode(node, false)->data(0, 0));
    }
    // The cache goes before the graph it was created from, which lives until the function returns.
    cache->destroy();
    cache.reset();
    state.SetLabel(state.range(0) == 0 ? "png" : "jpg");
}
BENCHMARK(BM_RasterFromFileEvaluation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace bench_image_reader
} // namespace krel
