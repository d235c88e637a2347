// Format conversion of a region, colour sampling and thumbnails.

#include "kernel/raster/raster.h"
#include "kernel/raster/raster_utilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace krel {

// Converts a region between RGBA8 and Gray8, samples the colour at one point and makes a resized
// copy. None of these changes the raster; the conversion returns a new one that the caller owns.
// Conversion and sampling both subtract position to turn scene coordinates into pixel indexes, and
// the converted raster sits at the region's clipped corner, so its pixels keep their scene place.
Raster* Raster::convertTo(PixelFormat target, const bounds_i& b) const
{
    const bool toGrey = m_format == RGBA8 && target == Gray8;
    const bool toColour = m_format == Gray8 && target == RGBA8;
    // Every other pair of formats, equal ones included, gives a plain copy and ignores the region.
    if (!toGrey && !toColour)
        return new Raster(*this);

    std::int64_t x1, y1, x2, y2;
    // A region with extent along either axis is clipped to the raster; one with none along both
    // stands for the whole raster.
    if (b.x1 < b.x2 || b.y1 < b.y2) {
        // Rounding outward can cover more columns than there are pixels: position.x 2.5 and width
        // 4 give 2 to 7, five columns for four pixels. The index checks in the loops skip the
        // surplus.
        const double ax = std::floor(std::min(position.x, position.x + m_width));
        const double ay = std::floor(std::min(position.y, position.y + m_height));
        const double bx = std::ceil(std::max(position.x, position.x + m_width));
        const double by = std::ceil(std::max(position.y, position.y + m_height));
        x1 = std::max<std::int64_t>(b.x1, detail::truncToInt(ax));
        y1 = std::max<std::int64_t>(b.y1, detail::truncToInt(ay));
        x2 = std::min<std::int64_t>(b.x2, detail::truncToInt(bx));
        y2 = std::min<std::int64_t>(b.y2, detail::truncToInt(by));
    } else {
        const bounds_i own = integerBounds();
        x1 = own.x1;
        y1 = own.y1;
        x2 = own.x2;
        y2 = own.y2;
    }
    // A region that misses the raster gives an empty raster at its corner.
    const unsigned w = unsigned(std::clamp<std::int64_t>(x2 - x1, 0, MaxDimension));
    const unsigned h = unsigned(std::clamp<std::int64_t>(y2 - y1, 0, MaxDimension));
    auto* out = new Raster(w, h, target, Color(false));
    out->position = point_d(double(x1), double(y1));
    if (!out->pixelData() || !m_data)
        return out;

    const std::int64_t sx = x1 + detail::truncToInt(-position.x);
    const std::int64_t sy = y1 + detail::truncToInt(-position.y);
    for (unsigned j = 0; j < h; ++j) {
        const std::int64_t yy = sy + j;
        if (yy < 0 || yy >= std::int64_t(m_height))
            continue;
        const unsigned char* srcRow = m_data + std::size_t(yy) * m_scanWidth;
        unsigned char* dstRow = out->pixelData() + std::size_t(j) * out->scanWidth();
        for (unsigned i = 0; i < w; ++i) {
            const std::int64_t xx = sx + i;
            if (xx < 0 || xx >= std::int64_t(m_width))
                continue;
            if (toGrey) {
                const unsigned char* p = srcRow + std::size_t(xx) * 4;
                const unsigned a = p[3];
                // Rounded c * a / 255 without a division: 200 and 128 give t = 25728, then (25728
                // + 100) >> 8 = 100.
                auto mul = [a](unsigned c) {
                    const unsigned t = c * a + 128;
                    return (t + (t >> 8)) >> 8;
                };
                const unsigned bl = mul(p[0]), g = mul(p[1]), r = mul(p[2]);
                // The weights add up to 16384, which is 1 << 14, so opaque white stays 255; 8192
                // rounds to nearest.
                dstRow[i] = std::uint8_t((4915 * r + 9667 * g + 1802 * bl + 8192) >> 14);
            } else {
                const unsigned char v = srcRow[xx];
                unsigned char* q = dstRow + std::size_t(i) * 4;
                q[0] = q[1] = q[2] = v;
                q[3] = 255;
            }
        }
    }
    return out;
}

Color Raster::colorAtPoint(point_d p) const
{
    const double u = std::round(p.x - position.x);
    const double v = std::round(p.y - position.y);
    // Written as a negation so that NaN coordinates fail it too, before the casts to unsigned.
    if (!(u >= 0 && v >= 0 && u < double(m_width) && v < double(m_height)) || !m_data)
        return Color(false);
    const unsigned i = unsigned(u);
    const unsigned j = unsigned(v);
    const unsigned char* px = m_data + std::size_t(j) * m_scanWidth + std::size_t(i) * m_pitch;
    auto unit = [](double x) { return std::clamp(x, 0.0, 1.0); };
    switch (m_format) {
    case RGBA8:
        return Color(unit(px[2] / 255.0), unit(px[1] / 255.0), unit(px[0] / 255.0), 0.0, unit(px[3] / 255.0));
    case RGBA16: {
        std::uint16_t w[4];
        std::memcpy(w, px, 8);
        return Color(unit(w[2] / 65535.0), unit(w[1] / 65535.0), unit(w[0] / 65535.0), 0.0, unit(w[3] / 65535.0));
    }
    case Gray8:
        // Grey fills only the first component; the rest, the last one included, stay 0.
        return Color(std::min(1.0, px[0] / 255.0), 0.0, 0.0, 0.0, 0.0);
    case Gray16: {
        std::uint16_t g;
        std::memcpy(&g, px, 2);
        return Color(std::min(1.0, g / 65536.0), 0.0, 0.0, 0.0, 0.0);
    }
    default:
        return Color(false);
    }
}

Raster* Raster::thumbnail(unsigned int size) const
{
    const unsigned larger = std::max(m_width, m_height);
    if (larger == 0)
        return new Raster();
    // The longer side becomes size and the shape is kept: 400x200 with size 100 scales by 0.25.
    // Smaller rasters are enlarged.
    const double s = double(size) / double(larger);
    // The resampler only reads its source.
    return RasterUtilities::transformRaster(const_cast<Raster*>(this), trans_affine(s, 0, 0, s, 0, 0), integerBounds(),
                                            RasterUtilities::Smooth);
}

} // namespace krel
