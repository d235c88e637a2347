#pragma once
// Static painting and layout helpers shared by the views, layers, gizmos
// and widgets: snapping and fitting of Qt geometry, searching a point on a
// painter path, splitting a QTransform into its components, emptying
// layouts and widgets, swatches of colours, gradients and patterns over the
// alpha checkerboard, recolouring of icons, and fitting a text into a
// rectangle.
//
// Threading: GUI thread only (pixmaps).

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

class QFormLayout;
class QLayout;
class QPainter;
class QPainterPath;
class QTransform;
class QWidget;

namespace krel {

class Color;
class Gradient;
class LibraryItem;
class Pattern;

class QDrawingUtils
{
public:
    QDrawingUtils() {}

    // ---- Geometry ----
    // The smallest integer rectangle that holds the given one.
    static QRect rectContainingRectF(const QRectF& rect);
    // Each coordinate to the nearest multiple of `step` (half away from 0).
    static QPointF snapPoint(const QPointF& point, double step);
    // The point of the path nearest to `point`, found by `halvings` steps of
    // a halving search over the path's percentage.
    static QPointF snapPointToCurve(const QPainterPath& path, const QPointF& point, unsigned int halvings);
    static double percentAtPointOnCurve(const QPainterPath& path, const QPointF& point, unsigned int halvings);
    // The smallest rectangle centred on the origin that holds `rect`.
    static QRectF centerNormalizedRect(const QRectF& rect);
    // Translation, scale and angle (radians, 0 .. 2π) of the transform.
    static void componentsFromTransform(const QTransform& transform, QPointF& translation, QPointF& scale,
                                        double& angle);
    static QPointF scaleFromTransform(const QTransform& transform);

    // ---- Layouts and widgets ----
    // Takes every item out, deleting widgets and emptying nested layouts.
    static void clearLayout(QLayout* layout);
    // Removes every row (their widgets are deleted).
    static void clearFormLayout(QFormLayout* layout);
    // Takes every item out without deleting any widget.
    static void removeAllFromLayout(QLayout* layout);
    // Deletes every child object of the widget.
    static void clearWidget(QWidget* widget);

    // ---- Painting ----
    // A colour with alpha below 1 is painted over the checkerboard.
    static void paintColorSwatch(QPainter* painter, const QRectF& rect, const Color& color);
    // The checkerboard, then a rectangle of the swatch's size filled with
    // the gradient or pattern.
    static void paintGradientSwatch(QPainter* painter, const QRectF& rect, const Gradient& gradient);
    static void paintPatternSwatch(QPainter* painter, const QRectF& rect, const Pattern& pattern);
    static void paintPaletteSwatch(QPainter* painter, const QRectF& rect, LibraryItem* item);
    // Every pixel takes the colour and keeps its alpha.
    static QPixmap tintImage(const QImage& image, const QColor& color);
    static QPixmap tintPixmap(const QPixmap& pixmap, const QColor& color);
    // Every pixel takes the colour's RGB; its alpha is scaled by the
    // colour's alpha.
    static QPixmap colorizeImage(const QImage& image, const QColor& color);
    static QPixmap colorizePixmap(const QPixmap& pixmap, const QColor& color);
    // Draws the text with the alignment flags, shrinking the font so that it
    // fits the rectangle.
    static void drawTextInRect(QPainter* painter, const QRectF& rect, const QString& text, int flags);
};

} // namespace krel
