// Writing and reading raster records of large rasters beside the plain
// PNG encode and decode of the same pixels through Qt's image writer and
// reader (what the record's image field is). The pixels look like a
// designer's raster: smooth gradients with one quarter of noise.
//
// Rows per size (width, height): the peer encode and decode, a record
// written after one pixel changed (nothing kept can be reused), the record
// of an unchanged raster written again (a second save), and a record read
// with nothing kept from before (a first open). The project rows save and
// open 32 equal rasters of 2950 x 3022, as a document that repeats one
// picture on many layers does: saved with nothing kept (a first save) and
// again unchanged, opened with nothing kept.

#include "kernel/raster/raster.h"
#include "kernel/raster/raster_record.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <cstdint>
#include <vector>

namespace bench_raster_record {

using namespace krel;

Raster designerRaster(unsigned w, unsigned h)
{
    Raster r(w, h, RGBA8, Color(false));
    std::uint32_t state = 12345u;
    for (unsigned y = 0; y < h; ++y) {
        unsigned char* row = r.pixelData() + std::size_t(y) * r.scanWidth();
        for (unsigned x = 0; x < w; ++x) {
            unsigned char* p = row + std::size_t(x) * 4;
            p[0] = static_cast<unsigned char>(x * 255u / w);
            p[1] = static_cast<unsigned char>(y * 255u / h);
            if (x > w / 2 && y > h / 2) {
                state = state * 1664525u + 1013904223u;
                p[2] = static_cast<unsigned char>(state >> 24);
            } else {
                p[2] = 0;
            }
            p[3] = 255;
        }
    }
    r.setIsPremultiplied(true);
    return r;
}

// Changes one pixel so that nothing kept from an earlier write fits.
void touch(Raster& r, std::uint32_t n)
{
    unsigned char* p = r.pixelData() + std::size_t(n % r.height()) * r.scanWidth();
    p[0] = static_cast<unsigned char>(p[0] + 1);
}

QByteArray recordBytes(const Raster& r)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << r;
    return bytes;
}

void setPixels(benchmark::State& state)
{
    state.counters["Mpx"] = double(state.range(0)) * double(state.range(1)) / 1e6;
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Args({1024, 1024})->Args({2950, 3022})->Args({9999, 9999});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_PeerPngEncode(benchmark::State& state)
{
    const Raster r = designerRaster(unsigned(state.range(0)), unsigned(state.range(1)));
    const QImage image = r.toQImage();
    for (auto _ : state) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.write(image);
        benchmark::DoNotOptimize(png.data());
    }
    setPixels(state);
}
BENCHMARK(BM_PeerPngEncode)->Apply(sizes);

void BM_RecordWriteChanged(benchmark::State& state)
{
    Raster r = designerRaster(unsigned(state.range(0)), unsigned(state.range(1)));
    std::uint32_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        touch(r, n++);
        forgetKeptRecordImages();
        state.ResumeTiming();
        const QByteArray bytes = recordBytes(r);
        benchmark::DoNotOptimize(bytes.data());
    }
    setPixels(state);
}
BENCHMARK(BM_RecordWriteChanged)->Apply(sizes);

void BM_RecordWriteUnchanged(benchmark::State& state)
{
    const Raster r = designerRaster(unsigned(state.range(0)), unsigned(state.range(1)));
    benchmark::DoNotOptimize(recordBytes(r).data());
    for (auto _ : state) {
        const QByteArray bytes = recordBytes(r);
        benchmark::DoNotOptimize(bytes.data());
    }
    setPixels(state);
}
BENCHMARK(BM_RecordWriteUnchanged)->Apply(sizes);

void BM_PeerPngDecode(benchmark::State& state)
{
    const Raster r = designerRaster(unsigned(state.range(0)), unsigned(state.range(1)));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "png").write(r.toQImage());
    }
    for (auto _ : state) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        const QImage image = reader.read();
        benchmark::DoNotOptimize(image.constBits());
    }
    setPixels(state);
}
BENCHMARK(BM_PeerPngDecode)->Apply(sizes);

void BM_RecordRead(benchmark::State& state)
{
    const QByteArray bytes = recordBytes(designerRaster(unsigned(state.range(0)), unsigned(state.range(1))));
    for (auto _ : state) {
        state.PauseTiming();
        forgetKeptRecordImages();
        state.ResumeTiming();
        QDataStream in(bytes);
        Raster back;
        in >> back;
        benchmark::DoNotOptimize(back.pixelData());
    }
    setPixels(state);
}
BENCHMARK(BM_RecordRead)->Apply(sizes);

// The project rows: `rasters` copies of one raster of w x h.
std::vector<Raster> projectRasters(const benchmark::State& state)
{
    const Raster one = designerRaster(unsigned(state.range(1)), unsigned(state.range(2)));
    return std::vector<Raster>(std::size_t(state.range(0)), one);
}

// unchanged 0: the rasters changed since the last save (one pixel, alike in
// all) and nothing kept (a first save); 1: written again unchanged.
void BM_SaveEqualRasters(benchmark::State& state)
{
    std::vector<Raster> rasters = projectRasters(state);
    QFile sink("/dev/null");
    sink.open(QIODevice::WriteOnly);
    QDataStream out(&sink);
    for (const Raster& r : rasters)
        out << r;
    std::uint32_t n = 0;
    for (auto _ : state) {
        if (state.range(3) == 0) {
            state.PauseTiming();
            for (Raster& r : rasters)
                touch(r, n);
            ++n;
            forgetKeptRecordImages();
            state.ResumeTiming();
        }
        for (const Raster& r : rasters)
            out << r;
    }
}
BENCHMARK(BM_SaveEqualRasters)
    ->ArgNames({"rasters", "w", "h", "unchanged"})
    ->Args({4, 600, 600, 0})
    ->Args({4, 600, 600, 1})
    ->Args({32, 2950, 3022, 0})
    ->Args({32, 2950, 3022, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_OpenEqualRasters(benchmark::State& state)
{
    QByteArray bytes;
    {
        const std::vector<Raster> rasters = projectRasters(state);
        QDataStream out(&bytes, QIODevice::WriteOnly);
        for (const Raster& r : rasters)
            out << r;
    }
    for (auto _ : state) {
        state.PauseTiming();
        forgetKeptRecordImages();
        state.ResumeTiming();
        QDataStream in(bytes);
        std::vector<Raster> back(std::size_t(state.range(0)));
        for (Raster& r : back)
            in >> r;
        benchmark::DoNotOptimize(back.front().pixelData());
    }
    state.counters["MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_OpenEqualRasters)
    ->ArgNames({"rasters", "w", "h"})
    ->Args({4, 600, 600})
    ->Args({32, 2950, 3022})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace bench_raster_record
