// Levels on the histogram and two raster processes on a 3840 x 2160
// raster: the levels node uncut (one strip) and cut for every hardware
// thread beside a plain single-threaded 256-entry lookup loop that also
// counts; resize at 50 % and 200 % (with the strip rule's own figure, one
// strip, or a four-thread machine's strips) beside pixman's bilinear
// scaling and QImage::scaled; gradient remap beside a plain lookup loop.
// Figures are pixels of the input per second (Mpx/s in the
// "items_per_second" column).

#include "bench/pixels/pixel_bench.h"
#include "bench/studio/bench_application.h"

#include "plugins/pixels/nodes/histogram_data.h"
#include "plugins/pixels/nodes/histogram_node.h"
#include "plugins/pixels/process/process_gradient_remap.h"
#include "plugins/pixels/process/process_resize.h"

#include "kernel/paint/gradient.h"

#include <benchmark/benchmark.h>

#include <QImage>

#ifdef KREL_HAVE_PIXMAN
#include <pixman.h>
#endif

#include <array>
#include <memory>

namespace krel {
namespace bench_levels {

using namespace krel::pixels;

// A tenth of each side in the smoke run.
const unsigned kWidth = bench::isSmokeRun() ? 384 : 3840;
const unsigned kHeight = bench::isSmokeRun() ? 216 : 2160;

const Raster& source(PixelFormat format)
{
    static std::unique_ptr<Raster> colour(test::randomRaster(kWidth, kHeight, RGBA8, 7));
    static std::unique_ptr<Raster> grey(test::randomRaster(kWidth, kHeight, Gray8, 7));
    return format == Gray8 ? *grey : *colour;
}

void setLevels(Node* node)
{
    node->setParameterValue(HistogramNode::MinParameter, 10.0);
    node->setParameterValue(HistogramNode::MidParameter, 40.0);
    node->setParameterValue(HistogramNode::MaxParameter, 90.0);
}

// range(0): the threads the strip rule plans for (1, 4, or 0 for the
// platform's figure). Each pass builds its graph outside the timing, so
// every timed run evaluates the node.
void runLevels(benchmark::State& state, PixelFormat format)
{
    bench::ensureApplication();
    bench::useStripThreads(state);
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<test::PixelGraph>(HistogramNode::IdType, new Raster(source(format)));
        setLevels(g->node);
        bench::timeGraphPass(state, std::move(g));
    }
    setStripThreadCount(-1);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kWidth * kHeight);
}

void BM_Levels_BGRA8(benchmark::State& state)
{
    runLevels(state, RGBA8);
}
BENCHMARK(BM_Levels_BGRA8)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Levels_Gray8(benchmark::State& state)
{
    runLevels(state, Gray8);
}
BENCHMARK(BM_Levels_Gray8)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// One thread, no node, no strips: count each pixel and look its channels
// up in a 256-entry table.
void runPlainLevels(benchmark::State& state, PixelFormat format)
{
    HistogramData data;
    data.min = 0.1;
    data.mid = 0.4;
    data.max = 0.9;
    const HistogramLevels levels = HistogramLevels::fromData(data);
    std::array<std::uint8_t, 256> table {};
    for (int v = 0; v < 256; ++v)
        table[std::size_t(v)] = levels.curve(v);
    const unsigned channels = format == Gray8 ? 1 : 4;
    for (auto _ : state) {
        state.PauseTiming();
        Raster r(source(format));
        state.ResumeTiming();
        std::array<qint64, 256> counts {};
        for (unsigned y = 0; y < kHeight; ++y) {
            std::uint8_t* p = r.pixelData() + std::size_t(y) * r.scanWidth();
            for (unsigned x = 0; x < kWidth; ++x, p += channels) {
                if (channels == 1) {
                    ++counts[p[0]];
                    p[0] = table[p[0]];
                } else if (p[3] != 0) {
                    ++counts[std::size_t((p[0] + p[1] + p[2]) / 3)];
                    p[0] = table[p[0]];
                    p[1] = table[p[1]];
                    p[2] = table[p[2]];
                }
            }
        }
        benchmark::DoNotOptimize(counts);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kWidth * kHeight);
}

void BM_PlainLevelsLookup_BGRA8(benchmark::State& state)
{
    runPlainLevels(state, RGBA8);
}
BENCHMARK(BM_PlainLevelsLookup_BGRA8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainLevelsLookup_Gray8(benchmark::State& state)
{
    runPlainLevels(state, Gray8);
}
BENCHMARK(BM_PlainLevelsLookup_Gray8)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0): the scale in percent.
void BM_ResizeProcess(benchmark::State& state)
{
    bench::ensureApplication();
    ProcessResize resize;
    QHash<unsigned int, QVariant> values = resize.parameterValues();
    const double percent = double(state.range(0));
    values[ProcessResize::PercentParameter] = QVariant::fromValue(point_d(percent, percent));
    for (auto _ : state)
        benchmark::DoNotOptimize(resize.process(source(RGBA8), values));
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_ResizeProcess)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0): the scale in percent; range(1): the threads the strip rule
// plans for (1: one strip; 4: the strips of a four-thread machine).
void BM_ResizeProcessStrips(benchmark::State& state)
{
    bench::ensureApplication();
    setStripThreadCount(int(state.range(1)));
    ProcessResize resize;
    QHash<unsigned int, QVariant> values = resize.parameterValues();
    const double percent = double(state.range(0));
    values[ProcessResize::PercentParameter] = QVariant::fromValue(point_d(percent, percent));
    for (auto _ : state)
        benchmark::DoNotOptimize(resize.process(source(RGBA8), values));
    setStripThreadCount(-1);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_ResizeProcessStrips)
    ->Args({50, 1})
    ->Args({50, 4})
    ->Args({200, 1})
    ->Args({200, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ResizeQImageScaled(benchmark::State& state)
{
    const QImage image = source(RGBA8).toQImage();
    const int w = int(kWidth * state.range(0) / 100);
    const int h = int(kHeight * state.range(0) / 100);
    for (auto _ : state)
        benchmark::DoNotOptimize(image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_ResizeQImageScaled)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef KREL_HAVE_PIXMAN
void BM_ResizePixmanBilinear(benchmark::State& state)
{
    const Raster& input = source(RGBA8);
    const int w = int(kWidth * state.range(0) / 100);
    const int h = int(kHeight * state.range(0) / 100);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(kWidth), int(kHeight),
                                                   reinterpret_cast<uint32_t*>(const_cast<std::uint8_t*>(input.pixelData())),
                                                   int(input.scanWidth()));
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(kWidth) / w),
                                pixman_double_to_fixed(double(kHeight) / h));
    pixman_image_set_transform(src, &scale);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) {
        // A new destination each time, as the process makes a new raster.
        pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, nullptr, 0);
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h);
        benchmark::DoNotOptimize(pixman_image_get_data(dst));
        pixman_image_unref(dst);
    }
    pixman_image_unref(src);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_ResizePixmanBilinear)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// range(0): the threads the strip rule plans for, as for the levels.
void BM_GradientRemapProcess(benchmark::State& state)
{
    bench::ensureApplication();
    bench::useStripThreads(state);
    ProcessGradientRemap remap;
    const QHash<unsigned int, QVariant> values = remap.parameterValues();
    for (auto _ : state)
        benchmark::DoNotOptimize(remap.process(source(RGBA8), values));
    setStripThreadCount(-1);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_GradientRemapProcess)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// One thread: luminance to a 256-entry table of premultiplied colours,
// scaled by the pixel's alpha, into a new raster.
void BM_PlainRemapLookup(benchmark::State& state)
{
    const Gradient gradient;
    std::array<std::array<float, 4>, 256> table {};
    for (int i = 0; i < 256; ++i) {
        const Color c = gradient.colorAtPosition(double(i) / 255.0).convertedTo(Color::RGB);
        table[std::size_t(i)] = {float(c.blue()), float(c.green()), float(c.red()), float(c.alpha())};
    }
    const Raster& input = source(RGBA8);
    for (auto _ : state) {
        Raster out(kWidth, kHeight, RGBA8, Color());
        for (unsigned y = 0; y < kHeight; ++y) {
            const std::uint8_t* p = input.pixelData() + std::size_t(y) * input.scanWidth();
            std::uint8_t* q = out.pixelData() + std::size_t(y) * out.scanWidth();
            for (unsigned x = 0; x < kWidth; ++x, p += 4, q += 4) {
                const float a = p[3] / 255.0f;
                if (a <= 0.0f)
                    continue;
                const float scale = a < 1.0f ? 1.0f / (255.0f * a) : 1.0f / 255.0f;
                const float l = 0.21f * p[2] * scale + 0.72f * p[1] * scale + 0.07f * p[0] * scale;
                const auto& c = table[std::size_t(std::min(255, int(255.0f * l)))];
                const float alpha = a * c[3];
                q[0] = std::uint8_t(c[0] * alpha * 255.0f);
                q[1] = std::uint8_t(c[1] * alpha * 255.0f);
                q[2] = std::uint8_t(c[2] * alpha * 255.0f);
                q[3] = std::uint8_t(alpha * 255.0f);
            }
        }
        benchmark::DoNotOptimize(out.pixelData());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_PlainRemapLookup)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace bench_levels
} // namespace krel
