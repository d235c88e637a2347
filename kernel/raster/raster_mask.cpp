// Rasters through masks: a masked copy, and a cut that splits the source
// into the masked share and the remainder.

#include "kernel/raster/blenders.h"
#include "kernel/raster/raster_utilities.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace krel {

namespace {

// ---- Coverage of one mask pixel, by the mask's format ---------------------

struct CoverageGray8 {
    using value_type = std::uint8_t;
    static constexpr unsigned channels = 1;
    static float at(const value_type* p) { return float(p[0]) / 255.0f; }
};

struct CoverageGray16 {
    using value_type = std::uint16_t;
    static constexpr unsigned channels = 1;
    static float at(const value_type* p) { return float(p[0]) / 65535.0f; }
};

// Composited over black, then the 8-bit grey of the colour.
struct CoverageRgba8 {
    using value_type = std::uint8_t;
    static constexpr unsigned channels = 4;
    static float at(const value_type* p)
    {
        const unsigned a = p[3];
        const unsigned b = blend::multiply8(p[0], a);
        const unsigned g = blend::multiply8(p[1], a);
        const unsigned r = blend::multiply8(p[2], a);
        const unsigned l = (4915u * r + 9667u * g + 1802u * b + 8192u) >> 14;
        return float(l) / 255.0f;
    }
};

struct CoverageRgba16 {
    using value_type = std::uint16_t;
    static constexpr unsigned channels = 4;
    static float at(const value_type* p)
    {
        const std::uint32_t a = p[3];
        const float b = float(std::uint32_t(p[0]) * a / 65535u);
        const float g = float(std::uint32_t(p[1]) * a / 65535u);
        const float r = float(std::uint32_t(p[2]) * a / 65535u);
        return (r / 65535.0f * 0.3f + g / 65535.0f * 0.59f) + b / 65535.0f * 0.11f;
    }
};

// ---- The overlap grid -----------------------------------------------------

bool nonEmpty(const bounds_d& b)
{
    return b.x1 <= b.x2 && b.y1 <= b.y2; // false for NaN too
}

// Closed comparisons: bounds that only touch meet.
bool meet(const bounds_d& a, const bounds_d& b)
{
    return nonEmpty(a) && nonEmpty(b) && a.x2 >= b.x1 && a.x1 <= b.x2 && a.y2 >= b.y1 && a.y1 <= b.y2;
}

// The scene columns and rows of the overlap, and where scene (0, 0) falls in
// each raster (column = x + offset). The range is cut to the columns and
// rows every raster involved holds, so no pixel outside any is addressed.
struct Grid {
    std::int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    void keepInside(const Raster& r)
    {
        const std::int64_t ox = raster_detail::trunc64(-r.position.x);
        const std::int64_t oy = raster_detail::trunc64(-r.position.y);
        x1 = std::max(x1, -ox);
        y1 = std::max(y1, -oy);
        x2 = std::min(x2, std::int64_t(r.width()) - ox);
        y2 = std::min(y2, std::int64_t(r.height()) - oy);
    }
    bool empty() const { return x1 >= x2 || y1 >= y2; }
};

Grid overlapGrid(const bounds_d& a, const bounds_d& b)
{
    Grid g;
    g.x1 = raster_detail::trunc64(std::max(a.x1, b.x1));
    g.y1 = raster_detail::trunc64(std::max(a.y1, b.y1));
    g.x2 = raster_detail::trunc64(std::min(a.x2, b.x2));
    g.y2 = raster_detail::trunc64(std::min(a.y2, b.y2));
    return g;
}

// Typed address of the pixel of `r` at scene (x, y), given `channels`
// values per pixel.
template <class T>
T* pixelOf(Raster& r, std::int64_t x, std::int64_t y, unsigned channels)
{
    const std::int64_t col = x + raster_detail::trunc64(-r.position.x);
    const std::int64_t row = y + raster_detail::trunc64(-r.position.y);
    return reinterpret_cast<T*>(r.pixelData() + std::size_t(row) * r.scanWidth()) + std::size_t(col) * channels;
}

// `op(sourcePixel, resultPixel, coverage)` for every scene pixel of the grid,
// row by row over contiguous pixels.
template <class Cov, class T, unsigned Channels, class Op>
void walk(Raster& source, Raster& mask, Raster& result, const Grid& g, Op op)
{
    const std::int64_t w = g.x2 - g.x1;
    for (std::int64_t y = g.y1; y < g.y2; ++y) {
        T* s = pixelOf<T>(source, g.x1, y, Channels);
        T* r = pixelOf<T>(result, g.x1, y, Channels);
        const typename Cov::value_type* m = pixelOf<typename Cov::value_type>(mask, g.x1, y, Cov::channels);
        for (std::int64_t i = 0; i < w; ++i)
            op(s + i * Channels, r + i * Channels, Cov::at(m + i * Cov::channels));
    }
}

// Keeps the masked share of the source in the result and, when `cut`, the
// complement in the source: alpha for RGBA pixels, the value for grey.
template <class Cov, bool Cut>
void applyMask(Raster& source, Raster& mask, Raster& result, const Grid& g)
{
    auto colour = [](auto* s, auto* r, float c) {
        using T = std::remove_pointer_t<decltype(s)>;
        r[0] = s[0];
        r[1] = s[1];
        r[2] = s[2];
        r[3] = T(float(s[3]) * c);
        if constexpr (Cut)
            s[3] = T((1.0 - double(c)) * double(s[3]));
    };
    auto grey = [](auto* s, auto* r, float c) {
        using T = std::remove_pointer_t<decltype(s)>;
        r[0] = T(float(s[0]) * c);
        if constexpr (Cut)
            s[0] = T((1.0 - double(c)) * double(s[0]));
    };
    switch (source.format()) {
    case RGBA8: walk<Cov, std::uint8_t, 4>(source, mask, result, g, colour); break;
    case RGBA16: walk<Cov, std::uint16_t, 4>(source, mask, result, g, colour); break;
    case Gray8: walk<Cov, std::uint8_t, 1>(source, mask, result, g, grey); break;
    case Gray16: walk<Cov, std::uint16_t, 1>(source, mask, result, g, grey); break;
    default: break; // three-channel sources are not masked
    }
}

template <bool Cut>
void applyMaskOfFormat(Raster& source, Raster& mask, Raster& result, const Grid& g)
{
    switch (mask.format()) {
    case Gray8: applyMask<CoverageGray8, Cut>(source, mask, result, g); break;
    case Gray16: applyMask<CoverageGray16, Cut>(source, mask, result, g); break;
    case RGBA8: applyMask<CoverageRgba8, Cut>(source, mask, result, g); break;
    case RGBA16: applyMask<CoverageRgba16, Cut>(source, mask, result, g); break;
    default: break; // three-channel masks have no coverage
    }
}

bool hasPixels(const Raster& r)
{
    return r.pixelData() && r.width() > 0 && r.height() > 0;
}

// Masks the overlap of source and mask into `result`, which takes the
// position of `anchor` once the two meet.
template <bool Cut>
void maskInto(Raster& source, Raster& mask, Raster& result, const Raster& anchor)
{
    if (mask.isNull())
        return;
    const bounds_d sb = source.bounds();
    const bounds_d mb = mask.bounds();
    if (!meet(sb, mb))
        return;
    result.position = anchor.position;
    Grid g = overlapGrid(sb, mb);
    if (!hasPixels(source) || !hasPixels(mask) || !hasPixels(result))
        return;
    g.keepInside(source);
    g.keepInside(mask);
    g.keepInside(result);
    if (!g.empty())
        applyMaskOfFormat<Cut>(source, mask, result, g);
}

} // namespace

Raster* RasterUtilities::maskedRaster(Raster* source, Raster* mask)
{
    const PixelFormat format = source ? source->format() : RGBA8;
    const unsigned w = mask ? mask->width() : 0;
    const unsigned h = mask ? mask->height() : 0;
    auto* result = new Raster(w, h, format, Color(false));
    if (source && mask)
        maskInto<false>(*source, *mask, *result, *mask);
    return result;
}

Raster* RasterUtilities::extractMaskedRaster(Raster* source, Raster* mask)
{
    if (!source)
        return new Raster(0, 0, RGBA8, Color(false));
    auto* result = new Raster(source->width(), source->height(), source->format(), Color(false));
    if (mask)
        maskInto<true>(*source, *mask, *result, *source);
    return result;
}

} // namespace krel
