#pragma once
// Whether two rasters hold the same pixels: the same size and format and,
// row by row, the same bytes over the width (the padding at a row's end is
// left out, as no pixel lives there).

#include "kernel/raster/raster.h"

#include <cstddef>
#include <cstring>

namespace krel::test {

inline bool samePixelBytes(const Raster& a, const Raster& b)
{
    if (a.width() != b.width() || a.height() != b.height() || a.format() != b.format())
        return false;
    if (a.pixelData() == nullptr || b.pixelData() == nullptr)
        return a.pixelData() == b.pixelData() || a.width() == 0 || a.height() == 0;
    for (unsigned y = 0; y < a.height(); ++y)
        if (std::memcmp(a.pixelData() + std::size_t(y) * a.scanWidth(), b.pixelData() + std::size_t(y) * b.scanWidth(),
                        std::size_t(a.width()) * a.pitch())
            != 0)
            return false;
    return true;
}

} // namespace krel::test
