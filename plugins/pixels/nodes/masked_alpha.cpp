/*
 * Scales the alpha, or the grey value, of a raster's pixels by a mask laid over it in scene
 * coordinates. weighAlphaByMask clips the region to the raster and then takes one of two paths: a
 * table of 256 factors for an 8-bit grey mask over 8-bit pixels, or maskWeightAt pixel by pixel
 * for the rest. Both turn scene pixels into local ones by subtracting the position cut to an
 * integer, and this must stay the same everywhere or mask and raster drift apart.
 */
#include "plugins/pixels/nodes/masked_alpha.h"

#include "kernel/raster/mask_blend.h"
#include "kernel/raster/raster.h"

#include <algorithm>
#include <cstring>

namespace krel::pixels {

namespace {

// Column and row of a scene pixel in the raster; false outside it.
bool localPixel(const Raster& r, std::int64_t x, std::int64_t y, std::int64_t* lx, std::int64_t* ly)
{
    *lx = x - detail::truncToInt(r.position.x);
    *ly = y - detail::truncToInt(r.position.y);
    // The local coordinates are written even when the answer is false and may then lie outside the
    // raster, so callers must test the result before using them.
    return r.pixelData() && *lx >= 0 && *ly >= 0 && *lx < std::int64_t(r.width()) && *ly < std::int64_t(r.height());
}

template <class Word>
Word readWord(const unsigned char* p)
{
    Word w;
    // The address is only known as bytes and may not be aligned for Word, so it is copied rather
    // than cast.
    std::memcpy(&w, p, sizeof(Word));
    return w;
}

template <class Word>
void scaleWord(unsigned char* p, double factor)
{
    const Word w = readWord<Word>(p);
    // Clamped before the cast, since converting a double outside Word's range is undefined. The
    // cast drops the fraction: 1001 · 0.5 gives 500.
    const Word scaled = Word(std::clamp(double(w) * factor, 0.0, double(Word(~Word(0)))));
    std::memcpy(p, &scaled, sizeof(Word));
}

} // namespace

double maskWeightAt(const Raster& mask, std::int64_t x, std::int64_t y, bool sixteenBit)
{
    std::int64_t lx = 0;
    std::int64_t ly = 0;
    if (!localPixel(mask, x, y, &lx, &ly))
        return 0.0;
    // The casts to an unsigned type rely on localPixel having ruled out negative coordinates.
    const unsigned char* p = mask.pixelData() + std::size_t(ly) * mask.scanWidth() + std::size_t(lx) * mask.pitch();
    switch (mask.format()) {
    case Gray8: return *p / 255.0;
    // With the 1/65536 scale a full mask value stays just below one: an alpha of 65535 weighed by
    // 65535 comes out as 65534.
    case Gray16: return sixteenBit ? readWord<std::uint16_t>(p) * (1.0 / 65536.0) : readWord<std::uint16_t>(p) / 65535.0;
    case RGBA8:
    case RGB8: {
        // Channels in memory order; a pixel without alpha is opaque.
        const std::uint8_t a = mask.format() == RGBA8 ? p[3] : 255;
        return double(MaskWeightConverter::weightBGRA8(boost::gil::bgra8_pixel_t(p[0], p[1], p[2], a)));
    }
    case RGBA16:
    case RGB16: {
        const std::uint16_t a = mask.format() == RGBA16 ? readWord<std::uint16_t>(p + 6) : 65535;
        return double(MaskWeightConverter::weightBGRA16(boost::gil::bgra16_pixel_t(
            readWord<std::uint16_t>(p), readWord<std::uint16_t>(p + 2), readWord<std::uint16_t>(p + 4), a)));
    }
    // Other formats weigh 0, as if the mask had no pixel there: Selected then clears the alpha and
    // Unselected keeps it.
    default: return 0.0;
    }
}

void weighAlphaByMask(Raster& raster, const bounds_i& region, const Raster& mask, MaskWeighting weighting)
{
    if (!region.isValid() || raster.isNull() || !raster.pixelData())
        return;
    // Bytes from the start of a pixel to the value being scaled: the fourth channel for colour,
    // the pixel itself for grey.
    std::size_t offset = 0;
    int wordSize = 1;
    switch (raster.format()) {
    case RGBA8: offset = 3; break;
    case RGBA16: offset = 6; wordSize = 2; break;
    case Gray8: break;
    case Gray16: wordSize = 2; break;
    default: return;
    }
    const bool sixteen = wordSize == 2;
    // Only the rows and columns the raster holds.
    const std::int64_t px = detail::truncToInt(raster.position.x);
    const std::int64_t py = detail::truncToInt(raster.position.y);
    // The right and bottom edges are exclusive. A raster at x = 10 and 100 wide, with a region
    // from 0 to 50, is worked on from 10 to 49.
    const std::int64_t x1 = std::max<std::int64_t>(region.x1, px);
    const std::int64_t y1 = std::max<std::int64_t>(region.y1, py);
    const std::int64_t x2 = std::min<std::int64_t>(region.x2, px + raster.width());
    const std::int64_t y2 = std::min<std::int64_t>(region.y2, py + raster.height());
    if (x1 >= x2 || y1 >= y2)
        return;
    const bool selected = weighting == MaskWeighting::Selected;
    if (mask.format() == Gray8 && wordSize == 1 && mask.pixelData()) {
        // The common case, row by row: an 8-bit mask over 8-bit pixels. The
        // factor of each mask value is worked out once, as the same double
        // the per-pixel arithmetic gives; outside the mask the weight is 0.
        double factors[256];
        for (int v = 0; v < 256; ++v) {
            const double w = v / 255.0;
            // Example: alpha 200 under a mask value of 128 becomes 100 when Selected (100.39) and
            // 99 when Unselected (99.6). Both truncate, so the two parts need not add up to the
            // old alpha.
            factors[v] = selected ? w : -w + 1.0;
        }
        const double outside = selected ? 0.0 : -0.0 + 1.0;
        const std::int64_t mx = detail::truncToInt(mask.position.x);
        const std::int64_t my = detail::truncToInt(mask.position.y);
        for (std::int64_t y = y1; y < y2; ++y) {
            unsigned char* row = raster.pixelData() + std::size_t(y - py) * raster.scanWidth();
            const bool maskRow = y >= my && y < my + std::int64_t(mask.height());
            // A null row pointer marks a scene row the mask does not cover; it is tested before
            // each read below.
            const unsigned char* m = maskRow ? mask.pixelData() + std::size_t(y - my) * mask.scanWidth() : nullptr;
            for (std::int64_t x = x1; x < x2; ++x) {
                const bool inside = m && x >= mx && x < mx + std::int64_t(mask.width());
                const double factor = inside ? factors[m[x - mx]] : outside;
                // No clamp is needed in this path, as the factors lie within 0 and 1.
                unsigned char* p = row + std::size_t(x - px) * raster.pitch() + offset;
                *p = std::uint8_t(double(*p) * factor);
            }
        }
        return;
    }
    for (std::int64_t y = y1; y < y2; ++y) {
        unsigned char* row = raster.pixelData() + std::size_t(y - py) * raster.scanWidth();
        for (std::int64_t x = x1; x < x2; ++x) {
            // The scale of a 16-bit grey mask follows the word size of the raster, not of the
            // mask: over 8-bit pixels it is divided by 65535. A mask without pixels also ends up
            // here and weighs 0 throughout.
            const double m = maskWeightAt(mask, x, y, sixteen);
            // The complement as m / −255.0 + 1.0 is written, so that a
            // value just below one truncates the way the arithmetic says.
            const double factor = weighting == MaskWeighting::Selected ? m : -m + 1.0;
            unsigned char* p = row + std::size_t(x - px) * raster.pitch() + offset;
            if (wordSize == 1)
                *p = std::uint8_t(std::clamp(double(*p) * factor, 0.0, 255.0));
            else
                scaleWord<std::uint16_t>(p, factor);
        }
    }
}

} // namespace krel::pixels
