/*
 * Draws the scene's guides as lines running across the view, offers them as snap lines and lets
 * the mouse move, turn or delete them. A press picks a guide through guideAt() and keeps it as the
 * active one, moves change it and report it to the scene, and the release either makes it
 * snappable again or removes it if it was dragged out of view. The guides are reached through the
 * scene pointer in Impl, which is set in viewportSceneDidChange() and dropped in
 * viewportSceneWillChange(); that pair must run in order, because the first also unregisters the
 * listener that the second registers. Scene events about guides lead to a redraw.
 */
#include "studio/viewport/guide_layer.h"

#include "studio/core/core.h"
#include "studio/document/scene.h"
#include "studio/document/viewport_guide.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/tools/viewport_mouse_event.h"
#include "studio/viewport/layer_snapping.h"
#include "studio/viewport/snap_manager.h"
#include "studio/viewport/viewport_controller.h"
#include "studio/viewport/viewport_feedback.h"

#include <QPainter>
#include <QPen>
#include <QTransform>

#include <cmath>

namespace krel {

const QByteArray GuideLayer::TypeName = QByteArrayLiteral("krel.layer.guide");

namespace {

const unsigned int kGuideDirty = 130;
const double kGuidePi = 3.14159265358979323846;

// The foot of the perpendicular from q onto the line through p along the
// angle; false when the direction and its normal are degenerate.
bool guideFoot(const ViewportGuide& g, const point_d& q, point_d* foot)
{
    // The angle is in degrees. For a guide at 45 through (0, 0) and q = (10, 0), s is about 7.07
    // and the foot is (5, 5), so q is about 7.07 from the line.
    const double a = g.angle() * kGuidePi / 180.0;
    const point_d dir(std::cos(a), std::sin(a));
    const point_d normal(-dir.y, dir.x);
    const double det = dir.x * normal.y - dir.y * normal.x;
    if (std::fabs(det) < 1e-30)
        return false;
    const point_d p = g.position();
    const double s = ((q.x - p.x) * dir.x + (q.y - p.y) * dir.y) / (dir.x * dir.x + dir.y * dir.y);
    *foot = point_d(p.x + s * dir.x, p.y + s * dir.y);
    return true;
}

// Six significant digits at most: 1234.5678 becomes 1234.57, and a value of a million or more
// switches to exponent form.
QString guideNumber(double v) { return QString::number(v, 'g', 6); }

} // namespace

struct GuideLayer::Impl
{
    // Points at one of the scene's guides while it is being dragged and is null otherwise; this
    // layer does not delete it.
    ViewportGuide* active = nullptr;
    QColor color = QColor::fromRgbF(0, 1, 1);
    // Starts locked, so guideAt() finds nothing and guides cannot be picked until the parameter is
    // turned off. Drawing and snapping do not look at it.
    bool locked = true;
    int width = 2;
    Scene* sceneModel = nullptr;
    point_d pressPosition;
    // View pixels, used by snap() alone; guideAt() has its own fixed limits.
    double tolerance = 5.0;
    double angleAtPress = 0.0;
};

GuideLayer::GuideLayer(QObject* parent) : ViewportLayer(TypeName, parent), d(std::make_unique<Impl>()) {}

GuideLayer::~GuideLayer()
{
    // The scene holds this layer as a listener and may outlive it, so the registration has to end
    // here.
    if (d->sceneModel)
        d->sceneModel->removeEventListener(this);
}

void GuideLayer::init()
{
    ViewportLayer::init();
    Color c;
    c.fromQColor(d->color);
    addParameter(new ColorParameter(0, c, kGuideDirty));
    addParameter(new BoolParameter(2, d->locked, kGuideDirty));
    addParameter(new DoubleParameter(3, d->tolerance, kGuideDirty));
    addParameter(new IntegerParameter(1, d->width, kGuideDirty));
}

ViewportGuide* GuideLayer::guideAt(const point_i& point) const
{
    if (d->locked || !d->sceneModel)
        return nullptr;
    // Picking is done in scene units cut to whole numbers, so the limits below do not follow the
    // zoom. A horizontal guide at y = 100 is hit when the cut value is 99, 100 or 101. If several
    // guides match, the first in the scene's order wins.
    const point_d m = sceneTransform().inverted().map(point_d(point.x, point.y));
    const point_d s(std::trunc(m.x), std::trunc(m.y));
    for (ViewportGuide* g : d->sceneModel->guides()) {
        if (!g->visible())
            continue;
        const point_d p = g->position();
        if (g->angle() == 0.0) {
            if (p.y - 2 < s.y && s.y < p.y + 2)
                return g;
        } else if (fuzzyEqualAngle(g->angle(), 90.0)) {
            if (p.x - 2 < s.x && s.x < p.x + 2)
                return g;
        } else {
            point_d f;
            if (guideFoot(*g, s, &f) && std::hypot(s.x - f.x, s.y - f.y) < 4)
                return g;
        }
    }
    return nullptr;
}

bool GuideLayer::contains(const point_i& point) const { return guideAt(point) != nullptr; }
bool GuideLayer::isInteractive() const { return true; }
int GuideLayer::category() const { return 4; }

int GuideLayer::mousePressEvent(ViewportMouseEvent* event)
{
    ViewportGuide* g = guideAt(event->pos());
    if (!g)
        return NotTaken;
    d->active = g;
    // Alt-dragging measures from this position and angle, so both must be taken before the first
    // move changes the guide.
    d->pressPosition = event->scenePosition();
    d->angleAtPress = g->angle();
    // The dragged guide must not snap to itself.
    g->setSnappable(false);
    return Taken;
}

int GuideLayer::mouseDoubleClickEvent(ViewportMouseEvent*) { return NotTaken; }

int GuideLayer::mouseMoveEvent(ViewportMouseEvent* event)
{
    ViewportController* c = viewport();
    if (!d->active || !c || !d->sceneModel)
        return Taken;
    const point_d s = c->snap(event->scenePosition());
    // Leaving the view hides the guide and coming back shows it again; the release reads this flag
    // to decide whether to delete.
    d->active->setVisible(c->bounds().contains(event->pos()));
    if (event->modifiers() & Qt::AltModifier) {
        // One scene unit of horizontal travel turns the guide by one degree; vertical travel has
        // no effect. Pressed at x = 200 on a guide at 90, a pointer at 215 gives 105. Starting
        // from the angle at the press keeps successive moves from adding up.
        d->active->setAngle(d->angleAtPress + (s.x - d->pressPosition.x));
        ViewportFeedback::show({QStringLiteral("Angle:")}, {guideNumber(d->active->angle())});
    } else {
        d->active->setPosition(s);
        ViewportFeedback::show({QStringLiteral("X:"), QStringLiteral("Y:")}, {guideNumber(s.x), guideNumber(s.y)});
    }
    // No redraw is requested here; receiveEvent() asks for one when GuideUpdated arrives.
    d->sceneModel->updateGuide(d->active);
    return Taken;
}

int GuideLayer::mouseReleaseEvent(ViewportMouseEvent*)
{
    if (d->active) {
        if (d->active->visible())
            d->active->setSnappable(true);
        else if (d->sceneModel)
            d->sceneModel->removeGuide(d->active);
        d->active = nullptr;
    }
    // Runs even when no guide is active, because the dragged one may have been removed from the
    // scene before the button came up.
    ViewportFeedback::clear();
    return ReleaseMouse;
}

int GuideLayer::hoverEnterEvent(ViewportMouseEvent* event)
{
    if (!guideAt(event->pos()))
        return NotTaken;
    setCursor(QCursor(Qt::DragMoveCursor));
    return Taken;
}

int GuideLayer::hoverMoveEvent(ViewportMouseEvent*) { return NotTaken; }
int GuideLayer::hoverLeaveEvent(ViewportMouseEvent*) { return NotTaken; }

void GuideLayer::viewportSceneWillChange(Scene* scene, SceneCache* cache)
{
    ViewportLayer::viewportSceneWillChange(scene, cache);
    // Uses the stored scene, not the argument, since that is where the listener was registered.
    // The active guide belongs to that scene and must be forgotten with it.
    if (d->sceneModel)
        d->sceneModel->removeEventListener(this);
    d->sceneModel = nullptr;
    d->active = nullptr;
}

void GuideLayer::viewportSceneDidChange(Scene* scene, SceneCache* cache)
{
    ViewportLayer::viewportSceneDidChange(scene, cache);
    d->sceneModel = viewport() ? viewport()->scene() : nullptr;
    // Without a scene or cache the layer is switched off and returns before registering as a
    // listener.
    if (!scene || !cache) {
        setEnabled(false);
        return;
    }
    if (d->sceneModel)
        d->sceneModel->addEventListener(this, QByteArrayLiteral("GuideLayer"));
}

void GuideLayer::paint(QPainter* painter, row_accessor<unsigned char>, const trans_affine& transform,
                       const bounds_d&)
{
    ViewportController* c = viewport();
    if (!d->sceneModel || !c)
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(d->color, d->width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const trans_affine t = c->hierarchyTransform() * transform;
    for (const ViewportGuide* g : d->sceneModel->guides()) {
        if (!g->visible())
            continue;
        const point_d p = t.map(g->position());
        QTransform q;
        // Points are rotated first and then moved, so the long line turns about the guide's own
        // position. With the two calls swapped, the position itself would swing around the view's
        // origin.
        q.translate(p.x, p.y);
        q.rotate(g->angle());
        painter->drawLine(q.map(QLineF(-9999999, 0, 9999999, 0)));
    }
}

QVariant GuideLayer::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        switch (id) {
        case 0:
            return translateString(QByteArrayLiteral("krel.layer.guide.color"));
        case 1:
            return translateString(QByteArrayLiteral("krel.layer.guide.width"));
        case 2:
            return translateString(QByteArrayLiteral("krel.layer.guide.locked"));
        case 3:
            return QStringLiteral("Tolerence");
        default:
            break;
        }
    }
    return ViewportLayer::parameterData(id, role);
}

void GuideLayer::removedFromViewport(ViewportController* controller)
{
    ViewportLayer::removedFromViewport(controller);
    if (controller && controller->snapManager())
        controller->snapManager()->removeSnapSource(this);
}

void GuideLayer::receiveEvent(int code, void* sender, void* a, void* b)
{
    // The base class sees each event first. The sender is only compared as an address below, so it
    // is not read even when the guide is already gone.
    ViewportLayer::receiveEvent(code, sender, a, b);
    if (code == GuideAdded || code == GuideRemoved || code == GuideUpdated) {
        // A guide gone from the scene cannot stay the one being dragged.
        if (code == GuideRemoved && sender == d->active)
            d->active = nullptr;
        requestRedraw(bounds_i());
    }
}

void GuideLayer::parameterUpdated(unsigned int id, const QVariant& value)
{
    switch (id) {
    case 0:
        // A colour may arrive as either type, so both are tried; a value that converts to neither
        // leaves an invalid QColor.
        if (value.canConvert<QColor>())
            d->color = value.value<QColor>();
        else if (value.canConvert<Color>())
            d->color = QColor(value.value<Color>());
        else
            d->color = QColor();
        break;
    case 1:
        d->width = value.toInt();
        break;
    case 2:
        d->locked = value.toBool();
        break;
    case 3:
        d->tolerance = value.toDouble();
        break;
    default:
        return;
    }
    requestRedraw(bounds_i());
}

void GuideLayer::addedToViewport(ViewportController* controller)
{
    ViewportLayer::addedToViewport(controller);
    if (controller && controller->snapManager())
        controller->snapManager()->addSnapSource(this);
}

void GuideLayer::snap(const point_d q, QVector<SnapResult>& results, ViewportController* controller)
{
    if (!isEnabled() || !controller || !d->sceneModel)
        return;
    // The tolerance is turned into scene units: 5 pixels at scale 2 reach 2.5 units.
    const double t = d->tolerance / controller->scale();
    const bounds_i visible = visibleBounds();
    const QString label = QStringLiteral("Guide");
    for (const ViewportGuide* g : d->sceneModel->guides()) {
        // Skipping guides that are not snappable is what leaves out the one being dragged, which
        // mousePressEvent() marked.
        if (!g->visible() || !g->snappable())
            continue;
        const point_d p = g->position();
        // For level and upright guides the nearest point just replaces one coordinate of q, so
        // guideFoot() is needed only for the other angles.
        if (g->angle() == 0.0) {
            if (p.y - t < q.y && q.y < p.y + t)
                offerVisibleLine(results, visible, point_d(q.x, p.y), q, label, std::fabs(q.y - p.y), 0, t);
        } else if (fuzzyEqualAngle(g->angle(), 90.0)) {
            if (p.x - t < q.x && q.x < p.x + t)
                offerVisibleLine(results, visible, point_d(p.x, q.y), q, label, std::fabs(q.x - p.x), 90, t);
        } else {
            point_d f;
            if (!guideFoot(*g, q, &f))
                continue;
            const double dist = std::hypot(q.x - f.x, q.y - f.y);
            if (dist < t)
                offerVisibleLine(results, visible, f, q, label, dist, g->angle(), t);
        }
    }
}

ViewportGuide* GuideLayer::activeGuide() const { return d->active; }
bool GuideLayer::isLocked() const { return d->locked; }
QColor GuideLayer::color() const { return d->color; }
int GuideLayer::width() const { return d->width; }

} // namespace krel
