#include "studio/viewport/graphic_scene_layer.h"

#include "studio/document/scene.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/node.h"
#include "studio/parameters/event_code.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/pixel_format.h"
#include "kernel/raster/raster.h"
#include "kernel/render/graphic_renderer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace krel {

const QByteArray GraphicSceneLayer::TypeName = QByteArrayLiteral("krel.layer.vector_scene");

namespace {

const bounds_i kGraphicLayerInvalid(2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1);
const int kWholeSceneDirty = 0x100;
const unsigned int kTransparentBackgroundParameter = 5;
const unsigned int kBackgroundColorParameter = 4;

// Copies between the view's 8-bit rows and rows of 16-bit words, both
// blue, green, red, alpha; `toWide` chooses the direction; `wide` covers
// the view from (x0, y0).
void convertViewRows(row_accessor<unsigned char>& view, row_accessor<unsigned char>& wide, int x0, int y0,
                     bool toWide)
{
    for (unsigned y = 0; y < wide.height(); ++y) {
        unsigned char* v = view.row_ptr(int(y) + y0) + std::size_t(x0) * 4;
        unsigned char* w = wide.row_ptr(int(y));
        for (unsigned x = 0; x < wide.width(); ++x, v += 4, w += 8) {
            for (unsigned c = 0; c < 4; ++c) {
                std::uint16_t word;
                if (toWide) {
                    word = static_cast<std::uint16_t>(v[c] * 257u);
                    std::memcpy(w + 2 * c, &word, 2);
                } else {
                    std::memcpy(&word, w + 2 * c, 2);
                    v[c] = static_cast<unsigned char>((word + 128u) / 257u);
                }
            }
        }
    }
}

} // namespace

struct GraphicSceneLayer::Impl
{
    std::unique_ptr<GraphicRenderer> renderer;
    SceneCache* cache = nullptr;
    // Pixels of 16-bit channels for the 16-bit formats,
    // kept between paints so a pan or hover does not allocate again.
    std::vector<unsigned char> scratch;
    int renders = 0;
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
    PixelFormat format = RGBA8;
    if (Scene* s = d->cache->scene())
        format = PixelFormat(s->pixelFormat(1));
    d->renderer->setGamma(1.3);
    auto* graphic = static_cast<Graphic*>(data.data());
    // The view's rows hold four 8-bit channels; a 16-bit scene (grey
    // included) is drawn at its depth into four 16-bit channels below, and
    // every other scene as four 8-bit channels.
    const bool wide = format == RGBA16 || format == Gray16;
    if (!wide) {
        d->renderer->setFormat(RGBA8);
        ++d->renders;
        d->renderer->render_pre(rows, graphic, transform, rect);
        return;
    }
    // The view's 4-byte rows cannot hold those pixels: render into a buffer
    // of four 16-bit channels over the asked area and convert it back for
    // display.
    d->renderer->setFormat(RGBA16);
    const bool whole = !(rect.x1 < rect.x2) && !(rect.y1 < rect.y2);
    const int x0 = whole ? 0 : std::max(0, int(std::floor(rect.x1)));
    const int y0 = whole ? 0 : std::max(0, int(std::floor(rect.y1)));
    const int x1 = whole ? int(rows.width()) : std::min(int(rows.width()), int(std::ceil(rect.x2)));
    const int y1 = whole ? int(rows.height()) : std::min(int(rows.height()), int(std::ceil(rect.y2)));
    if (x1 <= x0 || y1 <= y0)
        return;
    const unsigned w = unsigned(x1 - x0);
    const unsigned h = unsigned(y1 - y0);
    d->scratch.resize(std::size_t(w) * h * 8);
    row_accessor<unsigned char> own(d->scratch.data(), w, h, int(w * 8));
    convertViewRows(rows, own, x0, y0, true);
    ++d->renders;
    d->renderer->render_pre(own, graphic, transform * trans_affine::translation(-x0, -y0), bounds_d(0, 0, w, h));
    convertViewRows(rows, own, x0, y0, false);
}

GraphicRenderer* GraphicSceneLayer::renderer() const { return d->renderer.get(); }
int GraphicSceneLayer::renderCount() const { return d->renders; }

} // namespace krel
