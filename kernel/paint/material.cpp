#include "kernel/paint/material.h"

#include "kernel/geometry/packed_writes.h"
#include "kernel/geometry/record_buffer.h"

#include <QByteArray>
#include <QIODevice>

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

namespace krel {

namespace {

constexpr qint16 MaterialFillRecordVersion = 1;
constexpr qint16 MaterialRecordVersion = 3;

// Lays the unit space between p1 and p2: uniform scale by their distance,
// rotation to their direction, then the move to p1.
trans_affine placement(const point_d& p1, const point_d& p2)
{
    const double dx = p2.x - p1.x;
    const double dy = p2.y - p1.y;
    trans_affine m = trans_affine::scaling(std::sqrt(dx * dx + dy * dy));
    m *= trans_affine::rotation(std::atan2(dy, dx));
    m *= trans_affine::translation(p1.x, p1.y);
    return m;
}

} // namespace

trans_affine MaterialFill::defaultTransform(const bounds_d& bounds) const
{
    const double x1 = bounds.x1;
    const double y1 = bounds.y1;
    const double x2 = bounds.x2;
    const double y2 = bounds.y2;
    const point_d c(x1 + (x2 - x1) / 2.0, y1 + (y2 - y1) / 2.0);

    if (type == GradientFill) {
        const double theta = gradient.rotation * M_PI / 180.0;
        trans_affine r = trans_affine::translation(-c.x, -c.y);
        r *= trans_affine::rotation(theta);
        r *= trans_affine::translation(c.x, c.y);
        trans_affine p;
        switch (gradient.type) {
        case Gradient::Linear:
        case Gradient::AlongStroke:
        case Gradient::AcrossStroke: {
            const bounds_d b = r.mapBounds(bounds);
            const double cy = b.y1 + (b.y2 - b.y1) / 2.0;
            p = placement(point_d(b.x1, cy), point_d(b.x2, cy));
            break;
        }
        default:
            p = placement(c, point_d(x2, c.y));
            break;
        }
        p *= r;
        return p;
    }
    trans_affine p = placement(point_d(x1, y1), point_d(x2, y1));
    p *= pattern.transform();
    return p;
}

MaterialFill MaterialFill::compacted() const
{
    MaterialFill out;
    out.type = type;
    switch (type) {
    case ColorFill:
        out.color = color;
        break;
    case GradientFill:
        out.gradient = gradient;
        break;
    case PatternFill:
        out.pattern = pattern;
        break;
    default:
        break;
    }
    return out;
}

QDataStream& operator<<(QDataStream& s, const MaterialFill& f)
{
    {
        PackedWrites out(s);
        out << MaterialFillRecordVersion << qint32(f.type) << f.inherit << f.color << f.gradient;
    }
    return s << f.pattern;
}

QDataStream& operator>>(QDataStream& s, MaterialFill& f)
{
    MaterialFill in;
    qint16 version = 0;
    qint32 type = 0;
    s >> version >> type >> in.inherit >> in.color >> in.gradient >> in.pattern;
    if (s.status() != QDataStream::Ok)
        return s;
    in.type = FillType(type);
    f = std::move(in);
    return s;
}

namespace {

// Material records up to this size are remembered for the next read: an
// equal record shares the block. A larger one carries a pattern's picture,
// which the memory must not keep alive past its material.
constexpr int RememberedRecordLimit = 4096;
constexpr std::size_t RememberedRecords = 8;

// A material block whose record body was written on this thread, with the
// body's bytes; see the writer.
struct KeptBody
{
    Material material;
    QByteArray body;
};
constexpr std::size_t KeptBodies = 8;
constexpr quint64 KeptPictureBytes = 64 * 1024;

bool keepsPicture(const Raster& raster)
{
    return !raster.sharesPixels() && quint64(raster.scanWidth()) * raster.height() <= KeptPictureBytes;
}

} // namespace

Material::Material()
{
    // Never destroyed: materials that outlive other statics can still let go
    // of it.
    static const auto* shared = [] {
        auto* data = new QSharedDataPointer<Data>(new Data);
        (*data)->strokeFillData.color = Color(0.0, 0.0, 0.0, 0.0, 1.0);
        return data;
    }();
    d = *shared;
}

void Material::setFillColor(const Color& color)
{
    d->fillData.color = color;
    d->inherit = false;
}

void Material::setStrokeColor(const Color& color)
{
    d->strokeFillData.color = color;
    d->inherit = false;
}

void Material::setFillGradient(const Gradient& gradient)
{
    d->fillData.gradient = gradient;
    d->inherit = false;
}

void Material::setStrokeGradient(const Gradient& gradient)
{
    d->strokeFillData.gradient = gradient;
    d->inherit = false;
}

void Material::setFillPattern(const Pattern& pattern)
{
    d->fillData.pattern = pattern;
    d->inherit = false;
}

void Material::setStrokePattern(const Pattern& pattern)
{
    d->strokeFillData.pattern = pattern;
    d->inherit = false;
}

void Material::setFill(FillType type)
{
    d->fillData.type = type;
    d->inherit = false;
}

void Material::setStrokeFill(FillType type)
{
    d->strokeFillData.type = type;
    d->inherit = false;
}

void Material::setStroke(const Stroke& stroke)
{
    d->stroke = stroke;
    d->inherit = false;
}

Material Material::compacted() const
{
    if (compactsToDefault(*this))
        return Material();
    Material out;
    Data& o = *out.d;
    o.fillData = d->fillData.compacted();
    o.strokeFillData = d->strokeFillData.compacted();
    o.stroke = d->stroke;
    o.inherit = d->inherit;
    o.autoClose = d->autoClose;
    return out;
}

quint32 Material::memoryUsage() const
{
    return d->fillData.pattern.memoryUsage() + d->fillData.gradient.memoryUsage()
         + d->strokeFillData.pattern.memoryUsage() + d->strokeFillData.gradient.memoryUsage() + 2136u;
}

QDataStream& operator<<(QDataStream& s, const Material& m)
{
    const Material::Data& d = *m.d;
    const auto writeBody = [&d](QDataStream& b) {
        b << d.fillData << d.strokeFillData << d.stroke;
        PackedWrites out(b);
        out << d.inherit << d.autoClose;
    };
    // A project writes the same few blocks of parts over and over (every
    // layer's parameter, default and cache share the settings' material),
    // and each body holds both patterns' raster records with their colour
    // profiles. A block shared with a copy kept here cannot change: a write
    // through any other copy first gives that copy a block of its own. So
    // the body encoded from it stays right for as long as the copy is kept.
    // Only blocks whose patterns own small pictures are kept: a kept copy
    // holds its pictures alive, and pixels read from another raster could
    // change under a block that does not change. The body has a stream of
    // its own with the default settings, so the kept bytes fit every
    // stream that packs.
    const bool keepable = PackedWrites::packs(s) && keepsPicture(d.fillData.pattern.raster())
                       && keepsPicture(d.strokeFillData.pattern.raster());
    if (keepable && s.status() == QDataStream::Ok) {
        thread_local std::array<KeptBody, KeptBodies> kept;
        thread_local std::size_t nextKept = 0;
        for (const KeptBody& k : kept) {
            if (!k.body.isNull() && k.material.sharesWith(m)) {
                s << MaterialRecordVersion;
                s.writeBytes(k.body.constData(), uint(k.body.size()));
                return s;
            }
        }
        QByteArray body;
        bool ok = false;
        {
            QDataStream b(&body, QIODevice::WriteOnly);
            writeBody(b);
            ok = b.status() == QDataStream::Ok && !body.isNull();
        }
        if (ok) {
            KeptBody& slot = kept[nextKept];
            nextKept = (nextKept + 1) % kept.size();
            slot.material = m;
            slot.body = body;
            s << MaterialRecordVersion;
            s.writeBytes(body.constData(), uint(body.size()));
            return s;
        }
    }
    s << MaterialRecordVersion;
    writeByteArrayRecord(s, writeBody);
    return s;
}

namespace {

// The record bytes of a part, for comparisons that must agree with what the
// record would carry (the parts' own equality is fuzzy or leaves fields out).
template <typename Part>
QByteArray partBytes(const Part& part)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << part;
    return bytes;
}

} // namespace

bool compactsToDefault(const Material& m)
{
    static const Material plain;
    if (m.sharesWith(plain))
        return true;
    // Compaction keeps only the part each fill paints with, resets the
    // fills' own inherit flags and keeps the stroke and the switches; two
    // colour fills thus compact to the default's gradients and patterns,
    // and the colours, the stroke and the switches decide the rest.
    if (m.fill() != ColorFill || m.strokeFill() != ColorFill || !m.inherit() || m.autoClose())
        return false;
    static const QByteArray fillColor = partBytes(plain.fillColor());
    static const QByteArray strokeColor = partBytes(plain.strokeColor());
    static const QByteArray stroke = partBytes(plain.stroke());
    return partBytes(m.fillColor()) == fillColor && partBytes(m.strokeColor()) == strokeColor
        && partBytes(m.stroke()) == stroke;
}

void writeCompactedMaterial(QDataStream& s, const Material& m)
{
    static const Material plain;
    if (m.sharesWith(plain))
        s << qint16(1);
    else
        s << m.compacted();
}

QDataStream& operator>>(QDataStream& s, Material& m)
{
    qint16 version = 0;
    s >> version;
    if (s.status() != QDataStream::Ok || version <= 1)
        return s;
    QByteArray body;
    s >> body;
    if (s.status() != QDataStream::Ok)
        return s;

    // The last records read on this thread and what they gave: reading the
    // same bytes again gives the same material. A layer's records alternate
    // between a few materials (its parameter, its cache, its graphics), so a
    // few are kept. A version 2 body keeps the material's own auto-close
    // flag, so only later records are remembered.
    struct Remembered {
        QByteArray body;
        Material material;
    };
    thread_local std::array<Remembered, RememberedRecords> remembered;
    thread_local std::size_t nextSlot = 0;
    const bool remember = version >= 3 && body.size() <= RememberedRecordLimit;
    if (remember) {
        for (const Remembered& r : remembered) {
            if (!r.body.isNull() && r.body == body) {
                m = r.material;
                return s;
            }
        }
    }

    QDataStream b(body);
    MaterialFill fill;
    MaterialFill strokeFill;
    Stroke stroke;
    bool inherit = false;
    b >> fill >> strokeFill >> stroke >> inherit;
    bool autoClose = std::as_const(m).d->autoClose;
    if (version >= 3)
        b >> autoClose;
    if (b.status() != QDataStream::Ok) {
        s.setStatus(QDataStream::ReadCorruptData);
        return s;
    }
    Material read;
    Material::Data& d = *read.d;
    d.fillData = std::move(fill);
    d.strokeFillData = std::move(strokeFill);
    d.stroke = stroke;
    d.inherit = inherit;
    d.autoClose = autoClose;
    m = read;
    if (remember) {
        Remembered& slot = remembered[nextSlot];
        nextSlot = (nextSlot + 1) % remembered.size();
        slot.body = body;
        slot.material = read;
    }
    return s;
}

} // namespace krel
