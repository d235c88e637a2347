/*
 * Gives viewport layers their default behaviour: input is declined, most hooks are empty, and a
 * subclass overrides what it needs. The main work is redraw bookkeeping. A request grows a pending
 * rectangle and sends listeners that area joined with what was last painted; markClean then turns
 * pending into painted. Coordinates are read in viewport or root scene space, depending on the
 * layer's coordinate space. The layer also owns its parameters and reports value, size, enabled
 * and deletion changes as events.
 */
#include "studio/viewport/viewport_layer.h"

#include "studio/core/logging.h"
#include "studio/document/scene.h"
#include "studio/parameters/event_code.h"
#include "studio/viewport/viewport_controller.h"

#include <QColorSpace>

#include <cmath>

namespace krel {

struct ViewportLayer::Impl
{
    ViewportController* viewport = nullptr;
    // Area covered by the last finished paint; it has to be repainted when the content moves or
    // goes away.
    bounds_i paintedRect;
    // Area requested since the last markClean, in the layer's own coordinate space.
    bounds_i pendingRect;
    trans_affine sceneTransform;
    // Stays 0 until the first updateSceneTransform.
    double scale = 0.0;
    QByteArray layerId;
    // Owned by the layer and keyed by parameter id; deleted in the destructor.
    QHash<unsigned int, Parameter*> parameters;
    bool enabled = true;
    bool hidden = false;
    TransformSpace transformSpace = ViewTransformSpace;
    CoordinateSpace coordinateSpace = ViewportSpace;
    QCursor cursor = QCursor(Qt::ArrowCursor);
    // Set by clearLayer and used up by the next markClean.
    bool cleared = false;
    bool renderable = true;
};

namespace {

// Every coordinate truncated toward zero (a plain conversion does that).
bounds_i layerTruncatedBounds(const bounds_d& b)
{
    return bounds_i(int(b.x1), int(b.y1), int(b.x2), int(b.y2));
}

} // namespace

ViewportLayer::ViewportLayer(const QByteArray& layerId, QObject* parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->layerId = layerId;
}

ViewportLayer::~ViewportLayer()
{
    // Sent before the parameters are deleted, so listeners can still read them. The subclass part
    // is already destroyed here, so virtual calls reach only this class's versions.
    dispatchEvent(ViewportLayerDeleted, nullptr, nullptr);
    qDeleteAll(d->parameters);
}

void ViewportLayer::init() {}
QByteArray ViewportLayer::layerId() const { return d->layerId; }

void ViewportLayer::requestRedraw(const bounds_i& r)
{
    // A disabled or detached layer drops the request entirely; nothing is remembered for later.
    if (!d->enabled || !d->viewport)
        return;
    // A rectangle empty on both axes means "everything": (0,0,0,0) selects the full bounds, while
    // (10,10,10,50) still has height and is handled as an ordinary rectangle.
    const bool noExtent = r.x1 >= r.x2 && r.y1 >= r.y2;
    if (d->coordinateSpace == ViewportSpace) {
        const bounds_i view = d->viewport->bounds();
        if (noExtent) {
            d->pendingRect = view;
        } else {
            // Only the visible part is kept: (-20,10,50,40) in a view of (0,0,800,600) becomes
            // (0,10,50,40). A request wholly outside the view adds nothing to the pending area.
            const bounds_i clipped(std::max(r.x1, view.x1), std::max(r.y1, view.y1), std::min(r.x2, view.x2),
                                   std::min(r.y2, view.y2));
            if (clipped.isValid())
                d->pendingRect.include(clipped);
        }
    } else {
        if (noExtent)
            d->pendingRect = bounds();
        else if (r.isValid())
            d->pendingRect.include(r);
    }
    // The old area is joined in so that content which moved is erased where it was: painted
    // (0,0,10,10) and pending (20,0,30,10) give (0,0,30,10). The rectangle is a local, so a
    // listener must copy it to keep it.
    bounds_i dirty = d->paintedRect;
    dirty.include(d->pendingRect);
    dispatchEvent(RedrawRequested, &dirty, nullptr);
}

bounds_i ViewportLayer::bounds() const
{
    if (!d->viewport)
        return bounds_i();
    if (d->coordinateSpace == ViewportSpace)
        return d->viewport->bounds();
    // A layer in scene space spans the root scene, not the scene currently shown, and is empty
    // without one.
    Scene* root = d->viewport->rootScene();
    if (!root)
        return bounds_i();
    const bounds_d b = root->bounds();
    return b.isValid() ? layerTruncatedBounds(b) : bounds_i();
}

bool ViewportLayer::contains(const point_i& point) const { return boundsInViewport().contains(point); }

void ViewportLayer::becameEnabled() { requestRedraw(bounds_i()); }
bool ViewportLayer::isInteractive() const { return false; }
int ViewportLayer::category() const { return 2; }

// The cursor is remembered even without a viewport, but it is not passed on when one is set later.
void ViewportLayer::setCursor(const QCursor& cursor)
{
    d->cursor = cursor;
    if (d->viewport)
        d->viewport->setCursor(cursor);
}

QCursor ViewportLayer::cursor(CursorStyle) const { return d->cursor; }

Color ViewportLayer::fillColor() const
{
    Color color;
    color.fromQColor(QColor(Qt::transparent));
    return color;
}

bool ViewportLayer::keyPressEvent(QKeyEvent*) { return false; }
bool ViewportLayer::keyReleaseEvent(QKeyEvent*) { return false; }
int ViewportLayer::mousePressEvent(ViewportMouseEvent*) { return NotTaken; }
int ViewportLayer::mouseDoubleClickEvent(ViewportMouseEvent*) { return NotTaken; }
int ViewportLayer::mouseMoveEvent(ViewportMouseEvent*) { return NotTaken; }
int ViewportLayer::mouseReleaseEvent(ViewportMouseEvent*) { return NotTaken; }
int ViewportLayer::hoverEnterEvent(ViewportMouseEvent*) { return NotTaken; }
int ViewportLayer::hoverMoveEvent(ViewportMouseEvent*) { return NotTaken; }
int ViewportLayer::hoverLeaveEvent(ViewportMouseEvent*) { return NotTaken; }
void ViewportLayer::leaveEvent() {}
void ViewportLayer::enterEvent(ViewportMouseEvent*) {}

void ViewportLayer::resize(size_i size)
{
    if (!d->enabled)
        return;
    // Only layers in viewport space get the hook; the event below goes out for both spaces.
    if (d->coordinateSpace == ViewportSpace)
        viewportWasResized();
    // The size travels in the pointer itself: width low, height high.
    const quint64 packed = quint64(quint32(size.width)) | (quint64(quint32(size.height)) << 32);
    dispatchEvent(ViewportLayerResized, reinterpret_cast<void*>(quintptr(packed)), nullptr);
}

void ViewportLayer::viewportSceneWillChange(Scene*, SceneCache*) {}
// What was painted belonged to the previous scene, so it must not widen the next dirty area.
void ViewportLayer::viewportSceneDidChange(Scene*, SceneCache*) { d->paintedRect = bounds_i(); }
void ViewportLayer::paint(QPainter*, row_accessor<unsigned char>, const trans_affine&, const bounds_d&) {}
void ViewportLayer::viewportWasOffset() {}
void ViewportLayer::viewportWasZoomed() {}
void ViewportLayer::viewportWasResized() {}
void ViewportLayer::colorspaceDidChange(const QColorSpace&) { requestRedraw(bounds_i()); }

QVariant ViewportLayer::parameterValue(const unsigned int& id) const
{
    Parameter* p = d->parameters.value(id);
    // An unknown id yields an invalid QVariant.
    return p ? p->value() : QVariant();
}

QHash<unsigned int, QVariant> ViewportLayer::parameterValues() const
{
    QHash<unsigned int, QVariant> values;
    for (auto it = d->parameters.cbegin(); it != d->parameters.cend(); ++it)
        values.insert(it.key(), parameterValue(it.key()));
    return values;
}

// Returns false, with no event and no hook, for an unknown id or when the parameter refuses the
// value. Otherwise listeners hear of the change before the layer's own parameterUpdated runs.
bool ViewportLayer::setParameterValue(const unsigned int& id, const QVariant& value)
{
    if (!parameter(id))
        return false;
    Parameter* p = d->parameters.value(id);
    if (!p || !p->setValue(value))
        return false;
    // Read back from the parameter, so listeners get what it holds rather than what was passed in.
    // The pointer is good only during the dispatch.
    QVariant stored = p->value();
    dispatchEvent(ParameterValueChanged, p, &stored);
    parameterUpdated(id, p->value());
    return true;
}

Parameter* ViewportLayer::parameter(const unsigned int& id) const { return d->parameters.value(id); }

QVariant ViewportLayer::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    // Answered before the id is looked at, so no parameter of a layer reports itself animatable.
    if (role == Parameter::AnimatableRole)
        return false;
    return AbstractParameterModel::parameterData(id, role);
}

void ViewportLayer::layoutParameters(AbstractParameterModel*, ParameterLayout*) {}
void ViewportLayer::removedFromViewport(ViewportController*) {}
void ViewportLayer::receiveEvent(int, void*, void*, void*) {}
void ViewportLayer::parameterUpdated(unsigned int, const QVariant&) {}
void ViewportLayer::sceneBoundsDidChange(const bounds_d&) {}
void ViewportLayer::sceneTransformUpdated(const trans_affine&) {}
void ViewportLayer::addedToViewport(ViewportController*) {}

ViewportController* ViewportLayer::viewport() const { return d->viewport; }

void ViewportLayer::setViewport(ViewportController* controller)
{
    // Stored before the hook runs, so an override of addedToViewport can already use viewport().
    d->viewport = controller;
    addedToViewport(controller);
}

trans_affine ViewportLayer::sceneTransform() const { return d->sceneTransform; }
double ViewportLayer::scale() const { return d->scale; }

void ViewportLayer::updateSceneTransform(const trans_affine& transform, double scale)
{
    // Both values are stored first, so the hook sees a matching transform and scale.
    d->sceneTransform = transform;
    d->scale = scale;
    sceneTransformUpdated(transform);
}

// This and the next two accessors need a viewport to be set; the bounds getters below accept a
// layer without one.
Scene* ViewportLayer::scene() const { return d->viewport->scene(); }
Scene* ViewportLayer::rootScene() const { return d->viewport->rootScene(); }
SceneCache* ViewportLayer::cache() const { return d->viewport->cache(); }

bounds_d ViewportLayer::sceneBounds() const
{
    Scene* s = d->viewport ? d->viewport->scene() : nullptr;
    return s ? s->bounds() : bounds_d();
}

bounds_d ViewportLayer::rootSceneBounds() const
{
    Scene* s = d->viewport ? d->viewport->rootScene() : nullptr;
    return s ? s->bounds() : bounds_d();
}

bounds_i ViewportLayer::viewportBounds() const { return d->viewport ? d->viewport->bounds() : bounds_i(); }

bounds_i ViewportLayer::visibleBounds() const
{
    if (!d->viewport)
        return bounds_i();
    const bounds_d b = d->viewport->visibleSceneBounds();
    return b.isValid() ? layerTruncatedBounds(b) : bounds_i();
}

bounds_i ViewportLayer::boundsInViewport() const
{
    if (d->coordinateSpace == ViewportSpace)
        return bounds();
    // Scene space is mapped through the current scene transform, so the result follows panning and
    // zooming.
    const bounds_d mapped = d->sceneTransform.mapBounds(rootSceneBounds());
    return mapped.isValid() ? layerTruncatedBounds(mapped) : bounds_i();
}

bool ViewportLayer::isEnabled() const { return d->enabled; }

void ViewportLayer::setEnabled(bool value)
{
    if (value == d->enabled)
        return;
    // Must change before becameEnabled, whose redraw request is dropped while the layer is
    // disabled.
    d->enabled = value;
    if (value)
        becameEnabled();
    else if (d->viewport)
        d->viewport->updateViewport(d->paintedRect);
    dispatchEvent(ViewportLayerEnabledChanged, nullptr, nullptr);
    emit enableChanged(this);
}

// Only records the flag; no redraw is requested.
void ViewportLayer::setIsHidden(bool hidden) { d->hidden = hidden; }
bool ViewportLayer::isHidden() const { return d->hidden; }
void ViewportLayer::setIsRenderable(bool renderable) { d->renderable = renderable; }
bool ViewportLayer::isRenderable() const { return d->renderable; }
void ViewportLayer::setCoordinateSpace(CoordinateSpace space) { d->coordinateSpace = space; }
ViewportLayer::CoordinateSpace ViewportLayer::coordinateSpace() const { return d->coordinateSpace; }
void ViewportLayer::setTransformSpace(TransformSpace space) { d->transformSpace = space; }
ViewportLayer::TransformSpace ViewportLayer::transformSpace() const { return d->transformSpace; }

void ViewportLayer::markClean()
{
    d->paintedRect = d->pendingRect;
    d->pendingRect = bounds_i();
    // After clearLayer the finished paint counts as having left nothing behind, whatever was
    // pending. The flag covers one paint only.
    if (d->cleared) {
        d->cleared = false;
        d->paintedRect = bounds_i();
    }
}

void ViewportLayer::clearLayer()
{
    if (!d->paintedRect.isValid())
        requestRedraw(d->paintedRect);
    d->paintedRect = bounds_i();
    d->cleared = true;
}

void ViewportLayer::surrenderControl()
{
    if (d->viewport)
        d->viewport->surrenderControl(this);
}

void ViewportLayer::addParameter(Parameter* parameter)
{
    // A null parameter or an id already present is ignored, and a rejected duplicate stays with
    // the caller. An accepted one belongs to the layer.
    if (!parameter || d->parameters.contains(parameter->id()))
        return;
    d->parameters.insert(parameter->id(), parameter);
    parameter->setModel(this);
}

QString ViewportLayer::toString() const
{
    const bounds_i b = bounds();
    // The id is padded to 40 characters so that lines for several layers align.
    return QStringLiteral("[Layer] ") + QStringLiteral("id: ") + QString::fromUtf8(d->layerId).leftJustified(40, ' ')
         + QStringLiteral(" ") + QStringLiteral("hidden: ") + (d->hidden ? QStringLiteral("Yes ") : QStringLiteral("No  "))
         + QStringLiteral("bounds: ")
         + QStringLiteral("( Bounds x1: %1 y1: %2 x2: %3 y2: %4 )").arg(b.x1).arg(b.y1).arg(b.x2).arg(b.y2);
}

bounds_i ViewportLayer::paintedRect() const { return d->paintedRect; }
bounds_i ViewportLayer::pendingRect() const { return d->pendingRect; }

} // namespace krel
