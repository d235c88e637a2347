#include "kernel/raster/raster_utilities.h"

#include "kernel/raster/source_over_rows.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace krel {

namespace {

// Modes past Qt's last raster operation would index past its tables.
QPainter::CompositionMode compositionMode(unsigned mode)
{
    if (mode > unsigned(QPainter::RasterOp_NotDestination))
        return QPainter::CompositionMode_SourceOver;
    return QPainter::CompositionMode(mode);
}

double clampedOpacity(double opacity)
{
    if (!(opacity == opacity))
        return 0.0;
    return std::clamp(opacity, 0.0, 1.0);
}

QImage::Format bufferFormat(PixelFormat format, bool premultiplied)
{
    switch (format) {
    case RGBA16: return premultiplied ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA64;
    case Gray8: return QImage::Format_Grayscale8;
    case Gray16: return QImage::Format_Grayscale16;
    default: return premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
    }
}

QImage bufferImage(row_accessor<unsigned char>& buffer, QImage::Format format)
{
    if (!buffer.buf() || buffer.stride() <= 0 || buffer.width() == 0 || buffer.height() == 0)
        return QImage();
    return QImage(buffer.buf(), int(buffer.width()), int(buffer.height()), buffer.stride(), format);
}

void compositeBuffers(row_accessor<unsigned char>& destination, row_accessor<unsigned char>& source, unsigned mode,
                      point_i placement, double opacity, PixelFormat format, bool premultiplied)
{
    const QImage::Format f = bufferFormat(format, premultiplied);
    const QImage src = bufferImage(source, f);
    if (src.isNull() || !destination.buf() || destination.stride() <= 0)
        return;
    // The destination is seen only over the columns the source covers: Qt's
    // painter keeps columns in 16 bits, so an image of a buffer wider than
    // that would take no drawing at all.
    const unsigned pixel = format == RGBA16 ? 8u : format == Gray16 ? 2u : format == Gray8 ? 1u : 4u;
    const std::int64_t from = std::clamp<std::int64_t>(placement.x, 0, destination.width());
    const std::int64_t to = std::clamp<std::int64_t>(std::int64_t(placement.x) + src.width(), 0, destination.width());
    if (from >= to || std::int64_t(destination.stride()) < std::int64_t(destination.width()) * pixel)
        return;
    QImage dst(destination.buf() + std::size_t(from) * pixel, int(to - from), int(destination.height()),
               destination.stride(), f);
    if (dst.isNull())
        return;
    QPainter painter(&dst);
    painter.setOpacity(clampedOpacity(opacity));
    painter.setCompositionMode(compositionMode(mode));
    painter.drawImage(QPointF(double(std::int64_t(placement.x) - from), placement.y), src);
}

unsigned pixelSizeOf(PixelFormat f)
{
    switch (f) {
    case RGB8: return 3;
    case RGBA8: return 4;
    case RGB16: return 6;
    case RGBA16: return 8;
    case Gray8: return 1;
    case Gray16: return 2;
    default: return 0;
    }
}

void copyRows(row_accessor<unsigned char>& source, PixelFormat sourceFormat, row_accessor<unsigned char>& destination,
              point_i placement)
{
    const std::int64_t ps = pixelSizeOf(sourceFormat);
    if (ps == 0 || !source.buf() || !destination.buf())
        return;
    const std::int64_t sw = source.width(), sh = source.height();
    const std::int64_t dw = destination.width(), dh = destination.height();
    // Buffers whose rows are too short for their width in this pixel size
    // are not what the caller said they are; copying would run off them.
    if (std::abs(std::int64_t(source.stride())) < sw * ps || std::abs(std::int64_t(destination.stride())) < dw * ps)
        return;
    const std::int64_t px = placement.x, py = placement.y;
    const std::int64_t x1 = std::max<std::int64_t>(0, px), y1 = std::max<std::int64_t>(0, py);
    const std::int64_t x2 = std::min(dw, px + sw), y2 = std::min(dh, py + sh);
    if (x1 >= x2 || y1 >= y2)
        return;
    const std::size_t rowBytes = std::size_t(x2 - x1) * std::size_t(ps);
    auto copyRow = [&](std::int64_t y) {
        std::memmove(destination.row_ptr(int(y)) + (x1)*ps, source.row_ptr(int(y - py)) + (x1 - px) * ps, rowBytes);
    };
    // Walk bottom-up when the destination lies below the source, so that two
    // accessors over the same pixels copy correctly.
    if (py > 0) {
        for (std::int64_t y = y2 - 1; y >= y1; --y)
            copyRow(y);
    } else {
        for (std::int64_t y = y1; y < y2; ++y)
            copyRow(y);
    }
}

} // namespace

namespace {

// Whether a format's image holds the colour words in the raster's memory
// order (blue in the image's red): the 16-bit colour formats.
bool wordOrderImage(PixelFormat f)
{
    return f == RGBA16 || f == RGB16;
}

// Copies the colour of an RGB16 raster into an opaque RGBA16 one of the same
// size and back.
void exchangeRgb16(Raster& rgb, Raster& rgba, bool intoRgba)
{
    const unsigned w = std::min(rgb.width(), rgba.width());
    const unsigned h = std::min(rgb.height(), rgba.height());
    for (unsigned y = 0; y < h; ++y) {
        unsigned char* a = rgb.pixelData() + std::size_t(y) * rgb.scanWidth();
        unsigned char* b = rgba.pixelData() + std::size_t(y) * rgba.scanWidth();
        for (unsigned x = 0; x < w; ++x) {
            if (intoRgba) {
                std::memcpy(b + 8 * std::size_t(x), a + 6 * std::size_t(x), 6);
                const std::uint16_t full = 0xffff;
                std::memcpy(b + 8 * std::size_t(x) + 6, &full, 2);
            } else {
                std::memcpy(a + 6 * std::size_t(x), b + 8 * std::size_t(x), 6);
            }
        }
    }
}

// The painter's opacity as its raster engine holds it, in 256ths.
unsigned painterOpacity256(double opacity)
{
    return unsigned(clampedOpacity(opacity) * 256.0);
}

bool g_forcePainterComposite = false;

// Premultiplied RGBA8 source-over at a whole-pixel offset: the case of
// nearly every scene layer, drawn here in the painter's own arithmetic
// without a painter, whose set-up per call outweighs the pixels of a small
// dirty region. False when the case is not this one and the painter must
// draw.
bool compositeSourceOverPre8(Raster* destination, const Raster* source, unsigned mode, point_i placement,
                             const bounds_i& clip, double opacity)
{
    if (g_forcePainterComposite || compositionMode(mode) != QPainter::CompositionMode_SourceOver)
        return false;
    if (destination == source || destination->format() != RGBA8 || source->format() != RGBA8
        || !destination->isPremultiplied() || !source->isPremultiplied() || !destination->pixelData()
        || !source->pixelData() || destination->isNull())
        return false;
    // Whole, modest offsets only: the painter rounds any other position.
    constexpr double limit = 1.0e9;
    const double px = destination->position.x;
    const double py = destination->position.y;
    if (!(std::abs(px) < limit) || !(std::abs(py) < limit) || std::floor(px) != px || std::floor(py) != py)
        return false;
    const std::int64_t dw = destination->width();
    const std::int64_t dh = destination->height();
    // The area the painter may touch: the image, within the clip.
    std::int64_t x1 = 0;
    std::int64_t y1 = 0;
    std::int64_t x2 = dw;
    std::int64_t y2 = dh;
    if (clip != bounds_i()) {
        const std::int64_t ox = -std::int64_t(px);
        const std::int64_t oy = -std::int64_t(py);
        x1 = std::max<std::int64_t>(x1, std::int64_t(std::min(clip.x1, clip.x2)) + ox);
        x2 = std::min<std::int64_t>(x2, std::int64_t(std::max(clip.x1, clip.x2)) + ox);
        y1 = std::max<std::int64_t>(y1, std::int64_t(std::min(clip.y1, clip.y2)) + oy);
        y2 = std::min<std::int64_t>(y2, std::int64_t(std::max(clip.y1, clip.y2)) + oy);
    }
    // Where the source lands.
    const std::int64_t sx = std::int64_t(placement.x) - std::int64_t(px);
    const std::int64_t sy = std::int64_t(placement.y) - std::int64_t(py);
    x1 = std::max(x1, sx);
    y1 = std::max(y1, sy);
    x2 = std::min(x2, sx + std::int64_t(source->width()));
    y2 = std::min(y2, sy + std::int64_t(source->height()));
    const unsigned alpha = painterOpacity256(opacity);
    if (x1 >= x2 || y1 >= y2 || alpha == 0)
        return true;
    const std::size_t dstStride = destination->scanWidth();
    const std::size_t srcStride = source->scanWidth();
    unsigned char* to = destination->pixelData() + std::size_t(y1) * dstStride + std::size_t(x1) * 4;
    const unsigned char* from =
        source->pixelData() + std::size_t(y1 - sy) * srcStride + std::size_t(x1 - sx) * 4;
    blend::sourceOverRowsPre8(to, std::ptrdiff_t(dstStride), from, std::ptrdiff_t(srcStride), unsigned(x2 - x1),
                              unsigned(y2 - y1), alpha);
    return true;
}

} // namespace

void RasterUtilities::forcePainterComposite(bool force)
{
    g_forcePainterComposite = force;
}

void RasterUtilities::composite(Raster* destination, Raster* source, unsigned mode, point_i placement,
                                const bounds_i& clip, double opacity)
{
    if (!destination || !source || source->isNull())
        return;
    if (destination->format() == RGB16) {
        // No image views six-byte pixels: the drawing goes into an opaque
        // RGBA16 copy, whose colour comes back.
        if (!destination->pixelData() || destination->isNull())
            return;
        Raster wide(destination->width(), destination->height(), RGBA16, Color(false));
        if (!wide.pixelData())
            return;
        wide.position = destination->position;
        wide.setIsPremultiplied(destination->isPremultiplied());
        exchangeRgb16(*destination, wide, true);
        composite(&wide, source, mode, placement, clip, opacity);
        exchangeRgb16(*destination, wide, false);
        return;
    }
    if (compositeSourceOverPre8(destination, source, mode, placement, clip, opacity))
        return;
    QImage dst = destination->toQImage();
    if (dst.isNull())
        return;
    QPainter painter(&dst);

    const std::int64_t ox = detail::truncToInt(-destination->position.x);
    const std::int64_t oy = detail::truncToInt(-destination->position.y);
    if (clip != bounds_i()) {
        const std::int64_t left = std::min(clip.x1, clip.x2) + ox;
        const std::int64_t right = std::max(clip.x1, clip.x2) + ox;
        const std::int64_t top = std::min(clip.y1, clip.y2) + oy;
        const std::int64_t bottom = std::max(clip.y1, clip.y2) + oy;
        // Only the part inside the image matters; keeping to it keeps the
        // rectangle within int.
        const std::int64_t l = std::clamp<std::int64_t>(left, -1, dst.width() + 1);
        const std::int64_t r = std::clamp<std::int64_t>(right, -1, dst.width() + 1);
        const std::int64_t t = std::clamp<std::int64_t>(top, -1, dst.height() + 1);
        const std::int64_t b = std::clamp<std::int64_t>(bottom, -1, dst.height() + 1);
        painter.setClipRect(QRect(QPoint(int(l), int(t)), QPoint(int(r - 1), int(b - 1))), Qt::ReplaceClip);
    }
    painter.setOpacity(clampedOpacity(opacity));
    painter.setCompositionMode(compositionMode(mode));

    const Raster& src = *source;
    QImage image = src.toQImage();
    // The 16-bit colour images hold their words in memory order, blue in
    // the image's red: a source is brought to the destination's order, so
    // that red lands on red (a grey source has no order).
    const bool greySource = source->format() == Gray8 || source->format() == Gray16;
    if (!greySource && wordOrderImage(destination->format()) != wordOrderImage(source->format()))
        image = image.rgbSwapped();
    painter.drawImage(QPointF(placement.x - destination->position.x, placement.y - destination->position.y), image);
}

void RasterUtilities::compositeBuffer(row_accessor<unsigned char>& destination, row_accessor<unsigned char>& source,
                                      unsigned mode, point_i placement, double opacity, PixelFormat format)
{
    compositeBuffers(destination, source, mode, placement, opacity, format, false);
}

void RasterUtilities::compositeBuffer_pre(row_accessor<unsigned char>& destination,
                                          row_accessor<unsigned char>& source, unsigned mode, point_i placement,
                                          double opacity, PixelFormat format)
{
    compositeBuffers(destination, source, mode, placement, opacity, format, true);
}

void RasterUtilities::copy(row_accessor<unsigned char>& source, PixelFormat sourceFormat,
                           row_accessor<unsigned char>& destination, PixelFormat, point_i placement)
{
    copyRows(source, sourceFormat, destination, placement);
}

void RasterUtilities::copy_pre(row_accessor<unsigned char>& source, PixelFormat sourceFormat,
                               row_accessor<unsigned char>& destination, PixelFormat, point_i placement)
{
    copyRows(source, sourceFormat, destination, placement);
}

unsigned RasterUtilities::qpainterToAggBlendingMode(BlendingModes mode)
{
    // Qt's modes 1..23 in order; 1..4 (destination over, clear, source,
    // destination) map to the operators of the same names.
    static const unsigned table[23] = {4, 0, 1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    const unsigned index = unsigned(mode) - 1u;
    if (index > 22u)
        return 3;
    return table[index];
}

} // namespace krel
