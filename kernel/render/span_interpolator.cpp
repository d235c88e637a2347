/*
 * Fills two arrays with the shifted integer values of a pair of stepped lines, and leaves both
 * LineSteps advanced by n points so that a later call can carry on from there. stepLines takes the
 * eight-lane route where AVX2 is present and not switched off, otherwise the scalar loop. The
 * scalar loop also serves the vector route for short runs, lines that fail laneSafe, and leftover
 * points.
 */
#include "kernel/render/span_interpolator.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#if defined(__x86_64__) || defined(_M_X64)
#define KREL_LINE_STEPS_X86 1
#include "kernel/render/line_lanes.h"
#endif

namespace krel {

namespace {

void stepLinesScalar(LineSteps& x, LineSteps& y, int* xs, int* ys, unsigned n, int shift)
{
    // Values are read before the step, so the first output is the state passed in. The shift
    // rounds down: -300 shifted by 8 gives -2.
    for (unsigned i = 0; i < n; ++i) {
        xs[i] = x.y >> shift;
        ys[i] = y.y >> shift;
        x.step();
        y.step();
    }
}

#ifdef KREL_LINE_STEPS_X86

__attribute__((target("avx2"))) void stepLinesAvx2(LineSteps& x, LineSteps& y, int* xs, int* ys, unsigned n,
                                                   int shift)
{
    using namespace line_lanes;
    if (n < 16 || !laneSafe(x, n) || !laneSafe(y, n)) {
        stepLinesScalar(x, y, xs, ys, n, shift);
        return;
    }
    EightLanes lx = startLanes(x);
    EightLanes ly = startLanes(y);
    const __m128i count = _mm_cvtsi32_si128(shift);
    unsigned i = 0;
    for (; i + 8 <= n; i += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(xs + i), _mm256_sra_epi32(lx.y, count));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(ys + i), _mm256_sra_epi32(ly.y, count));
        stepLanes(lx);
        stepLanes(ly);
    }
    // Lane 0 now stands at point i.
    storeLaneZero(lx, x);
    storeLaneZero(ly, y);
    // With n = 20 the lanes write 16 points and this writes the last 4, going on from the state
    // just stored.
    stepLinesScalar(x, y, xs + i, ys + i, n - i, shift);
}

bool lineStepsHaveAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#endif

std::atomic<bool> g_lineStepsScalarOnly {false};

} // namespace

void stepLines(LineSteps& x, LineSteps& y, int* xs, int* ys, unsigned n, int shift)
{
#ifdef KREL_LINE_STEPS_X86
    static const bool avx2 = lineStepsHaveAvx2();
    if (avx2 && !g_lineStepsScalarOnly.load(std::memory_order_relaxed)) {
        stepLinesAvx2(x, y, xs, ys, n, shift);
        return;
    }
#endif
    stepLinesScalar(x, y, xs, ys, n, shift);
}

void forceScalarLineSteps(bool scalar)
{
    g_lineStepsScalarOnly.store(scalar, std::memory_order_relaxed);
}

} // namespace krel
