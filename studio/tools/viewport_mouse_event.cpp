/*
 * Copies the needed values out of a Qt mouse or tablet event into a private record, so the object
 * no longer depends on the Qt event once it is built. Construction fills the pixel position first
 * and derives the scene position from it, unless the caller gives a point or a controller.
 * Afterwards the selection setters write a hit into the same record, and the getters hand out
 * copies of its values. Copies of an event are independent, so a hit written into one is not seen
 * in the other.
 */
#include "studio/tools/viewport_mouse_event.h"
#include "studio/core/installed_hook.h"

#include <QMouseEvent>
#include <QTabletEvent>

namespace krel {

// Mouse events and events built from plain values keep the pressure, rotation and tilt set here;
// initTablet is what replaces them. A pressure of 1.0 makes a mouse press count as a full one.
struct ViewportMouseEvent::Impl
{
    int type = QEvent::None;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons = Qt::NoButton;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    int selectionType = 0;
    point_i pos = point_i(0, 0);
    point_d scenePosition;
    SceneInfo info;
    double rotation = 0.0;
    point_d tilt;
    double pressure = 1.0;
    bool madeSelection = false;
};

void ViewportMouseEvent::initMouse(QMouseEvent* event)
{
    d->type = event->type();
    d->button = event->button();
    d->buttons = event->buttons();
    d->modifiers = event->modifiers();
    // Rounded to whole pixels, and the scene position starts from the rounded value: 10.6 gives 11
    // in both. Constructors that have a better point overwrite the scene position afterwards.
    d->pos = point_i(qRound(event->localPos().x()), qRound(event->localPos().y()));
    d->scenePosition = point_d(d->pos.x, d->pos.y);
}

void ViewportMouseEvent::initTablet(QTabletEvent* event)
{
    d->type = event->type();
    d->button = event->button();
    d->buttons = event->buttons();
    d->modifiers = event->modifiers();
    d->pos = point_i(qRound(event->posF().x()), qRound(event->posF().y()));
    d->scenePosition = point_d(d->pos.x, d->pos.y);
    d->rotation = event->rotation();
    // ±60 degrees of tilt become ±1.
    d->tilt = point_d(event->xTilt() / 60.0, event->yTilt() / 60.0);
    // Qt reports pressure from 0 to 1, the same range as the default used for a mouse.
    d->pressure = event->pressure();
}

void ViewportMouseEvent::setScenePosition(const point_d& position) { d->scenePosition = position; }

ViewportMouseEvent::ViewportMouseEvent(QMouseEvent* event) : d(std::make_unique<Impl>())
{
    initMouse(event);
}

void ViewportMouseEvent::installViewTransform(ViewTransform transform)
{
    // The constructor that takes a controller looks up this same slot, so the function has to be
    // installed before such events are made; earlier ones fall back to a default trans_affine.
    installedHook<ViewportMouseEvent, ViewportMouseEvent::ViewTransform>() = std::move(transform);
}

ViewportMouseEvent::ViewportMouseEvent(QMouseEvent* event, ViewportController* controller, const point_d& viewPoint)
    : ViewportMouseEvent(event)
{
    // View pixels back into the shown scene: undo the view transform, then
    // the hierarchy of the scenes above it.
    const trans_affine toView = controller && installedHook<ViewportMouseEvent, ViewportMouseEvent::ViewTransform>() ? installedHook<ViewportMouseEvent, ViewportMouseEvent::ViewTransform>()(controller) : trans_affine();
    // The caller's viewPoint is mapped, not the rounded pixel, so fractions survive while pos()
    // still gives the pixel. If the transform only doubles sizes, viewPoint (25, 10) becomes scene
    // position (12.5, 5).
    setScenePosition(toView.inverted().map(viewPoint));
}

ViewportMouseEvent::ViewportMouseEvent(QTabletEvent* event) : d(std::make_unique<Impl>())
{
    initTablet(event);
}

ViewportMouseEvent::ViewportMouseEvent(QTabletEvent* event, const point_d& scenePoint) : d(std::make_unique<Impl>())
{
    initTablet(event);
    // Has to follow initTablet, which sets the scene position from the pixel.
    d->scenePosition = scenePoint;
}

ViewportMouseEvent::ViewportMouseEvent(QEvent::Type type, const point_i& pos, Qt::MouseButton button,
                                       Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
    : d(std::make_unique<Impl>())
{
    d->type = type;
    d->button = button;
    d->buttons = buttons;
    d->modifiers = modifiers;
    d->pos = pos;
    d->scenePosition = point_d(pos.x, pos.y);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
ViewportMouseEvent::~ViewportMouseEvent() = default;

// The record is duplicated, but the cache and graphic pointers in its hit still name the same
// objects. Declaring this copy also suppresses the implicit move, so no event is left with a null
// d.
ViewportMouseEvent::ViewportMouseEvent(const ViewportMouseEvent& other) : d(std::make_unique<Impl>(*other.d)) {}

ViewportMouseEvent& ViewportMouseEvent::operator=(const ViewportMouseEvent& other)
{
    if (this != &other)
        *d = *other.d;
    return *this;
}

int ViewportMouseEvent::type() const { return d->type; }
Qt::MouseButton ViewportMouseEvent::button() const { return d->button; }
Qt::MouseButtons ViewportMouseEvent::buttons() const { return d->buttons; }
Qt::KeyboardModifiers ViewportMouseEvent::modifiers() const { return d->modifiers; }
point_i ViewportMouseEvent::pos() const { return d->pos; }
point_d ViewportMouseEvent::scenePosition() const { return d->scenePosition; }
point_d ViewportMouseEvent::tilt() const { return d->tilt; }
double ViewportMouseEvent::rotation() const { return d->rotation; }
double ViewportMouseEvent::pressure() const { return d->pressure; }

// Type, modifiers and position stay, so the event still tells where the pointer is.
void ViewportMouseEvent::clearButtons()
{
    d->button = Qt::NoButton;
    d->buttons = Qt::NoButton;
}

int ViewportMouseEvent::selectionType() const { return d->selectionType; }

void ViewportMouseEvent::setSelectionType(int type)
{
    d->selectionType = type;
    // Type 0 takes the flag back but leaves an earlier hit in info, so a filled info alone does
    // not prove a current selection.
    d->madeSelection = type != 0;
}

void ViewportMouseEvent::setSelectionType(int type, const SceneInfo& info)
{
    setSelectionType(type);
    // Replaces the whole hit, its reselect flag included, so markReselect must come after this
    // call to have a lasting effect.
    d->info = info;
}

void ViewportMouseEvent::markReselect() { d->info.reselect = true; }
bool ViewportMouseEvent::madeSelection() const { return d->madeSelection; }
// Changes the flag without touching the type; the next setSelectionType derives it from the type
// again.
void ViewportMouseEvent::setMadeSelection(bool made) { d->madeSelection = made; }
ViewportMouseEvent::SceneInfo ViewportMouseEvent::info() const { return d->info; }

} // namespace krel
