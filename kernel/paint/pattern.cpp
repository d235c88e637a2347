/*
 * Keeps a pattern's raster and settings, bakes tint, background and opacity into pixels, and
 * streams pattern records. Copies of a pattern point at one raster until raster() is asked for a
 * writable one. Rasters read from streams pass through a process-wide table that hands out one
 * object for equal small pictures; a flag in the pattern remembers this, so that such a raster is
 * copied before it is changed. The transform does not follow translation, scale and rotation by
 * itself: it is recomputed when rebuildTransform() is called.
 */
#include "kernel/paint/pattern.h"

#include "kernel/geometry/packed_writes.h"
#include "kernel/raster/premultiply.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace krel {

namespace {

constexpr qint16 PatternRecordVersion = 5;

// A 0..255 value truncated to a byte; values outside (and NaN) are clamped
// so that out-of-range colours cannot wrap.
inline unsigned char toByte(double v)
{
    // Written as a negated comparison so that NaN, for which v > 0.0 is false, also gives 0
    // instead of reaching the cast, which is undefined for it.
    if (!(v > 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    return static_cast<unsigned char>(v);
}

// The raster of every pattern that was given none.
const std::shared_ptr<Raster>& nullRaster()
{
    // The static keeps a reference of its own, so a pattern holding this raster sees a use count
    // of at least 2 and raster() copies it before any write.
    static const std::shared_ptr<Raster> raster = std::make_shared<Raster>();
    return raster;
}

// Rasters read from streams, by their pixels, so that a document that holds
// the same picture in thousands of patterns reads it into memory once. Only
// small rasters take part (comparing a large one would cost more than it
// saves), and the table holds none alive: an entry goes once no pattern
// holds its raster.
constexpr quint64 MaxSharedRasterBytes = 256 * 1024;

class ReadRasters {
public:
    // `fromTable` tells whether the raster given back is in the table.
    std::shared_ptr<Raster> share(const Raster& read, bool* fromTable)
    {
        *fromTable = false;
        // The limit is inclusive: a tightly packed 256 x 256 raster of four bytes per pixel has
        // 262144 bytes and still takes part. A raster that reports bytes but has no pixel pointer
        // cannot be hashed or compared, so it gets an object outside the table.
        if (read.byteSize > MaxSharedRasterBytes || (read.byteSize > 0 && !read.pixelData()))
            return std::make_shared<Raster>(read);
        *fromTable = true;
        // Hashing walks all the pixels, so it is done before the lock is taken.
        const uint key = hashOf(read);
        QMutexLocker lock(&m_mutex);
        std::vector<std::weak_ptr<Raster>>& entries = m_entries[key];
        for (auto it = entries.begin(); it != entries.end();) {
            // The strong reference keeps the raster alive through the comparison and the return,
            // even if its last pattern goes away in another thread meanwhile.
            std::shared_ptr<Raster> kept = it->lock();
            if (!kept) {
                it = entries.erase(it);
                --m_count;
                continue;
            }
            if (sameRaster(*kept, read))
                return kept;
            ++it;
        }
        auto fresh = std::make_shared<Raster>(read);
        entries.push_back(fresh);
        if (++m_count > m_sweepAt)
            sweep();
        return fresh;
    }

private:
    // May use only properties that sameRaster() also requires to be equal, or equal rasters would
    // land in different buckets and never be shared. A collision merely costs a comparison.
    static uint hashOf(const Raster& r)
    {
        uint h = qHash(r.width()) ^ (qHash(r.height()) << 1) ^ (uint(r.format()) << 2);
        if (r.byteSize > 0)
            h ^= qHashBits(r.pixelData(), std::size_t(r.byteSize));
        return h;
    }

    // Equal settings (Raster::operator== leaves the pixels out) and equal
    // pixel bytes.
    static bool sameRaster(const Raster& a, const Raster& b)
    {
        if (!(a == b) || a.byteSize != b.byteSize)
            return false;
        // Must come before the pointer test below, which would keep two empty rasters without
        // pixel memory apart.
        if (a.byteSize == 0)
            return true;
        return a.pixelData() && b.pixelData() && std::memcmp(a.pixelData(), b.pixelData(), a.byteSize) == 0;
    }

    // Drops the entries whose rasters are gone; the table may then grow to
    // twice what is still alive before the next sweep.
    void sweep()
    {
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            auto& entries = it.value();
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [](const std::weak_ptr<Raster>& e) { return e.expired(); }),
                          entries.end());
            if (entries.empty())
                it = m_entries.erase(it);
            else
                ++it;
        }
        m_count = 0;
        for (const auto& entries : qAsConst(m_entries))
            m_count += entries.size();
        // With 700 rasters alive the next sweep comes at entry 1401; with 300 alive the floor
        // applies and it comes at entry 1025.
        m_sweepAt = std::max<std::size_t>(1024, 2 * m_count);
    }

    // Guards the three members below. share() calls sweep() with it held, so sweep() must not lock
    // it again.
    QMutex m_mutex;
    QHash<uint, std::vector<std::weak_ptr<Raster>>> m_entries;
    std::size_t m_count = 0;
    std::size_t m_sweepAt = 1024;
};

ReadRasters& readRasters()
{
    static ReadRasters table;
    return table;
}

} // namespace

Pattern::Pattern() : m_raster(nullRaster()) {}

void Pattern::setRaster(const Raster& raster)
{
    auto copy = std::make_shared<Raster>(raster);
    copy->position = point_d(0.0, 0.0);
    m_raster = std::move(copy);
    m_rasterFromTable = false;
}

Raster& Pattern::raster()
{
    // The table's weak pointer does not show in the use count, so a count of 1 does not prove sole
    // ownership of a table raster. Do not write through the returned reference after copying the
    // pattern: the copy shares this raster.
    if (m_rasterFromTable || m_raster.use_count() != 1) {
        m_raster = std::make_shared<Raster>(*m_raster);
        m_rasterFromTable = false;
    }
    return *m_raster;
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
    // A null raster leaves the centre at (0, 0), so rotation and scale then act about the origin.
    double cx = 0.0;
    double cy = 0.0;
    if (!m_raster->isNull()) {
        cx = m_raster->width() / 2.0;
        cy = m_raster->height() / 2.0;
    }
    const double c = std::cos(m_rotation);
    const double s = std::sin(m_rotation);
    const double kx = m_scale.x;
    const double ky = m_scale.y;
    const double dx = m_translation.x;
    const double dy = m_translation.y;
    // The offsets make the raster's centre land on itself plus the translation. For a 100 x 50
    // raster, scale 2, no rotation and translation (10, 0), they are 10 + 50 - 100 = -40 and 25 -
    // 50 = -25, so the centre (50, 25) goes to (60, 25).
    m_transform = trans_affine(kx * c, ky * s, -kx * s, ky * c, dx + cx + kx * (-cx * c + cy * s),
                               dy + cy + ky * (-cx * s - cy * c));
}

Raster Pattern::tintedRaster() const
{
    Raster out(*m_raster);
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
        // Sampling the gradient 256 times up front leaves one table lookup per pixel.
        Color table[256];
        for (int i = 0; i < 256; ++i)
            table[i] = m_tintGradient.colorAtPosition(i / 255.0).convertedTo(Color::RGB);
        for (unsigned y = 0; y < height; ++y) {
            unsigned char* p = data + std::size_t(y) * scan;
            for (unsigned x = 0; x < width; ++x, p += 4) {
                const StraightFractions f = straightFractions(p, 255.0);
                const double lum = 0.21 * f.red + 0.72 * f.green + 0.07 * f.blue;
                // A luminance of 0.5 gives int(127.5) = 127; min() keeps a value above 1 inside
                // the table.
                const int index = std::min(255, int(lum * 255.0));
                const Color& c = table[index];
                // Picture and gradient alpha multiply: 0.5 and 0.5 give 0.25, which at full
                // opacity and without a background is stored as int(63.75) = 63. The colours are
                // weighted by the same factor, so the result is premultiplied.
                const double ap = f.alpha * c.alpha();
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
                // The pixel's colour is added without multiplying by its alpha because it is taken
                // as premultiplied already; the background fills the remaining 1 - a.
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
            // Alpha fades together with the colours, which keeps the pixel premultiplied: at
            // opacity 0.5, 200 becomes 100 and 255 becomes 127.
            for (unsigned i = 0; i < width * 4; ++i)
                p[i] = toByte(p[i] * alpha);
        }
    }
    return out;
}

// Each pattern counts its raster in full, so a sum over patterns that share one counts it
// repeatedly.
quint32 Pattern::memoryUsage() const
{
    return quint32(m_raster->memoryUsage()) + 392u;
}

bool Pattern::operator==(const Pattern& o) const
{
    return m_wrapMode == o.m_wrapMode && m_scaleMode == o.m_scaleMode && m_flags == o.m_flags
        && *m_raster == *o.m_raster && m_transform == o.m_transform
        && m_backgroundColor == o.m_backgroundColor && m_tintGradient == o.m_tintGradient
        && m_alpha == o.m_alpha && m_rotation == o.m_rotation && m_scale.x == o.m_scale.x
        && m_scale.y == o.m_scale.y && m_translation.x == o.m_translation.x
        && m_translation.y == o.m_translation.y;
}

QDataStream& operator<<(QDataStream& s, const Pattern& p)
{
    s << PatternRecordVersion << qint32(p.m_wrapMode) << *p.m_raster;
    PackedWrites out(s);
    out << qint32(p.m_scaleMode) << p.m_transform << p.m_backgroundColor << p.m_alpha << p.m_tintGradient
        << qint32(p.m_flags) << p.m_rotation << p.m_scale.x << p.m_scale.y << p.m_translation.x << p.m_translation.y;
    return s;
}

QDataStream& operator>>(QDataStream& s, Pattern& p)
{
    // Everything is read into a fresh pattern and assigned at the end, so a failed read cannot
    // leave p half changed.
    Pattern in;
    qint16 version = 0;
    qint32 wrapMode = 0;
    qint32 scaleMode = 0;
    qint32 flags = 0;
    Raster raster;
    s >> version >> wrapMode >> raster >> scaleMode >> in.m_transform >> in.m_backgroundColor >> in.m_alpha
        >> in.m_tintGradient >> flags >> in.m_rotation >> in.m_scale.x >> in.m_scale.y >> in.m_translation.x
        >> in.m_translation.y;
    if (s.status() != QDataStream::Ok)
        return s;
    in.m_wrapMode = Pattern::WrapMode(wrapMode);
    in.m_scaleMode = Pattern::ScaleMode(scaleMode);
    in.m_flags = quint32(flags);
    // Comes after the status check, so a raster from a failed record never enters the table.
    in.m_raster = readRasters().share(raster, &in.m_rasterFromTable);
    p = in;
    return s;
}

} // namespace krel
