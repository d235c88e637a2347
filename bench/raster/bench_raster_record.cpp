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
// again unchanged, opened with nothing kept. The differing rows save and
// open 8 and 32 rasters of 2950 x 3022 that differ from each other (a
// document of many pictures), written one after another as today's save
// does (ahead 0) or after the pass that encodes them ahead on worker
// threads (ahead 1), beside the plain PNG encode and decode of the same
// pixels one after another on one thread. The rows that open differing
// rasters from a file read them one after another (ahead 0) or with their
// images decoded ahead on worker threads from a scan of the file (ahead 1).

#include "kernel/raster/raster.h"
#include "kernel/raster/raster_record.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <sched.h>

#include "kernel/raster/strips.h"

namespace bench_raster_record {

using namespace krel;

Raster designerRaster(unsigned w, unsigned h, std::uint32_t seed = 12345u)
{
    Raster r(w, h, RGBA8, Color(false));
    std::uint32_t state = seed;
    for (unsigned y = 0; y < h; ++y) {
        unsigned char* row = r.pixelData() + std::size_t(y) * r.scanWidth();
        for (unsigned x = 0; x < w; ++x) {
            unsigned char* p = row + std::size_t(x) * 4;
            p[0] = static_cast<unsigned char>(x * 255u / w + seed);
            p[1] = static_cast<unsigned char>(y * 255u / h + seed / 7);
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

// Reads `rasters` back from their record stream once an iteration, with
// nothing kept from an earlier read or write, as a project's open meets them.
void timeOpening(benchmark::State& state, std::vector<Raster> rasters)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        for (const Raster& r : rasters)
            out << r;
    }
    // Only the stream is read: the pixels written are let go first.
    const std::size_t count = rasters.size();
    rasters = std::vector<Raster>();
    for (auto _ : state) {
        state.PauseTiming();
        forgetKeptRecordImages();
        state.ResumeTiming();
        QDataStream in(bytes);
        std::vector<Raster> back(count);
        for (Raster& r : back)
            in >> r;
        benchmark::DoNotOptimize(back.front().pixelData());
    }
    state.counters["MB"] = double(bytes.size()) / 1e6;
}

void BM_OpenEqualRasters(benchmark::State& state)
{
    timeOpening(state, projectRasters(state));
}
BENCHMARK(BM_OpenEqualRasters)
    ->ArgNames({"rasters", "w", "h"})
    ->Args({4, 600, 600})
    ->Args({32, 2950, 3022})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The differing rows: `rasters` rasters of w x h, each its own.
std::vector<Raster> differingRasters(const benchmark::State& state)
{
    forgetKeptRecordImages();
    std::vector<Raster> rasters;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        rasters.push_back(designerRaster(unsigned(state.range(1)), unsigned(state.range(2)), 1000u + std::uint32_t(i) * 37u));
    return rasters;
}

void differingArgs(benchmark::internal::Benchmark* b, bool ahead)
{
    for (int rasters : {2, 8, 32})
        for (int a = 0; a < (ahead ? 2 : 1); ++a) {
            const int w = rasters == 2 ? 600 : 2950, h = rasters == 2 ? 600 : 3022;
            if (ahead)
                b->Args({rasters, w, h, a});
            else
                b->Args({rasters, w, h});
        }
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

// The cores the run is pinned to: Qt's figure is the machine's, whatever
// the pinning, and the pass plans its helpers by the strip rule's figure.
struct PinnedThreads
{
    PinnedThreads()
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof(set), &set) == 0)
            setStripThreadCount(CPU_COUNT(&set));
    }
    ~PinnedThreads() { setStripThreadCount(-1); }
};

void threadCounter(benchmark::State& state)
{
    state.counters["threads"] = stripThreadCount();
}

void BM_PeerPngEncodeRasters(benchmark::State& state)
{
    const PinnedThreads pinned;
    const std::vector<Raster> rasters = differingRasters(state);
    for (auto _ : state) {
        for (const Raster& r : rasters) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter(&buffer, "png").write(r.toQImage());
            benchmark::DoNotOptimize(png.data());
        }
    }
    threadCounter(state);
}
BENCHMARK(BM_PeerPngEncodeRasters)
    ->ArgNames({"rasters", "w", "h"})
    ->Apply([](benchmark::internal::Benchmark* b) { differingArgs(b, false); });

// A first save of rasters that all changed since the last (one pixel each)
// with nothing kept.
void BM_SaveDifferingRasters(benchmark::State& state)
{
    const PinnedThreads pinned;
    std::vector<Raster> rasters = differingRasters(state);
    QFile sink("/dev/null");
    sink.open(QIODevice::WriteOnly);
    QDataStream out(&sink);
    std::uint32_t n = 0;
    auto writeAll = [&rasters](QDataStream& stream) {
        for (const Raster& r : rasters)
            stream << r;
    };
    for (auto _ : state) {
        state.PauseTiming();
        for (Raster& r : rasters)
            touch(r, n);
        ++n;
        forgetKeptRecordImages();
        state.ResumeTiming();
        if (state.range(3) != 0)
            writeWithRecordImagesAhead(out, writeAll);
        else
            writeAll(out);
    }
    threadCounter(state);
}
BENCHMARK(BM_SaveDifferingRasters)
    ->ArgNames({"rasters", "w", "h", "ahead"})
    ->Apply([](benchmark::internal::Benchmark* b) { differingArgs(b, true); });

// The second save of the same rasters, unchanged: only their digests.
void BM_SaveDifferingRastersAgain(benchmark::State& state)
{
    const PinnedThreads pinned;
    const std::vector<Raster> rasters = differingRasters(state);
    QFile sink("/dev/null");
    sink.open(QIODevice::WriteOnly);
    QDataStream out(&sink);
    auto writeAll = [&rasters](QDataStream& stream) {
        for (const Raster& r : rasters)
            stream << r;
    };
    forgetKeptRecordImages();
    writeAll(out);
    for (auto _ : state) {
        if (state.range(3) != 0)
            writeWithRecordImagesAhead(out, writeAll);
        else
            writeAll(out);
    }
    threadCounter(state);
}
BENCHMARK(BM_SaveDifferingRastersAgain)
    ->ArgNames({"rasters", "w", "h", "ahead"})
    ->Apply([](benchmark::internal::Benchmark* b) { differingArgs(b, true); });

void BM_PeerPngDecodeRasters(benchmark::State& state)
{
    const PinnedThreads pinned;
    std::vector<QByteArray> pngs;
    for (const Raster& r : differingRasters(state)) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "png").write(r.toQImage());
        pngs.push_back(png);
    }
    for (auto _ : state) {
        std::vector<QImage> images;
        for (const QByteArray& png : pngs) {
            QBuffer buffer;
            buffer.setData(png);
            buffer.open(QIODevice::ReadOnly);
            images.push_back(QImageReader(&buffer, "png").read());
        }
        benchmark::DoNotOptimize(images.front().constBits());
    }
    threadCounter(state);
}
BENCHMARK(BM_PeerPngDecodeRasters)
    ->ArgNames({"rasters", "w", "h"})
    ->Apply([](benchmark::internal::Benchmark* b) { differingArgs(b, false); });

void BM_OpenDifferingRasters(benchmark::State& state)
{
    const PinnedThreads pinned;
    timeOpening(state, differingRasters(state));
    threadCounter(state);
}
BENCHMARK(BM_OpenDifferingRasters)
    ->ArgNames({"rasters", "w", "h"})
    ->Apply([](benchmark::internal::Benchmark* b) { differingArgs(b, false); });

// A first open of the differing rasters from a file, as a project's open
// reads them: one after another on the reading thread (ahead 0), or with
// their images decoded ahead on worker threads from a scan of the file
// (ahead 1).
void BM_OpenDifferingRastersFromFile(benchmark::State& state)
{
    const PinnedThreads pinned;
    QTemporaryFile file;
    file.open();
    {
        const std::vector<Raster> rasters = differingRasters(state);
        QDataStream out(&file);
        for (const Raster& r : rasters)
            out << r;
    }
    file.flush();
    const QString path = file.fileName();
    const quint64 takenBefore = recordReadAheadFigures().taken;
    for (auto _ : state) {
        state.PauseTiming();
        forgetKeptRecordImages();
        state.ResumeTiming();
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        QDataStream stream(&in);
        std::vector<Raster> back(std::size_t(state.range(0)));
        const auto readAll = [&] {
            for (Raster& r : back)
                stream >> r;
        };
        if (state.range(3) != 0)
            readWithRecordImagesAhead(path, readAll);
        else
            readAll();
        benchmark::DoNotOptimize(back.front().pixelData());
    }
    state.counters["MB"] = double(file.size()) / 1e6;
    // Images the reads took decoded ahead, per read.
    state.counters["taken"] =
        double(recordReadAheadFigures().taken - takenBefore) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    threadCounter(state);
}
BENCHMARK(BM_OpenDifferingRastersFromFile)
    ->ArgNames({"rasters", "w", "h", "ahead"})
    ->Apply([](benchmark::internal::Benchmark* b) { differingArgs(b, true); });

} // namespace bench_raster_record
