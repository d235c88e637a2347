// The raster kernels on every format they take and at small, odd and
// one-row or one-column sizes, each beside a plain single-threaded loop on
// the same format computing the same pixels. The strip rule is held to one
// strip so that both sides run on one thread. Figures are pixels per
// second (Mpx/s in the "items_per_second" column).
//
// range(0): the format (a PixelFormat value); range(1): the size, an index
// into kSizes.

#include "bench/pixels/pixel_bench.h"
#include "bench/studio/bench_application.h"

#include "kernel/raster/mask_blend.h"
#include "kernel/raster/premultiply.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QTransform>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

namespace krel {
namespace bench_pixel_formats {

using namespace krel::pixels;

struct Size {
    unsigned w;
    unsigned h;
};

// The smoke run keeps the shapes and cuts the long sides.
const Size kSizes[] = {
    {17, 13},
    {256, 256},
    bench::isSmokeRun() ? Size {123, 77} : Size {1023, 767},
    bench::isSmokeRun() ? Size {409, 1} : Size {4096, 1},
    bench::isSmokeRun() ? Size {1, 409} : Size {1, 4096},
};

Size sizeOf(const benchmark::State& state)
{
    return kSizes[state.range(1)];
}

PixelFormat formatOf(const benchmark::State& state)
{
    return PixelFormat(state.range(0));
}

// One random raster per format and size, made once.
const Raster& source(PixelFormat format, Size size)
{
    static std::map<std::pair<int, std::pair<unsigned, unsigned>>, std::unique_ptr<Raster>> made;
    std::unique_ptr<Raster>& r = made[{format, {size.w, size.h}}];
    if (!r)
        r.reset(test::randomRaster(size.w, size.h, format, 4242));
    return *r;
}

void processed(benchmark::State& state)
{
    const Size s = sizeOf(state);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * s.w * s.h);
}

// Both sides on one thread.
void oneStrip(const benchmark::State&)
{
    setStripThreadCount(1);
}
void anyStrips(const benchmark::State&)
{
    setStripThreadCount(-1);
}

template <class Fn>
void eachFormatAndSize(benchmark::internal::Benchmark* b, std::initializer_list<PixelFormat> formats)
{
    for (PixelFormat f : formats)
        for (int s = 0; s < int(std::size(kSizes)); ++s)
            b->Args({f, s});
}

#define KREL_FORMAT_BENCH(name, ...)                                                                             \
    BENCHMARK(name)                                                                                               \
        ->Apply([](benchmark::internal::Benchmark* b) { eachFormatAndSize<void>(b, {__VA_ARGS__}); })            \
        ->Setup(oneStrip)                                                                                         \
        ->Teardown(anyStrips)                                                                                     \
        ->Unit(benchmark::kMicrosecond)                                                                           \
        ->UseRealTime()

template <class T>
T* wordsOf(Raster& r, unsigned y)
{
    return reinterpret_cast<T*>(r.pixelData() + std::size_t(y) * r.scanWidth());
}
template <class T>
const T* wordsOf(const Raster& r, unsigned y)
{
    return reinterpret_cast<const T*>(r.pixelData() + std::size_t(y) * r.scanWidth());
}

// Invert: red, green and blue of colour pixels, every grey value.

void BM_Invert(benchmark::State& state)
{
    Raster r(source(formatOf(state), sizeOf(state)));
    for (auto _ : state) {
        if (r.format() == Gray8)
            invertChannels(rasterView<gray8_view>(r));
        else
            invertChannels(rasterView<bgra8_view>(r), InvertSwitches());
        benchmark::ClobberMemory();
    }
    processed(state);
}
KREL_FORMAT_BENCH(BM_Invert, RGBA8, Gray8);

void BM_PlainInvert(benchmark::State& state)
{
    Raster r(source(formatOf(state), sizeOf(state)));
    const bool grey = r.format() == Gray8;
    for (auto _ : state) {
        for (unsigned y = 0; y < r.height(); ++y) {
            std::uint8_t* p = wordsOf<std::uint8_t>(r, y);
            if (grey) {
                for (unsigned x = 0; x < r.width(); ++x)
                    p[x] = std::uint8_t(255 - p[x]);
                continue;
            }
            for (unsigned x = 0; x < r.width() * 4; x += 4) {
                p[x] = std::uint8_t(255 - p[x]);
                p[x + 1] = std::uint8_t(255 - p[x + 1]);
                p[x + 2] = std::uint8_t(255 - p[x + 2]);
            }
        }
        benchmark::ClobberMemory();
    }
    processed(state);
}
KREL_FORMAT_BENCH(BM_PlainInvert, RGBA8, Gray8);

// Black and white: the weighted grey of each pixel into a grey raster of
// the same depth, and the same grey written back into the colour pixels.

template <class T>
void plainGrayscale(const Raster& in, Raster& out, const GrayWeights& w, double limit)
{
    for (unsigned y = 0; y < in.height(); ++y) {
        const T* p = wordsOf<T>(in, y);
        T* o = wordsOf<T>(out, y);
        for (unsigned x = 0; x < in.width(); ++x, p += 4) {
            const double sum = (w.red * double(p[2]) + w.green * double(p[1]) + w.blue * double(p[0])) / 3.0;
            o[x] = T(double(p[3]) * std::min(limit, sum) / limit);
        }
    }
}

void BM_Grayscale(benchmark::State& state)
{
    Raster in(source(formatOf(state), sizeOf(state)));
    const bool wide = in.format() == RGBA16;
    Raster out(in.width(), in.height(), wide ? Gray16 : Gray8, Color());
    for (auto _ : state) {
        if (wide)
            evalGrayscale(rasterView<bgra16_view>(in), rasterView<gray16_view>(out), GrayWeights());
        else
            evalGrayscale(rasterView<bgra8_view>(in), rasterView<gray8_view>(out), GrayWeights());
        benchmark::ClobberMemory();
    }
    processed(state);
}
KREL_FORMAT_BENCH(BM_Grayscale, RGBA8, RGBA16);

void BM_PlainGrayscale(benchmark::State& state)
{
    Raster in(source(formatOf(state), sizeOf(state)));
    const bool wide = in.format() == RGBA16;
    Raster out(in.width(), in.height(), wide ? Gray16 : Gray8, Color());
    for (auto _ : state) {
        if (wide)
            plainGrayscale<std::uint16_t>(in, out, GrayWeights(), 65535.0);
        else
            plainGrayscale<std::uint8_t>(in, out, GrayWeights(), 255.0);
        benchmark::ClobberMemory();
    }
    processed(state);
}
KREL_FORMAT_BENCH(BM_PlainGrayscale, RGBA8, RGBA16);

template <class T>
void plainColor(Raster& r, const GrayWeights& w, double limit)
{
    for (unsigned y = 0; y < r.height(); ++y) {
        T* p = wordsOf<T>(r, y);
        for (unsigned x = 0; x < r.width(); ++x, p += 4) {
            const double a = double(p[3]) / limit;
            double red = double(p[2]) / limit;
            double green = double(p[1]) / limit;
            double blue = double(p[0]) / limit;
            if (a > 0.0 && a < 1.0) {
                red /= a;
                green /= a;
                blue /= a;
            }
            const double t = std::min(1.0, w.red * red + w.green * green + w.blue * blue);
            p[0] = p[1] = p[2] = T(a * t * limit);
        }
    }
}

void BM_GrayColor(benchmark::State& state)
{
    Raster r(source(formatOf(state), sizeOf(state)));
    for (auto _ : state) {
        if (r.format() == RGBA16)
            evalColor(rasterView<bgra16_view>(r), GrayWeights());
        else
            evalColor(rasterView<bgra8_view>(r), GrayWeights());
        benchmark::ClobberMemory();
    }
    processed(state);
}
KREL_FORMAT_BENCH(BM_GrayColor, RGBA8, RGBA16);

void BM_PlainGrayColor(benchmark::State& state)
{
    Raster r(source(formatOf(state), sizeOf(state)));
    for (auto _ : state) {
        if (r.format() == RGBA16)
            plainColor<std::uint16_t>(r, GrayWeights(), 65535.0);
        else
            plainColor<std::uint8_t>(r, GrayWeights(), 255.0);
        benchmark::ClobberMemory();
    }
    processed(state);
}
KREL_FORMAT_BENCH(BM_PlainGrayColor, RGBA8, RGBA16);

// Extract channel: channel 1 (green) of colour pixels, the grey itself of
// grey ones, into a new grey raster of the same depth.

void BM_ExtractChannel(benchmark::State& state)
{
    const Raster& in = source(formatOf(state), sizeOf(state));
    for (auto _ : state) {
        std::unique_ptr<Raster> out(extractChannel(in, 1));
        benchmark::DoNotOptimize(out.get());
    }
    processed(state);
}
KREL_FORMAT_BENCH(BM_ExtractChannel, RGBA8, RGB8, RGBA16, RGB16, Gray8, Gray16);

template <class T>
void plainExtract(const Raster& in, unsigned char* out, unsigned channel)
{
    const unsigned n = in.channelCount();
    const unsigned c = n == 1 ? 0 : channel;
    for (unsigned y = 0; y < in.height(); ++y) {
        const T* p = wordsOf<T>(in, y) + c;
        T* o = reinterpret_cast<T*>(out) + std::size_t(y) * in.width();
        for (unsigned x = 0; x < in.width(); ++x)
            o[x] = p[std::size_t(x) * n];
    }
}

void BM_PlainExtractChannel(benchmark::State& state)
{
    const Raster& in = source(formatOf(state), sizeOf(state));
    const bool wide = in.channelSize() == 16;
    for (auto _ : state) {
        std::unique_ptr<unsigned char[]> out(new unsigned char[std::size_t(in.width()) * in.height() * (wide ? 2 : 1)]);
        if (wide)
            plainExtract<std::uint16_t>(in, out.get(), 1);
        else
            plainExtract<std::uint8_t>(in, out.get(), 1);
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
    processed(state);
}
KREL_FORMAT_BENCH(BM_PlainExtractChannel, RGBA8, RGB8, RGBA16, RGB16, Gray8, Gray16);

// Brightness and contrast at +30 % brightness and contrast 1.2: the level
// sum and offset, then each level stretched about a third of the mean.
// Both sides start each pass from the random pixels again (a copy both
// pay for): run on their own output the levels would soon all be 255.

void BM_BrightnessContrast(benchmark::State& state)
{
    const Raster& in = source(formatOf(state), sizeOf(state));
    Raster r(in);
    for (auto _ : state) {
        r.copyFrom(in);
        if (r.format() == Gray8)
            evalBrightnessContrast(rasterView<gray8_view>(r), 0.3, 1.2);
        else
            evalBrightnessContrast(rasterView<bgra8_view>(r), 0.3, 1.2);
        benchmark::ClobberMemory();
    }
    processed(state);
}
KREL_FORMAT_BENCH(BM_BrightnessContrast, RGBA8, Gray8);

void BM_PlainBrightnessContrast(benchmark::State& state)
{
    const Raster& in = source(formatOf(state), sizeOf(state));
    Raster r(in);
    const unsigned step = r.format() == Gray8 ? 1 : 4;
    const unsigned channels = r.format() == Gray8 ? 1 : 3;
    const int k = int(0.3 * 255.0);
    for (auto _ : state) {
        r.copyFrom(in);
        std::uint64_t sum = 0;
        for (unsigned y = 0; y < r.height(); ++y) {
            std::uint8_t* p = wordsOf<std::uint8_t>(r, y);
            for (unsigned x = 0; x < r.width() * step; x += step)
                for (unsigned c = 0; c < channels; ++c) {
                    sum += p[x + c];
                    p[x + c] = std::uint8_t(std::min(255, p[x + c] + k));
                }
        }
        const double pivot = double(sum) * (3.0 / channels) / (double(r.width()) * r.height() * 3.0) / 3.0;
        std::uint8_t table[256];
        for (int v = 0; v < 256; ++v) {
            const double e = (v - pivot) * 1.2 + pivot;
            table[v] = e > 255.0 ? 255 : e < 0.0 ? 0 : std::uint8_t(e);
        }
        for (unsigned y = 0; y < r.height(); ++y) {
            std::uint8_t* p = wordsOf<std::uint8_t>(r, y);
            for (unsigned x = 0; x < r.width() * step; x += step)
                for (unsigned c = 0; c < channels; ++c)
                    p[x + c] = table[p[x + c]];
        }
        benchmark::ClobberMemory();
    }
    processed(state);
}
KREL_FORMAT_BENCH(BM_PlainBrightnessContrast, RGBA8, Gray8);

// Offset by (5, 3) pixels (less on a side shorter than that) into a
// second raster: rows of bytes moved.

int offsetX(const Raster& r)
{
    return int(std::min(5u, r.width() - 1));
}
int offsetY(const Raster& r)
{
    return int(std::min(3u, r.height() - 1));
}

void BM_Offset(benchmark::State& state)
{
    Raster in(source(formatOf(state), sizeOf(state)));
    Raster out(in.width(), in.height(), in.format(), Color());
    for (auto _ : state) {
        if (in.format() == Gray8)
            offsetRaster(rasterView<gray8_view>(in), rasterView<gray8_view>(out), offsetX(in), offsetY(in));
        else
            offsetRaster(rasterView<bgra8_view>(in), rasterView<bgra8_view>(out), offsetX(in), offsetY(in));
        benchmark::ClobberMemory();
    }
    processed(state);
}
KREL_FORMAT_BENCH(BM_Offset, RGBA8, Gray8);

void BM_PlainOffset(benchmark::State& state)
{
    Raster in(source(formatOf(state), sizeOf(state)));
    Raster out(in.width(), in.height(), in.format(), Color());
    const std::size_t pitch = in.pitch();
    for (auto _ : state) {
        // Output pixel (x, y) is input pixel (x + dx, y + dy), wrapped round.
        const unsigned dx = unsigned(offsetX(in));
        const unsigned dy = unsigned(offsetY(in));
        for (unsigned y = 0; y < in.height(); ++y) {
            const unsigned char* p = wordsOf<unsigned char>(in, (y + dy) % in.height());
            unsigned char* o = wordsOf<unsigned char>(out, y);
            std::memcpy(o, p + dx * pitch, (in.width() - dx) * pitch);
            std::memcpy(o + (in.width() - dx) * pitch, p, dx * pitch);
        }
        benchmark::ClobberMemory();
    }
    processed(state);
}
KREL_FORMAT_BENCH(BM_PlainOffset, RGBA8, Gray8);

// Pixelate in 10 x 10 blocks: every pixel takes the top-left pixel of its
// block.

void BM_Pixelate(benchmark::State& state)
{
    Raster r(source(formatOf(state), sizeOf(state)));
    for (auto _ : state) {
        if (r.format() == Gray8)
            pixelateView(rasterView<gray8_view>(r), 10, 10);
        else
            pixelateView(rasterView<bgra8_view>(r), 10, 10);
        benchmark::ClobberMemory();
    }
    processed(state);
}
KREL_FORMAT_BENCH(BM_Pixelate, RGBA8, Gray8);

template <class T>
void plainBlocks(Raster& r)
{
    for (unsigned y = 0; y < r.height(); ++y) {
        const T* top = wordsOf<T>(r, y / 10 * 10);
        T* p = wordsOf<T>(r, y);
        for (unsigned x = 0; x < r.width(); ++x)
            p[x] = top[x / 10 * 10];
    }
}

void BM_PlainPixelate(benchmark::State& state)
{
    Raster r(source(formatOf(state), sizeOf(state)));
    for (auto _ : state) {
        if (r.format() == Gray8)
            plainBlocks<std::uint8_t>(r);
        else
            plainBlocks<std::uint32_t>(r);
        benchmark::ClobberMemory();
    }
    processed(state);
}
KREL_FORMAT_BENCH(BM_PlainPixelate, RGBA8, Gray8);

// A three-channel raster widened to four channels, as every kind's input
// is before its kernels read it, beside a plain loop into a new buffer.

void BM_WidenChannels(benchmark::State& state)
{
    const Raster& in = source(formatOf(state), sizeOf(state));
    for (auto _ : state) {
        std::unique_ptr<Raster> wide(withAlphaChannel(in));
        benchmark::DoNotOptimize(wide->pixelData());
    }
    processed(state);
}
KREL_FORMAT_BENCH(BM_WidenChannels, RGB8, RGB16);

template <class T>
void plainWiden(const Raster& in, T* out)
{
    for (unsigned y = 0; y < in.height(); ++y) {
        const T* p = wordsOf<T>(in, y);
        T* o = out + std::size_t(y) * in.width() * 4;
        for (unsigned x = 0; x < in.width(); ++x) {
            o[4 * x] = p[3 * x];
            o[4 * x + 1] = p[3 * x + 1];
            o[4 * x + 2] = p[3 * x + 2];
            o[4 * x + 3] = T(~T(0));
        }
    }
}

void BM_PlainWidenChannels(benchmark::State& state)
{
    const Raster& in = source(formatOf(state), sizeOf(state));
    const std::size_t words = std::size_t(in.width()) * in.height() * 4;
    for (auto _ : state) {
        if (in.format() == RGB8) {
            std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[words]);
            plainWiden(in, out.get());
            benchmark::DoNotOptimize(out.get());
        } else {
            std::unique_ptr<std::uint16_t[]> out(new std::uint16_t[words]);
            plainWiden(in, out.get());
            benchmark::DoNotOptimize(out.get());
        }
        benchmark::ClobberMemory();
    }
    processed(state);
}
KREL_FORMAT_BENCH(BM_PlainWidenChannels, RGB8, RGB16);

// Transform pixels on every format it paints, scaled by 200 % about the
// centre (range(2) 0) or rotated by 30 degrees (range(2) 1), beside
// QImage's smooth transform of the same pixels in the image format Qt
// paints that depth in: ARGB32 for 8-bit colour, RGBA64 for 16-bit colour
// and 16-bit grey (as ours, through an alpha channel), Alpha8 for 8-bit
// grey.

void BM_TransformPixels(benchmark::State& state)
{
    bench::ensureApplication();
    const Raster& in = source(formatOf(state), sizeOf(state));
    const bool rotate = state.range(2) == 1;
    const point_d pivot(in.width() / 2.0, in.height() / 2.0);
    for (auto _ : state) {
        std::unique_ptr<Raster> out(transformPixels(in, nullptr, point_d(0, 0), pivot, rotate ? 30.0 : 0.0,
                                                    rotate ? point_d(100, 100) : point_d(200, 200)));
        benchmark::DoNotOptimize(out.get());
    }
    processed(state);
}

QImage peerImage(const Raster& in)
{
    switch (in.format()) {
    case Gray8: {
        QImage a(int(in.width()), int(in.height()), QImage::Format_Alpha8);
        for (unsigned y = 0; y < in.height(); ++y)
            std::memcpy(a.scanLine(int(y)), wordsOf<unsigned char>(in, y), in.width());
        return a;
    }
    case Gray16: {
        QImage a(int(in.width()), int(in.height()), QImage::Format_RGBA64);
        for (unsigned y = 0; y < in.height(); ++y) {
            auto* o = reinterpret_cast<std::uint16_t*>(a.scanLine(int(y)));
            const std::uint16_t* g = wordsOf<std::uint16_t>(in, y);
            for (unsigned x = 0; x < in.width(); ++x) {
                o[4 * x] = o[4 * x + 1] = o[4 * x + 2] = 0;
                o[4 * x + 3] = g[x];
            }
        }
        return a;
    }
    default: return in.toQImage().copy();
    }
}

void BM_QImageTransformed(benchmark::State& state)
{
    bench::ensureApplication();
    const QImage image = peerImage(source(formatOf(state), sizeOf(state)));
    QTransform t;
    if (state.range(2) == 1)
        t.rotate(30.0);
    else
        t.scale(2.0, 2.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(image.transformed(t, Qt::SmoothTransformation));
    processed(state);
}

void transformRows(benchmark::internal::Benchmark* b)
{
    for (PixelFormat f : {RGBA8, RGBA16, Gray8, Gray16})
        for (int s = 0; s < int(std::size(kSizes)); ++s)
            for (int rotate : {0, 1})
                b->Args({f, s, rotate});
}
BENCHMARK(BM_TransformPixels)->Apply(transformRows)->Setup(oneStrip)->Teardown(anyStrips)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_QImageTransformed)->Apply(transformRows)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Whole node passes at 1023 x 767 on every format, beside a copy of the
// raster: the least a node does to give its output, and all that a kind
// does to a format it leaves as it is.

const QByteArray* const kNodeIds[] = {&InvertChannelNode::IdType, &BlackAndWhiteNode::IdType,
                                      &BrightnessContrastNode::IdType, &ExtractChannelNode::IdType,
                                      &SwapRasterChannelNode::IdType, &TintNode::IdType};

void BM_NodePass(benchmark::State& state)
{
    bench::ensureApplication();
    const Raster& in = source(PixelFormat(state.range(1)), kSizes[2]);
    for (auto _ : state) {
        state.PauseTiming();
        bench::timeGraphPass(state, std::make_unique<test::PixelGraph>(*kNodeIds[state.range(0)], new Raster(in)));
    }
    state.SetLabel(kNodeIds[state.range(0)]->constData());
    state.SetItemsProcessed(std::int64_t(state.iterations()) * in.width() * in.height());
}
BENCHMARK(BM_NodePass)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {RGBA8, RGB8, RGBA16, RGB16, Gray8, Gray16}})
    ->Setup(oneStrip)
    ->Teardown(anyStrips)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_PlainCopy(benchmark::State& state)
{
    const Raster& in = source(PixelFormat(state.range(0)), kSizes[2]);
    for (auto _ : state) {
        std::unique_ptr<Raster> copy(new Raster(in));
        benchmark::DoNotOptimize(copy->pixelData());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * in.width() * in.height());
}
BENCHMARK(BM_PlainCopy)
    ->ArgsProduct({{RGBA8, RGB8, RGBA16, RGB16, Gray8, Gray16}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace bench_pixel_formats
} // namespace krel
