#include "studio/viewport/gizmo_shapes.h"

#include "studio/core/qdrawing_utils.h"
#include "studio/viewport/gizmo_layer.h"

#include <QPainter>
#include <QPen>
#include <QTransform>

#include <cmath>

namespace krel {

namespace {

constexpr double kGizmoPi = 3.141592653589793;

QColor gizmoShadowColor() { return QColor(0, 0, 0, 120); }

QPen gizmoPen(const QColor& color, double width, Qt::PenStyle style = Qt::SolidLine)
{
    return QPen(QBrush(color, Qt::SolidPattern), width, style, Qt::SquareCap, Qt::BevelJoin);
}

QTransform gizmoShapeTransform(const trans_affine& m) { return QTransform(m.sx, m.shy, m.shx, m.sy, m.tx, m.ty); }

QRect gizmoIntRect(const bounds_d& r)
{
    return QRect(int(r.x1), int(r.y1), int(r.x2 - r.x1), int(r.y2 - r.y1));
}

// The vector 2 device pixels make in the painter's current units.
QPointF gizmoShadowOffset(const QPainter* painter)
{
    bool invertible = false;
    const QTransform inverse = painter->transform().inverted(&invertible);
    if (!invertible)
        return QPointF(2.0, 2.0);
    return inverse.map(QPointF(2.0, 2.0)) - inverse.map(QPointF(0.0, 0.0));
}

void combineInverted(QPainter* painter, const GizmoLayer* layer)
{
    if (layer)
        painter->setTransform(gizmoShapeTransform(layer->invertedTransform()), true);
}

trans_affine layerInverted(const GizmoLayer* layer) { return layer ? layer->invertedTransform() : trans_affine(); }
trans_affine layerScale(const GizmoLayer* layer) { return layer ? layer->scaleTransform() : trans_affine(); }

double lengthOf(const point_d& p) { return std::sqrt(p.x * p.x + p.y * p.y); }

} // namespace

// ---- RectangleGizmo -------------------------------------------------------

RectangleGizmo::RectangleGizmo() = default;

void RectangleGizmo::setRect(const bounds_d& rect)
{
    m_rect = rect;
    rebuild();
}

bounds_d RectangleGizmo::rect() const { return m_rect; }

void RectangleGizmo::setThickness(int thickness)
{
    m_thickness = thickness;
    rebuild();
}

int RectangleGizmo::thickness() const { return m_thickness; }
void RectangleGizmo::setIsSolid(bool solid) { m_solid = solid; }
bool RectangleGizmo::isSolid() const { return m_solid; }

void RectangleGizmo::rebuild()
{
    if (m_thickness < 1) {
        // The inner rectangle is left as it was: a band once set keeps its
        // hole.
        m_outer = m_rect;
        return;
    }
    if (!m_rect.isValid()) {
        m_outer = bounds_d();
        m_inner = bounds_d();
        return;
    }
    const double h = double(m_thickness / 2);
    m_outer = m_rect.expanded(h);
    m_inner = m_rect.expanded(-h);
}

bounds_d RectangleGizmo::boundingRect() const
{
    const GizmoLayer* layer = parentLayer();
    if (!layer)
        return m_outer;
    trans_affine m = layer->invertedTransform();
    if (coordinateSpace() == ZoomSpace)
        m.multiply(layer->scaleTransform());
    return m.mapBounds(m_outer);
}

bool RectangleGizmo::contains(const point_d& point) const
{
    point_d p = point;
    if (coordinateSpace() == ZoomSpace)
        p = layerScale(parentLayer()).inverted().map(point);
    if (!m_outer.isValid() || !m_outer.contains(p))
        return false;
    if (!m_inner.isValid())
        return true;
    return p.x < m_inner.x1 || p.x > m_inner.x2 || p.y < m_inner.y1 || p.y > m_inner.y2;
}

void RectangleGizmo::paint(QPainter* painter)
{
    if (!painter)
        return;
    const GizmoLayer* layer = parentLayer();
    combineInverted(painter, layer);
    bounds_d r = m_rect;
    if (coordinateSpace() == ZoomSpace)
        r = layerScale(layer).mapBounds(r);
    if (!r.isValid())
        return;
    const QRect rect = gizmoIntRect(r);
    const QPointF shadow = gizmoShadowOffset(painter);
    const bool fillOnly = m_solid && m_thickness < 1;

    painter->translate(shadow);
    if (fillOnly)
        painter->fillRect(rect, gizmoShadowColor());
    painter->setPen(gizmoPen(gizmoShadowColor(), m_thickness));
    painter->setBrush(m_solid ? QBrush(gizmoShadowColor()) : QBrush(Qt::NoBrush));
    painter->drawRect(rect);
    painter->translate(-shadow);

    if (fillOnly) {
        painter->fillRect(rect, paintColor());
        return;
    }
    painter->setPen(gizmoPen(paintColor(), m_thickness));
    painter->setBrush(m_solid ? QBrush(paintColor()) : QBrush(Qt::NoBrush));
    painter->drawRect(rect);
}

// ---- RingGizmo --------------------------------------------------------------

RingGizmo::RingGizmo() { setConstrainMode(NoConstraint); }

void RingGizmo::setRadius(int radius) { m_radius = radius; }
int RingGizmo::radius() const { return m_radius; }
void RingGizmo::setThickness(int thickness) { m_thickness = thickness; }
int RingGizmo::thickness() const { return m_thickness; }
void RingGizmo::setArc(double arc) { m_arc = arc; }
double RingGizmo::arc() const { return m_arc; }
void RingGizmo::setOffset(double offset) { m_offset = offset; }
double RingGizmo::offset() const { return m_offset; }

bounds_d RingGizmo::boundingRect() const
{
    const double e = double(m_radius + m_thickness);
    const bounds_d square(-e, -e, e, e);
    if (parentLayer() && coordinateSpace() == PixelSpace)
        return parentLayer()->invertedTransform().mapBounds(square);
    return square;
}

bool RingGizmo::contains(const point_d& point) const
{
    const point_d q = coordinateSpace() == PixelSpace ? layerScale(parentLayer()).map(point) : point;
    const double d = lengthOf(q);
    if (d < double(m_radius - (m_thickness + 2)) || d > double(m_radius + m_thickness + 2))
        return false;
    if (m_arc >= 360.0)
        return true;
    const double a = std::atan2(point.y, point.x) * 180.0 / kGizmoPi + m_offset + 90.0;
    return a >= 0.0 && a <= m_arc;
}

void RingGizmo::paint(QPainter* painter)
{
    if (!painter)
        return;
    const GizmoLayer* layer = parentLayer();
    combineInverted(painter, layer);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    double r = m_radius;
    if (coordinateSpace() == ZoomSpace && layer)
        r *= layer->scale();
    const QRectF square(-r, -r, 2.0 * r, 2.0 * r);
    const QPointF shadow = gizmoShadowOffset(painter);
    auto draw = [&](const QColor& color, const QPointF& at) {
        painter->setPen(gizmoPen(color, m_thickness));
        const QRectF placed = square.translated(at);
        if (m_arc < 360.0)
            painter->drawArc(placed, int(m_offset * 16.0), int(m_arc * 16.0));
        else
            painter->drawEllipse(placed);
    };
    draw(gizmoShadowColor(), shadow);
    draw(paintColor(), QPointF(0.0, 0.0));
}

// ---- CrosshairGizmo ---------------------------------------------------------

CrosshairGizmo::CrosshairGizmo() { rebuild(); }

void CrosshairGizmo::setRadius(int radius)
{
    m_radius = radius;
    rebuild();
}

int CrosshairGizmo::radius() const { return m_radius; }

void CrosshairGizmo::setVerticalHandleSize(const size_i& size)
{
    m_verticalSize = size;
    m_verticalRect = bounds_d(-size.width / 2.0, -size.height / 2.0, size.width / 2.0, size.height / 2.0);
    rebuild();
}

size_i CrosshairGizmo::verticalHandleSize() const { return m_verticalSize; }

void CrosshairGizmo::setHorizontalHandleSize(const size_i& size)
{
    m_horizontalSize = size;
    m_horizontalRect = bounds_d(-size.width / 2.0, -size.height / 2.0, size.width / 2.0, size.height / 2.0);
    rebuild();
}

size_i CrosshairGizmo::horizontalHandleSize() const { return m_horizontalSize; }

void CrosshairGizmo::rebuild()
{
    const double e = double(m_radius + 2);
    bounds_d b(-e, -e, e, e);
    b.include(m_verticalRect);
    b.include(m_horizontalRect);
    m_bounds = b;
}

bounds_d CrosshairGizmo::boundingRect() const { return layerInverted(parentLayer()).mapBounds(m_bounds); }

bool CrosshairGizmo::contains(const point_d& point) const
{
    const point_d q = layerScale(parentLayer()).map(point);
    if (lengthOf(q) <= double(m_radius))
        return true;
    const point_d t(std::trunc(q.x), std::trunc(q.y));
    if (m_horizontalRect.isValid() && m_horizontalRect.contains(t))
        return true;
    return m_verticalRect.isValid() && m_verticalRect.contains(t);
}

void CrosshairGizmo::paint(QPainter* painter)
{
    if (!painter)
        return;
    combineInverted(painter, parentLayer());
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QPointF shadow = gizmoShadowOffset(painter);
    const double r = m_radius;
    auto draw = [&](const QColor& color, const QPointF& at) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QBrush(color, Qt::SolidPattern));
        painter->drawRect(QRectF(gizmoIntRect(m_horizontalRect)).translated(at));
        painter->drawRect(QRectF(gizmoIntRect(m_verticalRect)).translated(at));
        painter->setBrush(Qt::NoBrush);
        painter->setPen(gizmoPen(color, 2.0));
        painter->drawEllipse(QRectF(-r, -r, 2.0 * r, 2.0 * r).translated(at));
    };
    draw(gizmoShadowColor(), shadow);
    draw(paintColor(), QPointF(0.0, 0.0));
}

// ---- PointGizmo ---------------------------------------------------------------

PointGizmo::PointGizmo(const point_i& position) { setPosition(point_d(position.x, position.y)); }

void PointGizmo::setRadius(int radius) { m_radius = radius; }
int PointGizmo::radius() const { return m_radius; }

bounds_d PointGizmo::boundingRect() const
{
    const double e = double(m_radius + 2);
    return layerInverted(parentLayer()).mapBounds(bounds_d(-e, -e, e, e));
}

bool PointGizmo::contains(const point_d& point) const { return lengthOf(point) <= double(m_radius); }

void PointGizmo::paint(QPainter* painter)
{
    if (!painter)
        return;
    const GizmoLayer* layer = parentLayer();
    combineInverted(painter, layer);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    const QPointF shadow = gizmoShadowOffset(painter);
    double r = m_radius;
    if (coordinateSpace() == ZoomSpace && layer) {
        combineInverted(painter, layer);
        r *= layer->scale();
    }
    painter->setBrush(QBrush(gizmoShadowColor()));
    painter->drawEllipse(QRectF(shadow.x() - r, shadow.y() - r, 2.0 * r, 2.0 * r));
    painter->setBrush(QBrush(paintColor()));
    painter->drawEllipse(QRectF(-r, -r, 2.0 * r, 2.0 * r));
}

// ---- IconGizmo ------------------------------------------------------------------

IconGizmo::IconGizmo(const QPixmap& pixmap)
{
    m_pixmaps.fill(pixmap);
    m_shadow = QDrawingUtils::colorizePixmap(pixmap, QColor(0, 0, 0));
    const double w = pixmap.width();
    const double h = pixmap.height();
    m_rect = bounds_d(-w / 2.0, -h / 2.0, w / 2.0, h / 2.0);
}

void IconGizmo::setPixmap(const QPixmap& pixmap, IconState state)
{
    if (state < Normal || state > Checked)
        return;
    m_pixmaps[size_t(state)] = pixmap;
    if (parentLayer())
        update(globalRect());
}

QPixmap IconGizmo::pixmap(IconState state) const
{
    return state >= Normal && state <= Checked ? m_pixmaps[size_t(state)] : QPixmap();
}

void IconGizmo::setIsCheckable(bool checkable)
{
    m_checkable = checkable;
    if (checkable)
        m_pixmaps[Normal] = QDrawingUtils::tintPixmap(m_pixmaps[Checked], QColor(150, 150, 150));
}

bool IconGizmo::isCheckable() const { return m_checkable; }

void IconGizmo::setIsChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    m_state = checked ? Checked : Normal;
    update(bounds_d());
}

bool IconGizmo::isChecked() const { return m_checked; }
int IconGizmo::state() const { return m_state; }

trans_affine IconGizmo::iconTransform() const
{
    const GizmoLayer* layer = parentLayer();
    trans_affine m = layerInverted(layer);
    if (layer)
        m.multiply(trans_affine::rotation(layer->invertedRotation()));
    return m;
}

bounds_d IconGizmo::boundingRect() const { return iconTransform().mapBounds(m_rect.expanded(2.0)); }

bool IconGizmo::contains(const point_d& point) const { return iconTransform().mapBounds(m_rect).contains(point); }

void IconGizmo::paint(QPainter* painter)
{
    if (!painter)
        return;
    const GizmoLayer* layer = parentLayer();
    combineInverted(painter, layer);
    if (layer)
        painter->rotate(layer->invertedRotation() * 180.0 / kGizmoPi);
    const QRect rect = gizmoIntRect(m_rect);
    const QPointF shadow = gizmoShadowOffset(painter);
    painter->drawPixmap(QRectF(rect).translated(shadow), m_shadow, QRectF(m_shadow.rect()));
    if (m_state >= Normal && m_state <= Checked) {
        const QPixmap& shown = m_pixmaps[size_t(m_state)];
        painter->drawPixmap(QRectF(rect), shown, QRectF(shown.rect()));
    }
}

bool IconGizmo::mousePressEvent(GizmoMouseEvent* event)
{
    ToolGizmo::mousePressEvent(event);
    if (m_checkable) {
        m_checked = !m_checked;
        m_state = m_checked ? Checked : Pressed;
    } else {
        m_state = Pressed;
    }
    return true;
}

bool IconGizmo::mouseReleaseEvent(GizmoMouseEvent* event)
{
    ToolGizmo::mouseReleaseEvent(event);
    if (!(m_checkable && m_checked))
        m_state = Hover;
    return true;
}

void IconGizmo::hoverEnterEvent(GizmoMouseEvent* event)
{
    ToolGizmo::hoverEnterEvent(event);
    if (!(m_checkable && m_checked))
        m_state = Hover;
}

void IconGizmo::hoverLeaveEvent()
{
    ToolGizmo::hoverLeaveEvent();
    if (!(m_checkable && m_checked))
        m_state = Normal;
}

// ---- LineGizmo ------------------------------------------------------------------

LineGizmo::LineGizmo(const point_d& a, const point_d& b) : m_a(a), m_b(b) {}

void LineGizmo::setPointA(const point_d& a) { m_a = a; }
point_d LineGizmo::pointA() const { return m_a; }
void LineGizmo::setPointB(const point_d& b) { m_b = b; }
point_d LineGizmo::pointB() const { return m_b; }
void LineGizmo::setThickness(int thickness) { m_thickness = thickness; }
int LineGizmo::thickness() const { return m_thickness; }
void LineGizmo::setIsDashed(bool dashed) { m_dashed = dashed; }
bool LineGizmo::isDashed() const { return m_dashed; }

bounds_d LineGizmo::boundingRect() const
{
    const GizmoLayer* layer = parentLayer();
    if (!layer)
        return bounds_d(0.0, 0.0, 1.0, 1.0);
    bounds_d box;
    box.include(m_a);
    box.include(m_b);
    return layer->invertedTransform().mapBounds(box.expanded(double(m_thickness)));
}

bool LineGizmo::contains(const point_d& point) const
{
    bounds_d box;
    box.include(m_a);
    box.include(m_b);
    return box.contains(layerInverted(parentLayer()).map(point));
}

void LineGizmo::paint(QPainter* painter)
{
    if (!painter)
        return;
    const GizmoLayer* layer = parentLayer();
    combineInverted(painter, layer);
    const trans_affine toPixels = layerInverted(layer).inverted();
    const point_d a = toPixels.map(m_a);
    const point_d b = toPixels.map(m_b);
    const QPointF shadow = gizmoShadowOffset(painter);
    const Qt::PenStyle style = m_dashed ? Qt::DashLine : Qt::SolidLine;
    painter->setBrush(Qt::NoBrush);
    painter->setPen(gizmoPen(gizmoShadowColor(), m_thickness, style));
    painter->drawLine(QPointF(a.x, a.y) + shadow, QPointF(b.x, b.y) + shadow);
    painter->setPen(gizmoPen(paintColor(), m_thickness, style));
    painter->drawLine(QPointF(a.x, a.y), QPointF(b.x, b.y));
}

// ---- PolygonGizmo -----------------------------------------------------------------

PolygonGizmo::PolygonGizmo() = default;

void PolygonGizmo::setPoints(const QVector<point_d>& points)
{
    m_points.clear();
    m_points.reserve(points.size());
    for (const point_d& p : points)
        m_points.append(QPointF(p.x, p.y));
}

QVector<point_d> PolygonGizmo::points() const
{
    QVector<point_d> out;
    out.reserve(m_points.size());
    for (const QPointF& p : m_points)
        out.append(point_d(p.x(), p.y()));
    return out;
}

void PolygonGizmo::setThickness(int thickness) { m_thickness = thickness; }
int PolygonGizmo::thickness() const { return m_thickness; }
void PolygonGizmo::setIsSolid(bool solid) { m_solid = solid; }
bool PolygonGizmo::isSolid() const { return m_solid; }
void PolygonGizmo::setIsPolyLine(bool polyLine) { m_polyLine = polyLine; }
bool PolygonGizmo::isPolyLine() const { return m_polyLine; }

bounds_d PolygonGizmo::boundingRect() const
{
    if (m_points.isEmpty())
        return bounds_d();
    const QRectF r = m_points.boundingRect();
    return layerInverted(parentLayer()).mapBounds(bounds_d(r.left(), r.top(), r.right(), r.bottom()));
}

bool PolygonGizmo::contains(const point_d& point) const
{
    return m_points.containsPoint(QPointF(point.x, point.y), Qt::OddEvenFill);
}

void PolygonGizmo::paint(QPainter* painter)
{
    if (!painter || m_points.isEmpty())
        return;
    const GizmoLayer* layer = parentLayer();
    combineInverted(painter, layer);
    const QPolygonF shape = gizmoShapeTransform(layerInverted(layer).inverted()).map(m_points);
    const QPointF shadow = gizmoShadowOffset(painter);
    auto draw = [&](const QColor& color, const QPolygonF& polygon) {
        painter->setPen(gizmoPen(color, m_thickness));
        painter->setBrush(m_solid ? QBrush(color) : QBrush(Qt::NoBrush));
        if (m_polyLine)
            painter->drawPolyline(polygon);
        else
            painter->drawPolygon(polygon, Qt::OddEvenFill);
    };
    draw(gizmoShadowColor(), shape.translated(shadow));
    draw(paintColor(), shape);
}

// ---- TransformGizmo ---------------------------------------------------------------

TransformGizmo::TransformGizmo()
{
    auto* pivot = new CrosshairGizmo;
    pivot->setCoordinateSpace(ZoomSpace);
    pivot->setTooltip(QStringLiteral("Move Pivot"));

    auto* rotation = new RingGizmo;
    rotation->setArc(90.0);
    rotation->setOffset(-90.0);
    rotation->setRadius(80);
    rotation->setDefaultColor(QColor(Qt::blue));
    rotation->setTooltip(QStringLiteral("Rotate"));

    auto* xAxis = new LineGizmo(point_d(0, 0), point_d(100, 0));
    xAxis->setDefaultColor(QColor(Qt::red));
    xAxis->setIsInteractive(false);
    auto* yAxis = new LineGizmo(point_d(0, 0), point_d(0, 100));
    yAxis->setDefaultColor(QColor(Qt::green));
    yAxis->setIsInteractive(false);

    auto* xHandle = new PointGizmo(point_i(100, 0));
    xHandle->setDefaultColor(QColor(Qt::red));
    xHandle->setCursor(QCursor(Qt::SizeBDiagCursor));
    xHandle->setTooltip(QStringLiteral("Move X"));
    auto* yHandle = new PointGizmo(point_i(0, 100));
    yHandle->setDefaultColor(QColor(Qt::green));
    yHandle->setCursor(QCursor(Qt::SizeFDiagCursor));
    yHandle->setTooltip(QStringLiteral("Move Y"));

    auto* side1 = new LineGizmo(point_d(30, 30), point_d(30, 0));
    side1->setDefaultColor(QColor(Qt::gray));
    side1->setIsInteractive(false);
    auto* side2 = new LineGizmo(point_d(30, 30), point_d(0, 30));
    side2->setDefaultColor(QColor(Qt::gray));
    side2->setIsInteractive(false);

    auto scaleHandle = [](const QColor& color, Qt::CursorShape cursor, const char* tooltip) {
        auto* handle = new RectangleGizmo;
        handle->setRect(bounds_d(-4, -4, 4, 4));
        handle->setDefaultColor(color);
        handle->setCursor(QCursor(cursor));
        handle->setTooltip(QString::fromLatin1(tooltip));
        return handle;
    };
    m_parts = {pivot,
               rotation,
               xAxis,
               yAxis,
               xHandle,
               yHandle,
               side1,
               side2,
               scaleHandle(QColor(Qt::red), Qt::SizeBDiagCursor, "Scale X"),
               scaleHandle(QColor(Qt::green), Qt::SizeFDiagCursor, "Scale Y"),
               scaleHandle(QColor(Qt::gray), Qt::SizeBDiagCursor, "Uniform Scale")};
    for (size_t i = 1; i < m_parts.size(); ++i)
        m_parts[i]->setParentGizmo(pivot);
}

ToolGizmo* TransformGizmo::part(Part which) const
{
    return which >= PivotPart && which < PartCount ? m_parts[size_t(which)] : nullptr;
}

QVector<ToolGizmo*> TransformGizmo::parts() const
{
    QVector<ToolGizmo*> out;
    for (ToolGizmo* p : m_parts)
        out.append(p);
    return out;
}

} // namespace krel
