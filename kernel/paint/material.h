#pragma once
// Paint of a vector graphic. A MaterialFill is one way of painting an area
// (colour, gradient, pattern or nothing, chosen by its type); a Material
// holds the fill, the stroke fill, the stroke settings and two switches.

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"
#include "kernel/paint/gradient.h"
#include "kernel/paint/pattern.h"
#include "kernel/paint/stroke.h"
#include "kernel/raster/color.h"

#include <QDataStream>
#include <QMetaType>
#include <QtGlobal>

namespace krel {

enum FillType : qint32 { ColorFill = 0, GradientFill = 1, PatternFill = 2, NoFill = 3 };

class MaterialFill {
public:
    MaterialFill() = default;

    // The forward transform from the unit gradient or pattern space into
    // the space of `bounds`.
    trans_affine defaultTransform(const bounds_d& bounds) const;
    // A default fill that keeps only the type and the part it paints with.
    MaterialFill compacted() const;

    // All three parts are always present; `type` says which one paints.
    Color color {1.0, 0.0, 0.0, 0.0, 1.0};
    Gradient gradient;
    Pattern pattern;
    FillType type = ColorFill;
    // A per-element fill with this set defers to the material's own fill.
    bool inherit = false;
};

// Version 1 record; a record that ends early leaves the fill unchanged.
QDataStream& operator<<(QDataStream& s, const MaterialFill& f);
QDataStream& operator>>(QDataStream& s, MaterialFill& f);

class Material {
public:
    // Red colour fill, black colour stroke, default stroke, inherit on.
    Material();

    Color fillColor() const { return m_fillData.color; }
    Color strokeColor() const { return m_strokeFillData.color; }
    Gradient fillGradient() const { return m_fillData.gradient; }
    Gradient strokeGradient() const { return m_strokeFillData.gradient; }
    const Pattern& fillPattern() const { return m_fillData.pattern; }
    const Pattern& strokePattern() const { return m_strokeFillData.pattern; }
    FillType fill() const { return m_fillData.type; }
    FillType strokeFill() const { return m_strokeFillData.type; }
    const MaterialFill& fillData() const { return m_fillData; }
    const MaterialFill& strokeFillData() const { return m_strokeFillData; }
    // By reference, as the fills: a copy allocates the dashes, and the
    // renderer reads the stroke on every render.
    const Stroke& stroke() const { return m_stroke; }
    bool inherit() const { return m_inherit; }
    bool autoClose() const { return m_autoClose; }

    // Each replaces one part and switches inherit off; the colour, gradient
    // and pattern setters leave the fill type alone.
    void setFillColor(const Color& color);
    void setStrokeColor(const Color& color);
    void setFillGradient(const Gradient& gradient);
    void setStrokeGradient(const Gradient& gradient);
    void setFillPattern(const Pattern& pattern);
    void setStrokePattern(const Pattern& pattern);
    void setFill(FillType type);
    void setStrokeFill(FillType type);
    void setStroke(const Stroke& stroke);

    // Replace a whole fill; inherit is left as it is.
    void setFillData(const MaterialFill& fill) { m_fillData = fill; }
    void setStrokeFillData(const MaterialFill& fill) { m_strokeFillData = fill; }
    void setInherit(bool on) { m_inherit = on; }
    void setAutoClose(bool on) { m_autoClose = on; }

    // Only the active parts of both fills, stroke and switches kept.
    Material compacted() const;
    quint32 memoryUsage() const;

    friend QDataStream& operator<<(QDataStream& s, const Material& m);
    friend QDataStream& operator>>(QDataStream& s, Material& m);

private:
    MaterialFill m_fillData;
    MaterialFill m_strokeFillData;
    Stroke m_stroke;
    bool m_inherit = true;
    bool m_autoClose = false;
};

// Version 3 record: the body travels in a byte array. Records of version 1
// or lower are skipped after their version; a version 2 body has no
// auto-close flag. A body that fails to read leaves the material unchanged
// and marks the stream corrupt.
QDataStream& operator<<(QDataStream& s, const Material& m);
QDataStream& operator>>(QDataStream& s, Material& m);

} // namespace krel

Q_DECLARE_METATYPE(krel::MaterialFill)
Q_DECLARE_METATYPE(krel::Material)
