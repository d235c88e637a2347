// Extent changes of a raster: similar empty rasters, new bounds, margins,
// sub-rasters and scaled copies. Pixels move as whole pixels; every copy is
// clipped to both rasters so that no bounds can make it read or write
// outside a pixel buffer.

#include "kernel/raster/raster.h"

#include "kernel/raster/pixel_buffer.h"

#include <algorithm>
#include <cstring>

namespace krel {

namespace {

bool copyableFormat(PixelFormat f)
{
    return f == RGBA8 || f == RGBA16 || f == Gray8 || f == Gray16;
}

// Copies the document rectangle `rect` (half-open) from `from` into `to`,
// each pixel going from its address in one raster to its address in the
// other; addresses truncate the positions toward zero.
void copyDocumentRect(const Raster& from, Raster& to, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                      std::int64_t y2)
{
    if (!from.pixelData() || !to.pixelData() || from.pitch() != to.pitch() || from.pitch() == 0)
        return;
    const std::int64_t fx = detail::truncToInt(from.position.x);
    const std::int64_t fy = detail::truncToInt(from.position.y);
    const std::int64_t tx = detail::truncToInt(to.position.x);
    const std::int64_t ty = detail::truncToInt(to.position.y);
    // Clip to both rasters in document space.
    x1 = std::max({x1, fx, tx});
    y1 = std::max({y1, fy, ty});
    x2 = std::min({x2, fx + std::int64_t(from.width()), tx + std::int64_t(to.width())});
    y2 = std::min({y2, fy + std::int64_t(from.height()), ty + std::int64_t(to.height())});
    if (x1 >= x2 || y1 >= y2)
        return;
    const std::size_t pitch = from.pitch();
    const std::size_t rowBytes = std::size_t(x2 - x1) * pitch;
    for (std::int64_t y = y1; y < y2; ++y) {
        const unsigned char* src =
            from.pixelData() + std::size_t(y - fy) * from.scanWidth() + std::size_t(x1 - fx) * pitch;
        unsigned char* dst = to.pixelData() + std::size_t(y - ty) * to.scanWidth() + std::size_t(x1 - tx) * pitch;
        std::memmove(dst, src, rowBytes);
    }
}

bounds_d toDouble(const bounds_i& b)
{
    if (!b.isValid())
        return bounds_d();
    return bounds_d(b.x1, b.y1, b.x2, b.y2);
}

} // namespace

Raster* Raster::createSimilar(const bounds_d& b, PixelFormat format) const
{
    const bounds_d use = b.isValid() ? b : bounds();
    const PixelFormat f = format == PixelFormat(0) ? m_format : format;
    unsigned w = 0;
    unsigned h = 0;
    if (use.isValid()) {
        w = unsigned(std::max(0, detail::truncToInt(use.x2 - use.x1)));
        h = unsigned(std::max(0, detail::truncToInt(use.y2 - use.y1)));
    }
    auto* r = new Raster(w, h, f, Color(false));
    r->position = point_d(use.x1, use.y1);
    r->colorSpace = colorSpace;
    r->color = color;
    r->m_premultiplied = m_premultiplied;
    return r;
}

Raster* Raster::resizedBounds(const bounds_i& b) const
{
    Raster* r = createSimilar(toDouble(b), PixelFormat(0));
    if (isNull() || r->isNull() || !copyableFormat(m_format))
        return r;
    const bounds_d mine = bounds();
    const bounds_d theirs = r->bounds();
    if (!(theirs.x1 <= mine.x2 && mine.x1 <= theirs.x2 && theirs.y1 <= mine.y2 && mine.y1 <= theirs.y2))
        return r;
    copyDocumentRect(*this, *r, detail::truncToInt(std::max(mine.x1, theirs.x1)),
                     detail::truncToInt(std::max(mine.y1, theirs.y1)), detail::truncToInt(std::min(mine.x2, theirs.x2)),
                     detail::truncToInt(std::min(mine.y2, theirs.y2)));
    return r;
}

void Raster::resizeBounds(const bounds_i& b)
{
    if (!b.isValid())
        return;
    // A block beyond the size limit keeps the limit, about the same centre,
    // so the old pixels stay where the whole block would have put them.
    const std::int64_t fullW = std::int64_t(b.x2) - b.x1;
    const std::int64_t fullH = std::int64_t(b.y2) - b.y1;
    const std::int64_t W = std::min<std::int64_t>(fullW, MaxDimension);
    const std::int64_t H = std::min<std::int64_t>(fullH, MaxDimension);
    const quint64 scan = quint64(W) * m_pitch;
    const quint64 bytes = scan * quint64(H);
    unsigned char* fresh = bytes ? newPixelBuffer(bytes) : nullptr;
    if (fresh)
        std::memset(fresh, 0, bytes);

    if (fresh && m_data && copyableFormat(m_format)) {
        const std::int64_t w = m_width;
        const std::int64_t h = m_height;
        const std::int64_t cx = (W - w) / 2;
        const std::int64_t cy = (H - h) / 2;
        // Old columns/rows that land inside the new block.
        const std::int64_t sx1 = std::max<std::int64_t>(0, -cx);
        const std::int64_t sy1 = std::max<std::int64_t>(0, -cy);
        const std::int64_t sx2 = std::min<std::int64_t>(w, W - cx);
        const std::int64_t sy2 = std::min<std::int64_t>(h, H - cy);
        if (sx1 < sx2 && sy1 < sy2) {
            const std::size_t rowBytes = std::size_t(sx2 - sx1) * m_pitch;
            for (std::int64_t y = sy1; y < sy2; ++y)
                std::memcpy(fresh + std::size_t(y + cy) * scan + std::size_t(sx1 + cx) * m_pitch,
                            m_data + std::size_t(y) * m_scanWidth + std::size_t(sx1) * m_pitch, rowBytes);
        }
    }
    const std::int64_t w = m_data ? std::int64_t(m_width) : 0;
    const std::int64_t h = m_data ? std::int64_t(m_height) : 0;
    position = point_d(double(b.x1 + (fullW - w) / 2 - (W - w) / 2), double(b.y1 + (fullH - h) / 2 - (H - h) / 2));
    adoptBuffer(fresh, unsigned(W), unsigned(H), scan);
}

namespace {
bounds_i grownBounds(const Raster& r, const size_i& delta)
{
    if (r.isNull())
        return bounds_i();
    const bounds_d b = r.bounds();
    double x1 = b.x1 - delta.width;
    double y1 = b.y1 - delta.height;
    double x2 = b.x2 + delta.width;
    double y2 = b.y2 + delta.height;
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    return bounds_i(detail::truncToInt(x1), detail::truncToInt(y1), detail::truncToInt(x2), detail::truncToInt(y2));
}
} // namespace

Raster* Raster::resizedDelta(const size_i& delta) const
{
    return resizedBounds(grownBounds(*this, delta));
}

void Raster::resizeDelta(const size_i& delta)
{
    resizeBounds(grownBounds(*this, delta));
}

Raster* Raster::subRaster(const bounds_i& b) const
{
    // Empty bounds cut out nothing: an empty raster of this kind, not the
    // whole of this one.
    if (!b.isValid())
        return createSimilar(bounds_d(position.x, position.y, position.x, position.y), PixelFormat(0));
    Raster* r = createSimilar(toDouble(b), PixelFormat(0));
    if (m_format == PixelFormat(0)) {
        delete r;
        return new Raster();
    }
    const bounds_i own = integerBounds();
    const std::int64_t x1 = std::max(b.x1, own.x1);
    const std::int64_t y1 = std::max(b.y1, own.y1);
    const std::int64_t x2 = std::min(b.x2, own.x2);
    const std::int64_t y2 = std::min(b.y2, own.y2);
    // A cut-out holds the pixels of every format, the three-channel ones
    // too: they move as whole pixels of their pitch.
    if (x2 > x1 && y2 > y1 && pixelFormatInfo(m_format).known)
        copyDocumentRect(*this, *r, x1, y1, x2, y2);
    return r;
}

Raster* Raster::scaledToFit(size_i size) const
{
    if (size.width >= 0 && size.height >= 0 && unsigned(size.width) == m_width && unsigned(size.height) == m_height)
        return new Raster(*this);
    const QImage view = toQImage();
    QImage scaled = view.scaled(size.width, size.height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (view.format() == QImage::Format_Grayscale8)
        scaled = scaled.convertToFormat(QImage::Format_Grayscale8);
    else if (view.format() == QImage::Format_Grayscale16)
        scaled = scaled.convertToFormat(QImage::Format_Grayscale16);
    else if (m_format == RGB16)
        // Its image holds the words in memory order (blue in the image's
        // red); the scaled copy becomes an RGBA8 raster of true colours.
        scaled = scaled.rgbSwapped();
    return new Raster(scaled, true);
}

} // namespace krel
