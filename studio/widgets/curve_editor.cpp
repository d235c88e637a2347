/*
 * Keeps the curve records, the view and the painting of the curve canvas. The view is a scale and
 * an offset per axis, from which rebuildTransform makes the one transform that painting and
 * zooming read, so whatever changes a scale or offset has to rebuild it before the next use.
 * Fitting computes both values from a box, while panning and zooming adjust them step by step. A
 * flag remembers whether the set bounds or the curves were framed last, and a resize frames the
 * same thing again.
 */
#include "studio/widgets/curve_editor.h"

#include <QGestureEvent>
#include <QMetaType>
#include <QPainter>
#include <QPaintEvent>
#include <QPinchGesture>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace krel {

namespace {

// The extent a degenerate (zero, negative-zero or NaN) side of the bounds
// stands for, so that fitting and zooming never divide by zero.
constexpr double kMinimumBoundsExtent = 1e-3;

// NaN fails the comparison and so takes the minimum. A size of -5 gives 5 and 0 gives 0.001;
// infinity passes through and is dealt with in fitBounds.
double boundsExtent(double size)
{
    const double magnitude = std::fabs(size);
    return magnitude >= kMinimumBoundsExtent ? magnitude : kMinimumBoundsExtent;
}

QPixmap markerPixmap(int size, const QColor& frame, const QColor& inner)
{
    QPixmap pixmap(size, size);
    pixmap.fill(frame);
    QPainter painter(&pixmap);
    // The inset leaves a one-pixel frame: at size 8 the inner square is 6 by 6.
    painter.fillRect(QRect(0, 0, size, size).adjusted(1, 1, -1, -1), inner);
    return pixmap;
}

QPixmap handlePixmap(int size, const QColor& pen)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content, and the corners outside the circle must let the canvas
    // show through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(pen, 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(QRect(0, 0, size, size).adjusted(1, 1, -1, -1)));
    return pixmap;
}

// Grows a valid box of zero width or height by 10 units on every side.
bounds_d growFlat(bounds_d b)
{
    // A lone key at (5, 2) becomes the box from (-5, -8) to (15, 12), so that fitRect has a width
    // and height to divide by.
    if (b.isValid() && (b.width() == 0.0 || b.height() == 0.0))
        return b.expanded(10.0);
    return b;
}

} // namespace

// ---- SplineData ----

SplineData::SplineData(const Spline& curve, const UniqueId& id_, const QColor& colour)
    : spline(curve), dragOrigin(curve), color(colour), id(id_)
{
    rebuildPath();
    resizeSelection();
}

void SplineData::rebuildPath()
{
    path = spline.path();
}

void SplineData::resizeSelection()
{
    // Flags stay with their index, not with their key: after a curve is replaced, key 3 is
    // selected if the old key 3 was. Added entries start unselected.
    selection.resize(spline.count(), false);
}

void SplineData::clearSelection()
{
    std::fill(selection.begin(), selection.end(), false);
}

// ---- CurveEditor: construction and curves ----

CurveEditor::CurveEditor(QWidget* parent) : QWidget(parent)
{
    // Registers the type under the name the signals use, so that queued connections can carry it;
    // the static makes this happen once per process.
    static const int registered = qRegisterMetaType<UniqueId>("UniqueId");
    Q_UNUSED(registered)
    setAttribute(Qt::WA_MouseTracking, true);
    // Without this, no pinch reaches event().
    grabGesture(Qt::PinchGesture);
    // The marker is centred on its key because the hit radius, 4, is half the marker size, 8.
    // Change the two together.
    m_markerOffset = QPoint(-m_hitRadius, -m_hitRadius);
    m_plainPixmap = markerPixmap(m_pointSize, Qt::black, Qt::white);
    m_selectedPixmap = markerPixmap(m_pointSize, Qt::black, Qt::red);
    m_hoverPixmap = markerPixmap(m_pointSize, Qt::cyan, Qt::white);
    m_hoverSelectedPixmap = markerPixmap(m_pointSize, Qt::cyan, Qt::red);
    m_handlePixmap = handlePixmap(m_pointSize, Qt::black);
    m_hoverHandlePixmap = handlePixmap(m_pointSize, Qt::cyan);
    rebuildTransform();
}

CurveEditor::~CurveEditor() = default;

// The curve gets a fresh id, so ids handed out earlier no longer find a record; listeners learn
// the new one from splineUpdated.
void CurveEditor::setSpline(const Spline& curve, const QColor& colour)
{
    m_splines.clear();
    const UniqueId id = QUuid::createUuid();
    m_splines.insert(id, SplineData(curve, id, colour));
    m_fitToBounds = false;
    fitCurve();
    emit splineUpdated(id);
    update();
}

// Unlike setSpline, this neither moves the view nor emits splineUpdated; the returned id is how
// the caller reaches the curve later.
UniqueId CurveEditor::addSpline(const Spline& curve, const QColor& colour)
{
    const UniqueId id = QUuid::createUuid();
    m_splines.insert(id, SplineData(curve, id, colour));
    update();
    return id;
}

void CurveEditor::updateSpline(const UniqueId& id, const Spline& curve, const QColor& colour)
{
    auto it = m_splines.find(id);
    if (it == m_splines.end())
        return;
    it->spline = curve;
    it->color = colour;
    // Painting draws the stored path, not the curve, so the path has to follow every replacement.
    it->rebuildPath();
    it->resizeSelection();
    emit splineUpdated(id);
    update();
}

// The reference points into the hash, so don't hold it while records are added or removed. Writing
// through it leaves the path and selection as they were; updateSpline refreshes both.
Spline& CurveEditor::splineAtIndex(const UniqueId& id)
{
    auto it = m_splines.find(id);
    if (it == m_splines.end())
        it = m_splines.insert(id, SplineData(Spline(), id, Qt::red));
    return it->spline;
}

void CurveEditor::removeSpline(const UniqueId& id)
{
    m_splines.remove(id);
    update();
}

void CurveEditor::removeAllSplines()
{
    m_splines.clear();
}

// A null id means that no curve is hovered. The early return keeps a repeated id from emitting
// again, and the old curve's unhoverSpline comes before the new one's hoverSpline.
void CurveEditor::setHoverSpline(const UniqueId& id)
{
    if (id == m_hoverSpline)
        return;
    if (!m_hoverSpline.isNull())
        emit unhoverSpline(m_hoverSpline);
    m_hoverSpline = id;
    if (!id.isNull())
        emit hoverSpline(id);
    update();
}

// ---- View ----

void CurveEditor::setBounds(const QRectF& bounds)
{
    // Only stores the frame; the view takes it up at the next resize or call of fitBounds.
    m_bounds = bounds;
    m_fitToBounds = true;
}

// Sets scale and offset so that the box fills the canvas inside its margins; callers rebuild the
// transform afterwards. In a widget 230 wide, 200 pixels remain between margins of 15. For x from
// 10 to 20 the scale is 20 and the offset -200, which puts 10 at pixel 15 and 20 at pixel 215. The
// y offset uses y2 because the largest value belongs at the top. With guardEmpty, an invalid box
// leaves the view alone.
void CurveEditor::fitRect(const bounds_d& r, bool guardEmpty)
{
    if (!guardEmpty || r.isValid()) {
        const double plotWidth = width() - 2.0 * m_margin;
        const double plotHeight = height() - 2.0 * m_margin;
        m_scaleX = plotWidth / (r.x2 - r.x1);
        m_scaleY = plotHeight / (r.y2 - r.y1);
        m_offsetX = -m_scaleX * r.x1;
        m_offsetY = m_scaleY * r.y2;
    }
}

void CurveEditor::fitCurve()
{
    fitRect(splineBounds(), true);
    m_fitToBounds = false;
    rebuildTransform();
    update();
}

// Clearing the flag means that a later resize frames all the curves again, not the selection.
void CurveEditor::fitSelection()
{
    fitRect(selectionBounds(), true);
    m_fitToBounds = false;
    rebuildTransform();
    update();
}

void CurveEditor::fitBounds()
{
    // A rectangle may have a negative size: left 10 with width -4 spans 6 to 10, so the smaller
    // edge is the start and the extent is 4.
    double x1 = std::min(m_bounds.left(), m_bounds.right());
    double y1 = std::min(m_bounds.top(), m_bounds.bottom());
    // A side of zero (or unusable) size is framed as a small extent around
    // its position rather than dividing by zero.
    const double w = boundsExtent(m_bounds.width());
    const double h = boundsExtent(m_bounds.height());
    if (!std::isfinite(x1))
        x1 = 0.0;
    if (!std::isfinite(y1))
        y1 = 0.0;
    // Each axis is restored by itself, so an unusable width still lets the height be fitted. A
    // widget exactly 30 pixels wide, all margin, also yields a zero scale and keeps the old one.
    const double oldScaleX = m_scaleX;
    const double oldScaleY = m_scaleY;
    const double oldOffsetX = m_offsetX;
    const double oldOffsetY = m_offsetY;
    fitRect(bounds_d(x1, y1, x1 + w, y1 + h), false);
    // Infinite bounds would give a zero scale: keep the view as it was.
    if (!(std::isfinite(m_scaleX) && m_scaleX != 0.0 && std::isfinite(m_offsetX))) {
        m_scaleX = oldScaleX;
        m_offsetX = oldOffsetX;
    }
    if (!(std::isfinite(m_scaleY) && m_scaleY != 0.0 && std::isfinite(m_offsetY))) {
        m_scaleY = oldScaleY;
        m_offsetY = oldOffsetY;
    }
    m_fitToBounds = true;
    rebuildTransform();
    update();
}

bounds_d CurveEditor::splineBounds() const
{
    // Starts inside out, so that the first box included replaces all four sides.
    bounds_d result(DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX);
    for (const SplineData& data : m_splines) {
        const bounds_d b = data.spline.bounds();
        if (b.isValid())
            result.include(b);
    }
    return growFlat(result);
}

bounds_d CurveEditor::selectionBounds() const
{
    bounds_d result(DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX);
    for (const SplineData& data : m_splines) {
        const auto& keys = data.spline.points();
        // Both sizes are checked because a curve changed through splineAtIndex can have more or
        // fewer keys than its selection has flags.
        for (size_t i = 0; i < keys.size() && i < data.selection.size(); ++i)
            if (data.selection[i])
                result.include(keys[i].x, keys[i].y);
    }
    return growFlat(result);
}

// The y scale is negated because values grow upwards and pixels downwards. With scale 2 and offset
// 0, the point (10, 5) lands on pixel (35, 5).
void CurveEditor::rebuildTransform()
{
    // (x, y) -> (x * sx + margin + ox, -y * sy + margin + oy)
    m_transform = QTransform(m_scaleX, 0.0, 0.0, -m_scaleY, m_margin + m_offsetX, m_margin + m_offsetY);
}

void CurveEditor::moveScene(QPointF delta, Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(modifiers)
    m_offsetX += delta.x();
    m_offsetY += delta.y();
    rebuildTransform();
    update();
}

// Moves the offset so that the curve point `anchor` lands on `pixel` again
// under the current scale.
void CurveEditor::anchorAt(const point_d& anchor, const QPointF& pixel)
{
    // The first rebuild shows where the anchor lands under the new scale and the old offset. If
    // that is 30 pixels too far right, the x offset drops by 30, and the second rebuild makes it
    // count.
    rebuildTransform();
    const QPointF p = m_transform.map(QPointF(anchor.x, anchor.y));
    m_offsetX -= p.x() - pixel.x();
    m_offsetY -= p.y() - pixel.y();
    rebuildTransform();
    update();
}

// Zooms around m_pressPosition, which must be set before the call. The step is added to the square
// root of the scale: from scale 4, a delta of 20 over bounds of width 1 gives 2 + 1 = 3, hence
// scale 9. Squaring keeps the scale from going negative, and an exact zero is replaced because the
// transform could then not be inverted. The y step is subtracted, so dragging up enlarges.
void CurveEditor::scaleScene(QPointF delta, Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(modifiers)
    const QPointF a = m_transform.inverted().map(m_pressPosition);
    // The drag distance is measured against the bounds' size; a degenerate
    // side counts as a small extent so the step stays finite.
    const double bw = boundsExtent(m_bounds.width());
    const double bh = boundsExtent(m_bounds.height());
    const double rx = std::sqrt(m_scaleX) + 0.05 * delta.x() / bw;
    const double ry = std::sqrt(m_scaleY) - 0.05 * delta.y() / bh;
    m_scaleX = rx * rx;
    m_scaleY = ry * ry;
    if (m_scaleX == 0.0)
        m_scaleX = 0.01;
    if (m_scaleY == 0.0)
        m_scaleY = 0.01;
    anchorAt(point_d(a.x(), a.y()), m_pressPosition);
}

void CurveEditor::scaleScene(QPointF t_scale, QPointF t_center)
{
    // The curve point under the centre must be read before the scales change, since anchorAt
    // brings that same point back. The scales given are absolute, not factors.
    const QPointF a = m_transform.inverted().map(t_center);
    m_scaleX = t_scale.x() <= 0.0 ? 0.001 : t_scale.x();
    m_scaleY = t_scale.y() <= 0.0 ? 0.001 : t_scale.y();
    anchorAt(point_d(a.x(), a.y()), t_center);
}

void CurveEditor::setSnapX(bool snap)
{
    m_snapX = snap;
}

void CurveEditor::setSnapY(bool snap)
{
    m_snapY = snap;
}

bool CurveEditor::snapX() const
{
    return m_snapX;
}

bool CurveEditor::snapY() const
{
    return m_snapY;
}

void CurveEditor::setShowCurrentFrame(bool show)
{
    m_showCurrentFrame = show;
}

bool CurveEditor::showCurrentFrame() const
{
    return m_showCurrentFrame;
}

// Also switches the marker on, so hiding it lasts only until the next frame is set.
void CurveEditor::setCurrentFrame(double frame)
{
    m_currentFrame = frame;
    m_showCurrentFrame = true;
    update();
}

// ---- Read access ----

const QHash<UniqueId, SplineData>& CurveEditor::splines() const
{
    return m_splines;
}

const QTransform& CurveEditor::viewTransform() const
{
    return m_transform;
}

QPointF CurveEditor::scale() const
{
    return QPointF(m_scaleX, m_scaleY);
}

QPointF CurveEditor::offset() const
{
    return QPointF(m_offsetX, m_offsetY);
}

QRectF CurveEditor::bounds() const
{
    return m_bounds;
}

QRectF CurveEditor::marquee() const
{
    return m_marquee;
}

int CurveEditor::state() const
{
    return m_state;
}

bool CurveEditor::fitToBounds() const
{
    return m_fitToBounds;
}

double CurveEditor::currentFrame() const
{
    return m_currentFrame;
}

int CurveEditor::hoverKey() const
{
    return m_hoverKey;
}

int CurveEditor::hoverHandle() const
{
    return m_hoverHandle;
}

UniqueId CurveEditor::hoverCurve() const
{
    return m_hoverSpline;
}

// An unknown id or an index out of range counts as not selected.
bool CurveEditor::isSelected(const UniqueId& id, int index) const
{
    auto it = m_splines.constFind(id);
    return it != m_splines.constEnd() && index >= 0 && size_t(index) < it->selection.size()
        && it->selection[size_t(index)];
}

// Picks the smallest power of ten whose lines are at least 30 pixels apart: scale 40 gives 1,
// scale 1 gives 100. Once even 1000 units take less than 30 pixels, there is no grid.
double CurveEditor::gridSpacing(double scale)
{
    static const double steps[] = {1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1.0, 1e1, 1e2, 1e3};
    for (double step : steps)
        if (step * scale >= 30.0)
            return step;
    return 0.0;
}

// ---- Events of the canvas ----

bool CurveEditor::event(QEvent* event)
{
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* gesture = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            pinch(gesture->state(), gesture->totalScaleFactor(), gesture->centerPoint());
            return true;
        }
    }
    return QWidget::event(event);
}

// The factor is relative to the start of the gesture, so it multiplies the scales saved then. From
// scale 2, factors 1.5 and then 2 give 3 and then 4; applied to the current scale they would
// compound to 6.
void CurveEditor::pinch(Qt::GestureState state, double totalScaleFactor, const QPointF& center)
{
    if (state == Qt::GestureStarted) {
        m_pinchStartScaleX = m_scaleX;
        m_pinchStartScaleY = m_scaleY;
    }
    scaleScene(QPointF(m_pinchStartScaleX * totalScaleFactor, m_pinchStartScaleY * totalScaleFactor), center);
}

void CurveEditor::wheelEvent(QWheelEvent* event)
{
    // scaleScene zooms around this position, so it has to be the pointer's before either call
    // below.
    m_pressPosition = event->position();
    const QPoint angle = event->angleDelta();
    // Alt zooms, horizontally with Control and vertically without. Otherwise the wheel pans by its
    // raw angle, so a common notch of 120 units moves the view 120 pixels.
    if (event->modifiers() & Qt::AltModifier) {
        const double a = angle.y();
        if (event->modifiers() & Qt::ControlModifier)
            scaleScene(QPointF(a, 0.0), event->modifiers());
        else
            scaleScene(QPointF(0.0, a), event->modifiers());
        return;
    }
    m_offsetX += angle.x();
    m_offsetY += angle.y();
    rebuildTransform();
    update();
}

void CurveEditor::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHoverSpline(UniqueId());
}

void CurveEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Either way the view is computed afresh, so a pan or zoom made by hand lasts until the next
    // resize.
    if (m_fitToBounds)
        fitBounds();
    else
        fitCurve();
}

// Rounds to whole pixels before shifting, so markers stay sharp: a key at (100.4, 50.6) gets the
// square whose corner is (96, 47).
QRect CurveEditor::markerRect(const QPointF& pixel) const
{
    return QRect(QPoint(qRound(pixel.x()), qRound(pixel.y())) + m_markerOffset, QSize(m_pointSize, m_pointSize));
}

void CurveEditor::paintEvent(QPaintEvent* event)
{
    const QRect area = event->rect();
    QPainter painter(this);
    painter.fillRect(rect(), QColor(100, 100, 100));

    // Grid and labels.
    QPen gridPen(QColor(50, 50, 50), 0, Qt::SolidLine);
    painter.setPen(gridPen);
    painter.setBrush(Qt::NoBrush);
    const double spacingX = gridSpacing(m_scaleX);
    if (spacingX > 0.0) {
        const double step = spacingX * m_scaleX;
        const double column0 = m_margin + m_offsetX;
        const double right = area.x() + area.width();
        // The remainder finds the line nearest the left edge that is in step with frame 0. With
        // frame 0 at pixel 115 and a step of 40 it is -5, so lines fall at -5, 35, 75 and 115; at
        // spacing 1, the one at 35 is labelled -2.
        for (double x = std::remainder(column0, step); x < right; x += step) {
            const int px = int(x);
            painter.drawLine(px, area.top() + 10, px, area.bottom());
            // As on the value grid: the label is the frame the line stands
            // for, not what the column's arithmetic left over (a lone key's
            // frame read as a tiny remainder beside 0).
            const double frame = std::round((x - column0) / m_scaleX / spacingX) * spacingX;
            // Negative zero compares equal to zero and is swapped for plain zero, so the label
            // never reads "-0".
            painter.drawText(QPointF(px, area.top() + 10), QString::number(frame == 0.0 ? 0.0 : frame, 'g', 6));
        }
    }
    const double spacingY = gridSpacing(m_scaleY);
    if (spacingY > 0.0) {
        const double step = spacingY * m_scaleY;
        const double row0 = m_margin + m_offsetY;
        const double bottom = area.y() + area.height();
        // Cutting the start to a whole pixel shifts the lines by less than a pixel. With value 0
        // at 115.6 and a step of 40 they run from -4; the line at 36 works out as 1.99 and is
        // rounded to 2.
        for (double y = std::trunc(std::remainder(row0, step)); y < bottom; y += step) {
            const int py = int(y);
            painter.drawLine(area.left(), py, area.right(), py);
            // Lines this near the top get no label, which leaves the strip to the frame labels.
            if (py < 20)
                continue;
            painter.save();
            // Moving the origin first makes the text turn about its own starting point.
            painter.translate(area.left() + 10, py);
            painter.rotate(-90.0);
            // The line sits on a whole pixel; its label is the grid value
            // it stands for, not the pixel's value.
            const double value = std::round((row0 - y) / m_scaleY / spacingY) * spacingY;
            painter.drawText(QPointF(0.0, 0.0), QString::number(value == 0.0 ? 0.0 : value, 'g', 6));
            painter.restore();
        }
    }

    // The frame marker.
    if (m_showCurrentFrame) {
        const int x = int(m_transform.map(QPointF(m_currentFrame, 0.0)).x());
        const QString label = QString::number(m_currentFrame, 'g', 6);
        const int w = std::max(painter.fontMetrics().horizontalAdvance(label), 18);
        painter.setPen(QPen(Qt::green, 1));
        painter.drawLine(x, area.top(), x, area.bottom());
        const QRect tab(x + 1, area.top(), w + 2, 16);
        painter.fillRect(tab, Qt::green);
        painter.setPen(Qt::black);
        painter.drawText(tab, label);
    }

    // Curves.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    for (const SplineData& data : m_splines) {
        const auto& keys = data.spline.points();
        if (keys.empty())
            continue;
        const QColor colour = data.id == m_hoverSpline ? QColor(Qt::white) : data.color;
        painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        // Mapping the path instead of the painter keeps the pen two pixels wide at any zoom, even
        // when the axes have different scales.
        painter.drawPath(m_transform.map(data.path));
        painter.setPen(QPen(colour, 2, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
        const QPointF first = m_transform.map(QPointF(keys.front().x, keys.front().y));
        const QPointF last = m_transform.map(QPointF(keys.back().x, keys.back().y));
        // Dotted level lines carry the first and last key's values out to the canvas edges.
        painter.drawLine(QPointF(0.0, first.y()), first);
        painter.drawLine(QPointF(width(), last.y()), last);
    }

    // Keys and the handles of selected keys.
    QPen keyPen(Qt::black, 0);
    painter.setPen(keyPen);
    // A second pass over the curves, so that no curve is drawn across another's markers.
    for (const SplineData& data : m_splines) {
        const auto& keys = data.spline.points();
        const bool hoverCurve = data.id == m_hoverSpline;
        for (size_t i = 0; i < keys.size(); ++i) {
            const SplinePoint& key = keys[i];
            const QPointF p = m_transform.map(QPointF(key.x, key.y));
            const bool selected = i < data.selection.size() && data.selection[i];
            if (selected) {
                // The outType of a segment's starting key decides its kind, so the in handle
                // depends on the key before. The first key therefore has no in handle and the last
                // no out handle.
                const bool inShown = i > 0 && keys[i - 1].outType == SplinePoint::Curve;
                const bool outShown = i + 1 < keys.size() && key.outType == SplinePoint::Curve;
                if (inShown) {
                    const QPointF h = m_transform.map(QPointF(key.x + key.in.x, key.y + key.in.y));
                    painter.drawLine(p, h);
                    // Handles are numbered two per key, in before out: key 3 has 6 and 7.
                    const bool hovered = hoverCurve && m_hoverHandle == int(2 * i);
                    painter.drawPixmap(markerRect(h).topLeft(), hovered ? m_hoverHandlePixmap : m_handlePixmap);
                }
                if (outShown) {
                    const QPointF h = m_transform.map(QPointF(key.x + key.out.x, key.y + key.out.y));
                    painter.drawLine(p, h);
                    const bool hovered = hoverCurve && m_hoverHandle == int(2 * i + 1);
                    painter.drawPixmap(markerRect(h).topLeft(), hovered ? m_hoverHandlePixmap : m_handlePixmap);
                }
            }
            const QPixmap* marker = nullptr;
            // The hovered key is an index within the hovered curve, so the curve has to match too,
            // or the same key would light up on every curve.
            if (hoverCurve && m_hoverKey == int(i))
                marker = selected ? &m_hoverSelectedPixmap : &m_hoverPixmap;
            else
                marker = selected ? &m_selectedPixmap : &m_plainPixmap;
            painter.drawPixmap(markerRect(p).topLeft(), *marker);
        }
    }

    // The marquee is kept in curve coordinates; mapRect returns an upright rectangle although the
    // view flips y.
    if (m_marquee.width() > 0.0 && m_marquee.height() > 0.0) {
        painter.setPen(QPen(Qt::cyan, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_transform.mapRect(m_marquee));
    }
}

} // namespace krel
