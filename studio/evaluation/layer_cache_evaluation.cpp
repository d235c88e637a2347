// The layer's evaluation steps and rendering: what a layer does to its
// cache in a scene job. It lives with the layer cache, which the node model
// below knows only by name.

#include "studio/evaluation/bolt_cache.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/layer_rendering.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/bolt.h"
#include "studio/graph/layer.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/layer_transform.h"
#include "studio/parameters/variant_value.h"

#include "kernel/graphic/graphic.h"
#include "kernel/paint/material.h"
#include "kernel/raster/raster.h"
#include "kernel/raster/raster_utilities.h"
#include "kernel/render/graphic_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace krel {

LayerTransform layerTransformValue(const QVariant& value);

namespace {

// A value in slot 1 of the cache, when present, overrides the bolt's own enabled state.
bool boltEnabled(const BoltCache* cache)
{
    return cache->hasValue(1) ? cache->boolValue(1) : cache->isEnabled();
}

// Calls the hook in the order of the cache's bolt list, passing over empty entries, caches without
// a bolt and disabled bolts. The layer's before and after steps all go through it, so they agree
// on which bolts take part.
template <class Hook>
void forEnabledBolts(const LayerCache* cache, Hook hook)
{
    for (BoltCache* boltCache : cache->bolts()) {
        Bolt* bolt = boltCache ? boltCache->bolt() : nullptr;
        if (bolt && boltEnabled(boltCache))
            hook(bolt, boltCache);
    }
}

// Parameter 10: the global transform broken down, with no pivot.
void storeGlobalLayerTransform(LayerCache* cache)
{
    // The parts are taken from the matrix as it stands now, so this has to run after
    // rebuildTransform. Rotation comes in radians and is stored in degrees: a quarter turn of kPi
    // / 2 becomes 90.
    const trans_affine g = cache->globalTransform();
    LayerTransform t;
    g.agg::trans_affine::translation(&t.tx, &t.ty);
    g.agg::trans_affine::scaling(&t.sx, &t.sy);
    t.rot = g.agg::trans_affine::rotation() * 180.0 / kPi;
    t.px = 0.0;
    t.py = 0.0;
    cache->setValue(Layer::GlobalTransformParameter, QVariant::fromValue(t));
}

// Scales may differ from 1 by about one part in 1e12, while shear must be exactly zero. A scale of
// 1 + 5e-13 gives 0.5 <= 1 and passes; 1 + 2e-12 gives 2 and fails, as does a mirror with scale
// -1.
bool isPureTranslation(const trans_affine& m)
{
    const auto nearOne = [](double s) { return std::fabs(s - 1.0) * 1e12 <= std::min(std::fabs(s), 1.0); };
    return nearOne(m.sx) && nearOne(m.sy) && m.shx == 0.0 && m.shy == 0.0;
}

Color transparentZero()
{
    return Color(0.0, 0.0, 0.0, 0.0, 0.0);
}

// Converting a NaN or an out-of-range double to int is undefined in C++, so NaN becomes 0 and the
// rest is clamped first. For example -2.7 gives -2 and 3e9 gives 2147483647.
int truncatedInt(double v)
{
    if (!(v == v))
        return 0;
    return int(std::clamp(std::trunc(v), double(std::numeric_limits<int>::lowest()),
                          double(std::numeric_limits<int>::max())));
}

} // namespace

void Layer::prepareCache(NodeCache* cache, int flags) const
{
    Node::prepareCache(cache, flags);
    auto* layerCache = dynamic_cast<LayerCache*>(cache);
    if (!layerCache)
        return;
    // Disabled bolts are prepared too; the enabled test comes later, when the bolts are evaluated.
    for (BoltCache* boltCache : layerCache->bolts())
        if (Bolt* bolt = boltCache->bolt())
            bolt->prepareCache(boltCache, flags);
}

void Layer::evaluateBeforeChildren(GraphEvaluationJob* job, NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(job)
    Q_UNUSED(context)
    auto* layerCache = dynamic_cast<LayerCache*>(cache);
    if (!layerCache)
        return;
    // The order matters: clipping is reset before the bolts run, so a bolt can turn it on for this
    // pass. The transform is rebuilt after them, to include what they changed, and the stored
    // breakdown is taken from the rebuilt matrix.
    layerCache->setIsClipping(false);
    forEnabledBolts(layerCache, [](Bolt* bolt, BoltCache* boltCache) { bolt->evaluateBeforeLayer(boltCache); });
    layerCache->rebuildTransform();
    layerCache->setPadding(0.0);
    storeGlobalLayerTransform(layerCache);
}

void Layer::evaluateAfterChildren(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    auto* layerCache = dynamic_cast<LayerCache*>(cache);
    if (!layerCache)
        return;
    // Without transform ports the matrix built before the children still holds, so the rebuild is
    // skipped. With them it is built again, and parameter 10 is refreshed to match.
    if (layerCache->hasTransformPorts()) {
        layerCache->rebuildTransform();
        storeGlobalLayerTransform(layerCache);
    }
    const unsigned int channel = layerCache->channelId();
    forEnabledBolts(layerCache, [](Bolt* bolt, BoltCache* boltCache) { bolt->evaluateAfterLayerChildren(boltCache); });
    // Family bounds come last, so they take in what the bolts did to the layer. The channel was
    // read before the bolts ran.
    layerCache->recalcFamilyBounds(channel);
}

void Layer::evaluateAfterRenderNode(NodeCache* cache, const EvaluationContext& context) const
{
    auto* layerCache = dynamic_cast<LayerCache*>(cache);
    if (!layerCache)
        return;
    forEnabledBolts(layerCache, [](Bolt* bolt, BoltCache* boltCache) { bolt->evaluateAfterLayer(boltCache); });
    // The bolts run before this, so the dirty rectangle reflects their changes; the raster branch
    // below clips to it.
    layerCache->calculateDirtyRect();
    SceneCache* sceneCache = layerCache->sceneCache();
    // One snapshot serves the whole loop, so each render node is handled against the same scene
    // bounds and output type. A layer without a scene cache gets a default snapshot.
    const SceneCache::SceneSnapshot scene = sceneCache ? sceneCache->snapshot() : SceneCache::SceneSnapshot();
    for (const LayerCache::RenderNodeEntry& entry : layerCache->renderNodeEntries()) {
        const unsigned int c = entry.channels;
        if (c == 0)
            continue;
        SceneNodeCache* rc = layerCache->renderCache(c);
        if (entry.outputType == DataGraphic && rc) {
            if (auto* g = static_cast<Graphic*>(rc->defaultOutputData(0))) {
                const Material material = variantAs(layerCache->layerMaterial(), Material());
                // A graphic's dirty rectangle is its bounds plus a margin for the stroke, which
                // reaches beyond the outline. The margin is 1 without a stroke or with a negative
                // offset. With an offset of 3, bounds of 10,10 to 50,30 become 7,7 to 53,33;
                // invalid bounds leave a default rectangle.
                double w = 1.0;
                if (material.strokeFill() != NoFill) {
                    w = material.stroke().boundsOffset();
                    if (w < 0.0)
                        w = 1.0;
                }
                bounds_d b;
                if (g->bounds.isValid())
                    b = bounds_d(g->bounds.x1 - w, g->bounds.y1 - w, g->bounds.x2 + w, g->bounds.y2 + w);
                rc->setDirtyRect(b, 1);
            }
        }
        const bounds_d sb = layerCache->globalSceneBounds(c);
        const trans_affine m = layerCache->globalLayerTransform();
        if (scene.outputType == DataRaster) {
            if (entry.outputType == DataGraphic) {
                auto* g = static_cast<Graphic*>(layerCache->defaultOutputData(c));
                // The shift is applied after the layer transform and makes the result relative to
                // the corner of the scene bounds, as renderShapeToCache expects. With sb starting
                // at 100,50, a point that m maps to 120,60 ends at 20,10.
                trans_affine t = m;
                t.multiply(trans_affine::translation(-sb.x1, -sb.y1));
                LayerRendering::renderShapeToCache(g, layerCache, t, sb, t, c, context);
            } else if (auto* r = static_cast<Raster*>(layerCache->defaultOutputData(c))) {
                // Resampling is limited to the part of the dirty rectangle inside the scene. If
                // the two do not meet, the clip comes out with its low edge above its high edge.
                const bounds_d dirty = layerCache->dirtyRect(c);
                const bounds_d clip(std::max(scene.bounds.x1, dirty.x1), std::max(scene.bounds.y1, dirty.y1),
                                    std::min(scene.bounds.x2, dirty.x2), std::min(scene.bounds.y2, dirty.y2));
                LayerRendering::renderRasterToCache(r, layerCache, m, clip, c, context);
            }
        } else if (scene.outputType == DataGraphic && rc) {
            // In a graphic scene nothing is rasterised. A graphic is borrowed from the render
            // cache, while a raster is wrapped in a new Graphic that the layer cache is told to
            // own. A missing raster stores nothing.
            void* d = rc->defaultOutputData(0);
            if (entry.outputType == DataGraphic) {
                layerCache->setDataCache(DataGraphic, d, false, c);
            } else if (d) {
                auto* raster = static_cast<Raster*>(d);
                auto* wrapper = new Graphic();
                wrapper->addRaster(*raster, raster->position);
                layerCache->setDataCache(DataGraphic, wrapper, true, c);
            }
        }
        // Done after the new data is stored, once for each node's channels.
        layerCache->recalcFamilyBounds(c);
    }
}

void Layer::evaluateBolts(NodeCache* cache, const EvaluationContext& context)
{
    auto* layerCache = dynamic_cast<LayerCache*>(cache);
    if (!layerCache)
        return;
    for (BoltCache* boltCache : layerCache->bolts()) {
        Bolt* bolt = boltCache->bolt();
        // Just the bolts marked as washing run here; the others have had their turn in the before
        // and after steps.
        if (bolt && boltCache->isWashing() && boltEnabled(boltCache))
            bolt->evaluate(boltCache, context);
    }
}

void LayerRendering::renderRasterToCache(Raster* raster, LayerCache* cache, const trans_affine& m,
                                         const bounds_d& clip, unsigned int channels,
                                         const EvaluationContext& context)
{
    if (!raster || !cache)
        return;
    if (isPureTranslation(m)) {
        // The identity test is tighter than the translation test, so a scale off by 5e-13 still
        // takes the copying path below.
        if (m.is_identity(1e-14)) {
            cache->setDataCache(DataRaster, raster, false, channels);
            return;
        }
        // The source belongs to the render cache and must keep its own position, so a copy is
        // moved. A raster at 100,50 with a shift of 12,-4 ends at 112,46, and its pixels are not
        // resampled.
        auto* moved = new Raster(*raster);
        moved->position.x = raster->position.x + m.tx;
        moved->position.y = raster->position.y + m.ty;
        cache->setDataCache(DataRaster, moved, true, channels);
        return;
    }
    // Draft quality ignores the layer's filter setting in favour of the fast filter.
    const int filter = context.quality == DraftQuality ? int(RasterUtilities::Fast)
                                                        : cache->integerValue(Layer::FilterModeParameter);
    // An invalid clip leaves the default integer rectangle. A valid one is cut toward zero, so
    // 10.9 becomes 10 and -3.5 becomes -3.
    bounds_i integerClip;
    if (clip.isValid())
        integerClip = bounds_i(truncatedInt(clip.x1), truncatedInt(clip.y1), truncatedInt(clip.x2),
                               truncatedInt(clip.y2));
    Raster* resampled
        = RasterUtilities::transformRaster(raster, m, integerClip, RasterUtilities::RasterFilter(unsigned(filter)));
    cache->setDataCache(DataRaster, resampled, true, channels);
}

void LayerRendering::renderShapeToCache(Graphic* graphic, LayerCache* cache, const trans_affine& m,
                                        const bounds_d& bounds, const trans_affine& unused, unsigned int channels,
                                        const EvaluationContext& context)
{
    Q_UNUSED(unused)
    Q_UNUSED(context)
    if (!cache)
        return;
    SceneCache* sceneCache = cache->sceneCache();
    const SceneCache::SceneSnapshot scene = sceneCache ? sceneCache->snapshot() : SceneCache::SceneSnapshot();
    const PixelFormat sceneFormat = scene.pixelFormat(channels);
    // No graphic still yields a transparent raster in the scene's format, sized to the bounds with
    // fractions dropped: a width of 10.9 gives 10 pixels. Invalid bounds give a size of zero.
    if (!graphic) {
        const int w = bounds.isValid() ? truncatedInt(bounds.x2 - bounds.x1) : 0;
        const int h = bounds.isValid() ? truncatedInt(bounds.y2 - bounds.y1) : 0;
        cache->setDataCache(DataRaster, new Raster(unsigned(std::max(w, 0)), unsigned(std::max(h, 0)), sceneFormat,
                                                   transparentZero()),
                            true, channels);
        return;
    }
    if (!bounds.isValid()) {
        cache->setDataCache(DataRaster, new Raster(), true, channels);
        return;
    }
    const Material material = variantAs(cache->layerMaterial(), Material());
    GraphicRenderer renderer;
    // The renderer draws in RGBA whatever the scene's format; a 16-bit scene, grey included, gets
    // 16 bits per channel and others get 8.
    const bool deep = sceneFormat == RGB16 || sceneFormat == RGBA16 || sceneFormat == Gray16;
    const PixelFormat format = deep ? RGBA16 : RGBA8;
    renderer.setFormat(format);
    renderer.setMaterial(material);
    // The wider of the graphic's own strokes and the material's stroke counts, so a stroke of 3
    // adds 6 on each side.
    const double grow = 2.0 * std::max(graphic->maxStrokeWidth(), material.stroke().thickness());
    const bounds_d e(bounds.x1 - grow, bounds.y1 - grow, bounds.x2 + grow, bounds.y2 + grow);
    bounds_d whole = e;
    // Rounding outward to whole pixels keeps the grown area fully covered. With x from 10.5 to
    // 20.5 and a stroke of 1, the grown span is 8.5 to 22.5, the whole span 8 to 23, and the
    // raster 15 pixels wide.
    if (e.isValid())
        whole = bounds_d(std::floor(e.x1), std::floor(e.y1), std::ceil(e.x2), std::ceil(e.y2));
    const int w = std::max(0, truncatedInt(whole.x2 - whole.x1));
    const int h = std::max(0, truncatedInt(whole.y2 - whole.y1));
    auto* raster = new Raster(unsigned(w), unsigned(h), format, transparentZero());
    raster->setIsPremultiplied(true);
    renderer.setScaleStrokes(cache->boolValue(Layer::ScaleStrokesParameter));
    renderer.setFillTransform(layerTransformValue(cache->value(Layer::FillTransformParameter)).matrix());
    renderer.setStrokeTransform(layerTransformValue(cache->value(Layer::StrokeTransformParameter)).matrix());
    // The scene's gamma is set first, so a layer with its own gamma replaces it in the next step.
    const QVariant sceneGamma = sceneCache ? sceneCache->value(15) : QVariant();
    if (sceneGamma.isValid())
        renderer.setGamma(sceneGamma.toDouble());
    if (cache->boolValue(Layer::UseCustomGammaParameter))
        renderer.setGamma(cache->doubleValue(Layer::GammaParameter));
    // The incoming transform puts the corner of the bounds at 0,0, but the raster starts further
    // out, by the growth and the rounding. In the example above the shift is 2 + 0.5, so scene x
    // 10.5 lands at 2.5, which is 10.5 - 8.
    trans_affine drawing = m;
    drawing.tx += grow + (e.x1 - whole.x1);
    drawing.ty += grow + (e.y1 - whole.y1);
    // An empty raster has no pixels to draw on, but it is still stored so the channel has a
    // result.
    if (w > 0 && h > 0)
        renderer.render_pre(raster->buffer(), graphic, drawing, raster->bounds());
    // The position ties pixel 0,0 back to the scene, undoing the shift put into the drawing
    // transform.
    raster->position = point_d(whole.x1, whole.y1);
    cache->setDataCache(DataRaster, raster, true, channels);
}

} // namespace krel
