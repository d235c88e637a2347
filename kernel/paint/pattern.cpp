#include "kernel/paint/pattern.h"

#include <algorithm>
#include <cmath>

namespace krel {

namespace {

constexpr qint16 PatternRecordVersion = 5;

// A 0..255 value truncated to a byte; values outside (and NaN) are clamped
// so that out-of-range colours cannot wrap.
inline unsigned char toByte(double v)
{
    if (!(v > 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    return static_cast<unsigned char>(v);
}

} // namespace

Pattern::Pattern() = default;

void Pattern::setRaster(const Raster& raster)
{
    m_raster = raster;
    m_raster.position = point_d(0.0, 0.0);
}

void Pattern::setUseTint(bool on)
{
    m_flags = on ? (m_flags | UseTint) : (m_flags & ~quint32(UseTint));
}

void Pattern::setUseBackgroundColor(bool on)
{
    m_flags = on ? (m_flags | UseBackgroundColor) : (m_flags & ~quint32(UseBackgroundColor));
}

void Pattern::setTintGradient(const Gradient& gradient)
{
    m_tintGradient = gradient;
    m_flags |= UseTint;
}

void Pattern::setBackgroundColor(const Color& color)
{
    m_backgroundColor = color;
    m_flags |= UseBackgroundColor;
}

void Pattern::setAlpha(double alpha)
{
    m_alpha = qBound(0.0, alpha, 1.0);
}

void Pattern::rebuildTransform()
{
    double cx = 0.0;
    double cy = 0.0;
    if (!m_raster.isNull()) {
        cx = m_raster.width() / 2.0;
        cy = m_raster.height() / 2.0;
    }
    const double c = std::cos(m_rotation);
    const double s = std::sin(m_rotation);
    const double kx = m_scale.x;
    const double ky = m_scale.y;
    const double dx = m_translation.x;
    const double dy = m_translation.y;
    m_transform = trans_affine(kx * c, ky * s, -kx * s, ky * c, dx + cx + kx * (-cx * c + cy * s),
                               dy + cy + ky * (-cx * s - cy * c));
}

Raster Pattern::tintedRaster() const
{
    Raster out(m_raster);
    if (m_flags == 0 && m_alpha >= 1.0)
        return out;
    // The passes below address four bytes per pixel.
    if (out.format() != RGBA8 || out.isNull() || !out.pixelData() || out.pitch() != 4
        || quint64(out.width()) * 4 > out.scanWidth())
        return out;

    const double alpha = m_alpha;
    const unsigned width = out.width();
    const unsigned height = out.height();
    const unsigned scan = out.scanWidth();
    unsigned char* data = out.pixelData();

    if (m_flags & UseTint) {
        const Color b = (m_flags & UseBackgroundColor) ? m_backgroundColor.premultiplied()
                                                       : Color(0.0, 0.0, 0.0, 0.0, 0.0);
        Color table[256];
        for (int i = 0; i < 256; ++i)
            table[i] = m_tintGradient.colorAtPosition(i / 255.0).convertedTo(Color::RGB);
        for (unsigned y = 0; y < height; ++y) {
            unsigned char* p = data + std::size_t(y) * scan;
            for (unsigned x = 0; x < width; ++x, p += 4) {
                const double a = p[3] / 255.0;
                double r = p[2] / 255.0;
                double g = p[1] / 255.0;
                double bl = p[0] / 255.0;
                if (a > 0.0 && a < 1.0) {
                    r /= a;
                    g /= a;
                    bl /= a;
                }
                const double lum = 0.21 * r + 0.72 * g + 0.07 * bl;
                const int index = std::min(255, int(lum * 255.0));
                const Color& c = table[index];
                const double ap = a * c.alpha();
                p[2] = toByte((b.channels[0] * (1.0 - ap) + c.channels[0] * ap) * 255.0 * alpha);
                p[1] = toByte((b.channels[1] * (1.0 - ap) + c.channels[1] * ap) * 255.0 * alpha);
                p[0] = toByte((b.channels[2] * (1.0 - ap) + c.channels[2] * ap) * 255.0 * alpha);
                p[3] = toByte((b.alpha() * (1.0 - ap) + ap) * 255.0 * alpha);
            }
        }
    } else if (m_flags & UseBackgroundColor) {
        const Color b = m_backgroundColor.premultiplied();
        for (unsigned y = 0; y < height; ++y) {
            unsigned char* p = data + std::size_t(y) * scan;
            for (unsigned x = 0; x < width; ++x, p += 4) {
                const double a = p[3] / 255.0;
                const double inv = 1.0 - a;
                p[2] = toByte((b.channels[0] * inv + p[2] / 255.0) * 255.0 * alpha);
                p[1] = toByte((b.channels[1] * inv + p[1] / 255.0) * 255.0 * alpha);
                p[0] = toByte((b.channels[2] * inv + p[0] / 255.0) * 255.0 * alpha);
                p[3] = toByte((b.alpha() * inv + a) * 255.0 * alpha);
            }
        }
    } else if (m_flags == 0) {
        for (unsigned y = 0; y < height; ++y) {
            unsigned char* p = data + std::size_t(y) * scan;
            for (unsigned i = 0; i < width * 4; ++i)
                p[i] = toByte(p[i] * alpha);
        }
    }
    return out;
}

quint32 Pattern::memoryUsage() const
{
    return quint32(m_raster.memoryUsage()) + 392u;
}

bool Pattern::operator==(const Pattern& o) const
{
    return m_wrapMode == o.m_wrapMode && m_scaleMode == o.m_scaleMode && m_flags == o.m_flags
        && m_raster == o.m_raster && m_transform == o.m_transform
        && m_backgroundColor == o.m_backgroundColor && m_tintGradient == o.m_tintGradient
        && m_alpha == o.m_alpha && m_rotation == o.m_rotation && m_scale.x == o.m_scale.x
        && m_scale.y == o.m_scale.y && m_translation.x == o.m_translation.x
        && m_translation.y == o.m_translation.y;
}

QDataStream& operator<<(QDataStream& s, const Pattern& p)
{
    s << PatternRecordVersion << qint32(p.m_wrapMode) << p.m_raster << qint32(p.m_scaleMode) << p.m_transform
      << p.m_backgroundColor << p.m_alpha << p.m_tintGradient << qint32(p.m_flags) << p.m_rotation << p.m_scale.x
      << p.m_scale.y << p.m_translation.x << p.m_translation.y;
    return s;
}

QDataStream& operator>>(QDataStream& s, Pattern& p)
{
    Pattern in;
    qint16 version = 0;
    qint32 wrapMode = 0;
    qint32 scaleMode = 0;
    qint32 flags = 0;
    s >> version >> wrapMode >> in.m_raster >> scaleMode >> in.m_transform >> in.m_backgroundColor >> in.m_alpha
        >> in.m_tintGradient >> flags >> in.m_rotation >> in.m_scale.x >> in.m_scale.y >> in.m_translation.x
        >> in.m_translation.y;
    if (s.status() != QDataStream::Ok)
        return s;
    in.m_wrapMode = Pattern::WrapMode(wrapMode);
    in.m_scaleMode = Pattern::ScaleMode(scaleMode);
    in.m_flags = quint32(flags);
    p = std::move(in);
    return s;
}

} // namespace krel
