#include "studio/core/qdrawing_utils.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/paint/material.h"
#include "kernel/raster/raster.h"
#include "kernel/render/graphic_renderer.h"
#include "studio/core/core.h"
#include "studio/core/settings.h"

#include <QBrush>
#include <QImage>
#include <QLayout>
#include <QWidget>
#include <QPainter>
#include <QRectF>

#include <cmath>

namespace krel {

namespace {

// The settings' checkerboard; a plain grey-and-white tile without settings
// (tools, tests).
QBrush swatchCheckerBrush()
{
    if (Settings* settings = core::settings())
        return settings->alphaBackgroundBrush();
    static const QBrush fallback = [] {
        QImage tile(16, 16, QImage::Format_RGB32);
        tile.fill(Qt::white);
        QPainter p(&tile);
        p.fillRect(0, 0, 8, 8, QColor(204, 204, 204));
        p.fillRect(8, 8, 8, 8, QColor(204, 204, 204));
        return QBrush(tile);
    }();
    return fallback;
}

void paintSwatchRect(QPainter* painter, const QRectF& rect, const Material& material)
{
    painter->fillRect(rect, swatchCheckerBrush());
    const double w = std::min(std::floor(rect.width()), double(Raster::MaxDimension));
    const double h = std::min(std::floor(rect.height()), double(Raster::MaxDimension));
    if (!(w >= 1.0) || !(h >= 1.0))
        return;
    Graphic graphic;
    {
        GraphicBuilder builder(&graphic);
        builder.drawRect(0.0, 0.0, w, h);
        builder.endGraphic();
    }
    graphic.setMaterial(material);
    Raster raster(unsigned(w), unsigned(h), RGBA8, Color(0.0, 0.0, 0.0, 0.0, 0.0));
    if (raster.isNull())
        return;
    raster.setIsPremultiplied(true);
    GraphicRenderer renderer;
    // All zero: the fill maps onto the rectangle's own bounds.
    renderer.setFillTransform(trans_affine(0, 0, 0, 0, 0, 0));
    renderer.setStrokeTransform(trans_affine(0, 0, 0, 0, 0, 0));
    renderer.render_pre(raster.buffer(), &graphic, trans_affine(), raster.bounds());
    painter->drawImage(rect.topLeft(), raster.toQImage().copy());
}

} // namespace

void QDrawingUtils::paintColorSwatch(QPainter* painter, const QRectF& rect, const Color& color)
{
    if (!painter)
        return;
    if (color.alpha() < 1.0)
        painter->fillRect(rect, swatchCheckerBrush());
    painter->fillRect(rect, QColor(color));
}

void QDrawingUtils::paintGradientSwatch(QPainter* painter, const QRectF& rect, const Gradient& gradient)
{
    if (!painter)
        return;
    Material material;
    material.setFillGradient(gradient);
    material.setFill(GradientFill);
    material.setStrokeFill(NoFill);
    paintSwatchRect(painter, rect, material);
}

void QDrawingUtils::paintPatternSwatch(QPainter* painter, const QRectF& rect, const Pattern& pattern)
{
    if (!painter)
        return;
    Material material;
    material.setFillPattern(pattern);
    material.setFill(PatternFill);
    material.setStrokeFill(NoFill);
    paintSwatchRect(painter, rect, material);
}

void QDrawingUtils::clearLayout(QLayout* layout)
{
    if (!layout)
        return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        // A nested layout is its own item: emptied, then deleted below.
        if (QLayout* nested = item->layout())
            clearLayout(nested);
        delete item;
    }
}

} // namespace krel
