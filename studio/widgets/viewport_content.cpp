/*
 * Paints one image through an affine transform built from a scale, a pan offset in image pixels
 * and the centre of the view. setImage and resizeEvent supply the image and view bounds, from
 * which zoomToFit picks a scale and setOffset its allowed range. The scale and offset setters
 * store the value, rebuild the transform and request a repaint before they emit, so a listener
 * finds both already in step. The first fit waits for the first resize, because no scale can be
 * derived without a view size.
 */
#include "studio/widgets/viewport_content.h"

#include "kernel/geometry/fuzzy_equal.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace krel {

namespace {

// The view's extent on one axis; zero while the view has never been sized,
// so that the empty bounds' sentinels never enter the arithmetic.
int viewExtent(const bounds_i& view, bool horizontal)
{
    if (!view.isValid())
        return 0;
    return horizontal ? view.x2 - view.x1 : view.y2 - view.y1;
}

int viewCentre(const bounds_i& view, bool horizontal)
{
    if (!view.isValid())
        return 0;
    const int lo = horizontal ? view.x1 : view.y1;
    // The cast drops the half pixel: a view 801 wide has its centre at 400.
    return int(lo + viewExtent(view, horizontal) * 0.5);
}

} // namespace

ViewportContent::ViewportContent(QWidget* parent) : QWidget(parent) {}

ViewportContent::~ViewportContent() = default;

double ViewportContent::linearScale() const
{
    return std::sqrt(m_scale);
}

bounds_d ViewportContent::bounds() const
{
    if (!m_imageBounds.isValid())
        return bounds_d();
    return bounds_d(m_imageBounds.x1, m_imageBounds.y1, m_imageBounds.x2, m_imageBounds.y2);
}

void ViewportContent::setImage(const QImage& image)
{
    m_image = image;
    const QRect r = image.rect().normalized();
    // QRect::right() is left plus width minus one, so the far edges are built from the width and
    // height: a 100 pixel wide image gets x2 = 100.
    m_imageBounds = bounds_i(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    m_centerX = int(image.width() * 0.5);
    m_centerY = int(image.height() * 0.5);
    emit boundsChanged(bounds());
    // While the first fit is pending, resizeEvent does it instead.
    if (!m_fitPending)
        zoomToFit();
}

void ViewportContent::zoomToFit()
{
    if (!m_imageBounds.isValid())
        return;
    const int w = m_imageBounds.x2 - m_imageBounds.x1;
    const int h = m_imageBounds.y2 - m_imageBounds.y1;
    // At most 50 image pixels, and at most half of the shorter side: a 60 x 400 image gets 30, so
    // 120 x 460 has to fit.
    const int margin = int(std::min({w * 0.5, h * 0.5, 50.0}));
    const double fitW = double(w + 2 * margin);
    const double fitH = double(h + 2 * margin);
    double s = 1.0;
    if (fitW > 0 && fitH > 0)
        s = std::min(viewExtent(m_viewBounds, true) / fitW, viewExtent(m_viewBounds, false) / fitH);
    setScale(std::min(1.0, s));
    setOffset(point_d(0, 0));
    // Both setters return early on an unchanged value, yet the image centre or the view may have
    // changed, so the transform is rebuilt here regardless.
    updateTransform();
    update();
}

void ViewportContent::setScale(double scale)
{
    double s = scale;
    // NaN compares false everywhere; it keeps the scale as it is.
    if (std::isnan(s))
        return;
    if (s > 32.0)
        s = 32.0;
    if (s < 0.01)
        s = 0.01;
    // Snapping comes before the comparison below, so asking for 1.03 at scale 1 changes nothing
    // and emits nothing.
    if (s > 0.95 && s < 1.05)
        s = 1.0;
    if (fuzzyEqual(s, m_scale))
        return;
    m_scale = s;
    updateTransform();
    update();
    emit scaleWasSet(m_scale);
}

void ViewportContent::setOffset(const point_base<double>& offset)
{
    if (offset.x == m_offset.x && offset.y == m_offset.y)
        return;
    // Without an image the allowed range is empty: there is nothing to pan.
    if (!m_imageBounds.isValid())
        return;
    double lo[2] = {double(m_imageBounds.x1), double(m_imageBounds.y1)};
    double hi[2] = {double(m_imageBounds.x2), double(m_imageBounds.y2)};
    for (int axis = 0; axis < 2; ++axis) {
        const int half = viewExtent(m_viewBounds, axis == 0) / 2;
        // For an image 200 wide in a view 400 wide at scale 2, this is (200 - 10) / 2 = 95. The
        // range -95..295 is then centred to -195..195, and at 195 the image's left edge lies 10
        // pixels inside the view's right edge.
        const double widen = (half - 10) / m_scale;
        lo[axis] -= widen;
        hi[axis] += widen;
    }
    if (lo[0] <= hi[0] && lo[1] <= hi[1]) {
        for (int axis = 0; axis < 2; ++axis) {
            const double mid = (lo[axis] + hi[axis]) * 0.5;
            lo[axis] -= mid;
            hi[axis] -= mid;
        }
    }
    const double asked[2] = {offset.x, offset.y};
    double kept[2];
    for (int axis = 0; axis < 2; ++axis) {
        double v = asked[axis];
        // NaN would pass both comparisons below and spoil the transform.
        if (std::isnan(v))
            v = 0.0;
        if (v < lo[axis])
            v = lo[axis];
        else if (v > hi[axis])
            v = hi[axis];
        kept[axis] = v;
    }
    m_offset = point_d(kept[0], kept[1]);
    updateTransform();
    update();
    emit offsetWasSet(point_d(offset.x, offset.y));
}

void ViewportContent::setLinearScale(double linear, const point_base<double>& anchor)
{
    // The screen point has to be taken before the scale changes. With the offset at zero, the
    // distance from the anchor to the point found there is the new offset.
    const point_d screen = m_transform.map(point_d(anchor.x, anchor.y));
    setScale(linear * linear);
    setOffset(point_d(0, 0));
    const point_d back = m_transform.inverted().map(screen);
    setOffset(point_d(back.x - anchor.x, back.y - anchor.y));
}

void ViewportContent::updateTransform()
{
    const double cx = viewCentre(m_viewBounds, true);
    const double cy = viewCentre(m_viewBounds, false);
    m_transform = trans_affine(m_scale, 0.0, 0.0, m_scale, cx + m_scale * (m_offset.x - m_centerX),
                               cy + m_scale * (m_offset.y - m_centerY));
}

void ViewportContent::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // QTransform takes the vertical shear before the horizontal one.
    painter.setWorldTransform(QTransform(m_transform.sx, m_transform.shy, m_transform.shx, m_transform.sy,
                                         m_transform.tx, m_transform.ty));
    painter.drawImage(QPointF(0, 0), m_image);
}

void ViewportContent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QRect r = QRect(QPoint(0, 0), event->size()).normalized();
    m_viewBounds = bounds_i(0, 0, r.width(), r.height());
    if (m_fitPending) {
        // Cleared even without an image, so that a later setImage fits by itself.
        m_fitPending = false;
        zoomToFit();
    }
}

} // namespace krel
