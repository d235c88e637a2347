#pragma once
// Premultiplying and demultiplying 8-bit BGRA pixels in place: per-view
// kernels and their strip-parallel wrappers. The raster plug-in uses the
// same templates on its own buffers.

#include "kernel/raster/blenders.h"
#include "kernel/raster/strips.h"

#include <boost/gil/pixel.hpp>

#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace krel {

// Premultiplies `count` pixels read at `from` into `to` (which may be
// `from`): every colour channel c becomes round(c * a / 255), integers only.
inline void premultiplyPixels(const std::uint8_t* from, std::uint8_t* to, std::size_t count)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    for (std::size_t i = 0; i < count; ++i, from += 4, to += 4) {
        std::uint32_t px;
        std::memcpy(&px, from, 4);
        const std::uint32_t a = px >> 24;
        std::uint32_t br = (px & 0x00FF00FFu) * a + 0x00800080u;
        br = ((br + ((br >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
        std::uint32_t g = ((px >> 8) & 0xFFu) * a + 0x80u;
        g = ((g + (g >> 8)) >> 8) & 0xFFu;
        px = br | (g << 8) | (a << 24);
        std::memcpy(to, &px, 4);
    }
#else
    for (std::size_t i = 0; i < count; ++i, from += 4, to += 4) {
        const unsigned a = from[3];
        const std::uint8_t b = blend::multiply8(from[0], a);
        const std::uint8_t g = blend::multiply8(from[1], a);
        const std::uint8_t r = blend::multiply8(from[2], a);
        to[0] = b;
        to[1] = g;
        to[2] = r;
        to[3] = std::uint8_t(a);
    }
#endif
}

// The same over a view, run by run.
template <class View>
void premultiplyView(const View& view)
{
    static_assert(sizeof(typename View::value_type) == 4, "8-bit four-channel pixels");
    forEachRun(view, [](auto first, std::size_t count) {
        auto* p = reinterpret_cast<std::uint8_t*>(&*first);
        premultiplyPixels(p, p, count);
    });
}

// Every colour channel c becomes min(255, c * 255 / a), remainder dropped;
// alpha 0 gives black.
template <class View>
void demultiplyView(const View& view)
{
    static_assert(sizeof(typename View::value_type) == 4, "8-bit four-channel pixels");
    forEachRun(view, [](auto first, std::size_t count) {
        auto* p = reinterpret_cast<std::uint8_t*>(&*first);
        for (std::size_t i = 0; i < count; ++i, p += 4) {
            const unsigned a = p[3];
            if (a == 0) {
                p[0] = p[1] = p[2] = 0;
            } else if (a != 255) {
                p[0] = std::uint8_t(std::min(255u, p[0] * 255u / a));
                p[1] = std::uint8_t(std::min(255u, p[1] * 255u / a));
                p[2] = std::uint8_t(std::min(255u, p[2] * 255u / a));
            }
        }
    });
}

// A premultiplied BGRA pixel's channels as fractions of `limit` (255 or
// 65535), its colour demultiplied: divided by a translucent alpha, left as
// it is at alpha 0 or 1. The fractions are not limited to 1.
struct StraightFractions
{
    double red;
    double green;
    double blue;
    double alpha;
};

template <class Pixel>
inline StraightFractions straightFractions(const Pixel& p, double limit)
{
    StraightFractions f {double(p[2]) / limit, double(p[1]) / limit, double(p[0]) / limit, double(p[3]) / limit};
    if (f.alpha > 0.0 && f.alpha < 1.0) {
        f.red /= f.alpha;
        f.green /= f.alpha;
        f.blue /= f.alpha;
    }
    return f;
}

template <class View>
void concurrentPremultiply(const View& view)
{
    QList<View> strips = subdivideViews(view, 0);
    blockingStripMap(strips, [](View& strip) { premultiplyView(strip); });
}

template <class View>
void concurrentDemultiply(const View& view)
{
    QList<View> strips = subdivideViews(view, 0);
    blockingStripMap(strips, [](View& strip) { demultiplyView(strip); });
}

} // namespace krel
