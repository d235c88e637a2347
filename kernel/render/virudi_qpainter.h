#pragma once
// Paints a graphic hierarchy onto a QPainter that the caller owns. Fills
// and strokes become painter paths filled with brushes (colours, linear
// gradients, image patterns); stroke outlines come from the same dashed and
// variable-width stroke chains the renderer uses and are filled, never
// drawn with a pen. A graphic whose material fills or strokes with a
// pattern is rendered with its descendants into a raster, which is drawn
// as an image.
//
// `paint` leaves the painter's pen at Qt::NoPen and its brush at the last
// one set; it never touches the painter's transform or render hints. One
// object paints on one thread at a time (painting rewrites its working
// state although `paint` is const).

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"
#include "kernel/paint/material.h"

#include <QtGui/QPainterPath>

#include <memory>

class QPainter;

namespace krel {

class Graphic;

class VirudiQPainter {
public:
    explicit VirudiQPainter(QPainter* painter);
    ~VirudiQPainter();
    VirudiQPainter(const VirudiQPainter&) = delete;
    VirudiQPainter& operator=(const VirudiQPainter&) = delete;

    // Used for graphics whose own material is marked inherited.
    void setMaterial(const Material& material);
    // Used for graphics that keep the default fill or stroke transform.
    void setFillTransform(const trans_affine& t);
    void setStrokeTransform(const trans_affine& t);
    // When off, stroke widths are not scaled by the paint transform.
    void setScaleStrokes(bool on);
    bool scaleStroked() const;
    // Stored only.
    void setDPI(int dpi);

    // Paints the graphic and its descendants; the transform maps global
    // coordinates to the painter's.
    void paint(Graphic* graphic, const trans_affine& transform) const;
    // The raster route for one graphic with its descendants; the transform
    // maps the graphic's parent space to the painter's. Uses the device
    // transform and material that `paint` set last.
    void paintToRaster(Graphic* graphic, const trans_affine& transform) const;

    class Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace krel
