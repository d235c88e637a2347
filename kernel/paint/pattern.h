#pragma once
// A raster fill: a picture repeated or reflected over a shape, placed by a
// transform rebuilt from translation, scale and rotation about the picture's
// centre, optionally recoloured through a tint gradient, laid over a
// background colour and faded by an opacity.

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"
#include "kernel/paint/gradient.h"
#include "kernel/raster/color.h"
#include "kernel/raster/raster.h"

#include <QDataStream>
#include <QMetaType>
#include <QtGlobal>

#include <memory>

namespace krel {

class Pattern {
public:
    enum WrapMode : qint32 { Repeat = 0, Reflect = 1 };
    enum ScaleMode : qint32 { Object = 0, Texture = 1, AlongStroke = 2, AcrossStroke = 3 };
    enum Flag : quint32 { UseTint = 0x1, UseBackgroundColor = 0x2 };

    Pattern();
    // Copies share the raster's pixels until one of them changes the
    // raster: a document holds a pattern in every material, most of them
    // the same small picture. Moves copy too, so that no pattern is ever
    // left without a raster.
    Pattern(const Pattern& other) = default;
    Pattern& operator=(const Pattern& other) = default;

    // Copies the raster and moves the copy's top-left corner to (0, 0).
    void setRaster(const Raster& raster);
    const Raster& raster() const { return *m_raster; }
    // Gives this pattern a raster of its own first when others share it.
    Raster& raster();

    bool useTint() const { return (m_flags & UseTint) != 0; }
    void setUseTint(bool on);
    bool useBackgroundColor() const { return (m_flags & UseBackgroundColor) != 0; }
    void setUseBackgroundColor(bool on);

    // Also switches the tint on.
    void setTintGradient(const Gradient& gradient);
    Gradient tintGradient() const { return m_tintGradient; }
    // Also switches the background on.
    void setBackgroundColor(const Color& color);
    Color backgroundColor() const { return m_backgroundColor; }

    // Clamped to 0..1.
    void setAlpha(double alpha);
    double alpha() const { return m_alpha; }

    void setWrapMode(WrapMode mode) { m_wrapMode = mode; }
    WrapMode wrapMode() const { return m_wrapMode; }
    void setScaleMode(ScaleMode mode) { m_scaleMode = mode; }
    ScaleMode scaleMode() const { return m_scaleMode; }
    void setTransform(const trans_affine& transform) { m_transform = transform; }
    trans_affine transform() const { return m_transform; }
    void setTranslation(const point_d& translation) { m_translation = translation; }
    point_d translation() const { return m_translation; }
    void setScale(const point_d& scale) { m_scale = scale; }
    point_d scale() const { return m_scale; }
    // Radians.
    void setRotation(double rotation) { m_rotation = rotation; }
    double rotation() const { return m_rotation; }

    // Rebuilds the transform: about the raster's centre rotate, then scale,
    // then move by the translation.
    void rebuildTransform();

    // The raster with tint, background and opacity applied; the pattern is
    // not changed. Only 8-bit BGRA pixels are recoloured: a raster of
    // another format comes back as an unchanged copy.
    Raster tintedRaster() const;

    quint32 memoryUsage() const;

    bool operator==(const Pattern& o) const;
    bool operator!=(const Pattern& o) const { return !(*this == o); }

    friend QDataStream& operator<<(QDataStream& s, const Pattern& p);
    friend QDataStream& operator>>(QDataStream& s, Pattern& p);

private:
    // Never null; shared between copies and with equal rasters read from
    // streams.
    std::shared_ptr<Raster> m_raster;
    // The raster came from the table of rasters read, which may hand it to
    // the next reader at any time: it is never changed in place.
    bool m_rasterFromTable = false;
    WrapMode m_wrapMode = Repeat;
    ScaleMode m_scaleMode = Texture;
    trans_affine m_transform;
    Gradient m_tintGradient;
    Color m_backgroundColor {1.0, 1.0, 1.0, 0.0, 1.0};
    double m_alpha = 1.0;
    double m_rotation = 0.0;
    // Unscaled: a scale of zero would collapse the picture at the first
    // rebuilt transform.
    point_d m_scale {1.0, 1.0};
    point_d m_translation {0.0, 0.0};
    quint32 m_flags = 0;
};

// Version 5 record. A record that ends early or fails leaves the pattern
// unchanged and the stream status not Ok. A small raster read that equals
// one that a pattern in memory already holds, pixels included, is shared
// with it.
QDataStream& operator<<(QDataStream& s, const Pattern& p);
QDataStream& operator>>(QDataStream& s, Pattern& p);

} // namespace krel

Q_DECLARE_METATYPE(krel::Pattern)
