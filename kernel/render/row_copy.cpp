/*
 * Copies a row of bytes by one of two routes: the library's copy, or unaligned 32-byte AVX2 loads
 * and stores for rows of at least 256 bytes. copyPixelRow decides by length first and then by
 * pixelRowCopyRoute, which combines the processor's capability, detected once, with an override
 * held in an atomic. Both routes leave the same bytes in the destination.
 */
#include "kernel/render/row_copy.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__)
#define KREL_ROW_COPY_X86 1
#include <immintrin.h>
#endif

namespace krel::render_detail {

namespace {

// Below this the library's copy is as quick as a loop of vectors.
constexpr std::size_t VectorFrom = 256;

#ifdef KREL_ROW_COPY_X86

// Needs at least 32 bytes, which the VectorFrom test in copyPixelRow ensures: for a shorter row
// the closing store would begin before `to`. With 300 bytes the first loop copies 256, the second
// brings i to 288, and the closing store covers bytes 268 to 299.
__attribute__((target("avx2"))) void copyRowAvx2(unsigned char* to, const unsigned char* from, std::size_t bytes)
{
    std::size_t i = 0;
    for (; i + 128 <= bytes; i += 128) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + 32));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + 64));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + 96));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i + 32), b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i + 64), c);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i + 96), d);
    }
    for (; i + 32 <= bytes; i += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)));
    // The last bytes as the 32 that end the row: those already written get
    // the same values again.
    if (i < bytes)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + bytes - 32),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + bytes - 32)));
}

int detectedRoute()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? 3 : 0;
}

#else

int detectedRoute()
{
    return 0;
}

#endif

std::atomic<int> g_forcedRoute {-1};

} // namespace

int pixelRowCopyRoute()
{
    static const int detected = detectedRoute();
    const int forced = g_forcedRoute.load(std::memory_order_relaxed);
    // The minimum keeps a forced route within what the processor has: forcing 3 without AVX2 still
    // gives 0.
    return forced >= 0 ? std::min(forced, detected) : detected;
}

void forcePixelRowCopyRoute(int route)
{
    g_forcedRoute.store(route, std::memory_order_relaxed);
}

void copyPixelRow(unsigned char* to, const unsigned char* from, std::size_t bytes)
{
#ifdef KREL_ROW_COPY_X86
    if (bytes >= VectorFrom && pixelRowCopyRoute() == 3) {
        copyRowAvx2(to, from, bytes);
        return;
    }
#endif
    std::memcpy(to, from, bytes);
}

} // namespace krel::render_detail
