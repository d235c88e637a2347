#pragma once
// Painting helpers shared by the views: swatches of colours, gradients and
// patterns over the alpha checkerboard.
//
// Scaffolding: the swatch painters that library icons need; the layout and
// widget helpers come with the viewport and widgets.

class QLayout;
class QPainter;
class QRectF;

namespace krel {

class Color;
class Gradient;
class Pattern;

namespace QDrawingUtils {

// A colour with alpha below 1 is painted over the checkerboard.
void paintColorSwatch(QPainter* painter, const QRectF& rect, const Color& color);
// The checkerboard, then a rectangle of the swatch's size filled with the
// gradient or pattern.
void paintGradientSwatch(QPainter* painter, const QRectF& rect, const Gradient& gradient);
void paintPatternSwatch(QPainter* painter, const QRectF& rect, const Pattern& pattern);

// Takes every item out of the layout, front to back, deleting each item's
// widget at once and clearing nested layouts the same way.
void clearLayout(QLayout* layout);

} // namespace QDrawingUtils

} // namespace krel
