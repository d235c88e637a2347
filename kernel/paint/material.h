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
#include <QSharedData>
#include <QSharedDataPointer>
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

// The parts live in one block shared between copies until one of them is
// written (implicit sharing): a project keeps a material in every layer's
// parameters, its cache and each graphic it draws, nearly all of them
// equal. Every default material shares one block, and a record read right
// after an equal one shares that one's block.
class Material {
public:
    // Red colour fill, black colour stroke, default stroke, inherit on.
    Material();

    Color fillColor() const { return d->fillData.color; }
    Color strokeColor() const { return d->strokeFillData.color; }
    Gradient fillGradient() const { return d->fillData.gradient; }
    Gradient strokeGradient() const { return d->strokeFillData.gradient; }
    const Pattern& fillPattern() const { return d->fillData.pattern; }
    const Pattern& strokePattern() const { return d->strokeFillData.pattern; }
    FillType fill() const { return d->fillData.type; }
    FillType strokeFill() const { return d->strokeFillData.type; }
    const MaterialFill& fillData() const { return d->fillData; }
    const MaterialFill& strokeFillData() const { return d->strokeFillData; }
    // By reference, as the fills: a copy allocates the dashes, and the
    // renderer reads the stroke on every render.
    const Stroke& stroke() const { return d->stroke; }
    bool inherit() const { return d->inherit; }
    bool autoClose() const { return d->autoClose; }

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
    void setFillData(const MaterialFill& fill) { d->fillData = fill; }
    void setStrokeFillData(const MaterialFill& fill) { d->strokeFillData = fill; }
    void setInherit(bool on) { d->inherit = on; }
    void setAutoClose(bool on) { d->autoClose = on; }

    // Only the active parts of both fills, stroke and switches kept; the
    // default material's own block when that is what they come to.
    Material compacted() const;
    quint32 memoryUsage() const;
    // Whether the two share one block of parts (so are equal).
    bool sharesWith(const Material& other) const { return d == other.d; }

    friend QDataStream& operator<<(QDataStream& s, const Material& m);
    friend QDataStream& operator>>(QDataStream& s, Material& m);

private:
    struct Data : QSharedData {
        MaterialFill fillData;
        MaterialFill strokeFillData;
        Stroke stroke;
        bool inherit = true;
        bool autoClose = false;
    };
    QSharedDataPointer<Data> d;
};

// Version 3 record: the body travels in a byte array. Records of version 1
// or lower are skipped after their version; a version 2 body has no
// auto-close flag. A body that fails to read leaves the material unchanged
// and marks the stream corrupt.
QDataStream& operator<<(QDataStream& s, const Material& m);
QDataStream& operator>>(QDataStream& s, Material& m);

// Whether the compacted form of the material is the default material, part
// for part as its record would carry it. `compacted` then gives the default
// material itself (sharing its block).
bool compactsToDefault(const Material& m);

// The record of the material's compacted form, for a reader that reads it
// into a default material. The default material itself (made as such, or
// compacted to it) goes as a version 1 record: its version alone, which the
// reader skips, leaving the default. A plain shape's graphic carries it,
// and its full record (both patterns' empty rasters with their colour
// profiles, four gradients) would be most of the graphic's record. Any
// other material, also one equal to the default that was read from a full
// record, goes as the version 3 record of its compacted form, so that a
// file read and saved again keeps its bytes.
void writeCompactedMaterial(QDataStream& s, const Material& m);

} // namespace krel

// One pointer that moves as plain bytes: a QVariant holds it in place.
Q_DECLARE_TYPEINFO(krel::Material, Q_MOVABLE_TYPE);

Q_DECLARE_METATYPE(krel::MaterialFill)
Q_DECLARE_METATYPE(krel::Material)
