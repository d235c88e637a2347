/*
 * Turns a cache's default output into a raster that the caller owns, and drives this for a node
 * either at once or through a RenderWaiter. Raster outputs are copied or scaled and then narrowed
 * to 8-bit RGBA; vector outputs are drawn onto a page whose geometry is first copied out of the
 * scene. Splitting page reading from drawing lets the drawing run away from the GUI thread. The
 * installed manager and application are shared by all instances, and installServices has to run
 * before a node without a cache can be rendered.
 */
#include "studio/evaluation/graph_render_utils.h"

#include "studio/document/project.h"
#include "studio/document/scene.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/render_waiter.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/parameters/data_type.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"
#include "kernel/raster/strips.h"
#include "kernel/render/graphic_renderer.h"

#include <QObject>
#include <QPointer>

#include <boost/gil/typedefs.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace krel {

namespace {

// A plain pointer that is not owned: install null before the manager is destroyed. The application
// is held by a QPointer, which turns null by itself when the object is deleted.
CacheManager* s_renderCacheManager = nullptr;
QPointer<QObject> s_renderApplication;

// (c + 128) / 257 without a division: exact for every 16-bit c.
inline std::uint8_t narrow16(std::uint32_t c) { return std::uint8_t(((c + 128u) * 0xFF01u) >> 24); }

// A whole-raster size from a double extent; 0 when it is not one.
unsigned renderExtent(double v)
{
    // The negated test also rejects NaN, for which every comparison is false. An extent of 0.9
    // gives 0 and 1.9 gives 1; one up to a pixel above MaxDimension is accepted and cut down to
    // it.
    if (!(v >= 1.0) || v > double(Raster::MaxDimension) + 1.0)
        return 0;
    return unsigned(std::min(double(Raster::MaxDimension), std::trunc(v)));
}

// Runs `row(in, out, width)` over every row of the source and target in
// paired strips: `in` points at the row's first source channel, `out` at
// the target row's first byte.
template <class SourceView, class Channel, class RowKernel>
void convertStrips(const Raster& source, Raster& target, RowKernel row)
{
    using SourcePixel = typename SourceView::value_type;
    const SourceView from = boost::gil::interleaved_view(source.width(), source.height(),
                                                         reinterpret_cast<const SourcePixel*>(source.pixelData()),
                                                         std::ptrdiff_t(source.scanWidth()));
    const bgra8_view to = rasterView<bgra8_view>(target);
    // One kernel is shared by reference among strips running at once, so it must not keep state
    // between rows.
    concurrentViewTransform(from, to, [&row](const SourceView& a, const bgra8_view& b) {
        const std::ptrdiff_t w = a.width();
        for (std::ptrdiff_t y = 0; y < a.height(); ++y)
            row(reinterpret_cast<const Channel*>(&a.row_begin(y)[0]),
                reinterpret_cast<std::uint8_t*>(&b.row_begin(y)[0]), w);
    });
}

} // namespace

// The format is set nowhere else, so the immediate path, which uses it, matches the RGBA8 that the
// waiter is given.
GraphRenderUtils::GraphRenderUtils() : m_format(RGBA8) {}

void GraphRenderUtils::installServices(CacheManager* manager, QObject* application)
{
    s_renderCacheManager = manager;
    s_renderApplication = application;
}

CacheManager* GraphRenderUtils::cacheManager() { return s_renderCacheManager; }

QObject* GraphRenderUtils::application() { return s_renderApplication.data(); }

void GraphRenderUtils::rasterFromNode(Node* node, const bounds_base<double>& bounds,
                                      const std::function<void(Raster*)>& callback)
{
    if (!node || !callback)
        return;
    CacheManager* manager = cacheManager();
    NodeCache* cache = manager ? manager->cacheForNode(node, true, false) : nullptr;
    // A cache a job is writing is not read here; its owner's pass decides
    // what it holds, so a cache of our own is evaluated instead.
    if (cache && !cache->isInPass() && !cache->isEvaluating()) {
        // Starts false because renderCache leaves it alone for an output that is neither raster
        // nor vector.
        bool owned = false;
        Raster* raster = renderCache(cache, bounds, &owned, m_format);
        callback(raster);
        // The raster is gone once the callback returns, so a callback that needs the pixels later
        // must copy them.
        if (owned)
            delete raster;
        return;
    }
    // Without a manager or an open project the request ends here and the callback is not called.
    if (!manager || !Project::current())
        return;
    if (cache)
        // The manager holds one cache per node; the waiter's would replace
        // the one being evaluated. Read it once its pass is over instead.
        return RenderWaiter::waitForCache(node, bounds, callback, RGBA8);
    new RenderWaiter(node, bounds, callback, RGBA8);
}

bool isUnsetRenderBounds(const bounds_base<double>& b)
{
    // One edge at its marker value is enough to count as unset. Exact comparison works because
    // callers pass these limits unchanged rather than computing them.
    return b.x1 == std::numeric_limits<double>::max() || b.y1 == std::numeric_limits<double>::max()
        || b.x2 == std::numeric_limits<double>::lowest() || b.y2 == std::numeric_limits<double>::lowest();
}

Raster* convertToRGBA8(const Raster& source)
{
    const PixelFormat format = source.format();
    if (!pixelFormatInfo(format).known)
        return nullptr;
    Raster* target = source.createSimilar(bounds_d(), RGBA8);
    // With no pixels to convert, the target is handed back as created, which may be null.
    if (!target || target->isNull() || source.isNull())
        return target;
    // Narrowing treats colour and alpha alike, so premultiplied pixels stay premultiplied and the
    // flag can be carried over.
    target->setIsPremultiplied(source.isPremultiplied());
    target->hasAlpha = true;
    switch (format) {
    case RGBA8:
        target->copyFrom(source);
        break;
    case RGBA16:
        convertStrips<bgra16c_view, std::uint16_t>(source, *target,
                                                    [](const std::uint16_t* __restrict in, std::uint8_t* __restrict out,
                                                       std::ptrdiff_t w) {
                                                        // Alpha is narrowed like the colours, so a row is
                                                        // one flat run of channels. For example 128 becomes
                                                        // 0, 129 becomes 1 and 65535 becomes 255. The
                                                        // __restrict promise holds because the target is a
                                                        // separate raster.
                                                        const std::ptrdiff_t n = w * 4;
                                                        for (std::ptrdiff_t i = 0; i < n; ++i)
                                                            out[i] = narrow16(in[i]);
                                                    });
        break;
    case Gray8:
        convertStrips<gray8c_view, std::uint8_t>(source, *target,
                                                 [](const std::uint8_t* in, std::uint8_t* out, std::ptrdiff_t w) {
                                                     for (std::ptrdiff_t i = 0; i < w; ++i) {
                                                         // A grey of 90 becomes 90, 90, 90 with alpha 255.
                                                         out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = in[i];
                                                         out[4 * i + 3] = 255;
                                                     }
                                                 });
        break;
    case Gray16:
        convertStrips<gray16c_view, std::uint16_t>(source, *target,
                                                   [](const std::uint16_t* in, std::uint8_t* out, std::ptrdiff_t w) {
                                                       for (std::ptrdiff_t i = 0; i < w; ++i) {
                                                           const std::uint8_t g = narrow16(in[i]);
                                                           out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = g;
                                                           out[4 * i + 3] = 255;
                                                       }
                                                   });
        break;
    case RGB8:
        // Three channels carry no alpha: the pixels are opaque.
        convertStrips<boost::gil::bgr8c_view_t, std::uint8_t>(
            source, *target, [](const std::uint8_t* in, std::uint8_t* out, std::ptrdiff_t w) {
                for (std::ptrdiff_t i = 0; i < w; ++i) {
                    // Channels are copied by position: source and target views both keep blue,
                    // green and red in the same order, so nothing is swapped.
                    out[4 * i] = in[3 * i];
                    out[4 * i + 1] = in[3 * i + 1];
                    out[4 * i + 2] = in[3 * i + 2];
                    out[4 * i + 3] = 255;
                }
            });
        break;
    case RGB16:
        convertStrips<boost::gil::bgr16c_view_t, std::uint16_t>(
            source, *target, [](const std::uint16_t* in, std::uint8_t* out, std::ptrdiff_t w) {
                for (std::ptrdiff_t i = 0; i < w; ++i) {
                    out[4 * i] = narrow16(in[3 * i]);
                    out[4 * i + 1] = narrow16(in[3 * i + 1]);
                    out[4 * i + 2] = narrow16(in[3 * i + 2]);
                    out[4 * i + 3] = 255;
                }
            });
        break;
    default:
        break;
    }
    return target;
}

// Copies values and keeps no pointer to the scene, so the page can be used after the scene
// changes. A null cache or one that is not a scene's gives a page with `scene` false, which makes
// renderGraphicOnPage take its size from the drawing.
GraphicOutputPage graphicOutputPage(NodeCache* cache)
{
    GraphicOutputPage page;
    auto* sceneCache = dynamic_cast<SceneCache*>(cache);
    if (Scene* scene = sceneCache ? sceneCache->scene() : nullptr) {
        page.scene = true;
        page.bounds = scene->bounds();
        page.offset = scene->offset();
        page.opaque = !scene->isTransparent();
        page.background = scene->backgroundColor();
    }
    return page;
}

Raster* renderGraphicOnPage(const GraphicOutputPage& page, Graphic* graphic, const bounds_base<double>& bounds,
                            PixelFormat format, const RenderCancel* cancel)
{
    bounds_d S;
    point_d offset;
    if (page.scene) {
        S = page.bounds;
        offset = page.offset;
    } else if (graphic) {
        // A graph that is not a scene has no page: its drawing is the page.
        S = graphic->boundsWithStroke();
        // Moves the drawing's top left corner to the origin: a drawing from x 10 to 110 gets an
        // offset of -10 and lands on 0 to 100.
        if (S.isValid())
            offset = point_d(-S.x1, -S.y1);
    }
    // Edges are put in order before the page size is taken, since a negative extent would be
    // refused below.
    if (S.x1 > S.x2)
        std::swap(S.x1, S.x2);
    if (S.y1 > S.y2)
        std::swap(S.y1, S.y2);
    const bounds_d B = isUnsetRenderBounds(bounds) ? S : bounds;
    const unsigned w = renderExtent(B.x2 - B.x1);
    const unsigned h = renderExtent(B.y2 - B.y1);
    const double sw = S.x2 - S.x1;
    const double sh = S.y2 - S.y1;
    // The negated comparisons refuse NaN as well as zero and negative sizes.
    if (!w || !h || !(sw > 0.0) || !(sh > 0.0))
        return nullptr;
    auto* raster = new Raster(w, h, format, Color(0.0, 0.0, 0.0, 0.0, 0.0));
    if (page.scene && page.opaque)
        raster->fill(page.background);
    // The smaller ratio keeps the whole page visible. A 200 by 100 page in bounds of 100 by 100
    // has ratios 0.5 and 1, so it is drawn at 0.5 and covers 100 by 50 pixels from the top left.
    const double s = std::min((B.x2 - B.x1) / sw, (B.y2 - B.y1) / sh);
    // A missing graphic is not a failure: the caller still gets the page, with the scene's
    // background if it is opaque.
    if (!graphic || !std::isfinite(s))
        return raster;
    // Scaling is applied first, so the offset has to be scaled too: at scale 2 with offset 5, a
    // point at 10 goes to 20 + 10 = 30. The clip below computes the same as (10 + 5) * 2, and the
    // two must stay in step.
    trans_affine m = trans_affine::scaling(s);
    m.multiply(trans_affine::translation(s * offset.x, s * offset.y));
    // The clip is in pixels: the page where the transform puts it.
    const bounds_d clip((S.x1 + offset.x) * s, (S.y1 + offset.y) * s, (S.x2 + offset.x) * s,
                        (S.y2 + offset.y) * s);
    GraphicRenderer renderer;
    renderer.setScaleStrokes(true);
    renderer.setFormat(format);
    renderer.setCancel(cancel);
    renderer.render(raster->buffer(), graphic, m, clip);
    return raster;
}

Raster* renderGraphicOutput(NodeCache* cache, const bounds_base<double>& bounds, PixelFormat format)
{
    // The cast is unchecked: call this only for a cache whose default output is a Graphic, as
    // renderCache makes sure by its switch.
    auto* graphic = cache ? static_cast<Graphic*>(cache->defaultOutputData(0)) : nullptr;
    return renderGraphicOnPage(graphicOutputPage(cache), graphic, bounds, format);
}

Raster* renderCache(NodeCache* cache, const bounds_base<double>& bounds, bool* owned, PixelFormat format)
{
    if (!cache)
        return nullptr;
    switch (cache->defaultOutputDataType(0)) {
    case DataRaster: {
        // Set before the data is looked at, so a null result can come with `owned` true; deleting
        // null does nothing.
        if (owned)
            *owned = true;
        auto* source = static_cast<const Raster*>(cache->defaultOutputData(0));
        if (!source)
            return nullptr;
        Raster* result = nullptr;
        // NaN edges fail these comparisons and lead to a copy at the raster's own size, as unset
        // or reversed bounds do.
        if (bounds.x2 >= bounds.x1 && bounds.y2 >= bounds.y1 && !isUnsetRenderBounds(bounds)) {
            // Clamped while still a double, because converting a value too large for int is
            // undefined. A width of 99.7 becomes 99.
            const double w = std::clamp(std::trunc(bounds.x2 - bounds.x1), 0.0, double(Raster::MaxDimension));
            const double h = std::clamp(std::trunc(bounds.y2 - bounds.y1), 0.0, double(Raster::MaxDimension));
            result = source->scaledToFit(size_i(int(w), int(h)));
        } else {
            // The cache keeps its own raster; the caller gets a copy it can free.
            result = new Raster(*source);
        }
        // RGBA8 is the only format converted to here. For any other request the raster is returned
        // in the format it already has.
        if (!result || result->format() == format || format != RGBA8)
            return result;
        Raster* converted = convertToRGBA8(*result);
        // An unknown pixel format cannot be converted, so the unconverted raster is returned
        // rather than nothing.
        if (!converted)
            return result;
        delete result;
        return converted;
    }
    case DataGraphic:
        if (owned)
            *owned = true;
        return renderGraphicOutput(cache, bounds, format);
    default:
        return nullptr;
    }
}

} // namespace krel
