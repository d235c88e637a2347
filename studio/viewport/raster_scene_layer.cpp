/*
 * Puts the raster held by the cache controller into the viewport buffer while the root node of the
 * displayed scene yields raster data. viewportSceneDidChange chooses the cache that gives the
 * bounds, isolates layers in enclosing scenes and registers with the cache and the snap manager;
 * viewportSceneWillChange and the CacheDeleted event end that. Whether the layer is enabled, which
 * these steps set, decides if cache events and resizes are answered. A CacheClean event asks for a
 * redraw, and paint then clips and converts the pixels through copyRaster.
 */
#include "studio/viewport/raster_scene_layer.h"

#include "studio/core/logging.h"
#include "studio/document/scene.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/node.h"
#include "studio/parameters/event_code.h"
#include "studio/viewport/row_strips.h"
#include "studio/viewport/snap_manager.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/raster/raster.h"

#include <QColorTransform>

#include <cmath>
#include <cstring>
#include <vector>

namespace krel {

const QByteArray RasterSceneLayer::TypeName = QByteArrayLiteral("krel.layer.raster_scene");

namespace {

// Tested against the attributes of the root node; the next mask is tested on the nodes met while
// climbing the parent caches.
const int kRasterSceneAttribute = 0x80;
const int kRasterSceneNodeAttribute = 0x100;

// Inverted bounds, used for redraw requests and also returned by bounds() for a scene whose own
// bounds are not valid.
const bounds_i kRasterLayerInvalid(2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1);

// Divides by 257, rounding to the nearest: 65535 is 255 * 257 and gives 255, while 128 gives 0 and
// 129 gives 1.
inline unsigned char wordTo8(quint16 v) { return static_cast<unsigned char>((unsigned(v) + 128u) / 257u); }

} // namespace

// The cache pointers are borrowed and this layer deletes none of them. boundsCache can be the root
// cache while listenedCache is the one handed to viewportSceneDidChange.
struct RasterSceneLayer::Impl
{
    SceneCache* boundsCache = nullptr;
    SceneCache* listenedCache = nullptr;
    // The scene cache handed to the snap manager, taken back on change.
    SceneCache* snapCache = nullptr;
    // Enclosing scene caches this layer set an isolation on.
    std::vector<SceneCache*> isolated;
    // Width, then height. It is a member because the resize event carries its address.
    int sceneSize[2] = {0, 0};
};

RasterSceneLayer::RasterSceneLayer(QObject* parent) : ViewportLayer(TypeName, parent), d(std::make_unique<Impl>())
{
    setCoordinateSpace(SceneSpace);
    setTransformSpace(ViewTransformSpace);
    setIsHidden(true);
    setEnabled(false);
}

RasterSceneLayer::~RasterSceneLayer()
{
    if (d->listenedCache)
        d->listenedCache->removeEventListener(this);
}

// Zero bounds mean that no scene is set, inverted ones that the scene has no valid bounds.
bounds_i RasterSceneLayer::bounds() const
{
    if (!d->boundsCache)
        return bounds_i(0, 0, 0, 0);
    Scene* s = d->boundsCache->scene();
    if (!s)
        return bounds_i(0, 0, 0, 0);
    const bounds_d b = s->bounds();
    if (!b.isValid())
        return kRasterLayerInvalid;
    return bounds_i(detail::truncToInt(b.x1), detail::truncToInt(b.y1), detail::truncToInt(b.x2), detail::truncToInt(b.y2));
}

int RasterSceneLayer::category() const { return 1; }

// Does not unregister the listener or the snap source. The caller has to do that beforehand, while
// the pointers are still known.
void RasterSceneLayer::forgetCaches()
{
    // Leaving a nested scene gives the enclosing scenes all their layers
    // back.
    for (SceneCache* c : d->isolated) {
        c->setIsolatedLayer(nullptr);
        c->setIsolationMode(IsolationOff);
    }
    d->isolated.clear();
    d->boundsCache = nullptr;
    d->listenedCache = nullptr;
    d->snapCache = nullptr;
}

void RasterSceneLayer::viewportSceneWillChange(Scene* scene, SceneCache* cache)
{
    ViewportLayer::viewportSceneWillChange(scene, cache);
    if (d->listenedCache || d->boundsCache) {
        if (d->listenedCache)
            d->listenedCache->removeEventListener(this);
        ViewportController* c = viewport();
        // Takes back the remembered cache, since the viewport may be showing another one by now.
        if (c && c->snapManager() && d->snapCache)
            c->snapManager()->removeSnapSource(d->snapCache);
    }
    forgetCaches();
    setEnabled(false);
}

// The argument is not used: what gets announced is the size of the scene, not of the viewport.
void RasterSceneLayer::resize(size_i)
{
    if (isEnabled())
        dispatchSceneSize();
}

void RasterSceneLayer::dispatchSceneSize()
{
    const bounds_i b = bounds();
    // Subtracting as doubles keeps corners that lie far apart from overflowing int. Bounds from
    // -10 to 1910 give a width of 1920.
    d->sceneSize[0] = b.isValid() ? detail::truncToInt(double(b.x2) - double(b.x1)) : 0;
    d->sceneSize[1] = b.isValid() ? detail::truncToInt(double(b.y2) - double(b.y1)) : 0;
    dispatchEvent(ViewportLayerResized, d->sceneSize, nullptr);
}

// Expects viewportSceneWillChange to have cleared the previous state: a leftover boundsCache would
// be kept by the null test below, and the layer would report the old scene's bounds.
void RasterSceneLayer::viewportSceneDidChange(Scene* scene, SceneCache* cache)
{
    ViewportLayer::viewportSceneDidChange(scene, cache);
    NodeCache* root = cache ? cache->rootCache() : nullptr;
    Node* rootNode = root ? root->node() : nullptr;
    // For other root data the layer stays disabled, with no cache stored and nothing registered.
    if (!scene || !cache || !rootNode || rootNode->defaultOutputDataType() != DataRaster) {
        setEnabled(false);
        return;
    }
    if (rootNode->attributes() & kRasterSceneAttribute) {
        // Null if the root cache is not a SceneCache; the fallback after the loop then uses the
        // given cache.
        d->boundsCache = dynamic_cast<SceneCache*>(root);
        dispatchSceneSize();
        ViewportController* c = viewport();
        // Climbs from the displayed scene towards the outermost one. At each marked node with a
        // layer cache, the scene cache above it is told to isolate that layer and is remembered,
        // so that forgetCaches can undo it.
        for (NodeCache* up = cache->parentCache(); up; up = up->parentCache()) {
            Node* n = up->node();
            NodeCache* layer = up->layerCache();
            if (!n || !(n->attributes() & kRasterSceneNodeAttribute) || !layer)
                continue;
            auto* enclosing = dynamic_cast<SceneCache*>(up->parentCache());
            if (!enclosing)
                continue;
            enclosing->setIsolationMode(c ? c->isolationMode() : IsolationOff);
            enclosing->setIsolatedLayer(dynamic_cast<LayerCache*>(layer));
            d->isolated.push_back(enclosing);
        }
    }
    if (!d->boundsCache)
        d->boundsCache = cache;
    // Listens to the given cache even when the bounds come from the root cache, so removal has to
    // go through listenedCache.
    cache->addEventListener(this, QByteArrayLiteral("RasterSceneLayer"));
    d->listenedCache = cache;
    if (ViewportController* c = viewport()) {
        // The snap source is the cache the viewport shows, which need not be the one passed in.
        if (SceneCache* shown = c->cache(); shown && c->snapManager()) {
            c->snapManager()->addSnapSource(shown);
            d->snapCache = shown;
            qCDebug(lcViewport) << "add snap source: " << (shown->node() ? shown->node()->name() : QString());
        }
    }
    // Until this point receiveEvent ignores whatever the cache sends, so no event is handled
    // during a half-done setup.
    setEnabled(true);
    dispatchSceneSize();
    viewportWasResized();
}

void RasterSceneLayer::receiveEvent(int code, void* sender, void* a, void* b)
{
    if (!isEnabled())
        return;
    if (code == CacheClean) {
        requestRedraw(kRasterLayerInvalid);
    } else if (code == CacheDeleted) {
        // The cache is going away: nothing of it may be touched again, and
        // the snap manager must not ask it any more.
        ViewportController* c = viewport();
        if (c && c->snapManager() && d->snapCache)
            c->snapManager()->removeSnapSource(d->snapCache);
        // Emptied first, so that the loop in forgetCaches finds no cache to call into. In the
        // other order it would reach into caches that may be going away.
        d->isolated.clear();
        forgetCaches();
        setEnabled(false);
    }
    Q_UNUSED(sender)
    Q_UNUSED(a)
    Q_UNUSED(b)
}

// Copies the part of the raster that lies inside both the clip and the buffer, writing four bytes
// per pixel. The clip and the raster's origin are in scene coordinates, and adding sceneOffset
// gives buffer coordinates. Returns false with the buffer untouched for another format, missing
// pixels or an empty overlap.
bool RasterSceneLayer::copyRaster(const Raster& r, const bounds_d& clip, const point_i& sceneOffset,
                                  row_accessor<unsigned char>& buffer, const QColorSpace& viewSpace)
{
    const PixelFormat format = r.format();
    if (format != RGBA8 && format != RGBA16 && format != Gray8 && format != Gray16)
        return false;
    if (r.isNull() || !r.pixelData() || !buffer.buf())
        return false;
    // The corners may come swapped, so they are put in order first.
    bounds_d area(std::min(clip.x1, clip.x2), std::min(clip.y1, clip.y2), std::max(clip.x1, clip.x2),
                  std::max(clip.y1, clip.y2));
    // Rounds outwards, so that partly covered pixels are included: 10.2 to 20.1 becomes 10 to 21.
    if (area.isValid())
        area = bounds_d(std::floor(area.x1), std::floor(area.y1), std::ceil(area.x2), std::ceil(area.y2));
    const bounds_d rb = r.bounds();
    area = bounds_d(std::max(area.x1, rb.x1), std::max(area.y1, rb.y1), std::min(area.x2, rb.x2),
                    std::min(area.y2, rb.y2));
    int x1 = detail::truncToInt(area.x1);
    int y1 = detail::truncToInt(area.y1);
    int x2 = detail::truncToInt(area.x2);
    int y2 = detail::truncToInt(area.y2);
    const int ox = detail::truncToInt(r.transform().tx);
    const int oy = detail::truncToInt(r.transform().ty);
    // The area also stays inside the raster's own pixels and inside the
    // destination buffer, whatever the origin and the scene offset.
    const std::int64_t lo[2] = {std::max<std::int64_t>({x1, ox, -std::int64_t(sceneOffset.x)}),
                                std::max<std::int64_t>({y1, oy, -std::int64_t(sceneOffset.y)})};
    // Added in 64 bits, because an origin plus a width can pass the int range.
    const std::int64_t hi[2] = {
        std::min<std::int64_t>({x2, std::int64_t(ox) + r.width(), std::int64_t(buffer.width()) - sceneOffset.x}),
        std::min<std::int64_t>({y2, std::int64_t(oy) + r.height(), std::int64_t(buffer.height()) - sceneOffset.y})};
    if (hi[0] <= lo[0] || hi[1] <= lo[1])
        return false;
    x1 = int(lo[0]);
    y1 = int(lo[1]);
    x2 = int(hi[0]);
    y2 = int(hi[1]);
    // For a raster 50 wide at x 100, a clip from 0 to 300, an offset of -120 and a buffer 200
    // wide, x runs from 120 to 150. So w is 30, dx is 0 and sx is 20.
    const int w = x2 - x1;
    const int h = y2 - y1;
    const int dx = x1 + sceneOffset.x;
    const int dy = y1 + sceneOffset.y;
    const int sx = x1 - ox;
    const int sy = y1 - oy;
    const unsigned char* src = r.pixelData();
    const std::int64_t srcStride = r.scanWidth();
    const unsigned pitch = r.pitch();

    // The pitch serves as the bytes of one source pixel, and the offsets are 64 bit so that large
    // rasters do not overflow them.
    auto srcRow = [&](int j) { return src + std::int64_t(sy + j) * srcStride + std::int64_t(sx) * pitch; };
    auto dstRow = [&](int j) { return buffer.row_ptr(dy + j) + std::int64_t(dx) * 4; };

    switch (format) {
    case RGBA8: {
        // Without two valid spaces there is nothing to convert between:
        // the pixels go over as they are.
        if (r.colorSpace == viewSpace || !r.colorSpace.isValid() || !viewSpace.isValid()) {
            // Each row belongs to one strip, so no two strips write the same bytes.
            forEachRowStrip(w, h, [&](int top, int end) {
                for (int j = top; j < end; ++j)
                    std::memcpy(dstRow(j), srcRow(j), std::size_t(w) * 4);
            });
        } else {
            // Built once before the strips start, which then only read it.
            const QColorTransform transform = r.colorSpace.transformationToColorSpace(viewSpace);
            forEachRowStrip(w, h, [&](int top, int end) {
                for (int j = top; j < end; ++j) {
                    const unsigned char* s = srcRow(j);
                    unsigned char* o = dstRow(j);
                    // Flat areas repeat one value: its mapping is kept.
                    QRgb lastIn = 0;
                    // Mapping the start value too keeps the pair matched, so a row that begins
                    // with 0 needs no special case.
                    QRgb lastOut = transform.map(lastIn);
                    for (int i = 0; i < w; ++i, s += 4, o += 4) {
                        // The bytes lie in the order blue, green, red, alpha, while qRgba takes
                        // red first. The stores below write them back in the source's order.
                        const QRgb in = qRgba(s[2], s[1], s[0], s[3]);
                        if (in != lastIn) {
                            lastIn = in;
                            lastOut = transform.map(in);
                        }
                        const QRgb out = lastOut;
                        o[0] = static_cast<unsigned char>(qBlue(out));
                        o[1] = static_cast<unsigned char>(qGreen(out));
                        o[2] = static_cast<unsigned char>(qRed(out));
                        o[3] = static_cast<unsigned char>(qAlpha(out));
                    }
                }
            });
        }
        break;
    }
    case RGBA16:
        forEachRowStrip(w, h, [&](int top, int end) {
            for (int j = top; j < end; ++j) {
                const unsigned char* s = srcRow(j);
                unsigned char* o = dstRow(j);
                // Counts samples, four to a pixel, so the channels keep their order and alpha is
                // reduced like the colours.
                for (int i = 0; i < w * 4; ++i) {
                    quint16 v;
                    // memcpy may read from any address, whereas reading through a quint16 pointer
                    // would need an aligned one.
                    std::memcpy(&v, s + 2 * i, 2);
                    o[i] = wordTo8(v);
                }
            }
        });
        break;
    case Gray8:
        forEachRowStrip(w, h, [&](int top, int end) {
            for (int j = top; j < end; ++j) {
                const unsigned char* s = srcRow(j);
                unsigned char* o = dstRow(j);
                for (int i = 0; i < w; ++i, o += 4) {
                    // The same grey in all three colour bytes stays neutral, and an alpha of 255
                    // makes the pixel opaque.
                    o[0] = o[1] = o[2] = s[i];
                    o[3] = 255;
                }
            }
        });
        break;
    case Gray16:
        forEachRowStrip(w, h, [&](int top, int end) {
            for (int j = top; j < end; ++j) {
                const unsigned char* s = srcRow(j);
                unsigned char* o = dstRow(j);
                for (int i = 0; i < w; ++i, o += 4) {
                    quint16 v;
                    std::memcpy(&v, s + 2 * i, 2);
                    // Reduced once, then spread over the colours: 32768 becomes 128 and 65535
                    // becomes 255.
                    o[0] = o[1] = o[2] = wordTo8(v);
                    o[3] = 255;
                }
            }
        });
        break;
    // Not reached, since the format test at the top admits just the four cases above.
    default:
        return false;
    }
    return true;
}

// Writes straight into rows and leaves the painter alone. The pixels come from the cache
// controller, not from the cache this layer listens to.
void RasterSceneLayer::paint(QPainter*, row_accessor<unsigned char> rows, const trans_affine&, const bounds_d& rect)
{
    CacheController* controller = ViewportController::cacheController();
    if (!controller)
        return;
    const CacheData& data = controller->cacheData();
    // The type test is what makes the cast to Raster below valid.
    if (!data.data() || data.dataType() != DataRaster)
        return;
    ViewportController* c = viewport();
    if (!c)
        return;
    // The result is ignored: when there is nothing to copy, the buffer stays as it was.
    copyRaster(*static_cast<const Raster*>(data.data()), rect, c->sceneOffset(), rows, c->colorSpace());
}

} // namespace krel
