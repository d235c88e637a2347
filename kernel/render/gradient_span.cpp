#include "kernel/render/gradient_span.h"

#include <atomic>

#if defined(__x86_64__) || defined(_M_X64)
#define KREL_GRADIENT_X86 1
#include "kernel/render/line_lanes.h"
#endif

namespace krel {

namespace gradient_detail {

namespace {

void radialValuesScalar(const int* x, const int* y, int* values, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        values[i] = gradient_radial::calculate(x[i], y[i], 0);
}

#ifdef KREL_GRADIENT_X86

// Eight points at a time while both coordinates stay within 15 bits (so
// that the sum of squares is a positive 32-bit value): the highest bit
// comes from the exponent of the value as a float, moved down by one
// where the conversion rounded up to the next power of two, and the root
// is the table's entry shifted exactly as tableSqrt shifts it. The table
// holds sqrt(i) * 2048 rounded to the nearest integer for i below 1024,
// which the float square root, scaled and rounded, gives for every one of
// those i (the tests compare all of them). Other points take the scalar
// formula.
// The values of eight points whose coordinates lie within 15 bits.
__attribute__((target("avx2"))) inline __m256i radialNarrow(__m256i x, __m256i y)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi32(1);
    // Signed 16-bit pairs: the multiply-add squares and sums them.
    const __m256i pair = _mm256_blend_epi16(x, _mm256_slli_epi32(y, 16), 0xAA);
    const __m256i v = _mm256_madd_epi16(pair, pair);
    const __m256i exponent = _mm256_srli_epi32(_mm256_castps_si256(_mm256_cvtepi32_ps(v)), 23);
    __m256i bit = _mm256_sub_epi32(exponent, _mm256_set1_epi32(127));
    // A zero value has no bit: the shift below is then out of range and
    // gives zero, which is below every value.
    bit = _mm256_add_epi32(bit, _mm256_cmpgt_epi32(_mm256_sllv_epi32(one, bit), v));
    const __m256i over = _mm256_max_epi32(_mm256_sub_epi32(bit, _mm256_set1_epi32(9)), zero);
    const __m256i k = _mm256_srli_epi32(_mm256_add_epi32(over, one), 1);
    const __m256i index = _mm256_srlv_epi32(v, _mm256_add_epi32(k, k));
    const __m256 scaled = _mm256_mul_ps(_mm256_sqrt_ps(_mm256_cvtepi32_ps(index)), _mm256_set1_ps(2048.0f));
    const __m256i root = _mm256_cvttps_epi32(_mm256_add_ps(scaled, _mm256_set1_ps(0.5f)));
    return _mm256_srlv_epi32(root, _mm256_sub_epi32(_mm256_set1_epi32(11), k));
}

// The values of eight points, or false when a coordinate is too wide.
__attribute__((target("avx2"))) inline bool radialEight(__m256i x, __m256i y, __m256i& value)
{
    const __m256i ax = _mm256_abs_epi32(x);
    const __m256i ay = _mm256_abs_epi32(y);
    // abs leaves INT_MIN negative; as an unsigned magnitude it is wide too.
    const __m256i inRange = _mm256_cmpeq_epi32(
        _mm256_and_si256(_mm256_or_si256(ax, ay), _mm256_set1_epi32(~0x7FFF)), _mm256_setzero_si256());
    if (_mm256_movemask_epi8(inRange) != -1)
        return false;
    value = radialNarrow(x, y);
    return true;
}

// Whether every point of the first `n` of the line, shifted, lies within
// 15 bits: the points move one way only, so the first and the n-th bound
// them.
bool narrowLine(const LineSteps& s, unsigned n, int shift)
{
    const std::int64_t carried = std::int64_t(s.mod) + std::int64_t(n) * s.rem;
    const std::int64_t carries = carried <= 0 ? 0 : (carried + s.cnt - 1) / s.cnt;
    const std::int64_t last = std::int64_t(s.y) + std::int64_t(n) * s.lft + carries;
    auto narrow = [shift](std::int64_t v) {
        const std::int64_t shifted = v >> shift;
        return shifted >= -32767 && shifted <= 32767;
    };
    return narrow(s.y) && narrow(last);
}

__attribute__((target("avx2"))) void radialValuesAvx2(const int* x, const int* y, int* values, unsigned n)
{
    unsigned i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i value;
        if (radialEight(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i)),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + i)), value))
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + i), value);
        else
            radialValuesScalar(x + i, y + i, values + i, 8);
    }
    if (i < n)
        radialValuesScalar(x + i, y + i, values + i, n - i);
}

// The colours of eight values: each value clamped to floor .. ceiling and
// read from the table at its distance from floor. The processor's gather
// instruction is microcoded on several current cores and slower than
// eight plain loads from the small table, so the indices go through
// memory.
__attribute__((target("avx2"))) inline void lookupEight(__m256i value, __m256i floor, __m256i ceiling,
                                                        const std::uint32_t* lut, std::uint32_t* out)
{
    alignas(32) std::uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                       _mm256_sub_epi32(_mm256_min_epi32(_mm256_max_epi32(value, floor), ceiling), floor));
    for (int j = 0; j < 8; ++j)
        out[j] = lut[at[j]];
}

// The colours of points i..n-1 of the lines one at a time, the lines
// standing at point i.
inline void radialColoursOneByOne(LineSteps& x, LineSteps& y, int shift, unsigned i, unsigned n, int low, int high,
                                  const std::uint32_t* lut, std::uint32_t* out)
{
    for (; i < n; ++i) {
        const int value = gradient_radial::calculate(x.y >> shift, y.y >> shift, 0);
        out[i] = lut[std::clamp(value, low - 1, high) - (low - 1)];
        x.step();
        y.step();
    }
}

// The whole span in registers: the lines stepped eight points at a time,
// the values computed and the colours read by value.
__attribute__((target("avx2"))) bool radialColoursAvx2(LineSteps x, LineSteps y, int shift, unsigned n, int low,
                                                       int high, const std::uint32_t* lut, std::uint32_t* out)
{
    using namespace line_lanes;
    if (!laneSafe(x, n) || !laneSafe(y, n))
        return false;
    EightLanes lx = startLanes(x);
    EightLanes ly = startLanes(y);
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m256i floor = _mm256_set1_epi32(low - 1);
    const __m256i ceiling = _mm256_set1_epi32(high);
    alignas(32) int xs[8];
    alignas(32) int ys[8];
    alignas(32) int values[8];
    unsigned i = 0;
    if (narrowLine(x, n, shift) && narrowLine(y, n, shift)) {
        if (wholeSteps(ly) && _mm256_testz_si256(ly.lft, ly.lft)) {
            // A line of the gradient space's x axis (no rotation): y
            // stays where it is along the whole span.
            const __m256i py = _mm256_sra_epi32(ly.y, count);
            for (; i + 8 <= n; i += 8) {
                const __m256i value = radialNarrow(_mm256_sra_epi32(lx.y, count), py);
                stepLanes(lx);
                lookupEight(value, floor, ceiling, lut, out + i);
            }
        }
        for (; i + 8 <= n; i += 8) {
            const __m256i value = radialNarrow(_mm256_sra_epi32(lx.y, count), _mm256_sra_epi32(ly.y, count));
            stepLanes(lx);
            stepLanes(ly);
            lookupEight(value, floor, ceiling, lut, out + i);
        }
    }
    for (; i + 8 <= n; i += 8) {
        const __m256i px = _mm256_sra_epi32(lx.y, count);
        const __m256i py = _mm256_sra_epi32(ly.y, count);
        stepLanes(lx);
        stepLanes(ly);
        __m256i value;
        if (!radialEight(px, py, value)) {
            _mm256_store_si256(reinterpret_cast<__m256i*>(xs), px);
            _mm256_store_si256(reinterpret_cast<__m256i*>(ys), py);
            radialValuesScalar(xs, ys, values, 8);
            value = _mm256_load_si256(reinterpret_cast<const __m256i*>(values));
        }
        lookupEight(value, floor, ceiling, lut, out + i);
    }
    storeLaneZero(lx, x);
    storeLaneZero(ly, y);
    radialColoursOneByOne(x, y, shift, i, n, low, high, lut, out);
    return true;
}

// Sixteen points at a time in 512-bit registers, where the processor has
// them: the same arithmetic as radialNarrow with the highest bit counted
// directly. Only spans whose whole lines lie within 15 bits take it; the
// others go on to the eight-point route.
#define KREL_RADIAL_WIDE_TARGET "avx2,avx512f,avx512bw,avx512cd,avx512vl"
// GCC 12 warns about the undefined start value the 512-bit intrinsics'
// headers give their results before every lane is written (clang has no
// such warning).
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

struct SixteenLanes {
    __m512i y;
    __m512i mod;
    __m512i rem;
    __m512i lft;
    __m512i cnt;
};

__attribute__((target(KREL_RADIAL_WIDE_TARGET))) SixteenLanes startSixteenLanes(LineSteps s)
{
    const line_lanes::LaneStart<16> start(s);
    SixteenLanes lanes;
    lanes.y = _mm512_load_si512(start.ys);
    lanes.mod = _mm512_load_si512(start.mods);
    lanes.rem = _mm512_set1_epi32(start.rem);
    lanes.lft = _mm512_set1_epi32(start.lft);
    lanes.cnt = _mm512_set1_epi32(s.cnt);
    return lanes;
}

__attribute__((target(KREL_RADIAL_WIDE_TARGET))) inline void stepSixteenLanes(SixteenLanes& l)
{
    l.mod = _mm512_add_epi32(l.mod, l.rem);
    const __mmask16 over = _mm512_cmpgt_epi32_mask(l.mod, _mm512_setzero_si512());
    l.mod = _mm512_mask_sub_epi32(l.mod, over, l.mod, l.cnt);
    l.y = _mm512_add_epi32(l.y, l.lft);
    l.y = _mm512_mask_sub_epi32(l.y, over, l.y, _mm512_set1_epi32(-1));
}

__attribute__((target(KREL_RADIAL_WIDE_TARGET))) inline __m512i radialSixteen(__m512i x, __m512i y)
{
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i pair = _mm512_mask_blend_epi16(0xAAAAAAAAu, x, _mm512_slli_epi32(y, 16));
    const __m512i v = _mm512_madd_epi16(pair, pair);
    // A zero value has no bit: -1, which leaves the index and root zero.
    const __m512i bit = _mm512_sub_epi32(_mm512_set1_epi32(31), _mm512_lzcnt_epi32(v));
    const __m512i over = _mm512_max_epi32(_mm512_sub_epi32(bit, _mm512_set1_epi32(9)), _mm512_setzero_si512());
    const __m512i k = _mm512_srli_epi32(_mm512_add_epi32(over, one), 1);
    const __m512i index = _mm512_srlv_epi32(v, _mm512_add_epi32(k, k));
    const __m512 scaled = _mm512_mul_ps(_mm512_sqrt_ps(_mm512_cvtepi32_ps(index)), _mm512_set1_ps(2048.0f));
    const __m512i root = _mm512_cvttps_epi32(_mm512_add_ps(scaled, _mm512_set1_ps(0.5f)));
    return _mm512_srlv_epi32(root, _mm512_sub_epi32(_mm512_set1_epi32(11), k));
}

__attribute__((target(KREL_RADIAL_WIDE_TARGET))) inline void lookupSixteen(__m512i value, __m512i floor,
                                                                          __m512i ceiling, const std::uint32_t* lut,
                                                                          std::uint32_t* out)
{
    alignas(64) std::uint32_t at[16];
    _mm512_store_si512(at, _mm512_sub_epi32(_mm512_min_epi32(_mm512_max_epi32(value, floor), ceiling), floor));
    for (int j = 0; j < 16; ++j)
        out[j] = lut[at[j]];
}

// The span's colours sixteen points at a time and the rest one at a time;
// false, with nothing written, where a line leaves 15 bits.
__attribute__((target(KREL_RADIAL_WIDE_TARGET))) bool radialColoursAvx512(LineSteps x, LineSteps y, int shift,
                                                                          unsigned n, int low, int high,
                                                                          const std::uint32_t* lut,
                                                                          std::uint32_t* out)
{
    // Sixteen lanes reach sixteen points further than eight do.
    if (!line_lanes::laneSafe(x, n + 16) || !line_lanes::laneSafe(y, n + 16) || !narrowLine(x, n, shift) ||
        !narrowLine(y, n, shift))
        return false;
    SixteenLanes lx = startSixteenLanes(x);
    SixteenLanes ly = startSixteenLanes(y);
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m512i floor = _mm512_set1_epi32(low - 1);
    const __m512i ceiling = _mm512_set1_epi32(high);
    // No carry now or later and no whole step: y stays along the span.
    const bool yFixed = _mm512_test_epi32_mask(ly.rem, ly.rem) == 0 && _mm512_test_epi32_mask(ly.lft, ly.lft) == 0 &&
                        _mm512_cmpgt_epi32_mask(ly.mod, _mm512_setzero_si512()) == 0;
    unsigned i = 0;
    if (yFixed) {
        const __m512i py = _mm512_sra_epi32(ly.y, count);
        for (; i + 16 <= n; i += 16) {
            const __m512i value = radialSixteen(_mm512_sra_epi32(lx.y, count), py);
            stepSixteenLanes(lx);
            lookupSixteen(value, floor, ceiling, lut, out + i);
        }
    } else {
        for (; i + 16 <= n; i += 16) {
            const __m512i value = radialSixteen(_mm512_sra_epi32(lx.y, count), _mm512_sra_epi32(ly.y, count));
            stepSixteenLanes(lx);
            stepSixteenLanes(ly);
            lookupSixteen(value, floor, ceiling, lut, out + i);
        }
    }
    x.y = _mm_cvtsi128_si32(_mm512_castsi512_si128(lx.y));
    x.mod = _mm_cvtsi128_si32(_mm512_castsi512_si128(lx.mod));
    y.y = _mm_cvtsi128_si32(_mm512_castsi512_si128(ly.y));
    y.mod = _mm_cvtsi128_si32(_mm512_castsi512_si128(ly.mod));
    radialColoursOneByOne(x, y, shift, i, n, low, high, lut, out);
    return true;
}

#pragma GCC diagnostic pop

bool gradientHasAvx512()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512cd") &&
           __builtin_cpu_supports("avx512vl");
}

// The colours of eight values at a time, as lookupEight reads them.
__attribute__((target("avx2"))) void lookupColoursAvx2(const int* values, unsigned n, int low, int high,
                                                       const std::uint32_t* lut, std::uint32_t* out)
{
    const __m256i floor = _mm256_set1_epi32(low - 1);
    const __m256i ceiling = _mm256_set1_epi32(high);
    unsigned i = 0;
    for (; i + 8 <= n; i += 8) {
        lookupEight(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + i)), floor, ceiling, lut, out + i);
    }
    for (; i < n; ++i)
        out[i] = lut[std::clamp(values[i], low - 1, high) - (low - 1)];
}

bool gradientHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#endif

std::atomic<bool> g_gradientScalarOnly {false};
std::atomic<bool> g_gradientNarrowOnly {false};

} // namespace

void radialValues(const int* x, const int* y, int* values, unsigned n)
{
#ifdef KREL_GRADIENT_X86
    static const bool avx2 = gradientHasAvx2();
    if (avx2 && !g_gradientScalarOnly.load(std::memory_order_relaxed)) {
        radialValuesAvx2(x, y, values, n);
        return;
    }
#endif
    radialValuesScalar(x, y, values, n);
}

void lookupColours(const int* values, unsigned n, int low, int high, const std::uint32_t* lut, std::uint32_t* out)
{
#ifdef KREL_GRADIENT_X86
    static const bool avx2 = gradientHasAvx2();
    if (avx2 && !g_gradientScalarOnly.load(std::memory_order_relaxed)) {
        lookupColoursAvx2(values, n, low, high, lut, out);
        return;
    }
#endif
    for (unsigned i = 0; i < n; ++i)
        out[i] = lut[std::clamp(values[i], low - 1, high) - (low - 1)];
}

bool radialColours(const LineSteps& x, const LineSteps& y, int shift, unsigned n, int low, int high,
                   const std::uint32_t* lut, std::uint32_t* out)
{
#ifdef KREL_GRADIENT_X86
    static const bool avx2 = gradientHasAvx2();
    static const bool avx512 = gradientHasAvx512();
    if (avx512 && !g_gradientScalarOnly.load(std::memory_order_relaxed) &&
        !g_gradientNarrowOnly.load(std::memory_order_relaxed) &&
        radialColoursAvx512(x, y, shift, n, low, high, lut, out))
        return true;
    if (avx2 && !g_gradientScalarOnly.load(std::memory_order_relaxed))
        return radialColoursAvx2(x, y, shift, n, low, high, lut, out);
#endif
    (void)x;
    (void)y;
    (void)shift;
    (void)n;
    (void)low;
    (void)high;
    (void)lut;
    (void)out;
    return false;
}

void forceScalarRadialValues(bool scalar)
{
    g_gradientScalarOnly.store(scalar, std::memory_order_relaxed);
}

void forceEightLaneRadialColours(bool eight)
{
    g_gradientNarrowOnly.store(eight, std::memory_order_relaxed);
}

} // namespace gradient_detail

const gradient_wrapper<gradient_radial> GradientSpanFactory::radial;
const gradient_wrapper<gradient_diamond> GradientSpanFactory::diamond;
const gradient_wrapper<gradient_x> GradientSpanFactory::x;
const gradient_wrapper<gradient_xy> GradientSpanFactory::xy;
const gradient_wrapper<gradient_sqrt_xy> GradientSpanFactory::sqrt_xy;
const gradient_wrapper<gradient_conic> GradientSpanFactory::conic;
const gradient_reflect_wrapper<gradient_radial> GradientSpanFactory::radial_reflect;
const gradient_reflect_wrapper<gradient_diamond> GradientSpanFactory::diamond_reflect;
const gradient_reflect_wrapper<gradient_x> GradientSpanFactory::x_reflect;
const gradient_reflect_wrapper<gradient_xy> GradientSpanFactory::xy_reflect;
const gradient_reflect_wrapper<gradient_sqrt_xy> GradientSpanFactory::sqrt_xy_reflect;
const gradient_reflect_wrapper<gradient_conic> GradientSpanFactory::conic_reflect;
const gradient_repeat_wrapper<gradient_radial> GradientSpanFactory::radial_repeat;
const gradient_repeat_wrapper<gradient_diamond> GradientSpanFactory::diamond_repeat;
const gradient_repeat_wrapper<gradient_x> GradientSpanFactory::x_repeat;
const gradient_repeat_wrapper<gradient_xy> GradientSpanFactory::xy_repeat;
const gradient_repeat_wrapper<gradient_sqrt_xy> GradientSpanFactory::sqrt_xy_repeat;
const gradient_repeat_wrapper<gradient_conic> GradientSpanFactory::conic_repeat;

const gradient_polymorphic_wrapper_base* GradientSpanFactory::spanAdapter(const Gradient& gradient)
{
    switch (gradient.overshoot) {
    case Gradient::Reflect:
        switch (gradient.type) {
        case Gradient::Radial: return &radial_reflect;
        case Gradient::Conic: return &conic_reflect;
        case Gradient::Diamond: return &diamond_reflect;
        case Gradient::SquareRoot: return &sqrt_xy_reflect;
        default: return &x_reflect;
        }
    case Gradient::Repeat:
        switch (gradient.type) {
        case Gradient::Radial: return &radial_repeat;
        case Gradient::Conic: return &conic_repeat;
        case Gradient::Diamond: return &diamond_repeat;
        case Gradient::SquareRoot: return &sqrt_xy_repeat;
        default: return &x_repeat;
        }
    default:
        switch (gradient.type) {
        case Gradient::Radial: return &radial;
        case Gradient::Conic: return &conic;
        case Gradient::Diamond: return &diamond;
        case Gradient::SquareRoot: return &sqrt_xy;
        default: return &x;
        }
    }
}

} // namespace krel
