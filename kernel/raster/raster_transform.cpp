// Resampling a raster through an affine matrix with Qt's image transform.

#include "kernel/raster/grayscale.h"
#include "kernel/raster/raster.h"

#include <QTransform>

#include <cmath>
#include <cstring>

namespace krel {

namespace {

// Matrices that cannot be inverted (or hold non-finite entries) have no
// resampled image; the raster is then left as it is.
bool invertible(const trans_affine& m)
{
    const double d = m.determinant();
    return std::isfinite(d) && d != 0.0 && std::isfinite(m.tx) && std::isfinite(m.ty);
}

QImage resample(const QImage& image, const trans_affine& m, Raster::TransformQuality quality)
{
    const QTransform t(m.sx, m.shy, m.shx, m.sy, m.tx, m.ty);
    return image.transformed(t, quality == Raster::SmoothTransform ? Qt::SmoothTransformation
                                                                   : Qt::FastTransformation);
}

bool threeChannel(PixelFormat f)
{
    return f == RGB8 || f == RGB16;
}

// The grey raster of a resampled grey image: the blue byte of each pixel
// of the image imported as colour, or the grey itself when the image
// stayed grey.
Raster* greyFromResampled(const QImage& resampled)
{
    Raster temp(resampled, true);
    auto* out = new Raster(temp.width(), temp.height(), Gray8, Color(false));
    if (!out->pixelData() || !temp.pixelData())
        return out;
    if (temp.format() == Gray8) {
        for (unsigned y = 0; y < temp.height(); ++y)
            std::memcpy(out->pixelData() + std::size_t(y) * out->scanWidth(),
                        temp.pixelData() + std::size_t(y) * temp.scanWidth(), temp.width());
    } else if (temp.format() == RGBA8) {
        evalConvertGrayscale(rasterView<bgra8c_view>(static_cast<const Raster&>(temp)), rasterView<gray8_view>(*out));
    }
    return out;
}

} // namespace

void Raster::transform(const trans_affine& m, TransformQuality quality)
{
    if (m.is_identity() || !invertible(m) || threeChannel(m_format))
        return;
    const QImage resampled = resample(static_cast<const Raster&>(*this).toQImage(), m, quality);
    const point_d moved = trans_affine(m).map(position);

    if (m_format == Gray8) {
        Raster* grey = greyFromResampled(resampled);
        init(grey->width(), grey->height(), m_format);
        allocate();
        if (m_data && grey->pixelData())
            for (unsigned y = 0; y < m_height; ++y)
                std::memcpy(m_data + std::size_t(y) * m_scanWidth,
                            grey->pixelData() + std::size_t(y) * grey->scanWidth(), m_width);
        delete grey;
    } else {
        // The resampled image may come back in another layout (premultiplied,
        // or with colour for a grey source); bring it to this raster's own.
        QImage own = resampled.isNull()
            ? resampled
            : resampled.convertToFormat(static_cast<const Raster&>(*this).toQImageFormat());
        // Qt may hand back the view over our own pixels, which are about to
        // be released.
        if (!own.isNull() && own.constBits() == m_data)
            own = own.copy();
        init(unsigned(std::max(0, own.width())), unsigned(std::max(0, own.height())), m_format);
        allocate();
        if (m_data && !own.isNull() && own.bytesPerLine() >= int(m_width * m_pitch))
            for (unsigned y = 0; y < m_height; ++y)
                std::memcpy(m_data + std::size_t(y) * m_scanWidth, own.constScanLine(int(y)),
                            std::size_t(m_width) * m_pitch);
    }
    if (!m_data) {
        byteSize = 0;
    }
    attach();
    position = moved;
}

Raster* Raster::transformed(const trans_affine& m, TransformQuality quality) const
{
    if (m.is_identity() || !invertible(m) || threeChannel(m_format))
        return new Raster(*this);
    if (qFuzzyCompare(m.sx, 1.0) && qFuzzyCompare(m.sy, 1.0) && m.shx == 0.0 && m.shy == 0.0) {
        auto* copy = new Raster(*this);
        copy->position.x += m.tx;
        copy->position.y += m.ty;
        return copy;
    }
    const QImage resampled = resample(toQImage(), m, quality);
    Raster* r = nullptr;
    if (m_format == Gray8) {
        r = greyFromResampled(resampled);
    } else if (m_format == Gray16) {
        r = new Raster(resampled.isNull() ? resampled : resampled.convertToFormat(QImage::Format_Grayscale16), true);
    } else {
        r = new Raster(resampled, true);
    }
    const bounds_d placed = trans_affine(m).mapBounds(bounds());
    if (placed.isValid())
        r->position = point_d(placed.x1, placed.y1);
    return r;
}

} // namespace krel
