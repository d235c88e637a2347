#include "kernel/render/pattern_span.h"

#include <cstdint>
#include <cstring>

namespace krel {

trans_affine patternSamplingMatrix(const trans_affine& paintInverse, const trans_affine& deviceInverse,
                                   const Pattern& pattern)
{
    if (pattern.scaleMode() == Pattern::Texture) {
        double k1x = 1.0;
        double k1y = 1.0;
        static_cast<const agg::trans_affine&>(paintInverse.inverted()).scaling(&k1x, &k1y);
        const trans_affine n = paintInverse * trans_affine::scaling(k1x, k1y);
        double k2x = 1.0;
        double k2y = 1.0;
        static_cast<const agg::trans_affine&>(pattern.transform().inverted()).scaling(&k2x, &k2y);
        return deviceInverse * (n * trans_affine::scaling(k2x, k2y));
    }
    const double w = double(pattern.raster().width());
    return deviceInverse * paintInverse * trans_affine::scaling(w, w);
}

namespace {

unsigned readChannel(const unsigned char* p, unsigned index, bool wide)
{
    if (!wide)
        return p[index];
    std::uint16_t v;
    std::memcpy(&v, p + 2 * index, 2);
    return v;
}

} // namespace

const Raster* patternTileInFormat(const Raster& tile, PixelFormat format, Raster& storage)
{
    if (tile.width() == 0 || tile.height() == 0 || !tile.pixelData())
        return nullptr;
    if (tile.format() == format)
        return &tile;
    const PixelFormatInfo in = pixelFormatInfo(tile.format());
    if (!in.known || (format != RGBA8 && format != RGBA16))
        return nullptr;
    const bool wideIn = in.channelSize == 16;
    const bool wideOut = format == RGBA16;
    const unsigned maxIn = wideIn ? 65535u : 255u;
    storage = Raster(tile.width(), tile.height(), format, Color());
    if (storage.width() != tile.width() || storage.height() != tile.height() || !storage.pixelData())
        return nullptr;
    storage.setIsPremultiplied(tile.isPremultiplied());
    // Rescales a channel between depths, rounding to nearest.
    auto convert = [&](unsigned v) -> unsigned {
        if (wideIn == wideOut)
            return v;
        return wideOut ? v * 257u : (v * 255u + 32767u) / 65535u;
    };
    for (unsigned y = 0; y < tile.height(); ++y) {
        const unsigned char* src = tile.pixelData() + std::size_t(y) * tile.scanWidth();
        unsigned char* dst = storage.pixelData() + std::size_t(y) * storage.scanWidth();
        for (unsigned x = 0; x < tile.width(); ++x) {
            const unsigned char* p = src + std::size_t(x) * tile.pitch();
            unsigned bgra[4];
            if (in.channelCount == 1) {
                bgra[0] = bgra[1] = bgra[2] = readChannel(p, 0, wideIn);
                bgra[3] = maxIn;
            } else {
                for (unsigned c = 0; c < 3; ++c)
                    bgra[c] = readChannel(p, c, wideIn);
                bgra[3] = in.channelCount == 4 ? readChannel(p, 3, wideIn) : maxIn;
            }
            unsigned char* q = dst + std::size_t(x) * storage.pitch();
            for (unsigned c = 0; c < 4; ++c) {
                const unsigned v = convert(bgra[c]);
                if (wideOut) {
                    const std::uint16_t w = std::uint16_t(v);
                    std::memcpy(q + 2 * c, &w, 2);
                } else {
                    q[c] = std::uint8_t(v);
                }
            }
        }
    }
    return &storage;
}

} // namespace krel
