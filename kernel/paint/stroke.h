#pragma once
// How the outline of a vector graphic is drawn: thickness, sideways offset,
// miter limit, the cap and joins packed into one word, and a dash pattern.

#include <QDataStream>
#include <QMetaType>
#include <QtGlobal>

#include <vector>

namespace krel {

class Stroke {
public:
    enum DashMode : qint32 { Solid = 0, Absolute = 1, Relative = 2 };
    // Only the value is kept; strokers and renderers give it a meaning.
    enum StrokeType : qint32 { DefaultStroke = 0 };
    enum StrokeCapType : qint32 { ButtCap = 0, SquareCap = 1, RoundCap = 2 };
    enum StrokeOuterJoinType : qint32 { OuterJoinMiter = 0, OuterJoinBevel = 1, OuterJoinRound = 2 };
    enum StrokeInnerJoinType : qint32 { InnerJoinMiter = 0, InnerJoinBevel = 1, InnerJoinRound = 2 };

    // In a decoration word passed as the second argument of `merge`, a field
    // of this value keeps the first word's field.
    static constexpr unsigned KeepField = 3;

    struct Dash {
        double dash = 0.0;
        double gap = 0.0;
        friend bool operator==(const Dash& a, const Dash& b) { return a.dash == b.dash && a.gap == b.gap; }
        friend bool operator!=(const Dash& a, const Dash& b) { return !(a == b); }
    };

    Stroke();

    double thickness() const { return m_thickness; }
    double offset() const { return m_offset; }
    double miterLimit() const { return m_miterLimit; }
    unsigned decorations() const { return m_decorations; }
    StrokeType type() const { return m_type; }
    StrokeCapType cap() const { return StrokeCapType(m_decorations & 0xFu); }
    StrokeOuterJoinType outerJoin() const { return StrokeOuterJoinType((m_decorations >> 4) & 0xFu); }
    StrokeInnerJoinType innerJoin() const { return StrokeInnerJoinType((m_decorations >> 8) & 0xFu); }
    double dashOffset() const { return m_dashOffset; }
    std::vector<Dash> dashes() const { return m_dashes; }
    DashMode dashMode() const { return m_dashMode; }
    bool dashesAreRelative() const { return m_dashesAreRelative; }

    // How far the drawn stroke may reach beyond the outline.
    double boundsOffset() const;

    // Negative values become 0.
    void setThickness(double thickness);
    void setMiterLimit(double limit);
    void setOffset(double offset) { m_offset = offset; }
    void setDashOffset(double offset) { m_dashOffset = offset; }
    void setType(StrokeType type) { m_type = type; }
    void setDecorations(unsigned decorations) { m_decorations = decorations; }
    void setCap(StrokeCapType cap);
    void setOuterJoin(StrokeOuterJoinType join);
    void setInnerJoin(StrokeInnerJoinType join);
    // Keeps, in order, only the dashes whose length and gap are both > 0.
    void setDashes(const std::vector<Dash>& dashes);
    // Absolute mode makes the dashes absolute, relative mode relative; the
    // solid mode leaves the flag.
    void setDashMode(DashMode mode);

    // Combines two decoration words field by field: the second word's field
    // wins unless it is `KeepField`.
    static unsigned merge(unsigned first, unsigned second);

    friend bool operator==(const Stroke& a, const Stroke& b);
    friend bool operator!=(const Stroke& a, const Stroke& b) { return !(a == b); }
    friend QDataStream& operator<<(QDataStream& s, const Stroke& stroke);
    friend QDataStream& operator>>(QDataStream& s, Stroke& stroke);

private:
    std::vector<Dash> m_dashes;
    double m_dashOffset = 0.0;
    DashMode m_dashMode = Solid;
    double m_thickness = 1.0;
    double m_offset = 0.0;
    double m_miterLimit = 20.0;
    StrokeType m_type = DefaultStroke;
    unsigned m_decorations = 1;
    bool m_dashesAreRelative = false;
};

// Version 3 record. The reader also takes versions 0 to 2; a record that
// ends early leaves the stroke unchanged and the stream status not Ok.
QDataStream& operator<<(QDataStream& s, const Stroke& stroke);
QDataStream& operator>>(QDataStream& s, Stroke& stroke);

} // namespace krel

Q_DECLARE_METATYPE(krel::Stroke)
