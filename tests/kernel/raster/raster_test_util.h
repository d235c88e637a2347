/*
 * Pixel-level access for tests that must see raw memory rather than go through the library's
 * colour conversions. The readers and writers all find their pixel through pixelAt, and the fill
 * helpers build uniform rasters on top of the writers. Coordinates and vector lengths are not
 * checked, so callers keep them within the raster and its pixel size.
 */
#pragma once
// Helpers shared by the raster tests.

#include "kernel/raster/raster.h"
#include "kernel/raster/strips.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace krel::test {

// Fixes the thread count the strip rule plans for while in scope.
class StripThreads {
public:
    // Scopes do not nest: the destructor passes -1, not the count that was set before.
    explicit StripThreads(int threads) { setStripThreadCount(threads); }
    ~StripThreads() { setStripThreadCount(-1); }
    StripThreads(const StripThreads&) = delete;
    StripThreads& operator=(const StripThreads&) = delete;
};

// Rows are scanWidth bytes apart and pixels pitch bytes apart; widening to size_t first keeps the
// products from wrapping at 32 bits.
inline const unsigned char* pixelAt(const Raster& r, unsigned x, unsigned y)
{
    return r.pixelData() + std::size_t(y) * r.scanWidth() + std::size_t(x) * r.pitch();
}
inline unsigned char* pixelAt(Raster& r, unsigned x, unsigned y)
{
    return r.pixelData() + std::size_t(y) * r.scanWidth() + std::size_t(x) * r.pitch();
}

inline std::vector<std::uint8_t> bytesAt(const Raster& r, unsigned x, unsigned y)
{
    const unsigned char* p = pixelAt(r, x, y);
    return std::vector<std::uint8_t>(p, p + r.pitch());
}

// Needs an even pitch, since pitch / 2 words must hold pitch bytes.
inline std::vector<std::uint16_t> wordsAt(const Raster& r, unsigned x, unsigned y)
{
    std::vector<std::uint16_t> w(r.pitch() / 2);
    std::memcpy(w.data(), pixelAt(r, x, y), r.pitch());
    return w;
}

// The vector's length decides how much is written, so one longer than the pixel runs into its
// neighbour.
inline void setWords(Raster& r, unsigned x, unsigned y, std::vector<std::uint16_t> w)
{
    std::memcpy(pixelAt(r, x, y), w.data(), w.size() * 2);
}

inline void setBytes(Raster& r, unsigned x, unsigned y, std::vector<std::uint8_t> b)
{
    std::memcpy(pixelAt(r, x, y), b.data(), b.size());
}

inline Color rgba(double r, double g, double b, double a)
{
    return Color(r, g, b, 0.0, a, Color::RGB);
}

using Bytes = std::vector<std::uint8_t>;
using Words = std::vector<std::uint16_t>;

// A raster whose every pixel holds the given channel values.
inline Raster filled8(unsigned w, unsigned h, PixelFormat f, const Bytes& px)
{
    Raster r(w, h, f, rgba(0, 0, 0, 0));
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            setBytes(r, x, y, px);
    return r;
}

inline Raster filled16(unsigned w, unsigned h, PixelFormat f, const Words& px)
{
    Raster r(w, h, f, rgba(0, 0, 0, 0));
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            setWords(r, x, y, px);
    return r;
}

// Fills every byte with a pattern that differs from pixel to pixel.
inline void scramble(Raster& r, unsigned seed = 1)
{
    std::uint32_t s = seed * 2654435761u + 12345u;
    // Unsigned arithmetic wraps, so a given seed repeats the same bytes; the top byte is taken
    // because the low bits of such a generator repeat soonest.
    for (quint64 i = 0; i < r.byteSize; ++i) {
        s = s * 1664525u + 1013904223u;
        r.pixelData()[i] = std::uint8_t(s >> 24);
    }
}

inline QByteArray pixelBytes(const Raster& r)
{
    // QByteArray copies the bytes, so the snapshot survives later changes to the raster.
    return QByteArray(reinterpret_cast<const char*>(r.pixelData()), int(r.byteSize));
}

} // namespace krel::test
