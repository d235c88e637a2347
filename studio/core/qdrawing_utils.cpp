/*
 * Does the geometry, layout clearing and painting behind the static helpers, keeping nothing here
 * between calls but a fallback brush. Gradient and pattern swatches each set up a Material and
 * share paintSwatchRect(), which renders into a raster and hands the painter a Qt image; plain
 * colours go straight to the painter. The two curve helpers share one search and differ in
 * returning a point or a percentage.
 */
#include "studio/core/qdrawing_utils.h"

#include "studio/core/icon_factory.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/paint/material.h"
#include "kernel/raster/raster.h"
#include "kernel/render/graphic_renderer.h"
#include "studio/core/core.h"
#include "studio/core/settings.h"

#include <QBrush>
#include <QFontMetrics>
#include <QFormLayout>
#include <QImage>
#include <QLayout>
#include <QLayoutItem>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>
#include <QWidget>

#include <cmath>
#include <cstring>
#include <vector>

namespace krel {

namespace {

// The settings' checkerboard; a plain grey-and-white tile without settings
// (tools, tests).
QBrush swatchCheckerBrush()
{
    // Asked on each call, so a brush changed in the settings shows at the next painting.
    if (Settings* settings = core::settings())
        return settings->alphaBackgroundBrush();
    // Built on first use: two grey 8-pixel squares on the diagonal of a white 16-pixel tile repeat
    // as a checkerboard.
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
    // The raster needs whole pixels within its size limit, so a 40.7 by 12.2 rectangle gets a 40
    // by 12 image and the checkerboard shows in the strip left over.
    const double w = std::min(std::floor(rect.width()), double(Raster::MaxDimension));
    const double h = std::min(std::floor(rect.height()), double(Raster::MaxDimension));
    // Written as negations so that NaN sizes also stop here; the checkerboard is already painted
    // by then.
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
    // The deep copy owns its pixels, so a paint device that holds on to the image does not depend
    // on the local raster.
    painter->drawImage(rect.topLeft(), raster.toQImage().copy());
}

// The halving search over a path's percentage: the candidates stay
// strictly inside (0, 1), and a tie moves backwards.
double halvingSearch(const QPainterPath& path, const QPointF& point, unsigned int halvings)
{
    // The step halves before it is used, so the first candidates are 0.75 and 0.25. On a straight
    // path from 0 to 100 with the point at 70, t goes 0.5, 0.75, 0.625, 0.6875. Each round moves
    // t, and zero halvings return 0.5.
    double t = 0.5;
    double d = 0.5;
    for (unsigned int i = 0; i < halvings; ++i) {
        d /= 2.0;
        const QPointF a = path.pointAtPercent(t + d) - point;
        const QPointF b = path.pointAtPercent(t - d) - point;
        const double da = std::hypot(a.x(), a.y());
        const double db = std::hypot(b.x(), b.y());
        if (da < db)
            t += d;
        else
            t -= d;
    }
    return t;
}

} // namespace

QRect QDrawingUtils::rectContainingRectF(const QRectF& rect) { return rect.toAlignedRect(); }

QPointF QDrawingUtils::snapPoint(const QPointF& point, double step)
{
    // A zero step would divide by zero, and an infinite or NaN step has no multiples to snap to,
    // so the point comes back unchanged. With step 5, 12.5 becomes 15 and -12.5 becomes -15.
    if (!(step != 0.0) || !std::isfinite(step))
        return point;
    // std::round rounds half away from zero.
    return QPointF(std::round(point.x() / step) * step, std::round(point.y() / step) * step);
}

QPointF QDrawingUtils::snapPointToCurve(const QPainterPath& path, const QPointF& point, unsigned int halvings)
{
    return path.pointAtPercent(halvingSearch(path, point, halvings));
}

double QDrawingUtils::percentAtPointOnCurve(const QPainterPath& path, const QPointF& point, unsigned int halvings)
{
    return halvingSearch(path, point, halvings);
}

QRectF QDrawingUtils::centerNormalizedRect(const QRectF& rect)
{
    // Mirrors the rectangle through the origin and unites both. A rectangle at (10, 20) sized 30
    // by 40 mirrors to (-40, -60), and the union starts there with size 80 by 120.
    const QRectF mirrored = QRectF(-rect.x(), -rect.y(), -rect.width(), -rect.height()).normalized();
    return rect.normalized().united(mirrored);
}

void QDrawingUtils::componentsFromTransform(const QTransform& transform, QPointF& translation, QPointF& scale,
                                            double& angle)
{
    const double m11 = transform.m11();
    const double m12 = transform.m12();
    const double m21 = transform.m21();
    const double m22 = transform.m22();
    translation = QPointF(transform.dx(), transform.dy());
    // Square roots are never negative, so a flip does not show in the scale. scaleFromTransform()
    // repeats this formula, so change both together.
    scale = QPointF(std::sqrt(m11 * m11 + m21 * m21), std::sqrt(m12 * m12 + m22 * m22));
    const double a = std::atan(-m21 / m11);
    // acos yields only 0 to 180 degrees; the sign of the arctangent decides whether the result is
    // reflected to 360 - deg. A rotation by 330 gives deg 30 with a negative arctangent, hence
    // 330.
    const double r = std::acos(m11 / std::sqrt(m11 * m11 + m21 * m21));
    const double deg = r * 57.29577951308232;
    if ((deg > 90.0 && a > 0.0) || (deg < 90.0 && a < 0.0))
        angle = (360.0 - deg) * 0.017453292519943295;
    else
        angle = r;
}

QPointF QDrawingUtils::scaleFromTransform(const QTransform& transform)
{
    return QPointF(std::sqrt(transform.m11() * transform.m11() + transform.m21() * transform.m21()),
                   std::sqrt(transform.m12() * transform.m12() + transform.m22() * transform.m22()));
}

// Items are taken only while the layout has some: a form layout asked for
// an item past its end writes a warning.
void QDrawingUtils::clearLayout(QLayout* layout)
{
    if (!layout)
        return;
    while (layout->count() > 0) {
        // The item leaves the layout before its widget is deleted, so the layout no longer refers
        // to either. Without the null check below, a layout that still counts items but hands none
        // out would loop forever.
        QLayoutItem* item = layout->takeAt(0);
        if (!item)
            break;
        if (QWidget* widget = item->widget())
            delete widget;
        if (QLayout* inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

void QDrawingUtils::clearFormLayout(QFormLayout* layout)
{
    if (!layout)
        return;
    // Later rows move up after each removal, so index 0 is the next one. clearLayout() would not
    // do here: taking items out of a form layout leaves its emptied rows behind.
    while (layout->rowCount() > 0)
        layout->removeRow(0);
}

void QDrawingUtils::removeAllFromLayout(QLayout* layout)
{
    if (!layout)
        return;
    while (layout->count() > 0) {
        QLayoutItem* item = layout->takeAt(0);
        if (!item)
            break;
        if (QLayout* inner = item->layout())
            removeAllFromLayout(inner);
        // A widget item only stands for its widget, which stays alive; a
        // nested layout is the item itself, emptied above.
        delete item;
    }
}

void QDrawingUtils::clearWidget(QWidget* widget)
{
    if (!widget)
        return;
    // A copy, because deleting a child changes the widget's own list during the loop. The widget's
    // layout is a child object too and goes with the rest.
    const QObjectList children = widget->children();
    for (QObject* child : children)
        delete child;
}

void QDrawingUtils::paintPaletteSwatch(QPainter*, const QRectF&, LibraryItem*) {}

QPixmap QDrawingUtils::tintImage(const QImage& image, const QColor& color)
{
    return IconFactory::tintImage(image, color);
}

QPixmap QDrawingUtils::tintPixmap(const QPixmap& pixmap, const QColor& color)
{
    // Painting on a copy leaves the caller's pixmap as it was.
    QPixmap copy = pixmap.copy();
    if (copy.isNull())
        return copy;
    QPainter painter(&copy);
    // SourceAtop keeps the existing alpha, so transparent areas stay transparent; a
    // half-transparent tint lets half of the old colour through.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(copy.rect(), color);
    return copy;
}

QPixmap QDrawingUtils::colorizeImage(const QImage& image, const QColor& color)
{
    if (image.isNull())
        return QPixmap();
    // The recolouring reads packed 32-bit pixels; other depths are
    // converted first so that nothing is read past a row.
    const QImage source = image.depth() == 32 ? image : image.convertToFormat(QImage::Format_ARGB32);
    const int width = source.width();
    const int height = source.height();
    QImage result(width, height, QImage::Format_ARGB32);
    if (result.isNull())
        return QPixmap();
    const quint32 rgb = (quint32(color.red()) << 16) | (quint32(color.green()) << 8) | quint32(color.blue());
    const double alpha = color.alphaF();
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(y));
        auto* out = reinterpret_cast<quint32*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Scales the whole packed pixel and then keeps the top byte. With a colour alpha of
            // 0.5, 0x80FF0000 becomes 0x407F8000, so the new alpha is 0x40. The factor is at most
            // 1, so the product still fits 32 bits.
            const quint32 scaled = quint32(double(in[x]) * alpha);
            out[x] = (scaled & 0xFF000000u) | rgb;
        }
    }
    return QPixmap::fromImage(std::move(result));
}

QPixmap QDrawingUtils::colorizePixmap(const QPixmap& pixmap, const QColor& color)
{
    return colorizeImage(pixmap.toImage(), color);
}

void QDrawingUtils::drawTextInRect(QPainter* painter, const QRectF& rect, const QString& text, int flags)
{
    if (!painter)
        return;
    const QFontMetrics metrics(painter->font());
    const double w = metrics.horizontalAdvance(text);
    const double h = metrics.height();
    const double byHeight = h > 0 ? rect.height() / h : 1.0;
    const double byWidth = w > 0 ? rect.width() / w : 1.0;
    // The tighter ratio wins: text measuring 200 by 20 in a 100 by 15 rectangle gives 0.5 by width
    // and 0.75 by height, so a 12-point font is drawn at 6. Text that already fits is not
    // enlarged.
    const double s = byHeight < byWidth ? byHeight : byWidth;
    if (s < 1.0 && s > 0.0) {
        painter->save();
        QFont font = painter->font();
        // A font sized in pixels reports a point size of -1, so its pixel size is scaled instead,
        // and kept at 1 or more because Qt rejects zero.
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * s);
        else
            font.setPixelSize(std::max(1, int(font.pixelSize() * s)));
        painter->setFont(font);
        painter->drawText(rect, flags, text);
        painter->restore();
    } else {
        painter->drawText(rect, flags, text);
    }
}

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
    // Without a stroke only the fill covers the swatch, and the checkerboard shows through its
    // transparent parts.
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

} // namespace krel
