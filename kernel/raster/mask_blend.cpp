/*
 * Picks, at run time, the template instance that fits the rasters' pixel formats, and runs it. For
 * a masked blend the mask's format is resolved first and the output's second, after which the
 * kernels work on the output in place. The saturating sum needs one format for both rasters and
 * goes through views clipped to their common pixels. Three-channel rasters match no case in either
 * path, so they must first be widened to four channels.
 */
#include "kernel/raster/mask_blend.h"

#include <cstring>
#include <type_traits>

namespace krel {

namespace {

using bgra8_ptr = boost::gil::bgra8_ptr_t;
using bgra16_ptr = boost::gil::bgra16_ptr_t;
using gray8_ptr = boost::gil::gray8_ptr_t;
using gray16_ptr = boost::gil::gray16_ptr_t;

// The mask types are fixed by the caller; this second switch adds the output types. The
// unprocessed raster is read through the output's view type, so both must already be known to
// share a format.
template <class MaskView, class MaskPtr>
bool blendWithMask(Raster* output, Raster* unprocessed, Raster* mask, const bounds_d& region)
{
    switch (output->format()) {
    case RGBA8:
        blendColor<bgra8_view, bgra8_ptr, MaskView, MaskPtr>(output, unprocessed, mask, region);
        return true;
    case RGBA16:
        blendColor<bgra16_view, bgra16_ptr, MaskView, MaskPtr>(output, unprocessed, mask, region);
        return true;
    case Gray8:
        blendGray<gray8_view, gray8_ptr, MaskView, MaskPtr>(output, unprocessed, mask, region);
        return true;
    case Gray16:
        blendGray<gray16_view, gray16_ptr, MaskView, MaskPtr>(output, unprocessed, mask, region);
        return true;
    default:
        return false;
    }
}

} // namespace

bool blendMasked(Raster* output, Raster* unprocessed, Raster* mask, const bounds_d& region)
{
    // Equal formats are required because only the output's format is looked at further down; a
    // mismatch would read the unprocessed pixels with the wrong size. The mask may differ, as it
    // has its own switch.
    if (!output || !unprocessed || !mask || unprocessed->format() != output->format())
        return false;
    switch (mask->format()) {
    case RGBA8: return blendWithMask<bgra8_view, bgra8_ptr>(output, unprocessed, mask, region);
    case RGBA16: return blendWithMask<bgra16_view, bgra16_ptr>(output, unprocessed, mask, region);
    case Gray8: return blendWithMask<gray8_view, gray8_ptr>(output, unprocessed, mask, region);
    case Gray16: return blendWithMask<gray16_view, gray16_ptr>(output, unprocessed, mask, region);
    default: return false;
    }
}

// Alpha is summed like the colours: 200 + 100 gives 255 in any of the four channels.
void addSaturatingBGRA8(const bgra8_view& output, const bgra8_view& extracted)
{
    mask_blend_detail::addSaturatingStrip(output, extracted);
}

void addSaturatingBGRA16(const bgra16_view& output, const bgra16_view& extracted)
{
    mask_blend_detail::addSaturatingStrip(output, extracted);
}

void addSaturatingGRAY8(const gray8_view& output, const gray8_view& extracted)
{
    mask_blend_detail::addSaturatingStrip(output, extracted);
}

void addSaturatingGRAY16(const gray16_view& output, const gray16_view& extracted)
{
    mask_blend_detail::addSaturatingStrip(output, extracted);
}

namespace {

template <class View, class Ptr, class Fn>
void addSaturatingViews(Raster* output, Raster* extracted, Fn fn)
{
    using namespace mask_blend_detail;
    // Both views are cut to the same rectangle, so pixels pair up by position. With the output
    // spanning columns 0 to 100 and the extracted raster 90 to 120, columns 90 to 100 remain: the
    // output view starts at its column 90, the extracted one at its column 0.
    const bounds_i r = clipRegion(extracted->integerBounds(), {output, extracted});
    if (!r.isValid())
        return;
    const View o = regionView<View, Ptr>(*output, r);
    const View e = regionView<View, Ptr>(*extracted, r);
    concurrentViewTransform(o, e, fn);
}

} // namespace

// True means the format has a kernel, not that pixels changed: rasters that don't overlap also
// give true.
bool addSaturating(Raster* output, Raster* extracted)
{
    if (!output || !extracted || output->format() != extracted->format())
        return false;
    switch (output->format()) {
    case RGBA8: addSaturatingViews<bgra8_view, bgra8_ptr>(output, extracted, &addSaturatingBGRA8); return true;
    case RGBA16: addSaturatingViews<bgra16_view, bgra16_ptr>(output, extracted, &addSaturatingBGRA16); return true;
    case Gray8: addSaturatingViews<gray8_view, gray8_ptr>(output, extracted, &addSaturatingGRAY8); return true;
    case Gray16: addSaturatingViews<gray16_view, gray16_ptr>(output, extracted, &addSaturatingGRAY16); return true;
    default: return false;
    }
}

namespace {

// Three-channel pixels of `s` as four-channel ones in `d`, alpha full. Each
// pixel is put together in a register and stored as one word: building it
// in memory a channel at a time and reading it back stalls every store.
template <class T>
void widenRow(const unsigned char* __restrict s, unsigned char* __restrict d, unsigned width)
{
    constexpr unsigned bits = 8 * sizeof(T);
    using Word = std::conditional_t<sizeof(T) == 1, std::uint32_t, std::uint64_t>;
    // The inner cast cuts the promoted complement back to T, giving 0xFF000000 for 8-bit channels.
    constexpr Word full = Word(T(~T(0))) << (3 * bits);
    for (unsigned x = 0; x < width; ++x) {
        T c[3];
        std::memcpy(c, s + std::size_t(x) * 3 * sizeof(T), 3 * sizeof(T));
        // Channels 10, 20, 30 give 0xFF1E140A, which a little-endian machine stores as 10, 20, 30,
        // 255.
        const Word w = Word(c[0]) | Word(c[1]) << bits | Word(c[2]) << (2 * bits) | full;
        std::memcpy(d + std::size_t(x) * sizeof(Word), &w, sizeof(Word));
    }
}

} // namespace

// The caller owns the returned raster.
Raster* withAlphaChannel(const Raster& raster)
{
    const PixelFormat from = raster.format();
    if (from != RGB8 && from != RGB16)
        return nullptr;
    const PixelFormat to = from == RGB8 ? RGBA8 : RGBA16;
    auto* result = new Raster(raster.width(), raster.height(), to, Color(false));
    result->position = raster.position;
    result->setIsPremultiplied(raster.isPremultiplied());
    result->setAttributes(raster.attributes(), true);
    result->color = raster.color;
    result->colorSpace = raster.colorSpace;
    // Without pixels on either side the result still carries the copied attributes, so null only
    // ever means an unsupported format.
    if (raster.isNull() || !raster.pixelData() || !result->pixelData())
        return result;
    // Source and result rows are located by their own scan widths, since their pixel sizes differ.
    for (unsigned y = 0; y < raster.height(); ++y) {
        const unsigned char* s = raster.pixelData() + std::size_t(y) * raster.scanWidth();
        unsigned char* d = result->pixelData() + std::size_t(y) * result->scanWidth();
        if (from == RGB8)
            widenRow<std::uint8_t>(s, d, raster.width());
        else
            widenRow<std::uint16_t>(s, d, raster.width());
    }
    return result;
}

} // namespace krel
