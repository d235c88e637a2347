/*
 * Keeps stroke settings within their rules and streams them. Cap and joins live in one word, four
 * bits each, which the setters and merge() change field by field. The reader collects a whole
 * record in locals before it touches the stroke, then applies most values through the setters, so
 * their clamping and filtering also hold for streamed data.
 */
#include "kernel/paint/stroke.h"

#include "kernel/geometry/packed_writes.h"
#include "kernel/geometry/stream_utils.h"

namespace krel {

namespace {
constexpr qint16 StrokeRecordVersion = 3;
}

Stroke::Stroke() : m_dashes {Dash {10.0, 10.0}} {}

double Stroke::boundsOffset() const
{
    // The offset counts in half thicknesses: thickness 4, offset 1 and miter limit 20 give 4 * 0.5
    // * 2 + 20 = 24.
    return m_thickness * 0.5 * (m_offset + 1.0) + m_miterLimit;
}

void Stroke::setThickness(double thickness)
{
    m_thickness = thickness < 0.0 ? 0.0 : thickness;
}

void Stroke::setMiterLimit(double limit)
{
    m_miterLimit = limit < 0.0 ? 0.0 : limit;
}

void Stroke::setCap(StrokeCapType cap)
{
    m_decorations = (m_decorations & ~0xFu) | unsigned(cap);
}

void Stroke::setOuterJoin(StrokeOuterJoinType join)
{
    // Clears the field, then fills it, leaving cap and inner join alone: 0x001 with a round outer
    // join (2) becomes 0x021.
    m_decorations = (m_decorations & ~0xF0u) | (unsigned(join) << 4);
}

void Stroke::setInnerJoin(StrokeInnerJoinType join)
{
    m_decorations = (m_decorations & ~0xF00u) | (unsigned(join) << 8);
}

void Stroke::setDashes(const std::vector<Dash>& dashes)
{
    // The argument must not be m_dashes itself, which is emptied here; dashes() returns a copy, so
    // passing its result works.
    m_dashes.clear();
    for (const Dash& d : dashes)
        if (d.dash > 0.0 && d.gap > 0.0)
            m_dashes.push_back(d);
}

void Stroke::setDashMode(DashMode mode)
{
    m_dashMode = mode;
    if (mode == Absolute)
        m_dashesAreRelative = false;
    else if (mode == Relative)
        m_dashesAreRelative = true;
}

// Merging 0x313 into 0x021 keeps the cap (3), replaces outer join 2 by 1 and keeps the inner join
// (3), giving 0x011. Bits above the three fields come from the first word.
unsigned Stroke::merge(unsigned first, unsigned second)
{
    unsigned out = first;
    for (unsigned shift : {0u, 4u, 8u}) {
        const unsigned field = (second >> shift) & 0xFu;
        if (field != KeepField)
            out = (out & ~(0xFu << shift)) | (field << shift);
    }
    return out;
}

bool operator==(const Stroke& a, const Stroke& b)
{
    return a.m_dashes == b.m_dashes && a.m_dashOffset == b.m_dashOffset && a.m_dashMode == b.m_dashMode
        && a.m_thickness == b.m_thickness && a.m_offset == b.m_offset && a.m_miterLimit == b.m_miterLimit
        && a.m_type == b.m_type && a.m_decorations == b.m_decorations
        && a.m_dashesAreRelative == b.m_dashesAreRelative;
}

QDataStream& operator<<(QDataStream& s, const Stroke& stroke)
{
    PackedWrites out(s);
    out << StrokeRecordVersion << stroke.m_thickness << stroke.m_offset << stroke.m_miterLimit << qint32(stroke.m_type)
        << qint32(stroke.m_decorations) << qint32(stroke.m_dashMode) << stroke.m_dashOffset
        << stroke.m_dashesAreRelative << qint32(stroke.m_dashes.size());
    for (const Stroke::Dash& d : stroke.m_dashes)
        out << d.dash << d.gap;
    return s;
}

QDataStream& operator>>(QDataStream& s, Stroke& stroke)
{
    qint16 version = 0;
    double thickness = 0.0;
    double offset = 0.0;
    double miterLimit = 0.0;
    qint32 type = 0;
    qint32 decorations = 0;
    s >> version >> thickness >> offset >> miterLimit >> type >> decorations;
    if (version == 0 || version == 1) {
        // Fields of old records that no longer mean anything.
        qint32 oldInt = 0;
        double oldA = 0.0;
        double oldB = 0.0;
        // The values are dropped, but must be read so that the dash fields after them line up.
        s >> oldInt >> oldA >> oldB;
    }
    qint32 dashMode = 0;
    double dashOffset = 0.0;
    // Records before version 3 carry no flag, so the stroke's present one stands unless the dash
    // mode sets it.
    bool relative = stroke.m_dashesAreRelative;
    s >> dashMode >> dashOffset;
    if (version >= 3)
        s >> relative;
    qint32 count = 0;
    s >> count;
    // A negative count reads no dashes and is not an error here.
    std::vector<Stroke::Dash> dashes;
    const bool whole = readCountedEntries<Stroke::Dash>(
        s, std::max<qint32>(count, 0), dashes, [](QDataStream& in, Stroke::Dash& d) { in >> d.dash >> d.gap; },
        Stroke::Dash());
    if (!whole)
        return s;

    stroke.setThickness(thickness);
    stroke.setOffset(offset);
    stroke.setMiterLimit(miterLimit);
    stroke.setType(Stroke::StrokeType(type));
    stroke.setDecorations(quint32(decorations));
    // Set before setDashMode(), so that an absolute or relative mode overrides the stored flag.
    stroke.m_dashesAreRelative = relative;
    stroke.setDashMode(Stroke::DashMode(dashMode));
    stroke.setDashOffset(dashOffset);
    // The fallback depends on the stored count: a record whose dashes are all filtered out leaves
    // the list empty instead.
    if (count <= 0)
        stroke.m_dashes = {Stroke::Dash {20.0, 20.0}};
    else
        stroke.setDashes(dashes);
    return s;
}

} // namespace krel
