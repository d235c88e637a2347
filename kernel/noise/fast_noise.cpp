/*
 * Computes 2-D noise by hashing integer lattice coordinates with a seed, so nothing is stored
 * between samples and equal settings and positions give equal results. GetNoise scales the
 * position by the frequency and sends it either to one basis function or to the fractal loop,
 * which calls the same basis functions once per octave with growing seeds. The fractal sum is
 * scaled by a factor computed in advance from octaves and gain, so a change to either must
 * recompute it, as their setters do. Lattice neighbours are computed in unsigned arithmetic, so
 * they wrap at the ends of the 32-bit range instead of overflowing.
 */
#include "kernel/noise/fast_noise.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace krel {

namespace {

// Integer mixing of a seed and two lattice coordinates into 32 well-spread
// bits.
inline std::uint32_t hash(int seed, std::int32_t x, std::int32_t y)
{
    // Unsigned products wrap by definition, where signed ones would be undefined on overflow. Seed
    // 0 at cell (0, 0) stays 0 through all steps, so that one lattice value is exactly 0.
    std::uint32_t h = std::uint32_t(seed) * 0x9E3779B9u;
    h ^= std::uint32_t(x) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= std::uint32_t(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// A lattice value in [-1, 1).
inline float latticeValue(int seed, std::int32_t x, std::int32_t y)
{
    return float(std::int32_t(hash(seed, x, y))) * (1.0f / 2147483648.0f);
}

// The lattice index of an integer-valued float, wrapped into 32 bits so
// that any finite coordinate has one.
inline std::int32_t lattice(float f)
{
    // Converting a float outside the int range is undefined, so larger values are first reduced
    // modulo 2^32. For example, 2^32 + 512 becomes 512.
    if (f > -2147483648.0f && f < 2147483648.0f)
        return std::int32_t(f);
    double m = std::fmod(double(f), 4294967296.0);
    if (m < 0.0)
        m += 4294967296.0;
    return std::int32_t(std::uint32_t(m));
}

// Eight unit gradient directions.
constexpr float Diag = 0.70710678118654752f;
constexpr float GradX[8] = {1.0f, Diag, 0.0f, -Diag, -1.0f, -Diag, 0.0f, Diag};
constexpr float GradY[8] = {0.0f, Diag, 1.0f, Diag, 0.0f, -Diag, -1.0f, -Diag};

inline float gradDot(int seed, std::int32_t ix, std::int32_t iy, float dx, float dy)
{
    // The top three hash bits pick one of the eight directions.
    const std::uint32_t g = hash(seed, ix, iy) >> 29;
    return GradX[g] * dx + GradY[g] * dy;
}

inline float lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

inline float interpolate(FastNoise::Interp interp, float t)
{
    // All three curves map 0 to 0 and 1 to 1, but the two smooth ones have zero slope at both
    // ends, which hides the cell borders. At 0.25 they give 0.25, 0.15625 and about 0.1035.
    switch (interp) {
    case FastNoise::Linear:
        return t;
    case FastNoise::Hermite:
        return t * t * (3.0f - 2.0f * t);
    default:
        return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
    }
}

// Catmull-Rom through b and c; overshoots by at most a quarter.
inline float cubicLerp(float a, float b, float c, float d, float t)
{
    return b + 0.5f * t * (c - a + t * (2.0f * a - 5.0f * b + 4.0f * c - d + t * (3.0f * (b - c) + d - a)));
}

inline float clampUnit(float v)
{
    // NaN passes through a clamp unchanged, so fractal tests for it separately.
    return std::clamp(v, -1.0f, 1.0f);
}

inline bool finite2(float x, float y)
{
    return std::isfinite(x) && std::isfinite(y);
}

} // namespace

FastNoise::FastNoise(int seed) : m_seed(seed)
{
    calculateFractalBounding();
}

void FastNoise::SetFractalOctaves(int octaves)
{
    m_octaves = octaves;
    calculateFractalBounding();
}

void FastNoise::SetFractalGain(float gain)
{
    m_gain = gain;
    calculateFractalBounding();
}

void FastNoise::SetCellularDistance2Indices(int first, int second)
{
    // Sorted so that index 0 never names the farther point: the difference of the two distances is
    // then not negative and their ratio at most 1. A call with 5 and 1 stores 1 and 3.
    m_cellularIndex0 = std::clamp(std::min(first, second), 0, 3);
    m_cellularIndex1 = std::clamp(std::max(first, second), 0, 3);
}

void FastNoise::calculateFractalBounding()
{
    // The sum of the octave amplitudes; dividing by it keeps fractal sums
    // of [-1, 1] octaves inside [-1, 1].
    const int octaves = std::clamp(m_octaves, 1, MaxSampledOctaves);
    double amp = 1.0;
    double sum = 1.0;
    for (int i = 1; i < octaves; ++i) {
        // The magnitude is used because a negative gain flips the sign of octaves without making
        // them smaller. Gain 0.5 with 3 octaves sums to 1.75, a factor of about 0.571.
        amp *= std::abs(double(m_gain));
        sum += amp;
    }
    const double bounding = 1.0 / sum;
    // A NaN gain gives factor 0, and so does a sum that overflows to infinity, since its
    // reciprocal is 0.
    m_fractalBounding = std::isfinite(bounding) ? float(bounding) : 0.0f;
}

float FastNoise::GetNoise(float x, float y) const
{
    x *= m_frequency;
    y *= m_frequency;
    // Tested after scaling, so it also catches a finite position that the frequency pushes to
    // infinity.
    if (!finite2(x, y))
        return 0.0f;
    switch (m_noiseType) {
    case ValueFractal:
        return fractal(Value, x, y);
    case PerlinFractal:
        return fractal(Perlin, x, y);
    case SimplexFractal:
        return fractal(Simplex, x, y);
    case CubicFractal:
        return fractal(Cubic, x, y);
    default:
        return single(m_noiseType, m_seed, x, y);
    }
}

float FastNoise::single(NoiseType type, int seed, float x, float y) const
{
    // Needed again here because the lacunarity can push the coordinates of a later octave to
    // infinity; that octave then has a raw value of 0.
    if (!finite2(x, y))
        return 0.0f;
    switch (type) {
    case Value:
    case ValueFractal:
        return value(seed, x, y);
    case Perlin:
    case PerlinFractal:
        return perlin(seed, x, y);
    case Simplex:
    case SimplexFractal:
        return simplex(seed, x, y);
    case Cellular:
        return cellular(seed, x, y);
    case WhiteNoise:
        return white(seed, x, y);
    case Cubic:
    case CubicFractal:
        return cubic(seed, x, y);
    }
    return 0.0f;
}

float FastNoise::fractal(NoiseType base, float x, float y) const
{
    // Must be the same clamp as in calculateFractalBounding, or the factor would belong to another
    // number of octaves.
    const int octaves = std::clamp(m_octaves, 1, MaxSampledOctaves);
    // Folds each octave around zero before it is weighted: a raw 0.25 becomes -0.5 for Billow and
    // 0.5 for RigidMulti, both still within [-1, 1].
    auto shape = [this](float n) {
        switch (m_fractalType) {
        case Billow:
            return std::abs(n) * 2.0f - 1.0f;
        case RigidMulti:
            return 1.0f - std::abs(n) * 2.0f;
        default:
            return n;
        }
    };
    float sum = shape(single(base, m_seed, x, y));
    float amp = 1.0f;
    for (int i = 1; i < octaves; ++i) {
        x *= m_lacunarity;
        y *= m_lacunarity;
        amp *= m_gain;
        // Each octave gets its own seed so that the layers do not repeat one lattice pattern. The
        // unsigned sum wraps for seeds near the int maximum.
        sum += shape(single(base, int(unsigned(m_seed) + unsigned(i)), x, y)) * amp;
    }
    // Extreme gains overflow the sum; such a setting yields the middle value.
    const float r = sum * m_fractalBounding;
    return std::isfinite(r) ? clampUnit(r) : 0.0f;
}

float FastNoise::value(int seed, float x, float y) const
{
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const std::int32_t x0 = lattice(fx);
    const std::int32_t y0 = lattice(fy);
    const std::int32_t x1 = std::int32_t(std::uint32_t(x0) + 1u);
    const std::int32_t y1 = std::int32_t(std::uint32_t(y0) + 1u);
    // The weights come from the offset inside the cell; the two x blends are then blended along y.
    const float tx = interpolate(m_interp, x - fx);
    const float ty = interpolate(m_interp, y - fy);
    const float a = lerp(latticeValue(seed, x0, y0), latticeValue(seed, x1, y0), tx);
    const float b = lerp(latticeValue(seed, x0, y1), latticeValue(seed, x1, y1), tx);
    return clampUnit(lerp(a, b, ty));
}

float FastNoise::perlin(int seed, float x, float y) const
{
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const std::int32_t x0 = lattice(fx);
    const std::int32_t y0 = lattice(fy);
    const std::int32_t x1 = std::int32_t(std::uint32_t(x0) + 1u);
    const std::int32_t y1 = std::int32_t(std::uint32_t(y0) + 1u);
    // Offsets from the four corners to the point. At a lattice point the near offset and both
    // weights are 0, so the result there is 0 for every seed.
    const float dx0 = x - fx;
    const float dy0 = y - fy;
    const float dx1 = dx0 - 1.0f;
    const float dy1 = dy0 - 1.0f;
    const float tx = interpolate(m_interp, dx0);
    const float ty = interpolate(m_interp, dy0);
    const float a = lerp(gradDot(seed, x0, y0, dx0, dy0), gradDot(seed, x1, y0, dx1, dy0), tx);
    const float b = lerp(gradDot(seed, x0, y1, dx0, dy1), gradDot(seed, x1, y1, dx1, dy1), tx);
    // Unit gradients reach at most 1/sqrt(2) in magnitude.
    return clampUnit(lerp(a, b, ty) * 1.41421356f);
}

float FastNoise::simplex(int seed, float x, float y) const
{
    constexpr float F2 = 0.36602540378443865f; // (sqrt(3) - 1) / 2
    constexpr float G2 = 0.21132486540518713f; // (3 - sqrt(3)) / 6
    // Skews the plane so that pairs of triangles become unit squares and floor finds the cell; t
    // undoes the skew to give the offset from the cell's origin.
    const float s = (x + y) * F2;
    const float fi = std::floor(x + s);
    const float fj = std::floor(y + s);
    const float t = (fi + fj) * G2;
    const float x0 = x - (fi - t);
    const float y0 = y - (fj - t);
    const std::int32_t i = lattice(fi);
    const std::int32_t j = lattice(fj);
    // The larger offset tells which triangle holds the point, and so the middle corner. For (0.5,
    // 0.2) the cell is (0, 0), and since 0.5 > 0.2 that corner is (1, 0).
    const bool lower = x0 > y0;
    const std::uint32_t i1 = lower ? 1u : 0u;
    const std::uint32_t j1 = lower ? 0u : 1u;
    const float x1 = x0 - float(i1) + G2;
    const float y1 = y0 - float(j1) + G2;
    const float x2 = x0 - 1.0f + 2.0f * G2;
    const float y2 = y0 - 1.0f + 2.0f * G2;

    auto corner = [seed](std::int32_t ci, std::int32_t cj, float dx, float dy) {
        // A corner's influence falls to 0 at a squared distance of 0.5. Raising it to the fourth
        // power makes it fade out smoothly there.
        float a = 0.5f - dx * dx - dy * dy;
        if (a <= 0.0f)
            return 0.0f;
        a *= a;
        return a * a * gradDot(seed, ci, cj, dx, dy);
    };
    const float n = corner(i, j, x0, y0)
                  + corner(std::int32_t(std::uint32_t(i) + i1), std::int32_t(std::uint32_t(j) + j1), x1, y1)
                  + corner(std::int32_t(std::uint32_t(i) + 1u), std::int32_t(std::uint32_t(j) + 1u), x2, y2);
    // Scales the largest sum that unit gradients can reach to about 1.
    return clampUnit(n * 99.2f);
}

float FastNoise::cubic(int seed, float x, float y) const
{
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const std::uint32_t x1 = std::uint32_t(lattice(fx));
    const std::uint32_t y1 = std::uint32_t(lattice(fy));
    const float tx = x - fx;
    const float ty = y - fy;
    float rows[4];
    // Blends four rows along x, from one below the cell to two above, then the row results along
    // y. The interpolation setting plays no part.
    for (int r = 0; r < 4; ++r) {
        const std::int32_t yy = std::int32_t(y1 + std::uint32_t(r) - 1u);
        rows[r] = cubicLerp(latticeValue(seed, std::int32_t(x1 - 1u), yy), latticeValue(seed, std::int32_t(x1), yy),
                            latticeValue(seed, std::int32_t(x1 + 1u), yy),
                            latticeValue(seed, std::int32_t(x1 + 2u), yy), tx);
    }
    // Catmull-Rom overshoots by at most 1.25 per axis.
    return clampUnit(cubicLerp(rows[0], rows[1], rows[2], rows[3], ty) * (1.0f / 1.5625f));
}

float FastNoise::cellular(int seed, float x, float y) const
{
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const std::uint32_t cx = std::uint32_t(lattice(fx));
    const std::uint32_t cy = std::uint32_t(lattice(fy));

    // The four smallest distances, ascending, and the cell of the nearest.
    float dist[4] = {1e30f, 1e30f, 1e30f, 1e30f};
    std::int32_t nearestX = std::int32_t(cx);
    std::int32_t nearestY = std::int32_t(cy);
    for (int oy = -1; oy <= 1; ++oy) {
        for (int ox = -1; ox <= 1; ++ox) {
            const std::int32_t ix = std::int32_t(cx + std::uint32_t(ox));
            const std::int32_t iy = std::int32_t(cy + std::uint32_t(oy));
            const std::uint32_t h = hash(seed, ix, iy);
            // The low and high halves of one hash give two independent offsets in [-1, 1). With
            // the default jitter of 0.45 a point stays between 0.05 and 0.95 of its cell.
            const float jx = float(std::int32_t(h & 0xFFFFu) - 32768) * (1.0f / 32768.0f);
            const float jy = float(std::int32_t(h >> 16) - 32768) * (1.0f / 32768.0f);
            const float px = float(ox) + 0.5f + jx * m_cellularJitter;
            const float py = float(oy) + 0.5f + jy * m_cellularJitter;
            const float dx = px - (x - fx);
            const float dy = py - (y - fy);
            float d = 0.0f;
            switch (m_cellularDistance) {
            case Manhattan:
                d = std::abs(dx) + std::abs(dy);
                break;
            case Natural:
                d = 0.5f * (std::sqrt(dx * dx + dy * dy) + std::abs(dx) + std::abs(dy));
                break;
            default:
                d = std::sqrt(dx * dx + dy * dy);
                break;
            }
            // Must come before the insertion below, which overwrites dist[0]. On a tie the cell
            // visited first stays the nearest.
            if (d < dist[0]) {
                nearestX = ix;
                nearestY = iy;
            }
            for (int k = 0; k < 4; ++k) {
                if (d < dist[k]) {
                    // Shifts the larger distances up one place and drops the last, which keeps the
                    // list ascending.
                    for (int m = 3; m > k; --m)
                        dist[m] = dist[m - 1];
                    dist[k] = d;
                    break;
                }
            }
        }
    }

    // Clamped again at the point of use, so the array access stays in range whatever the fields
    // hold.
    const float d0 = dist[std::clamp(m_cellularIndex0, 0, 3)];
    const float d1 = dist[std::clamp(m_cellularIndex1, 0, 3)];
    float r = 0.0f;
    switch (m_cellularReturn) {
    case CellValue:
        // A different stream of the hash than the jitter uses.
        return latticeValue(seed ^ 0x5BD1E995, nearestX, nearestY);
    case NoiseLookup:
        return 0.0f;
    case Distance:
        r = dist[0] * 2.0f - 1.0f;
        break;
    case Distance2:
        r = d1 * 2.0f - 1.0f;
        break;
    case Distance2Add:
        r = d0 + d1 - 1.0f;
        break;
    case Distance2Sub:
        r = (d1 - d0) * 2.0f - 1.0f;
        break;
    case Distance2Mul:
        r = d0 * d1 * 4.0f - 1.0f;
        break;
    case Distance2Div:
        // Avoids dividing by zero when the sample lies exactly on the feature point. Otherwise the
        // ratio is at most 1, so the result ends at 1.
        r = d1 > 0.0f ? (d0 / d1) * 2.0f - 1.0f : -1.0f;
        break;
    }
    return clampUnit(r);
}

float FastNoise::white(int seed, float x, float y) const
{
    // Hashes the bit pattern of the position instead of a lattice cell, so neighbouring floats
    // give unrelated values, and 0.0 and -0.0 differ too.
    std::uint32_t bx = 0;
    std::uint32_t by = 0;
    std::memcpy(&bx, &x, sizeof bx);
    std::memcpy(&by, &y, sizeof by);
    // Round coordinates have their set bits in the upper half, so these are folded into the lower
    // one: 1.0 is 0x3F800000 and becomes 0x3F803F80.
    return latticeValue(seed, std::int32_t(bx ^ (bx >> 16)), std::int32_t(by ^ (by >> 16)));
}

} // namespace krel
