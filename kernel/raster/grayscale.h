#pragma once
// Taking grey values out of colour pixels that carry the grey in each colour
// byte (a resampled grey image seen as BGRA).

#include "kernel/raster/strips.h"

#include <cstdint>

namespace krel {

// Every grey pixel takes the first byte (blue) of the BGRA pixel at the same
// column and row; strips run concurrently.
template <class SrcView, class DstView>
void evalConvertGrayscale(SrcView src, DstView dst)
{
    concurrentViewTransform(src, dst, [](const SrcView& s, const DstView& d) {
        for (std::ptrdiff_t y = 0; y < d.height(); ++y) {
            auto in = s.row_begin(y);
            auto out = d.row_begin(y);
            for (std::ptrdiff_t x = 0; x < d.width(); ++x)
                out[x][0] = in[x][0];
        }
    });
}

} // namespace krel
