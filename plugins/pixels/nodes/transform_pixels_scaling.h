#pragma once
// Scale-only smooth painting of straight 8-bit BGRA images onto a clear
// straight 8-bit target, giving the bytes QPainter gives in Source mode
// with SmoothPixmapTransform and Antialiasing. Qt paints such an image at
// 16 bits a channel: for every output pixel it gathers four source
// pixels, premultiplies each of them (eight at a time, a group's opacity
// deciding whether its pixels are multiplied at all), interpolates them
// and unpremultiplies the result through an approximate reciprocal, four
// pixels at a time with a different rounding for the last pixels of a
// span. Here each source row is premultiplied once, the columns' source
// pixels and weights are worked out once for every row, and the same
// arithmetic runs with Qt's grouping. Only scaled rectangles whose edges
// fall on pixel boundaries are painted so (a layer scaled by 200 % about
// a whole pivot): every row is then one span of full coverage. Partly
// covered edges join their row's span in Qt's fetches, so their grouping
// depends on Qt's coverage, and such cases are left to Qt.

#include <QImage>
#include <QPoint>
#include <QTransform>

namespace krel::pixels {

// What a target holds when it is handed over: clear pixels, or pixels
// not yet set, which are cleared wherever the image does not cover them.
enum class TargetPixels { Clear, Unset };

// Paints `image` (Format_ARGB32) with its top-left at `at` through the
// scale-only `transform` onto `target` (Format_ARGB32) as QPainter does
// onto a clear target in Source mode with SmoothPixmapTransform and
// Antialiasing, every pixel of `target` set. False, with `target` not
// touched, for a case it does not compute exactly as Qt does (another
// transform or format, edges off pixel boundaries, a machine whose Qt
// routes differ from the ones reproduced here, which it checks once on a
// small corpus); the caller then paints through QPainter, clearing an
// unset target first.
bool paintScaledStraight(QImage& target, const QImage& image, const QTransform& transform, const QPoint& at,
                         TargetPixels pixels = TargetPixels::Clear);

// Holds paintScaledStraight to answering false, so that tests can compare
// its bytes with QPainter's. Not for use while transforms run on other
// threads.
void forceQtScalePainting(bool force);

// Holds paintScaledStraight to its plain route instead of its AVX2 one
// (which gives the same bytes), for the test comparing them.
void forceScalarScaleStores(bool force);

} // namespace krel::pixels
