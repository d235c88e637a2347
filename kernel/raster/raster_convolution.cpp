/*
 * Filters a grey raster through a 3x3 kernel, reading the source and writing to a separate raster,
 * so that no sum picks up a neighbour already filtered.
 */
#include "kernel/raster/raster_convolution.h"

#include <cmath>
#include <cstdint>

namespace krel {

Raster* RasterConvolution::convolve(Raster* source, float (*kernel)[3])
{
    if (!source)
        return new Raster();
    auto* out = new Raster(*source);
    if (source->format() != Gray8 || !kernel || !source->pixelData() || !out->pixelData())
        return out;

    // Signed, so that the neighbour before row or column 0 is -1 and fails the range check instead
    // of wrapping.
    const std::int64_t w = source->width();
    const std::int64_t h = source->height();
    const std::size_t inStride = source->scanWidth();
    const std::size_t outStride = out->scanWidth();
    const unsigned char* in = source->pixelData();
    unsigned char* dst = out->pixelData();
    for (std::int64_t y = 0; y < h; ++y) {
        for (std::int64_t x = 0; x < w; ++x) {
            float sum = 0.0f;
            for (int dy = -1; dy <= 1; ++dy) {
                const std::int64_t yy = y + dy;
                if (yy < 0 || yy >= h)
                    continue;
                for (int dx = -1; dx <= 1; ++dx) {
                    const std::int64_t xx = x + dx;
                    if (xx < 0 || xx >= w)
                        continue;
                    // The first kernel index is the column: kernel[2][1] weighs the right
                    // neighbour. Weights are not rescaled at borders, where a corner sums four
                    // pixels.
                    sum += float(in[std::size_t(yy) * inStride + std::size_t(xx)]) * kernel[dx + 1][dy + 1];
                }
            }
            // Out-of-range sums (and NaN) store 0, in-range ones their low
            // eight bits.
            std::int32_t v = 0;
            if (sum > -2147483648.0f && sum < 2147483648.0f)
                v = std::int32_t(sum);
            // Stored modulo 256: a sum of 300 becomes 44, and -1 becomes 255.
            dst[std::size_t(y) * outStride + std::size_t(x)] = std::uint8_t(std::uint32_t(v) & 0xFFu);
        }
    }
    return out;
}

} // namespace krel
