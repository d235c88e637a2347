#include "kernel/paint/material.h"

#include "kernel/geometry/record_buffer.h"

#include <QByteArray>
#include <QIODevice>

#include <cmath>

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
    return s << MaterialFillRecordVersion << qint32(f.type) << f.inherit << f.color << f.gradient << f.pattern;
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

Material::Material()
{
    m_strokeFillData.color = Color(0.0, 0.0, 0.0, 0.0, 1.0);
}

void Material::setFillColor(const Color& color)
{
    m_fillData.color = color;
    m_inherit = false;
}

void Material::setStrokeColor(const Color& color)
{
    m_strokeFillData.color = color;
    m_inherit = false;
}

void Material::setFillGradient(const Gradient& gradient)
{
    m_fillData.gradient = gradient;
    m_inherit = false;
}

void Material::setStrokeGradient(const Gradient& gradient)
{
    m_strokeFillData.gradient = gradient;
    m_inherit = false;
}

void Material::setFillPattern(const Pattern& pattern)
{
    m_fillData.pattern = pattern;
    m_inherit = false;
}

void Material::setStrokePattern(const Pattern& pattern)
{
    m_strokeFillData.pattern = pattern;
    m_inherit = false;
}

void Material::setFill(FillType type)
{
    m_fillData.type = type;
    m_inherit = false;
}

void Material::setStrokeFill(FillType type)
{
    m_strokeFillData.type = type;
    m_inherit = false;
}

void Material::setStroke(const Stroke& stroke)
{
    m_stroke = stroke;
    m_inherit = false;
}

Material Material::compacted() const
{
    Material out;
    out.m_fillData = m_fillData.compacted();
    out.m_strokeFillData = m_strokeFillData.compacted();
    out.m_stroke = m_stroke;
    out.m_inherit = m_inherit;
    out.m_autoClose = m_autoClose;
    return out;
}

quint32 Material::memoryUsage() const
{
    return m_fillData.pattern.memoryUsage() + m_fillData.gradient.memoryUsage()
         + m_strokeFillData.pattern.memoryUsage() + m_strokeFillData.gradient.memoryUsage() + 2136u;
}

QDataStream& operator<<(QDataStream& s, const Material& m)
{
    s << MaterialRecordVersion;
    writeByteArrayRecord(s, [&m](QDataStream& b) {
        b << m.m_fillData << m.m_strokeFillData << m.m_stroke << m.m_inherit << m.m_autoClose;
    });
    return s;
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

    QDataStream b(body);
    MaterialFill fill;
    MaterialFill strokeFill;
    Stroke stroke;
    bool inherit = false;
    b >> fill >> strokeFill >> stroke >> inherit;
    bool autoClose = m.m_autoClose;
    if (version >= 3)
        b >> autoClose;
    if (b.status() != QDataStream::Ok) {
        s.setStatus(QDataStream::ReadCorruptData);
        return s;
    }
    m.m_fillData = std::move(fill);
    m.m_strokeFillData = std::move(strokeFill);
    m.m_stroke = stroke;
    m.m_inherit = inherit;
    m.m_autoClose = autoClose;
    return s;
}

} // namespace krel
