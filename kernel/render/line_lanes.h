#pragma once
// A line interpolator stepped eight points at a time in AVX2 registers, for
// the vector routes of the span generators (x86-64 builds only; callers
// check the processor before calling).
//
// Lane j starts j points ahead of the line. A step of eight points adds
// eight whole steps plus the whole part of eight remainders, and carries
// what is left of them as one step carries its remainder: the lanes hold
// exactly what stepping one point at a time gives.

#include "kernel/render/span_interpolator.h"

#include <cstdint>
#include <cstdlib>
#include <immintrin.h>

namespace krel::line_lanes {

struct EightLanes {
    __m256i y;
    __m256i mod;
    __m256i rem;
    __m256i lft;
    __m256i cnt;
};

// Whether eight lanes can step `n` points of the line (and eight past
// them) without leaving an int; lines of enormous steps stay with the
// one-step route.
inline bool laneSafe(const LineSteps& s, unsigned n)
{
    if (s.cnt <= 0 || s.cnt > (1 << 27) || s.rem < 0 || s.rem > s.cnt)
        return false;
    const std::int64_t reach =
        std::llabs(std::int64_t(s.y)) + (std::int64_t(n) + 16) * (std::llabs(std::int64_t(s.lft)) + 1);
    return reach < (std::int64_t(1) << 30);
}

// Where `Lanes` lanes start (lane j j points ahead of the line) and what
// one step of all of them adds: the whole part and the remainder of
// `Lanes` steps.
template <int Lanes>
struct LaneStart {
    alignas(64) int ys[Lanes];
    alignas(64) int mods[Lanes];
    int rem;
    int lft;

    explicit LaneStart(LineSteps s)
    {
        for (int j = 0; j < Lanes; ++j) {
            ys[j] = s.y;
            mods[j] = s.mod;
            s.step();
        }
        // laneSafe keeps these within 32 bits: rem is at most cnt, which
        // is at most 1 << 27.
        const unsigned remAll = unsigned(s.rem) * unsigned(Lanes);
        const unsigned cnt = unsigned(s.cnt);
        rem = int(remAll % cnt);
        lft = s.lft * Lanes + int(remAll / cnt);
    }
};

__attribute__((target("avx2"))) inline EightLanes startLanes(LineSteps s)
{
    const LaneStart<8> start(s);
    EightLanes lanes;
    lanes.y = _mm256_load_si256(reinterpret_cast<const __m256i*>(start.ys));
    lanes.mod = _mm256_load_si256(reinterpret_cast<const __m256i*>(start.mods));
    lanes.rem = _mm256_set1_epi32(start.rem);
    lanes.lft = _mm256_set1_epi32(start.lft);
    lanes.cnt = _mm256_set1_epi32(s.cnt);
    return lanes;
}
__attribute__((target("avx2"))) inline void stepLanes(EightLanes& l)
{
    l.mod = _mm256_add_epi32(l.mod, l.rem);
    const __m256i over = _mm256_cmpgt_epi32(l.mod, _mm256_setzero_si256());
    l.mod = _mm256_sub_epi32(l.mod, _mm256_and_si256(l.cnt, over));
    l.y = _mm256_sub_epi32(_mm256_add_epi32(l.y, l.lft), over);
}

// Whether every step adds exactly the whole part: no lane carries a
// remainder now or after any step, so the lanes move by `lft` alone.
__attribute__((target("avx2"))) inline bool wholeSteps(const EightLanes& l)
{
    return _mm256_testz_si256(l.rem, l.rem) &&
           _mm256_movemask_epi8(_mm256_cmpgt_epi32(l.mod, _mm256_setzero_si256())) == 0;
}

// Puts the line where lane 0 stands.
__attribute__((target("avx2"))) inline void storeLaneZero(const EightLanes& l, LineSteps& s)
{
    s.y = _mm256_cvtsi256_si32(l.y);
    s.mod = _mm256_cvtsi256_si32(l.mod);
}

} // namespace krel::line_lanes
