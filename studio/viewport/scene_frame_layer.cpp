/*
 * Draws a one-unit outline around the scene's bounds with coloured axis lines running outward from
 * it, and answers snap queries against the same rectangle. Settings live in Impl: init publishes
 * them as parameters numbered 0 to 4, and parameterUpdated writes edits back and asks for a
 * redraw. Painting maps the scene's corners through the view transform, while snapping stays in
 * scene units and scales its tolerance instead. The layer joins the controller's snap manager when
 * added to a viewport and leaves it when removed.
 */
#include "studio/viewport/scene_frame_layer.h"

#include "studio/core/core.h"
#include "studio/document/scene.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/viewport/layer_snapping.h"
#include "studio/viewport/snap_manager.h"
#include "studio/viewport/viewport_controller.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cmath>

namespace krel {

const QByteArray SceneFrameLayer::TypeName = QByteArrayLiteral("krel.layer.scene_frame");

namespace {

// Handed to each parameter that init creates, so the five share one dirty value.
const unsigned int kFrameDirty = 130;

// The ids here must agree with those in init and parameterUpdated. An unknown id gives nullptr,
// which parameterData takes as the sign to ask the base class.
const char* frameNameId(unsigned int id)
{
    switch (id) {
    case 0:
        return "krel.layer.scene_frame.color";
    case 1:
        return "krel.layer.scene_frame.snap_to_frame";
    case 2:
        return "krel.layer.scene_frame.snap_to_center";
    case 3:
        return "krel.layer.scene_frame.tolerence";
    case 4:
        return "krel.layer.scene_frame.show_origin_lines";
    default:
        return nullptr;
    }
}

// The offset is added after rounding, so it stays a whole view pixel at any zoom. A scene mapped
// to 0..100 by 0..50 gets the corners (-1,-1), (100,-1), (100,50) and (-1,50) from paint's
// offsets, which puts the top and left lines outside the scene's first row and column.
QPointF frameCorner(const trans_affine& t, double x, double y, double dx, double dy)
{
    const point_d p = t.map(point_d(x, y));
    return QPointF(roundAway(p.x) + dx, roundAway(p.y) + dy);
}

// Where the line through o along dir meets the line through a and b; the
// view origin when the two are parallel.
QPointF axisMeetsEdge(const QPointF& o, const QPointF& dir, const QPointF& a, const QPointF& b)
{
    const QPointF e = b - a;
    const double det = dir.x() * e.y() - dir.y() * e.x();
    // A determinant near zero also comes from an edge or axis of no length, so this test keeps the
    // division below from blowing up on a collapsed frame.
    if (std::fabs(det) < 1e-30)
        return QPointF(0, 0);
    const QPointF w = a - o;
    // Cross products solve o + s * dir = a + u * e for s. With o (10,20), dir (0,1) and an edge
    // from (-1,-1) to (100,-1), det is -101 and the numerator 2121, so s is -21 and the result
    // (10,-1). Since u is not limited, the point may lie beyond the ends of the edge.
    const double s = (w.x() * e.y() - w.y() * e.x()) / det;
    return o + dir * s;
}

} // namespace

struct SceneFrameLayer::Impl
{
    // In view pixels; snap divides it by the controller's scale to get scene units.
    double tolerance = 5.0;
    bool snapToFrame = true;
    bool snapToCenter = true;
    bool showOriginLines = true;
    QColor color = QColor(Qt::black);
};

SceneFrameLayer::SceneFrameLayer(QObject* parent) : ViewportLayer(TypeName, parent), d(std::make_unique<Impl>()) {}
SceneFrameLayer::~SceneFrameLayer() = default;

// The parameters start from the values in Impl, so what the user sees and what paint and snap use
// agree before the first edit.
void SceneFrameLayer::init()
{
    ViewportLayer::init();
    Color c;
    c.fromQColor(d->color);
    addParameter(new ColorParameter(0, c, kFrameDirty));
    addParameter(new BoolParameter(1, d->snapToFrame, kFrameDirty));
    addParameter(new BoolParameter(2, d->snapToCenter, kFrameDirty));
    addParameter(new BoolParameter(4, d->showOriginLines, kFrameDirty));
    // The lower bound of 0 matters to snap: a negative tolerance would turn its range test inside
    // out and match nothing.
    addParameter(DoubleParameter::createBoundedMin(3, d->tolerance, 0.0, kFrameDirty));
}

void SceneFrameLayer::viewportSceneWillChange(Scene* scene, SceneCache* cache)
{
    ViewportLayer::viewportSceneWillChange(scene, cache);
}

// Runs for a null scene too; paint then returns before drawing.
void SceneFrameLayer::viewportSceneDidChange(Scene* scene, SceneCache* cache)
{
    ViewportLayer::viewportSceneDidChange(scene, cache);
    requestRedraw(bounds_i());
}

void SceneFrameLayer::paint(QPainter* painter, row_accessor<unsigned char>, const trans_affine& transform,
                            const bounds_d&)
{
    ViewportController* c = viewport();
    Scene* s = c ? scene() : nullptr;
    if (!s)
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(d->color, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);

    // Takes scene coordinates to view coordinates; the corners and the axes both go through it, so
    // they stay aligned under zoom and rotation.
    const trans_affine t = c->hierarchyTransform() * transform;
    const bounds_d b = s->bounds();
    const QPointF tl = frameCorner(t, b.x1, b.y1, -1, -1);
    const QPointF tr = frameCorner(t, b.x2, b.y1, 0, -1);
    const QPointF br = frameCorner(t, b.x2, b.y2, 0, 0);
    const QPointF bl = frameCorner(t, b.x1, b.y2, -1, 0);
    QPainterPath frame;
    frame.moveTo(tl);
    frame.lineTo(tr);
    frame.lineTo(br);
    frame.lineTo(bl);
    frame.closeSubpath();
    painter->drawPath(frame);

    if (!d->showOriginLines)
        return;
    // Mapping the origin and the two unit points, then subtracting, leaves pure direction vectors
    // that carry the view's scale and rotation without its translation.
    const point_d o0 = t.map(point_d(0, 0));
    const point_d x0 = t.map(point_d(1, 0));
    const point_d y0 = t.map(point_d(0, 1));
    const QPointF o(o0.x, o0.y);
    const QPointF xAxis(x0.x - o0.x, x0.y - o0.y);
    const QPointF yAxis(y0.x - o0.x, y0.y - o0.y);
    // A multiple of the mapped axis vector, not a pixel count: at scale 2 the vector is 2 pixels
    // long and the line reaches 4,000,000 pixels.
    const double far = 2000000.0;
    painter->setPen(QPen(QColor(Qt::red), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // Each axis is drawn as two pieces that start at opposite frame edges and run outward, so
    // nothing crosses the picture itself. Red follows the scene's y direction through the origin,
    // green the x direction.
    painter->drawLine(QLineF(axisMeetsEdge(o, yAxis, tl, tr), o - far * yAxis));
    painter->drawLine(QLineF(axisMeetsEdge(o, yAxis, bl, br), o + far * yAxis));
    painter->setPen(QPen(QColor(Qt::green), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawLine(QLineF(axisMeetsEdge(o, xAxis, tl, bl), o - far * xAxis));
    painter->drawLine(QLineF(axisMeetsEdge(o, xAxis, tr, br), o + far * xAxis));
}

// Nothing in Impl depends on zoom or view size; paint and snap work their geometry out afresh on
// each call.
void SceneFrameLayer::viewportWasZoomed() {}
void SceneFrameLayer::viewportWasResized() {}

QVariant SceneFrameLayer::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        if (const char* name = frameNameId(id))
            return translateString(QByteArray(name));
    }
    return ViewportLayer::parameterData(id, role);
}

// Undoes the registration made in addedToViewport, so the manager does not keep offering lines of
// a layer that has left. A controller without a snap manager is accepted in both.
void SceneFrameLayer::removedFromViewport(ViewportController* controller)
{
    ViewportLayer::removedFromViewport(controller);
    if (controller && controller->snapManager())
        controller->snapManager()->removeSnapSource(this);
}

// Copies an edited parameter into Impl, where paint and snap read it. An unknown id returns early
// and causes no redraw.
void SceneFrameLayer::parameterUpdated(unsigned int id, const QVariant& value)
{
    switch (id) {
    case 0:
        d->color = QColor(value.value<Color>());
        break;
    case 1:
        d->snapToFrame = value.toBool();
        break;
    case 2:
        d->snapToCenter = value.toBool();
        break;
    case 3:
        d->tolerance = value.toDouble();
        break;
    case 4:
        d->showOriginLines = value.toBool();
        break;
    default:
        return;
    }
    requestRedraw(bounds_i());
}

void SceneFrameLayer::sceneBoundsDidChange(const bounds_d&) { requestRedraw(bounds_i()); }

void SceneFrameLayer::addedToViewport(ViewportController* controller)
{
    ViewportLayer::addedToViewport(controller);
    if (controller && controller->snapManager())
        controller->snapManager()->addSnapSource(this);
}

void SceneFrameLayer::snap(const point_d q, QVector<SnapResult>& results, ViewportController* controller)
{
    if (!isEnabled() || !controller)
        return;
    // Keeps the reach constant on screen: 5 pixels are 2.5 scene units at scale 2 and 10 units at
    // scale 0.5.
    const double t = d->tolerance / controller->scale();
    const bounds_d b = sceneBounds();
    // Empty bounds sit at the ends of the number range: nothing is near.
    if (!b.isValid())
        return;
    const bounds_i visible = visibleBounds();
    const QString label = QStringLiteral("Frame");
    // Both comparisons are strict, so a tolerance of 0 matches nothing, not even a point exactly
    // on the line.
    auto near = [t](double v, double line) { return line - t < v && v < line + t; };
    if (d->snapToFrame) {
        // The else makes the left edge win when a narrow frame has both edges within reach. The y
        // test below is separate, so a point near a corner is offered one vertical and one
        // horizontal line. The snapped point keeps the other coordinate of q; 90 marks vertical
        // lines and 0 horizontal ones.
        if (near(q.x, b.x1))
            offerVisibleLine(results, visible, point_d(b.x1, q.y), q, label, std::fabs(q.x - b.x1), 90, t);
        else if (near(q.x, b.x2))
            offerVisibleLine(results, visible, point_d(b.x2, q.y), q, label, std::fabs(q.x - b.x2), 90, t);
        if (near(q.y, b.y1))
            offerVisibleLine(results, visible, point_d(q.x, b.y1), q, label, std::fabs(q.y - b.y1), 0, t);
        else if (near(q.y, b.y2))
            offerVisibleLine(results, visible, point_d(q.x, b.y2), q, label, std::fabs(q.y - b.y2), 0, t);
    }
    if (d->snapToCenter) {
        // Midway between the edges: bounds from 10 to 110 give 60. The centre lines are offered in
        // addition to any frame edge found above.
        const double cx = b.x1 + (b.x2 - b.x1) * 0.5;
        if (near(q.x, cx))
            offerVisibleLine(results, visible, point_d(cx, q.y), q, label, std::fabs(q.x - cx), 90, t);
        const double cy = b.y1 + (b.y2 - b.y1) * 0.5;
        if (near(q.y, cy))
            offerVisibleLine(results, visible, point_d(q.x, cy), q, label, std::fabs(q.y - cy), 0, t);
    }
}

} // namespace krel
