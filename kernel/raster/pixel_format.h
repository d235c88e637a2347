#pragma once
// The raster pixel formats. The values are bits so that sets of formats can
// be passed as masks; they are stored in raster records, so never renumber.

#include <QtGlobal>

namespace krel {

enum PixelFormat : qint32 {
    RGB8 = 1,    // bytes B, G, R
    RGBA8 = 2,   // bytes B, G, R, A
    RGB16 = 4,   // host-order words B, G, R
    RGBA16 = 8,  // host-order words B, G, R, A
    Gray8 = 16,  // one byte
    Gray16 = 32, // one word
};

// Channel layout of a format. Unknown values give all zeros.
struct PixelFormatInfo {
    unsigned channelCount = 0;
    unsigned channelSize = 0; // bits
    bool hasAlpha = false;
    bool known = false;

    unsigned pitch() const { return channelSize / 8 * channelCount; }
};

constexpr PixelFormatInfo pixelFormatInfo(int format)
{
    switch (format) {
    case RGB8: return {3, 8, false, true};
    case RGBA8: return {4, 8, true, true};
    case RGB16: return {3, 16, false, true};
    case RGBA16: return {4, 16, true, true};
    case Gray8: return {1, 8, false, true};
    case Gray16: return {1, 16, false, true};
    default: return {};
    }
}

} // namespace krel
