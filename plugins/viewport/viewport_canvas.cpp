#include "plugins/viewport/viewport_canvas.h"

#include "studio/parameters/event_code.h"
#include "studio/tools/viewport_mouse_event.h"
#include "studio/viewport/viewport_controller.h"
#include "studio/viewport/viewport_layer.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTabletEvent>

#include <algorithm>
#include <cmath>
#include <vector>

namespace krel {

namespace {

const QByteArray kRasterSceneLayerId = QByteArrayLiteral("krel.layer.raster_scene");

} // namespace

struct ViewportCanvas::Impl
{
    std::unique_ptr<ViewportController> controller;
    // The layers listened to, so that a layer's own deletion can be told
    // apart from any other sender.
    std::vector<ViewportLayer*> layers;
    QImage buffer;
    // Scene-space layers paint here, one pixel per scene unit, and the
    // result is drawn into the view through the layer's scene transform.
    QImage sceneBuffer;
    QMenu* viewportMenu = nullptr;
    size_i attachedSceneSize = size_i(0, 0);
};

ViewportCanvas::ViewportCanvas(QWidget* parent, const ControllerMaker& makeController)
    : QWidget(parent), d(std::make_unique<Impl>())
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TabletTracking);
    setAcceptDrops(true);
    d->viewportMenu = new QMenu(this);
    d->controller.reset(makeController ? makeController(this) : new ViewportController(this));
    ViewportController* c = d->controller.get();

    // The transform must be current before the signal returns: zooming
    // about a point reads it back at once.
    connect(c, &ViewportController::offsetWasSet, this, [this] { updateViewTransform(); }, Qt::DirectConnection);
    connect(c, &ViewportController::scaleWasSet, this, [this] { updateViewTransform(); }, Qt::DirectConnection);
    connect(c, &ViewportController::sceneBoundsChanged, this, [this] { updateViewTransform(); },
            Qt::DirectConnection);
    connect(c, &ViewportController::layerAdded, this, [this](ViewportLayer* layer, ViewportLayer*) { listenTo(layer); });
    connect(c, &ViewportController::layerRemoved, this, [this](ViewportLayer* layer) { forget(layer); });
    connect(c, &ViewportController::redraw, this, [this](bounds_i rect) { repaintArea(rect); });
    connect(c, &ViewportController::cursorSet, this, [this](QCursor cursor) { setCursor(cursor); });

    c->init();
    for (ViewportLayer* layer : c->layers())
        listenTo(layer);
    // The GUI manager's viewport list takes the controller once it keeps one.
}

ViewportCanvas::~ViewportCanvas()
{
    // The controller deletes its layers, which tell this listener first.
    d->controller.reset();
}

ViewportController* ViewportCanvas::controller() const { return d->controller.get(); }

void ViewportCanvas::showScene(SceneCache* cache, const GraphAddress& address)
{
    d->controller->setCache(cache, address);
    update();
}

size_i ViewportCanvas::attachedSceneSize() const { return d->attachedSceneSize; }

void ViewportCanvas::listenTo(ViewportLayer* layer)
{
    if (!layer || std::find(d->layers.begin(), d->layers.end(), layer) != d->layers.end())
        return;
    d->layers.push_back(layer);
    layer->addEventListener(this, QByteArrayLiteral("Viewport Canvas"));
}

void ViewportCanvas::forget(ViewportLayer* layer)
{
    auto it = std::find(d->layers.begin(), d->layers.end(), layer);
    if (it == d->layers.end())
        return;
    d->layers.erase(it);
    layer->removeEventListener(this);
}

ViewportLayer* ViewportCanvas::layerOf(void* sender) const
{
    for (ViewportLayer* layer : d->layers) {
        if (static_cast<AbstractParameterModel*>(layer) == sender)
            return layer;
    }
    return nullptr;
}

void ViewportCanvas::receiveEvent(int code, void* sender, void* a, void*)
{
    ViewportLayer* layer = layerOf(sender);
    if (!layer)
        return;
    switch (code) {
    case ViewportLayerEnabledChanged:
        update();
        break;
    case ViewportLayerDeleted:
        // Gone without a removal: drop the pointer, the dispatcher is
        // being torn down with the layer.
        d->layers.erase(std::find(d->layers.begin(), d->layers.end(), layer));
        update();
        break;
    case RedrawRequested: {
        bounds_i rect = a ? *static_cast<bounds_i*>(a) : bounds_i();
        // Scene-space layers speak in scene units.
        if (rect.isValid() && layer->coordinateSpace() == ViewportLayer::SceneSpace) {
            const bounds_d m = layer->sceneTransform().mapBounds(bounds_d(rect.x1, rect.y1, rect.x2, rect.y2));
            rect = m.isValid() ? bounds_i(int(std::floor(m.x1)), int(std::floor(m.y1)), int(std::ceil(m.x2)),
                                          int(std::ceil(m.y2)))
                               : bounds_i();
        }
        repaintArea(rect);
        break;
    }
    case ViewportLayerResized:
        // The raster scene layer hands a pointer to its two ints; every
        // other layer packs the size into the pointer itself, which must
        // never be read through.
        if (layer->layerId() == kRasterSceneLayerId && a) {
            const int* size = static_cast<const int*>(a);
            d->attachedSceneSize = size_i(size[0], size[1]);
        }
        update();
        break;
    default:
        break;
    }
}

void ViewportCanvas::repaintArea(const bounds_i& rect)
{
    if (!rect.isValid()) {
        update();
        return;
    }
    update(QRect(QPoint(rect.x1, rect.y1), QPoint(rect.x2, rect.y2)).adjusted(-1, -1, 1, 1));
}

void ViewportCanvas::updateViewTransform()
{
    ViewportController* c = d->controller.get();
    // P -> s * (P + o - c) + v, from the offset the controller stored
    // (clamped), not the one it announced.
    const double s = c->scale();
    const point_d o = c->offset();
    const point_d sc = c->sceneCenter();
    const point_i v = c->center();
    c->setTransform(trans_affine(s, 0, 0, s, s * (o.x - sc.x) + v.x, s * (o.y - sc.y) + v.y));
    update();
}

void ViewportCanvas::paintEvent(QPaintEvent*)
{
    if (width() <= 0 || height() <= 0)
        return;
    if (d->buffer.size() != size())
        d->buffer = QImage(size(), QImage::Format_RGBA8888_Premultiplied);
    d->buffer.setColorSpace(d->controller->colorSpace());
    d->buffer.fill(QColor(d->controller->backgroundColor()));
    {
        QPainter painter(&d->buffer);
        row_accessor<unsigned char> rows(d->buffer.bits(), unsigned(d->buffer.width()),
                                         unsigned(d->buffer.height()), d->buffer.bytesPerLine());
        const bounds_d whole(0, 0, width(), height());
        for (ViewportLayer* layer : d->controller->layers()) {
            if (!layer->isEnabled() || !layer->isRenderable())
                continue;
            if (layer->coordinateSpace() == ViewportLayer::SceneSpace) {
                paintSceneLayer(layer, painter);
                layer->markClean();
                continue;
            }
            painter.save();
            layer->paint(&painter, rows, layer->sceneTransform(), whole);
            painter.restore();
            layer->markClean();
        }
    }
    QPainter screen(this);
    screen.drawImage(0, 0, d->buffer);
}

void ViewportCanvas::paintSceneLayer(ViewportLayer* layer, QPainter& viewPainter)
{
    const size_i size = d->attachedSceneSize;
    if (size.width <= 0 || size.height <= 0 || size.width > 32768 || size.height > 32768)
        return;
    if (d->sceneBuffer.size() != QSize(size.width, size.height)) {
        d->sceneBuffer = QImage(size.width, size.height, QImage::Format_ARGB32_Premultiplied);
        if (d->sceneBuffer.isNull())
            return;
    }
    d->sceneBuffer.fill(Qt::transparent);
    const point_i offset = d->controller->sceneOffset();
    {
        QPainter scenePainter(&d->sceneBuffer);
        row_accessor<unsigned char> rows(d->sceneBuffer.bits(), unsigned(size.width), unsigned(size.height),
                                         d->sceneBuffer.bytesPerLine());
        const bounds_d clip(-offset.x, -offset.y, double(size.width) - offset.x, double(size.height) - offset.y);
        layer->paint(&scenePainter, rows, layer->sceneTransform(), clip);
    }
    const trans_affine t = layer->sceneTransform();
    viewPainter.save();
    viewPainter.setTransform(QTransform(t.sx, t.shy, t.shx, t.sy, t.tx, t.ty));
    viewPainter.drawImage(QPointF(-offset.x, -offset.y), d->sceneBuffer);
    viewPainter.restore();
}

QImage ViewportCanvas::sceneBuffer() const { return d->sceneBuffer; }

void ViewportCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    d->controller->resizeEvent(event);
    updateViewTransform();
}

void ViewportCanvas::mousePressEvent(QMouseEvent* event)
{
    ViewportMouseEvent e(event, d->controller.get(), point_d(event->localPos().x(), event->localPos().y()));
    d->controller->mousePressEvent(&e);
}

void ViewportCanvas::mouseMoveEvent(QMouseEvent* event)
{
    ViewportMouseEvent e(event, d->controller.get(), point_d(event->localPos().x(), event->localPos().y()));
    d->controller->mouseMoveEvent(&e);
}

void ViewportCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    ViewportMouseEvent e(event, d->controller.get(), point_d(event->localPos().x(), event->localPos().y()));
    d->controller->mouseReleaseEvent(&e);
}

void ViewportCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    ViewportMouseEvent e(event, d->controller.get(), point_d(event->localPos().x(), event->localPos().y()));
    d->controller->mouseDoubleClickEvent(&e);
}

void ViewportCanvas::tabletEvent(QTabletEvent* event)
{
    ViewportController* c = d->controller.get();
    const trans_affine toView = c->hierarchyTransform() * c->transform();
    ViewportMouseEvent e(event, toView.inverted().map(point_d(event->posF().x(), event->posF().y())));
    switch (event->type()) {
    case QEvent::TabletPress:
        c->mousePressEvent(&e);
        break;
    case QEvent::TabletMove:
        c->mouseMoveEvent(&e);
        break;
    case QEvent::TabletRelease:
        c->mouseReleaseEvent(&e);
        break;
    default:
        break;
    }
    // Taken: Qt must not send the same stroke again as mouse events.
    event->accept();
}

void ViewportCanvas::keyPressEvent(QKeyEvent* event)
{
    if (d->controller->keyPressEvent(event))
        event->accept();
    else
        event->ignore();
}

void ViewportCanvas::keyReleaseEvent(QKeyEvent* event)
{
    if (d->controller->keyReleaseEvent(event))
        event->accept();
    else
        event->ignore();
}

QMenu* ViewportCanvas::viewportMenu() const { return d->viewportMenu; }

void ViewportCanvas::dragEnterEvent(QDragEnterEvent* event) { d->controller->dragEnterEvent(event); }
void ViewportCanvas::dragMoveEvent(QDragMoveEvent* event) { d->controller->dragMoveEvent(event); }
void ViewportCanvas::dropEvent(QDropEvent* event) { d->controller->dropEvent(event); }
void ViewportCanvas::dragLeaveEvent(QDragLeaveEvent* event) { d->controller->dragLeaveEvent(event); }

void ViewportCanvas::contextMenuEvent(QContextMenuEvent* event)
{
    d->controller->createContextMenu(event, d->viewportMenu);
    event->accept();
}

void ViewportCanvas::enterEvent(QEvent* event) { d->controller->enterEvent(event); }
void ViewportCanvas::leaveEvent(QEvent* event) { d->controller->leaveEvent(event); }

} // namespace krel
