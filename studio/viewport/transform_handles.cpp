/*
 * Builds the handles of a transform box at a zoom of 1, moves them when the zoom changes, and
 * turns a drag on a scale handle into factors. addTo must run first, since layout uses the handle
 * pointers it sets without testing them. The distances 100 and 30 appear in both methods and have
 * to stay equal there.
 */
#include "studio/viewport/transform_handles.h"

#include "studio/viewport/gizmo_layer.h"
#include "studio/viewport/gizmo_shapes.h"

#include <QColor>
#include <QCursor>
#include <QString>

#include <algorithm>

namespace krel {

namespace {

void transformHandleStyle(ToolGizmo* gizmo, Qt::GlobalColor color, const char* tooltip)
{
    gizmo->setDefaultColor(QColor(color));
    if (tooltip)
        gizmo->setTooltip(QString::fromLatin1(tooltip));
}

LineGizmo* transformHandleLine(const point_d& a, const point_d& b, Qt::GlobalColor color)
{
    auto* line = new LineGizmo(a, b);
    transformHandleStyle(line, color, nullptr);
    line->setIsInteractive(false);
    return line;
}

RectangleGizmo* transformHandleSquare(Qt::GlobalColor color, Qt::CursorShape cursor, const char* tooltip,
                                      const point_d& at)
{
    auto* handle = new RectangleGizmo();
    // The square is centred on its own origin, so setPosition puts its middle, not a corner, on
    // the given point.
    handle->setRect(bounds_d(-4.0, -4.0, 4.0, 4.0));
    handle->setPosition(at);
    transformHandleStyle(handle, color, tooltip);
    handle->setCursor(QCursor(cursor));
    return handle;
}

} // namespace

void TransformHandles::addTo(GizmoLayer* layer, std::initializer_list<ToolGizmo*> besideRing)
{
    m_pivot = new CrosshairGizmo();
    m_pivot->setCoordinateSpace(ToolGizmo::ZoomSpace);
    m_pivot->setTooltip(QStringLiteral("Move Pivot"));

    m_rotate = new RingGizmo();
    m_rotate->setRadius(80);
    m_rotate->setArc(90.0);
    m_rotate->setOffset(-90.0);
    transformHandleStyle(m_rotate, Qt::blue, "Rotate");

    m_xAxis = transformHandleLine(point_d(0.0, 0.0), point_d(100.0, 0.0), Qt::red);
    m_yAxis = transformHandleLine(point_d(0.0, 0.0), point_d(0.0, 100.0), Qt::green);

    m_moveX = new PointGizmo(point_i(100, 0));
    transformHandleStyle(m_moveX, Qt::red, "Move X");
    m_moveX->setCursor(QCursor(Qt::SizeBDiagCursor));
    m_moveY = new PointGizmo(point_i(0, 100));
    transformHandleStyle(m_moveY, Qt::green, "Move Y");
    m_moveY->setCursor(QCursor(Qt::SizeFDiagCursor));

    m_side1 = transformHandleLine(point_d(30.0, 30.0), point_d(30.0, 0.0), Qt::gray);
    m_side2 = transformHandleLine(point_d(30.0, 30.0), point_d(0.0, 30.0), Qt::gray);

    m_scaleX = transformHandleSquare(Qt::red, Qt::SizeBDiagCursor, "Scale X", point_d(30.0, 0.0));
    m_scaleY = transformHandleSquare(Qt::green, Qt::SizeFDiagCursor, "Scale Y", point_d(0.0, 30.0));
    m_uniform = transformHandleSquare(Qt::gray, Qt::SizeBDiagCursor, "Uniform Scale", point_d(30.0, 30.0));

    // The order of this list is the order in which the layer receives the handles, so moving an
    // entry changes what lies on top.
    QList<ToolGizmo*> children {m_rotate};
    for (ToolGizmo* own : besideRing)
        children.append(own);
    children << m_xAxis << m_yAxis << m_moveX << m_moveY << m_side1 << m_side2 << m_scaleX << m_scaleY << m_uniform;
    for (ToolGizmo* child : qAsConst(children)) {
        child->setParentGizmo(m_pivot);
        layer->addGizmo(child);
    }
    layer->addGizmo(m_pivot);
    // The pivot joins the list after the parenting loop, because it must not become its own
    // parent; it is added here just to be hidden with the rest.
    children.append(m_pivot);
    for (ToolGizmo* gizmo : qAsConst(children))
        gizmo->setVisible(false);
}

void TransformHandles::layout(double s)
{
    // The distances are pixels times layer units per pixel. At s = 0.5 the X move handle goes to
    // 50 units, which is again 100 pixels on screen. The axes start at the pivot, so their end
    // points alone move; the ring and the caller's own handles are not touched here.
    m_moveX->setPosition(point_d(100.0 * s, 0.0));
    m_moveY->setPosition(point_d(0.0, 100.0 * s));
    m_scaleX->setPosition(point_d(30.0 * s, 0.0));
    m_scaleY->setPosition(point_d(0.0, 30.0 * s));
    m_uniform->setPosition(point_d(30.0 * s, 30.0 * s));
    m_xAxis->setPointB(point_d(100.0 * s, 0.0));
    m_yAxis->setPointB(point_d(0.0, 100.0 * s));
    m_side1->setPointA(point_d(30.0 * s, 30.0 * s));
    m_side1->setPointB(point_d(30.0 * s, 0.0));
    m_side2->setPointA(point_d(30.0 * s, 30.0 * s));
    m_side2->setPointB(point_d(0.0, 30.0 * s));
}

point_d TransformHandles::scaleFactors(const ToolGizmo* handle, const point_d& drag) const
{
    // A drag of 50 gives 1.5, one of -100 gives 0, and going further gives a negative factor,
    // which mirrors.
    if (handle == m_scaleX)
        return point_d(drag.x / 100.0 + 1.0, 1.0);
    if (handle == m_scaleY)
        return point_d(1.0, drag.y / 100.0 + 1.0);
    if (handle == m_uniform) {
        // The comparison is signed: a drag of (42.43, 10) gives about 2, and shrinking takes two
        // negative components, since (-42.43, 0) still gives 1.
        const double k = std::max(drag.y, drag.x) / UniformHandleDistance + 1.0;
        return point_d(k, k);
    }
    return point_d(1.0, 1.0);
}

QList<ToolGizmo*> TransformHandles::boxHandles() const
{
    return {m_moveX, m_moveY, m_scaleX, m_scaleY, m_uniform, m_xAxis, m_yAxis, m_side1, m_side2};
}

} // namespace krel
