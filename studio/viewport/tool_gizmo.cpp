/*
 * Holds the placement, colours and links of an on-canvas handle, and the mouse step delivered to
 * it. Mouse and hover handlers switch the paint colour between default, hover and highlight, and a
 * real change asks the layer to redraw the handle with its children. Placement runs through the
 * chain of parents up to the gizmo layer, and the mouse event uses the inverse of that chain to
 * express the pointer in each space. The event works everything out in its constructor and is a
 * fixed snapshot afterwards.
 */
#include "studio/viewport/tool_gizmo.h"

#include "studio/core/core.h"
#include "studio/tools/viewport_mouse_event.h"
#include "studio/viewport/gizmo_layer.h"
#include "studio/viewport/snap_manager.h"
#include "studio/viewport/viewport_controller.h"

#include <QVariant>

#include <vector>

namespace krel {

namespace {

QColor gizmoSettingColor(const char* key)
{
    // A stored QColor is returned directly, and a type that Qt can convert, such as a string, goes
    // through the second test. With neither, the result is an invalid QColor.
    const QVariant value = applicationSetting(QByteArray(key));
    if (value.userType() == QMetaType::QColor)
        return value.value<QColor>();
    if (value.isValid() && value.canConvert<QColor>())
        return value.value<QColor>();
    return QColor();
}

} // namespace

struct ToolGizmo::Impl
{
    bool interactive = true;
    bool snapToCursor = false;
    bool visible = true;
    bool useViewportSnap = true;
    GizmoLayer* layer = nullptr;
    point_d offset {0.0, 0.0};
    ConstrainMode constrainMode = ConstrainToAngles;
    Transform transform;
    ToolGizmo* parent = nullptr;
    // Not owned; used to gather the area of the whole family for a redraw.
    std::vector<ToolGizmo*> children;
    CoordinateSpace space = PixelSpace;
    QColor paintColor;
    QColor defaultColor;
    QColor hoverColor;
    QColor highlightColor;
    QCursor cursor {Qt::ArrowCursor};
    QString tooltip;
};

ToolGizmo::ToolGizmo(GizmoLayer* layer) : d(std::make_unique<Impl>())
{
    d->layer = layer;
    d->defaultColor = gizmoSettingColor("krel.settings.ui.color.tool_gizmo.default");
    d->hoverColor = gizmoSettingColor("krel.settings.ui.color.tool_gizmo.hover");
    d->highlightColor = gizmoSettingColor("krel.settings.ui.color.tool_gizmo.highlight");
    // Assigned directly because setPaintColor would ask for a redraw and call the virtual
    // boundingRect, which during construction still resolves to the base version.
    d->paintColor = d->defaultColor;
}

ToolGizmo::~ToolGizmo() = default;

bounds_d ToolGizmo::boundingRect() const { return bounds_d(); }
// The base is never hit, so a shape has to override this to be found under the pointer.
bool ToolGizmo::contains(const point_d&) const { return false; }
void ToolGizmo::paint(QPainter*) {}

bool ToolGizmo::mousePressEvent(GizmoMouseEvent*)
{
    // The colour states live in these base handlers. An override that does not call the base
    // version leaves the paint colour as it was.
    setPaintColor(d->highlightColor);
    return true;
}

bool ToolGizmo::mouseDoubleClickEvent(GizmoMouseEvent*) { return false; }
bool ToolGizmo::mouseMoveEvent(GizmoMouseEvent*) { return true; }

bool ToolGizmo::mouseReleaseEvent(GizmoMouseEvent* event)
{
    // True only when the button comes up over the gizmo, so an override can tell a completed click
    // from a drag that ended elsewhere. A null event counts as outside.
    const bool over = event && contains(event->gizmoPosition());
    setPaintColor(over ? d->hoverColor : d->defaultColor);
    return over;
}

void ToolGizmo::hoverEnterEvent(GizmoMouseEvent*) { setPaintColor(d->hoverColor); }
void ToolGizmo::hoverMoveEvent(GizmoMouseEvent*) {}
void ToolGizmo::hoverLeaveEvent() { setPaintColor(d->defaultColor); }

void ToolGizmo::setParentLayer(GizmoLayer* layer) { d->layer = layer; }
GizmoLayer* ToolGizmo::parentLayer() const { return d->layer; }

// The placement setters only store values; the caller has to request the redraw with update.
void ToolGizmo::setPosition(const point_d& position) { d->transform.setTranslation(position); }
point_d ToolGizmo::position() const { return d->transform.translation(); }
void ToolGizmo::setRotation(double radians) { d->transform.setRotationRadians(radians); }
double ToolGizmo::rotation() const { return d->transform.rotationRadians(); }
void ToolGizmo::setPivot(const point_d& pivot) { d->transform.setPivot(pivot); }
point_d ToolGizmo::pivot() const { return d->transform.pivot(); }
void ToolGizmo::setOffset(point_d offset) { d->offset = offset; }
point_d ToolGizmo::offset() const { return d->offset; }

void ToolGizmo::setParentGizmo(ToolGizmo* parent)
{
    d->parent = parent;
    if (parent)
        parent->d->children.push_back(this);
}

ToolGizmo* ToolGizmo::parentGizmo() const { return d->parent; }

void ToolGizmo::setIsInteractive(bool interactive) { d->interactive = interactive; }
bool ToolGizmo::isInteractive() const { return d->interactive; }

void ToolGizmo::setVisible(bool visible)
{
    if (d->visible == visible)
        return;
    d->visible = visible;
    // The empty rectangle makes update use the gizmo's own global rectangle.
    update(bounds_d());
}

bool ToolGizmo::visible() const { return d->visible; }
void ToolGizmo::setSnapToCursor(bool snap) { d->snapToCursor = snap; }
bool ToolGizmo::snapToCursor() const { return d->snapToCursor; }
void ToolGizmo::setUseViewportSnap(bool use) { d->useViewportSnap = use; }
bool ToolGizmo::useViewportSnap() const { return d->useViewportSnap; }
void ToolGizmo::setConstrainMode(ConstrainMode mode) { d->constrainMode = mode; }
ToolGizmo::ConstrainMode ToolGizmo::constrainMode() const { return d->constrainMode; }
void ToolGizmo::setCoordinateSpace(CoordinateSpace space) { d->space = space; }
ToolGizmo::CoordinateSpace ToolGizmo::coordinateSpace() const { return d->space; }

void ToolGizmo::setDefaultColor(const QColor& color)
{
    if (color == d->defaultColor)
        return;
    d->defaultColor = color;
    // The new default shows at once, even on a gizmo that is hovered or pressed at the time.
    d->paintColor = color;
    update(globalRect());
}

// Takes effect at the next change of state; a gizmo already painted in the old hover colour keeps
// it until then.
void ToolGizmo::setHoverColor(const QColor& color) { d->hoverColor = color; }
void ToolGizmo::setHighlightColor(const QColor& color) { d->highlightColor = color; }
QColor ToolGizmo::defaultColor() const { return d->defaultColor; }
QColor ToolGizmo::hoverColor() const { return d->hoverColor; }
QColor ToolGizmo::highlightColor() const { return d->highlightColor; }
QColor ToolGizmo::paintColor() const { return d->paintColor; }

void ToolGizmo::setPaintColor(const QColor& color)
{
    // Setting the current colour again costs no redraw.
    if (color == d->paintColor)
        return;
    d->paintColor = color;
    // Children are drawn in their parent's colour state, so they repaint
    // with it.
    update(globalFamilyRect());
}

void ToolGizmo::setCursor(const QCursor& cursor) { d->cursor = cursor; }
QCursor ToolGizmo::cursor() const { return d->cursor; }
void ToolGizmo::setTooltip(const QString& tooltip) { d->tooltip = tooltip; }
QString ToolGizmo::tooltip() const { return d->tooltip; }

trans_affine ToolGizmo::localTransform() const
{
    trans_affine m = d->transform.xform();
    if (d->layer) {
        const double s = d->layer->invertedScale();
        // Adding to the translation after the matrix is built keeps the gizmo's own rotation from
        // turning the offset. With an inverted scale of 0.25, an offset of 8 pixels adds 2 units,
        // which cover 8 pixels again at zoom 4. Without a layer there is no scale to use and the
        // offset is left out.
        m.tx += s * d->offset.x;
        m.ty += s * d->offset.y;
    }
    return m;
}

trans_affine ToolGizmo::globalTransform() const
{
    trans_affine m = localTransform();
    // A parent chain is a tree built by its owner; a cycle would be a
    // programming error, so the walk is bounded rather than recursive.
    int depth = 0;
    // Each parent is multiplied on after the gizmo's own matrix, so points travel outwards. With
    // no rotation or offsets, a child at (5, 0) in a parent at (100, 50) maps its origin to (105,
    // 50).
    for (const ToolGizmo* p = d->parent; p && depth < 256; p = p->d->parent, ++depth)
        m.multiply(p->localTransform());
    return m;
}

bounds_d ToolGizmo::globalRect() const { return globalTransform().mapBounds(boundingRect()); }

bounds_d ToolGizmo::globalFamilyRect() const
{
    // The recursion ends only at gizmos without children, so the child links must not form a
    // cycle.
    bounds_d r = globalRect();
    for (ToolGizmo* child : d->children)
        r.include(child->globalFamilyRect());
    return r;
}

void ToolGizmo::update(const bounds_d& rect)
{
    if (!d->layer)
        return;
    bounds_d use = rect;
    // Both directions have to be collapsed for the rectangle to count as empty. One from (10, 0)
    // to (10, 40) has no width but is still used as given.
    if (use.x1 >= use.x2 && use.y1 >= use.y2)
        use = globalRect();
    bounds_i r;
    // If the gizmo's own rectangle is invalid as well, the layer receives a default bounds_i.
    if (use.isValid())
        r = bounds_i(int(use.x1), int(use.y1), int(use.x2), int(use.y2));
    d->layer->updateGizmoRect(r);
}

// ---- GizmoMouseEvent --------------------------------------------------------

struct GizmoMouseEvent::Impl
{
    int type = 0;
    int button = 0;
    int buttons = 0;
    int modifiers = 0;
    ToolGizmo* gizmo = nullptr;
    // Viewport pixels, taken straight from the event's position, as are the start and the two
    // plain deltas.
    point_d layerPosition;
    point_d layerPositionStart;
    // Gizmo-layer space, after any snapping and constraint. The gizmo and parent positions are
    // derived from it.
    point_d scenePosition;
    point_d gizmoPosition;
    point_d parentPosition;
    point_d delta;
    point_d deltaTotal;
    point_d sceneDelta;
    point_d sceneDeltaTotal;
};

GizmoMouseEvent::GizmoMouseEvent(ToolGizmo* gizmo, ViewportMouseEvent* event, point_d start, point_d last,
                                 bool snap)
    : d(std::make_unique<Impl>())
{
    d->gizmo = gizmo;
    // Without an event the type, buttons and modifiers stay zero and the position stays at its
    // default.
    if (event) {
        d->type = event->type();
        d->button = int(event->button());
        d->buttons = int(event->buttons());
        d->modifiers = int(event->modifiers());
        d->layerPosition = point_d(event->pos().x, event->pos().y);
    }
    d->layerPositionStart = start;

    GizmoLayer* layer = gizmo ? gizmo->parentLayer() : nullptr;
    // The inverse leads from viewport pixels to gizmo-layer space; the start and last points below
    // go through the same matrix.
    const trans_affine toLayer = layer ? layer->gizmoLayerTransform().inverted() : trans_affine();
    d->scenePosition = toLayer.map(d->layerPosition);

    ViewportController* viewport = layer ? layer->viewport() : nullptr;
    if (snap && event && gizmo && gizmo->useViewportSnap() && viewport) {
        const point_d unsnapped = event->scenePosition();
        const point_d snapped = viewport->snap(unsnapped);
        // Only the displacement made by snapping is carried over, not the snapped position itself.
        // If snapping moves (98, 40) to (100, 40), the position here shifts by (2, 0).
        d->scenePosition = point_d(d->scenePosition.x + snapped.x - unsnapped.x,
                                   d->scenePosition.y + snapped.y - unsnapped.y);
    }

    // The start is compared as it was given, in viewport pixels: a press
    // (start = current position) is never constrained.
    const bool shift = (d->modifiers & Qt::ShiftModifier) != 0;
    // Runs after snapping, so the angle constraint has the last word and may take the point off
    // the line it snapped to. The angles are measured in gizmo-layer space and ignore the gizmo's
    // own rotation: with the start mapped to (0, 0), a position of (10, 2) becomes (10, 0).
    if (shift && gizmo && gizmo->constrainMode() == ToolGizmo::ConstrainToAngles
        && !(d->scenePosition.x == start.x && d->scenePosition.y == start.y))
        d->scenePosition = SnapManager::constrain(toLayer.map(start), d->scenePosition, 0.0);

    // Uses the gizmo's placement at this moment. If a handler then moves the gizmo, the stored
    // position does not follow.
    d->gizmoPosition = gizmo ? gizmo->globalTransform().inverted().map(d->scenePosition) : d->scenePosition;
    ToolGizmo* parent = gizmo ? gizmo->parentGizmo() : nullptr;
    // Does not depend on the gizmo's own transform, and it is the space setPosition works in, so
    // it stays a steady reference while the handle itself is dragged. Without a parent that space
    // is the layer's.
    d->parentPosition = parent ? parent->globalTransform().inverted().map(d->scenePosition) : d->scenePosition;

    // The plain deltas measure the raw pointer in pixels. The scene deltas below end at the
    // snapped and constrained position but begin at the plainly mapped last and start points, so a
    // snap of (2, 0) on an unmoved pointer already gives a sceneDeltaTotal of (2, 0).
    d->delta = point_d(d->layerPosition.x - last.x, d->layerPosition.y - last.y);
    d->deltaTotal = point_d(d->layerPosition.x - start.x, d->layerPosition.y - start.y);
    const point_d lastScene = toLayer.map(last);
    const point_d startScene = toLayer.map(start);
    d->sceneDelta = point_d(d->scenePosition.x - lastScene.x, d->scenePosition.y - lastScene.y);
    d->sceneDeltaTotal = point_d(d->scenePosition.x - startScene.x, d->scenePosition.y - startScene.y);
}

GizmoMouseEvent::~GizmoMouseEvent() = default;

int GizmoMouseEvent::type() const { return d->type; }
int GizmoMouseEvent::button() const { return d->button; }
int GizmoMouseEvent::buttons() const { return d->buttons; }
int GizmoMouseEvent::modifiers() const { return d->modifiers; }
ToolGizmo* GizmoMouseEvent::gizmo() const { return d->gizmo; }
point_d GizmoMouseEvent::layerPosition() const { return d->layerPosition; }
point_d GizmoMouseEvent::layerPositionStart() const { return d->layerPositionStart; }
point_d GizmoMouseEvent::scenePosition() const { return d->scenePosition; }
point_d GizmoMouseEvent::gizmoPosition() const { return d->gizmoPosition; }
point_d GizmoMouseEvent::parentPosition() const { return d->parentPosition; }
point_d GizmoMouseEvent::delta() const { return d->delta; }
point_d GizmoMouseEvent::deltaTotal() const { return d->deltaTotal; }
point_d GizmoMouseEvent::sceneDelta() const { return d->sceneDelta; }
point_d GizmoMouseEvent::sceneDeltaTotal() const { return d->sceneDeltaTotal; }

} // namespace krel
