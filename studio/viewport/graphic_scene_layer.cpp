#include "studio/viewport/graphic_scene_layer.h"

#include "studio/document/scene.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/node.h"
#include "studio/parameters/event_code.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"
#include "kernel/render/graphic_renderer.h"

#include <QPainter>

#include <cmath>

namespace krel {

const QByteArray GraphicSceneLayer::TypeName = QByteArrayLiteral("krel.layer.vector_scene");

namespace {

const bounds_i kGraphicLayerInvalid(2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1);
const int kWholeSceneDirty = 0x100;
const unsigned int kTransparentBackgroundParameter = 5;
const unsigned int kBackgroundColorParameter = 4;

} // namespace

struct GraphicSceneLayer::Impl
{
    std::unique_ptr<GraphicRenderer> renderer;
    SceneCache* cache = nullptr;
};

GraphicSceneLayer::GraphicSceneLayer(QObject* parent) : ViewportLayer(TypeName, parent), d(std::make_unique<Impl>())
{
    d->renderer = std::make_unique<GraphicRenderer>();
    d->renderer->setScaleStrokes(true);
    setCoordinateSpace(ViewportSpace);
    setIsHidden(true);
    setEnabled(false);
}

GraphicSceneLayer::~GraphicSceneLayer()
{
    if (d->cache)
        d->cache->removeEventListener(this);
}

int GraphicSceneLayer::category() const { return 1; }

Color GraphicSceneLayer::fillColor() const
{
    Color c;
    c.fromQColor(QColor(0x33, 0x33, 0x33, 255));
    return c;
}

void GraphicSceneLayer::viewportSceneWillChange(Scene* scene, SceneCache* cache)
{
    ViewportLayer::viewportSceneWillChange(scene, cache);
    // The held cache is the one being left; removing from it is safe even
    // when the controller passes another.
    if (d->cache)
        d->cache->removeEventListener(this);
    d->cache = nullptr;
    setEnabled(false);
}

void GraphicSceneLayer::viewportSceneDidChange(Scene* scene, SceneCache* cache)
{
    ViewportLayer::viewportSceneDidChange(scene, cache);
    NodeCache* root = cache ? cache->rootCache() : nullptr;
    Node* rootNode = root ? root->node() : nullptr;
    if (scene && cache && rootNode && rootNode->defaultOutputDataType() == DataGraphic) {
        d->cache = cache;
        cache->addEventListener(this, QByteArrayLiteral("GraphicSceneLayer"));
        setEnabled(true);
    } else {
        setEnabled(false);
    }
}

void GraphicSceneLayer::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(sender)
    Q_UNUSED(b)
    if (!isEnabled())
        return;
    if (code == CacheDeleted) {
        d->cache = nullptr;
        setEnabled(false);
        return;
    }
    if (code != CacheClean || !d->cache)
        return;
    const int bits = a ? *static_cast<const int*>(a) : 0;
    if (bits & kWholeSceneDirty) {
        requestRedraw(kGraphicLayerInvalid);
        return;
    }
    bounds_d dirty = d->cache->dirtyBounds();
    if (dirty.x2 < dirty.x1 || dirty.y2 < dirty.y1)
        return;
    dirty = bounds_d(std::floor(dirty.x1), std::floor(dirty.y1), std::ceil(dirty.x2), std::ceil(dirty.y2));
    const bounds_d mapped = sceneTransform().mapBounds(dirty);
    if (mapped.isValid())
        requestRedraw(bounds_i(detail::truncToInt(mapped.x1), detail::truncToInt(mapped.y1), detail::truncToInt(mapped.x2),
                               detail::truncToInt(mapped.y2)));
    else
        requestRedraw(kGraphicLayerInvalid);
}

void GraphicSceneLayer::paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
                              const bounds_d& rect)
{
    CacheController* controller = ViewportController::cacheController();
    if (!controller || !d->cache)
        return;
    const CacheData& data = controller->cacheData();
    if (!data.data() || data.dataType() != DataGraphic)
        return;
    const bounds_d sb = transform.mapBounds(sceneBounds());
    if (sb.isValid()) {
        const QRect area(detail::truncToInt(sb.x1), detail::truncToInt(sb.y1), detail::truncToInt(sb.x2 - sb.x1),
                         detail::truncToInt(sb.y2 - sb.y1));
        if (d->cache->boolValue(kTransparentBackgroundParameter)) {
            painter->setCompositionMode(QPainter::CompositionMode_Source);
            painter->fillRect(area, QColor(Qt::transparent));
            painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            painter->fillRect(area, QColor(d->cache->colorValue(kBackgroundColorParameter)));
        }
    }
    if (Scene* s = d->cache->scene())
        d->renderer->setFormat(s->pixelFormat(1));
    d->renderer->setGamma(1.3);
    d->renderer->render_pre(rows, static_cast<Graphic*>(data.data()), transform, rect);
}

GraphicRenderer* GraphicSceneLayer::renderer() const { return d->renderer.get(); }

} // namespace krel
