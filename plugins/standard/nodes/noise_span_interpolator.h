#pragma once
// The coordinate interpolators the raster noise deform hands to AGG's image
// span filters: each destination pixel centre is displaced by the noise
// generator and turned into a source position in 1/256 pixel units.
// Without a mask the generator's own amount scales the displacement; with
// one, the mask pixel at the same raster-space position scales it (0 keeps
// the pixel in place, 1 applies the full amount).
//
// Positions are clamped to a band just outside the source before they
// become integers: every position past the band reads only the clear
// background, so the picture is the same, and no amount can overflow the
// subpixel arithmetic.
//
// Threading: plain records; each strip of a pass has its own copy, while
// the generator and the mask pixels are only read.

#include "kernel/noise/noise_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace krel::standard {

namespace noise_span {

// Rounds half away from zero, as AGG's iround does.
inline int roundedSubpixel(double v)
{
    return int(v < 0.0 ? v * 256.0 - 0.5 : v * 256.0 + 0.5);
}

// The sample position of one axis: `at` displaced by `d`, held inside
// [-2, limit + 2] pixels. A displacement that is not a number leaves the
// pixel where it is.
inline int samplePosition(double at, double d, double limit)
{
    double p = at + d;
    if (std::isnan(p))
        p = at;
    return roundedSubpixel(std::clamp(p, -2.0, limit + 2.0));
}

} // namespace noise_span

// The walk along one destination row that a span filter drives: from the
// row's first pixel centre one pixel at a time, each pixel's source
// position displaced by the noise `Displacement` reads there
// (`point_d displacement(const NoiseGenerator&, double x, double y)`),
// which hears of each row start (`start`) and step (`step`).
template <class Displacement>
struct NoiseSpanWalk : Displacement
{
    enum : int { subpixel_shift = 8, subpixel_scale = 1 << subpixel_shift };

    const NoiseGenerator* generator = nullptr;
    double x = 0.0;
    double y = 0.0;
    int sampleX = 0;
    int sampleY = 0;
    // The source's size in pixels, for the clamp.
    double limitX = 0.0;
    double limitY = 0.0;

    void begin(double px, double py, unsigned)
    {
        x = px;
        y = py;
        this->start(px, py);
        update();
    }
    void coordinates(int* outX, int* outY) const
    {
        *outX = sampleX;
        *outY = sampleY;
    }
    void operator++()
    {
        x += 1.0;
        this->step();
        update();
    }

private:
    void update()
    {
        const point_d d = this->displacement(*generator, x, y);
        sampleX = noise_span::samplePosition(x, d.x, limitX);
        sampleY = noise_span::samplePosition(y, d.y, limitY);
    }
};

// The generator's own amount.
struct UnmaskedDisplacement
{
    void start(double, double) {}
    void step() {}
    point_d displacement(const NoiseGenerator& generator, double x, double y) const { return generator.noise(x, y); }
};

using NoiseSpanInterpolator = NoiseSpanWalk<UnmaskedDisplacement>;

// Mask pixel layouts read as a grey value in 0..1. A colour mask is its
// luminance; one without alpha is opaque.
namespace noise_mask {

struct Bgra8 {
    static constexpr int Pitch = 4;
    static double value(const unsigned char* p)
    {
        const unsigned a = p[3];
        auto multiplied = [a](unsigned c) {
            const unsigned t = c * a + 128u;
            return (t + (t >> 8)) >> 8;
        };
        const unsigned grey = (4915u * multiplied(p[2]) + 9667u * multiplied(p[1]) + 1802u * multiplied(p[0]) + 8192u) >> 14;
        return double(grey) / 255.0;
    }
};

struct Bgr8 {
    static constexpr int Pitch = 3;
    static double value(const unsigned char* p)
    {
        const unsigned grey = (4915u * p[2] + 9667u * p[1] + 1802u * p[0] + 8192u) >> 14;
        return double(grey) / 255.0;
    }
};

inline std::uint16_t word(const unsigned char* p)
{
    std::uint16_t w = 0;
    std::memcpy(&w, p, 2);
    return w;
}

inline double luminance16(std::uint32_t b, std::uint32_t g, std::uint32_t r, std::uint32_t a)
{
    const float rr = float(r * a / 65535u) / 65535.0f;
    const float gg = float(g * a / 65535u) / 65535.0f;
    const float bb = float(b * a / 65535u) / 65535.0f;
    return double(0.30f * rr + 0.59f * gg + 0.11f * bb);
}

struct Bgra16 {
    static constexpr int Pitch = 8;
    static double value(const unsigned char* p)
    {
        return luminance16(word(p), word(p + 2), word(p + 4), word(p + 6));
    }
};

struct Bgr16 {
    static constexpr int Pitch = 6;
    static double value(const unsigned char* p) { return luminance16(word(p), word(p + 2), word(p + 4), 65535u); }
};

struct Gray8 {
    static constexpr int Pitch = 1;
    static double value(const unsigned char* p) { return double(p[0]) / 255.0; }
};

struct Gray16 {
    static constexpr int Pitch = 2;
    static double value(const unsigned char* p) { return double(word(p)) / 65535.0; }
};

} // namespace noise_mask

// The amount scaled by the mask pixel under each destination pixel.
template <class MaskLayout>
struct MaskedDisplacement
{
    double factor = 0.0;
    // The mask view: R's part of the mask.
    int maskWidth = 0;
    int maskHeight = 0;
    const unsigned char* maskOrigin = nullptr;
    std::ptrdiff_t maskStride = 0;
    const unsigned char* maskPixel = nullptr;
    // R's top-left corner in destination pixels: destination column minus
    // this is the mask view's column.
    int regionLeft = 0;
    int regionTop = 0;

    void start(double px, double py)
    {
        m_column = int(std::floor(px)) - regionLeft;
        m_row = int(std::floor(py)) - regionTop;
    }
    void step() { ++m_column; }

    // The mask value under the current pixel; a pixel the view does not
    // hold (a partly covered edge) counts as unmasked.
    double maskValue()
    {
        if (!maskOrigin || m_column < 0 || m_row < 0 || m_column >= maskWidth || m_row >= maskHeight) {
            maskPixel = nullptr;
            return 0.0;
        }
        maskPixel = maskOrigin + std::ptrdiff_t(m_row) * maskStride + std::ptrdiff_t(m_column) * MaskLayout::Pitch;
        return MaskLayout::value(maskPixel);
    }

    point_d displacement(const NoiseGenerator& generator, double x, double y)
    {
        return generator.noise(x, y, maskValue() * factor);
    }

private:
    int m_column = 0;
    int m_row = 0;
};

template <class MaskLayout>
using MaskedNoiseSpanInterpolator = NoiseSpanWalk<MaskedDisplacement<MaskLayout>>;

} // namespace krel::standard
