// Recolouring of icons beside the same work done by QPainter (SourceIn
// over the image, the colour's alpha as opacity), and reading a tool
// settings file of many tools.

#include "bench_application.h"

#include "studio/core/qdrawing_utils.h"
#include "studio/tools/tool_manager.h"

#include <QDataStream>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <random>

namespace bench_drawing_utils {

// The fixed seed gives each run the same pixels, so both recolouring benchmarks work on equal
// input. All 32 bits are random, alpha included; the unpremultiplied format accepts any such
// value, where a premultiplied one needs each channel to be at most alpha.
QImage noiseImage(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    std::mt19937 random(7);
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            row[x] = random();
    }
    return image;
}

QPixmap painterColorize(const QImage& image, const QColor& color)
{
    // The conversion makes a separate image, so the caller's stays unpainted for the next
    // iteration; its cost is part of the timing.
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.setOpacity(color.alphaF());
    // Alpha already went into the painter's opacity. Left in the fill as well it would count
    // twice: 128 would act as about a quarter, not a half.
    QColor opaque = color;
    opaque.setAlpha(255);
    painter.fillRect(out.rect(), opaque);
    // The painter must let go of the image before it is moved from.
    painter.end();
    return QPixmap::fromImage(std::move(out));
}

void BM_ColorizeImage(benchmark::State& state)
{
    krel::bench::ensureApplication();
    const QImage image = noiseImage(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(krel::QDrawingUtils::colorizeImage(image, QColor(30, 200, 90, 128)));
    // Items are pixels: side 32 counts 1024 per iteration, so rates compare across sizes.
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_ColorizeImage)->Arg(32)->Arg(256)->Arg(1024);

void BM_ColorizeImageQPainter(benchmark::State& state)
{
    krel::bench::ensureApplication();
    const QImage image = noiseImage(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(painterColorize(image, QColor(30, 200, 90, 128)));
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_ColorizeImageQPainter)->Arg(32)->Arg(256)->Arg(1024);

void BM_ReadToolSettings(benchmark::State& state)
{
    krel::bench::ensureApplication();
    krel::ToolManager::SavedValues values;
    krel::ToolManager::SavedVersions versions;
    for (int t = 0; t < state.range(0); ++t) {
        const QByteArray id = "krel.plugin.tool.bench_" + QByteArray::number(t);
        // Even keys hold ints and odd keys doubles, so 2 stores 2 and 3 stores 1.5.
        for (unsigned int p = 0; p < 8; ++p)
            values[id].insert(p, p % 2 ? QVariant(double(p) * 0.5) : QVariant(int(p)));
        versions.insert(id, QVersionNumber(1, 2, t));
    }
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        krel::ToolManager::writeSettings(out, values, versions);
    }
    for (auto _ : state) {
        // Reading advances the stream, so each pass starts a new one, with empty maps to fill.
        QDataStream in(bytes);
        krel::ToolManager::SavedValues readValues;
        krel::ToolManager::SavedVersions readVersions;
        if (!krel::ToolManager::readSettings(in, readValues, readVersions)) {
            state.SkipWithError("the settings did not read back");
            // SkipWithError does not leave the loop body by itself.
            break;
        }
        benchmark::DoNotOptimize(readValues);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ReadToolSettings)->Arg(10)->Arg(200);

} // namespace bench_drawing_utils
