#include "plugins/viewport/viewport_canvas.h"

#include "studio/document/scene.h"
#include "studio/evaluation/scene_cache.h"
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

#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <unordered_map>
#include <cmath>
#include <vector>

namespace krel {
namespace viewport {

namespace {

const QByteArray kRasterSceneLayerId = QByteArrayLiteral("krel.layer.raster_scene");
// The vector scene's picture is rendered at the screen's own density: it
// speaks only through the transform, the clip and the pixels it is given,
// so a transform that includes the density is all it needs.
const QByteArray kVectorSceneLayerId = QByteArrayLiteral("krel.layer.vector_scene");
// How long the wheel must rest before a zoomed view is rendered afresh.
const int kZoomRestMs = 150;
// Layers of this category show the scene's picture: a pan shifts them
// instead of rendering them again.
const int kScenePictureCategory = 1;

QRect canvasRect(const bounds_i& r) { return QRect(QPoint(r.x1, r.y1), QPoint(r.x2, r.y2)).adjusted(-1, -1, 1, 1); }

QSize deviceSize(const QSize& logical, double ratio)
{
    return QSize(int(std::ceil(logical.width() * ratio)), int(std::ceil(logical.height() * ratio)));
}

// The device pixels that cover a rectangle of logical pixels.
QRect deviceRect(const QRect& logical, double ratio, const QSize& within)
{
    const int x1 = int(std::floor(logical.left() * ratio));
    const int y1 = int(std::floor(logical.top() * ratio));
    const int x2 = int(std::ceil((logical.right() + 1) * ratio));
    const int y2 = int(std::ceil((logical.bottom() + 1) * ratio));
    return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)) & QRect(QPoint(0, 0), within);
}

// The density the pictures are composed at: the screen's when it is a whole
// number of device pixels per logical pixel, else one. Every other layer's
// picture is enlarged into the composed picture, and only a whole-number
// enlargement lands each of its pixels on the same device pixels along a
// row; at a fractional density the composed picture keeps one pixel per
// logical pixel and is enlarged once, on its way to the screen.
double composeRatio(double screenRatio)
{
    if (!(screenRatio >= 2.0) || screenRatio > 16.0 || screenRatio != std::floor(screenRatio))
        return 1.0;
    return screenRatio;
}

// Device pixels per logical pixel of a layer's picture when composing at
// the given density.
double pictureRatio(const ViewportLayer* layer, double ratio)
{
    if (ratio == 1.0 || layer->coordinateSpace() == ViewportLayer::SceneSpace
        || layer->layerId() != kVectorSceneLayerId)
        return 1.0;
    return ratio;
}

// Draws a picture over the widget's logical area.
void drawPicture(QPainter& painter, const QImage& image, double ratio)
{
    if (ratio == 1.0)
        painter.drawImage(0, 0, image);
    else
        painter.drawImage(QRectF(0.0, 0.0, image.width() / ratio, image.height() / ratio), image);
}

// A key the canvas keeps no use of goes to the controller while the canvas
// forwards keys, and is accepted only when the controller used it: the
// panel and the window see every other key.
void forwardKey(QKeyEvent* event, bool forwards, ViewportController* controller,
                bool (ViewportController::*handle)(QKeyEvent*))
{
    if (forwards && (controller->*handle)(event))
        event->accept();
    else
        event->ignore();
}

} // namespace

struct ViewportCanvas::Impl
{
    // What one layer last painted, and where it asked to be painted again.
    struct LayerPicture
    {
        // At a ratio other than 1 the image holds that many device pixels
        // per logical pixel of the widget.
        QImage image;
        double ratio = 1.0;
        QRegion dirty;
        // The view transform the picture was painted with: a zoom shows it
        // scaled until the wheel rests.
        trans_affine paintedWith;
        bool stale = false;
    };

    std::unique_ptr<ViewportController> controller;
    std::unordered_map<ViewportLayer*, LayerPicture> pictures;
    trans_affine lastTransform;
    bool haveTransform = false;
    bool wheelZoom = false;
    QTimer zoomRest;
    // A middle-button or Space drag pans; the layers never see it.
    bool spaceHeld = false;
    bool panning = false;
    QPointF panFrom;
    int layerPaints = 0;
    bool forwardsKeys = true;
    // The layers listened to, so that a layer's own deletion can be told
    // apart from any other sender.
    std::vector<ViewportLayer*> layers;
    // The kernel's 8-bit pixels are blue, green, red, alpha in memory:
    // Qt's premultiplied ARGB32 on this byte order.
    QImage buffer;
    // Scene-space layers paint here, one pixel per scene unit, and the
    // result is drawn into the view through the layer's scene transform.
    QImage sceneBuffer;
    QMenu* viewportMenu = nullptr;
    size_i attachedSceneSize = size_i(0, 0);
    // The scene shown and its cache, listened to for layers and nodes that
    // go: what they drew may lie outside the area the next pass reports.
    Scene* scene = nullptr;
    SceneCache* sceneCache = nullptr;
    // A layer or node of the scene went since the last pass that left
    // nothing pending: the scene's pictures are painted whole at each clean
    // until then.
    bool sceneShrank = false;
};

ViewportCanvas::ViewportCanvas(QWidget* parent, const ControllerMaker& makeController)
    : QWidget(parent), d(std::make_unique<Impl>())
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TabletTracking);
    setAcceptDrops(true);
    d->viewportMenu = new QMenu(this);
    d->zoomRest.setSingleShot(true);
    d->zoomRest.setInterval(kZoomRestMs);
    connect(&d->zoomRest, &QTimer::timeout, this, [this] { invalidateAll(); });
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
    connect(c, &ViewportController::contentChanged, this, [this] { watchScene(); });

    c->init();
    for (ViewportLayer* layer : c->layers())
        listenTo(layer);
    // The GUI manager's viewport list takes the controller once it keeps one.
}

ViewportCanvas::~ViewportCanvas()
{
    stopWatchingScene();
    // The controller deletes its layers, which tell this listener first.
    d->controller.reset();
}

ViewportController* ViewportCanvas::controller() const { return d->controller.get(); }

void ViewportCanvas::showScene(SceneCache* cache, const GraphAddress& address)
{
    d->controller->setCache(cache, address);
    watchScene();
    update();
}

void ViewportCanvas::watchScene()
{
    SceneCache* cache = d->controller->cache();
    Scene* scene = cache ? cache->scene() : nullptr;
    if (cache == d->sceneCache && scene == d->scene)
        return;
    stopWatchingScene();
    d->sceneCache = cache;
    d->scene = scene;
    if (d->sceneCache)
        d->sceneCache->addEventListener(this, QByteArrayLiteral("Viewport Canvas"));
    if (d->scene)
        d->scene->addEventListener(this, QByteArrayLiteral("Viewport Canvas"));
    d->sceneShrank = false;
}

void ViewportCanvas::stopWatchingScene()
{
    if (d->sceneCache)
        d->sceneCache->removeEventListener(this);
    if (d->scene)
        d->scene->removeEventListener(this);
    d->sceneCache = nullptr;
    d->scene = nullptr;
    d->sceneShrank = false;
}

bool ViewportCanvas::receiveSceneEvent(int code, void* sender)
{
    const auto isSender = [sender](AbstractParameterModel* model) {
        return model && (static_cast<void*>(model) == sender);
    };
    if (d->scene && (isSender(d->scene) || static_cast<void*>(d->scene) == sender)) {
        switch (code) {
        case ModelWillBeDestroyed:
        case ModelDeleted:
            // Going: no listener list to leave.
            d->scene = nullptr;
            break;
        case NodeRemoved:
        case LayerRemoved:
        case ChildRelationshipRemoved:
        case LayerRenderNodeChanged:
            d->sceneShrank = true;
            break;
        default:
            break;
        }
        return true;
    }
    if (d->sceneCache && (isSender(d->sceneCache) || static_cast<void*>(d->sceneCache) == sender)) {
        switch (code) {
        case CacheDeleted:
        case ModelWillBeDestroyed:
            d->sceneCache = nullptr;
            break;
        case CacheClean:
            if (d->sceneShrank) {
                dropScenePictures();
                // Bits still pending mean another pass follows, which may
                // be the first to leave out what went.
                if (!d->sceneCache->isDirty())
                    d->sceneShrank = false;
            }
            break;
        default:
            break;
        }
        return true;
    }
    return false;
}

void ViewportCanvas::dropScenePictures()
{
    for (auto it = d->pictures.begin(); it != d->pictures.end();) {
        if (it->first->category() == kScenePictureCategory)
            it = d->pictures.erase(it);
        else
            ++it;
    }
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
    d->pictures.erase(layer);
    layer->removeEventListener(this);
    update();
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
    if (!layer) {
        receiveSceneEvent(code, sender);
        return;
    }
    switch (code) {
    case ViewportLayerEnabledChanged:
        invalidateLayer(layer, QRegion(rect()));
        break;
    case ViewportLayerDeleted:
        // Gone without a removal: drop the pointer, the dispatcher is
        // being torn down with the layer.
        d->layers.erase(std::find(d->layers.begin(), d->layers.end(), layer));
        d->pictures.erase(layer);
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
        invalidateLayer(layer, rect.isValid() ? QRegion(canvasRect(rect)) : QRegion(this->rect()));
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
        invalidateLayer(layer, QRegion(rect()));
        break;
    default:
        break;
    }
}

void ViewportCanvas::repaintArea(const bounds_i& rect)
{
    // The controller asks when its stack changes (a layer added, removed or
    // switched off): every layer's picture is still what that layer last
    // painted, so composing them again is enough, and a tool that brings
    // its gizmos along does not render the scene again.
    update(rect.isValid() ? canvasRect(rect) : this->rect());
}

void ViewportCanvas::invalidateLayer(ViewportLayer* layer, const QRegion& area)
{
    d->pictures[layer].dirty += area;
    update(area.boundingRect());
}

void ViewportCanvas::invalidateAll()
{
    for (auto& entry : d->pictures) {
        entry.second.dirty = QRegion(rect());
        entry.second.stale = false;
    }
    update();
}

void ViewportCanvas::setForwardsKeys(bool forward) { d->forwardsKeys = forward; }

int ViewportCanvas::layerPaintCount() const { return d->layerPaints; }

QObjectList ViewportCanvas::picturedLayers() const
{
    QObjectList layers;
    for (const auto& entry : d->pictures)
        layers.append(entry.first);
    return layers;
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
    const trans_affine t(s, 0, 0, s, s * (o.x - sc.x) + v.x, s * (o.y - sc.y) + v.y);
    c->setTransform(t);
    const trans_affine before = d->lastTransform;
    const bool had = d->haveTransform;
    d->lastTransform = t;
    d->haveTransform = true;
    if (had && before.sx == t.sx && before.sy == t.sy && before.tx == t.tx && before.ty == t.ty)
        return;
    if (had && before.sx == t.sx && before.sy == t.sy)
        shiftScenePictures(t.tx - before.tx, t.ty - before.ty);
    else if (had && d->wheelZoom)
        showScaledScenePictures();
    else
        invalidateAll();
}

void ViewportCanvas::shiftScenePictures(double dx, double dy)
{
    // Whole pixels only: a fractional pan is rendered afresh.
    const int ix = int(std::lround(dx));
    const int iy = int(std::lround(dy));
    const bool whole = std::fabs(dx - ix) < 1e-9 && std::fabs(dy - iy) < 1e-9;
    for (auto& entry : d->pictures) {
        Impl::LayerPicture& picture = entry.second;
        ViewportLayer* layer = entry.first;
        if (!whole || picture.stale || picture.image.isNull() || layer->category() != kScenePictureCategory
            || layer->coordinateSpace() == ViewportLayer::SceneSpace) {
            picture.dirty = QRegion(rect());
            continue;
        }
        // A picture of several device pixels per logical pixel moves by
        // whole device pixels only.
        const double deviceX = ix * picture.ratio;
        const double deviceY = iy * picture.ratio;
        if (picture.ratio != 1.0 && (deviceX != std::round(deviceX) || deviceY != std::round(deviceY))) {
            picture.dirty = QRegion(rect());
            continue;
        }
        QImage shifted(picture.image.size(), picture.image.format());
        shifted.fill(Qt::transparent);
        {
            QPainter p(&shifted);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            if (picture.ratio == 1.0)
                p.drawImage(ix, iy, picture.image);
            else
                p.drawImage(int(deviceX), int(deviceY), picture.image);
        }
        picture.image = shifted;
        // What moved in from outside, and whatever was still to be painted.
        picture.dirty.translate(ix, iy);
        picture.dirty += QRegion(rect()) - QRegion(rect().translated(ix, iy));
        picture.paintedWith = d->lastTransform;
    }
    update();
}

void ViewportCanvas::showScaledScenePictures()
{
    for (auto& entry : d->pictures) {
        Impl::LayerPicture& picture = entry.second;
        if (entry.first->category() == kScenePictureCategory && !picture.image.isNull()
            && entry.first->coordinateSpace() != ViewportLayer::SceneSpace) {
            if (!picture.stale)
                picture.stale = true;
        } else {
            picture.dirty = QRegion(rect());
        }
    }
    d->zoomRest.start();
    update();
}

void ViewportCanvas::paintEvent(QPaintEvent*)
{
    if (width() <= 0 || height() <= 0)
        return;
    // On a dense screen the pictures are composed at the screen's density,
    // so that a picture rendered at that density reaches it unscaled.
    const double bufferRatio = composeRatio(devicePixelRatioF());
    const QSize bufferSize = bufferRatio == 1.0 ? size() : deviceSize(size(), bufferRatio);
    if (d->buffer.size() != bufferSize || d->buffer.devicePixelRatioF() != bufferRatio) {
        d->buffer = QImage(bufferSize, QImage::Format_ARGB32_Premultiplied);
        d->buffer.setDevicePixelRatio(bufferRatio);
    }
    d->buffer.setColorSpace(d->controller->colorSpace());
    d->buffer.fill(QColor(d->controller->backgroundColor()));
    QPainter composite(&d->buffer);
    for (ViewportLayer* layer : d->controller->layers()) {
        if (!layer->isEnabled() || !layer->isRenderable())
            continue;
        Impl::LayerPicture& picture = d->pictures[layer];
        const double ratio = pictureRatio(layer, bufferRatio);
        const QSize pictureSize = ratio == 1.0 ? size() : deviceSize(size(), ratio);
        if (picture.image.size() != pictureSize || picture.ratio != ratio) {
            picture.image = QImage(pictureSize, QImage::Format_ARGB32_Premultiplied);
            picture.ratio = ratio;
            picture.stale = false;
            if (picture.image.isNull())
                continue;
            picture.image.fill(Qt::transparent);
            picture.dirty = QRegion(rect());
        }
        if (picture.stale) {
            // Zooming: the old picture, scaled, until the wheel rests.
            const trans_affine step = picture.paintedWith.inverted() * d->lastTransform;
            composite.save();
            composite.setRenderHint(QPainter::SmoothPixmapTransform);
            composite.setTransform(QTransform(step.sx, step.shy, step.shx, step.sy, step.tx, step.ty));
            drawPicture(composite, picture.image, picture.ratio);
            composite.restore();
            continue;
        }
        if (!picture.dirty.isEmpty()) {
            paintLayer(layer);
            picture.dirty = QRegion();
            picture.paintedWith = d->lastTransform;
        }
        drawPicture(composite, picture.image, picture.ratio);
    }
    composite.end();
    QPainter screen(this);
    screen.drawImage(0, 0, d->buffer);
}

void ViewportCanvas::paintLayer(ViewportLayer* layer)
{
    Impl::LayerPicture& picture = d->pictures[layer];
    ++d->layerPaints;
    // A layer drawing through the row accessor is clipped only to the
    // rectangle it is given, not to the painter's region: the whole
    // rectangle is cleared and handed over, or where the dirty area is in
    // pieces (a diagonal pan uncovers two strips) the layer would draw a
    // second time over the picture kept between them.
    const QRegion area((picture.dirty & QRegion(rect())).boundingRect());
    if (picture.ratio != 1.0) {
        paintDenseLayer(layer, area);
        return;
    }
    QPainter painter(&picture.image);
    painter.setClipRegion(area);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(area.boundingRect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (layer->coordinateSpace() == ViewportLayer::SceneSpace) {
        paintSceneLayer(layer, painter);
    } else {
        row_accessor<unsigned char> rows(picture.image.bits(), unsigned(picture.image.width()),
                                         unsigned(picture.image.height()), picture.image.bytesPerLine());
        const QRect b = area.boundingRect();
        const bool everything = area == QRegion(rect());
        const bounds_d clip = everything ? bounds_d(0, 0, width(), height())
                                         : bounds_d(b.left(), b.top(), b.right() + 1, b.bottom() + 1);
        layer->paint(&painter, rows, layer->sceneTransform(), clip);
    }
    painter.end();
    layer->markClean();
}

void ViewportCanvas::paintDenseLayer(ViewportLayer* layer, const QRegion& area)
{
    // The same as a picture of one pixel per logical pixel, in device
    // pixels throughout: the cleared rectangle, the clip the layer is given
    // and the transform it paints with all cover the logical area at the
    // picture's density.
    Impl::LayerPicture& picture = d->pictures[layer];
    const double ratio = picture.ratio;
    const QRect b = deviceRect(area.boundingRect(), ratio, picture.image.size());
    QPainter painter(&picture.image);
    painter.setClipRect(b);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(b, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    row_accessor<unsigned char> rows(picture.image.bits(), unsigned(picture.image.width()),
                                     unsigned(picture.image.height()), picture.image.bytesPerLine());
    const bool everything = area == QRegion(rect());
    const bounds_d clip = everything ? bounds_d(0, 0, picture.image.width(), picture.image.height())
                                     : bounds_d(b.left(), b.top(), b.right() + 1, b.bottom() + 1);
    const trans_affine transform = layer->sceneTransform() * trans_affine::scaling(ratio);
    layer->paint(&painter, rows, transform, clip);
    painter.end();
    layer->markClean();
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

void ViewportCanvas::wheelEvent(QWheelEvent* event)
{
    ViewportController* c = d->controller.get();
    const QPoint steps = event->angleDelta();
    const QPointF at = event->position();
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) {
        // Qt swaps the axes while Alt is held.
        const int delta = steps.y() != 0 ? steps.y() : steps.x();
        if (delta == 0)
            return;
        const point_d anchor = c->transform().inverted().map(point_d(at.x(), at.y()));
        const double factor = std::pow(2.0, delta / 120.0 / 4.0);
        d->wheelZoom = true;
        c->setLinearScale(c->linearScale() * factor, anchor);
        d->wheelZoom = false;
        event->accept();
        return;
    }
    const double s = c->scale() > 0.0 ? c->scale() : 1.0;
    const QPoint pixels = event->pixelDelta().isNull() ? steps / 2 : event->pixelDelta();
    const point_d o = c->offset();
    c->setOffset(point_d(o.x + pixels.x() / s, o.y + pixels.y() / s));
    event->accept();
}

bool ViewportCanvas::panWith(QMouseEvent* event)
{
    ViewportController* c = d->controller.get();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() != Qt::MiddleButton && !(d->spaceHeld && event->button() == Qt::LeftButton))
            return false;
        d->panning = true;
        d->panFrom = event->localPos();
        setCursor(Qt::ClosedHandCursor);
        return true;
    case QEvent::MouseMove: {
        if (!d->panning)
            return false;
        const double s = c->scale() > 0.0 ? c->scale() : 1.0;
        const QPointF delta = event->localPos() - d->panFrom;
        d->panFrom = event->localPos();
        const point_d o = c->offset();
        c->setOffset(point_d(o.x + delta.x() / s, o.y + delta.y() / s));
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!d->panning)
            return false;
        if (event->buttons() & (Qt::MiddleButton | Qt::LeftButton))
            return true;
        d->panning = false;
        setCursor(d->spaceHeld ? Qt::OpenHandCursor : Qt::ArrowCursor);
        return true;
    default:
        return false;
    }
}

void ViewportCanvas::mousePressEvent(QMouseEvent* event)
{
    if (panWith(event))
        return;
    ViewportMouseEvent e(event, d->controller.get(), point_d(event->localPos().x(), event->localPos().y()));
    d->controller->mousePressEvent(&e);
}

void ViewportCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (panWith(event))
        return;
    ViewportMouseEvent e(event, d->controller.get(), point_d(event->localPos().x(), event->localPos().y()));
    d->controller->mouseMoveEvent(&e);
}

void ViewportCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (panWith(event))
        return;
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
    if (event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat()) {
            d->spaceHeld = true;
            setCursor(Qt::OpenHandCursor);
        }
        event->accept();
        return;
    }
    forwardKey(event, d->forwardsKeys, d->controller.get(), &ViewportController::keyPressEvent);
}

void ViewportCanvas::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat()) {
            d->spaceHeld = false;
            if (!d->panning)
                setCursor(Qt::ArrowCursor);
        }
        event->accept();
        return;
    }
    forwardKey(event, d->forwardsKeys, d->controller.get(), &ViewportController::keyReleaseEvent);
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

} // namespace viewport
} // namespace krel
