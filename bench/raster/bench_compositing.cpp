// Compositing, resampling and overlays on 4096 x 4096 rasters. The anchor is
// memory bandwidth: BM_Memcpy in bench_raster.cpp copies the same 64 MiB.
// Compositing runs on the calling thread (no strips); overlays run in strips
// on one thread (range 0) and on all the platform's threads (range 1).

#include "kernel/raster/raster.h"
#include "kernel/raster/raster_utilities.h"
#include "kernel/raster/strips.h"

#include <benchmark/benchmark.h>

#ifdef KREL_HAVE_PIXMAN
#include <pixman.h>
#endif

#include <cstdint>

namespace bench_compositing {

using namespace krel;

// Gives 16,777,216 pixels, so 64 MiB at 4 bytes a pixel and 128 MiB at 8.
constexpr unsigned Side = 4096;

// Fills the raster with one straight colour and then multiplies it by alpha: (0.8, 0.5, 0.1) at
// alpha 0.6 ends up near (0.48, 0.30, 0.06). Alpha is the fifth argument of Color, after the fixed
// 0.0. The benchmarks call this before their timed loops, so the fill is not measured.
Raster premultipliedRaster(PixelFormat format, double r, double g, double b, double a)
{
    Raster raster(Side, Side, format, Color(r, g, b, 0.0, a, Color::RGB));
    raster.premultiply();
    return raster;
}

// Counts one full raster per iteration, not the source and destination added together, which keeps
// the rate comparable with a plain copy. The product is 64-bit because at 8 bytes a pixel 16
// iterations already reach 2^31.
void setBytes(benchmark::State& state, PixelFormat format)
{
    const std::int64_t pixelBytes = format == RGBA16 ? 8 : 4;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Side) * Side * pixelBytes);
}

// Range 0: operator number; range 1: channel depth (8 or 16).
void BM_CompositeOperator(benchmark::State& state)
{
    const PixelFormat format = state.range(1) == 16 ? RGBA16 : RGBA8;
    Raster destination = premultipliedRaster(format, 0.2, 0.4, 0.6, 0.9);
    Raster source = premultipliedRaster(format, 0.8, 0.5, 0.1, 0.6);
    for (auto _ : state) {
        // The destination is not refilled between iterations, so each result is the backdrop of
        // the next pass; a refill here would be timed too.
        RasterUtilities::composite_pre(&destination, &source, unsigned(state.range(0)), point_i(0, 0), 1.0);
        // Together with the clobber below, this makes the compiler treat the pixels as read, so
        // the writes cannot be dropped as unused.
        benchmark::DoNotOptimize(destination.pixelData());
        benchmark::ClobberMemory();
    }
    setBytes(state, format);
}
BENCHMARK(BM_CompositeOperator)
    ->ArgNames({"op", "bits"})
    ->Args({3, 8})
    ->Args({14, 8})
    ->Args({12, 8})
    ->Args({15, 8})
    ->Args({17, 8})
    ->Args({23, 8})
    ->Args({3, 16})
    ->Args({14, 16})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Range 0: QPainter composition mode; range 1: channel depth.
void BM_CompositePainter(benchmark::State& state)
{
    const PixelFormat format = state.range(1) == 16 ? RGBA16 : RGBA8;
    Raster destination = premultipliedRaster(format, 0.2, 0.4, 0.6, 0.9);
    Raster source = premultipliedRaster(format, 0.8, 0.5, 0.1, 0.6);
    for (auto _ : state) {
        RasterUtilities::composite(&destination, &source, unsigned(state.range(0)), point_i(0, 0), bounds_i(), 1.0);
        benchmark::DoNotOptimize(destination.pixelData());
        benchmark::ClobberMemory();
    }
    setBytes(state, format);
}
BENCHMARK(BM_CompositePainter)
    ->ArgNames({"mode", "bits"})
    ->Args({SourceOver, 8})
    ->Args({Multiply, 8})
    ->Args({SourceOver, 16})
    ->Args({Multiply, 16})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef KREL_HAVE_PIXMAN
// The same premultiplied 8-bit composite through pixman, for a ratio.
// Range 0: 0 source over, 1 multiply, 2 screen, 3 add (our plus).
void BM_CompositePixman(benchmark::State& state)
{
    Raster destination = premultipliedRaster(RGBA8, 0.2, 0.4, 0.6, 0.9);
    Raster source = premultipliedRaster(RGBA8, 0.8, 0.5, 0.1, 0.6);
    // The image wraps the raster's own pixels without copying them, so the raster must outlive it.
    // Pixman takes the last argument as the row stride in bytes.
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(Side), int(Side),
                                                   reinterpret_cast<uint32_t*>(destination.pixelData()),
                                                   int(destination.scanWidth()));
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(Side), int(Side),
                                                   reinterpret_cast<uint32_t*>(source.pixelData()),
                                                   int(source.scanWidth()));
    // Indexed directly by range 0, so a registration may only pass 0 to 3.
    const pixman_op_t ops[] = {PIXMAN_OP_OVER, PIXMAN_OP_MULTIPLY, PIXMAN_OP_SCREEN, PIXMAN_OP_ADD};
    const pixman_op_t op = ops[state.range(0)];
    // The backdrop changes from pass to pass here as well: with source over, alpha goes from 0.9
    // to 0.6 + 0.9 * 0.4 = 0.96, then to 0.984.
    for (auto _ : state) {
        pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, int(Side), int(Side));
        benchmark::DoNotOptimize(destination.pixelData());
        benchmark::ClobberMemory();
    }
    // Releases only the pixman wrappers; the pixel memory stays with the two rasters.
    pixman_image_unref(src);
    pixman_image_unref(dst);
    setBytes(state, RGBA8);
}
// Under this label 0 is source over and 1 is multiply, so it reads as a flag; the next
// registration shows the table index as a mode.
BENCHMARK(BM_CompositePixman)->ArgNames({"multiply"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositePixman)->ArgNames({"mode"})->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// 4096² to 1024² through the bilinear filter into a premultiplied buffer.
void BM_ResampleBilinear(benchmark::State& state)
{
    Raster source = premultipliedRaster(RGBA8, 0.8, 0.5, 0.1, 0.6);
    Raster target(Side / 4, Side / 4, RGBA8, Color(false));
    // Maps source to target coordinates: 4096 * 0.25 = 1024, the target's side.
    const trans_affine quarter = trans_affine::scaling(0.25);
    for (auto _ : state) {
        RasterUtilities::transformRasterToBuffer_pre(&source, target.buffer(), quarter,
                                                     bounds_i(0, 0, int(Side), int(Side)),
                                                     RasterUtilities::Bilinear);
        benchmark::DoNotOptimize(target.pixelData());
        benchmark::ClobberMemory();
    }
    // The rate counts the 64 MiB source, not the 4 MiB written to the target.
    setBytes(state, RGBA8);
}
BENCHMARK(BM_ResampleBilinear)->Unit(benchmark::kMillisecond)->UseRealTime();

// Premultiplied RGBA8 overlay; range 0: 0 one thread, 1 all threads.
void BM_Overlay(benchmark::State& state)
{
    // The setting outlives this function, so it is put back to -1 at the end; otherwise a
    // one-thread run would carry over into later strip work.
    setStripThreadCount(state.range(0) == 0 ? 1 : -1);
    Raster destination = premultipliedRaster(RGBA8, 0.2, 0.4, 0.6, 0.9);
    Raster source = premultipliedRaster(RGBA8, 0.8, 0.5, 0.1, 0.6);
    source.setIsPremultiplied(true);
    for (auto _ : state) {
        RasterUtilities::overlay(&source, &destination);
        benchmark::DoNotOptimize(destination.pixelData());
        benchmark::ClobberMemory();
    }
    setBytes(state, RGBA8);
    // Read before the reset below, while the setting of this run still holds.
    state.counters["threads"] = state.range(0) == 0 ? 1 : stripThreadCount();
    setStripThreadCount(-1);
}
// Wall-clock time matters here, since CPU time of the calling thread would miss the work done on
// other threads.
BENCHMARK(BM_Overlay)->ArgNames({"all_threads"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace bench_compositing
