#include "studio/evaluation/raster_scene_cache.h"

#include "studio/document/raster_scene.h"
#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/graph/layer.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/parameter.h"

#include "kernel/raster/raster.h"
#include "kernel/raster/raster_utilities.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace krel {

namespace {

int compositeInt(double v)
{
    if (!(v == v))
        return 0;
    return int(std::clamp(std::trunc(v), double(std::numeric_limits<int>::lowest()),
                          double(std::numeric_limits<int>::max())));
}

unsigned int outputSlot(unsigned int channel)
{
    switch (channel) {
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return 0;
    }
}

// Whether compositing the raster at `position` within `clip` can touch a
// pixel of the target, worked out as the composite places both (clip and
// raster shifted by the target's position, an empty clip meaning none) but
// with a pixel to spare on every side for its rounding. A layer that
// cannot is skipped without setting up a painter for it: with many layers
// and a small dirty region that setup is most of the work.
bool compositeCanTouch(const Raster* target, const Raster* raster, point_i position, const bounds_i& clip)
{
    const double dx = double(position.x) - target->position.x;
    const double dy = double(position.y) - target->position.y;
    double x1 = std::max(dx, 0.0) - 1.0;
    double y1 = std::max(dy, 0.0) - 1.0;
    double x2 = std::min(dx + double(raster->width()), double(target->width())) + 1.0;
    double y2 = std::min(dy + double(raster->height()), double(target->height())) + 1.0;
    if (clip != bounds_i()) {
        const double ox = -target->position.x;
        const double oy = -target->position.y;
        x1 = std::max(x1, double(std::min(clip.x1, clip.x2)) + ox - 1.0);
        y1 = std::max(y1, double(std::min(clip.y1, clip.y2)) + oy - 1.0);
        x2 = std::min(x2, double(std::max(clip.x1, clip.x2)) + ox + 1.0);
        y2 = std::min(y2, double(std::max(clip.y1, clip.y2)) + oy + 1.0);
    }
    return x1 < x2 && y1 < y2;
}

// A layer with what its parent chain makes of it: whether it is visible
// and its opacity within its family, passed down the tree instead of each
// layer asking up its whole chain, with what else the walk read of it.
struct Placed {
    LayerCache* layer;
    bool visible;
    double opacity;
    LayerCache::CompositeView view;
};

void renderLayer(const Placed& placed, bool fresh, SceneCache* cache, Raster* target, const bounds_d& region,
                 const bounds_i& clip, const EvaluationContext& context)
{
    LayerCache* layer = placed.layer;
    if (!layer || !cache)
        return;
    const unsigned int channel = cache->channelId();
    // What the walk read of the layer holds while nothing ran since; a
    // layer drawn after its children is asked again.
    int dataType = 0;
    void* data = nullptr;
    if (fresh) {
        // Renderable includes visible.
        if (!placed.view.renderable)
            return;
        if (context.target != DefaultTarget && !placed.view.exported)
            return;
        // A layer's bolts may replace its data, which is read again after them.
        dataType = placed.view.dataType;
        data = placed.view.data;
        if (placed.view.hasBolts) {
            if (Layer* node = layer->layerNode())
                node->evaluateBolts(layer, context);
            dataType = layer->dataCacheType(channel);
            data = layer->dataCache(channel);
        }
    } else {
        if (!layer->isRenderable(channel, placed.visible))
            return;
        if (context.target != DefaultTarget && !layer->boolValue(Layer::ExportParameter))
            return;
        if (Layer* node = layer->layerNode())
            node->evaluateBolts(layer, context);
        dataType = layer->dataCacheType(channel);
        data = layer->dataCache(channel);
    }
    // Only raster data composites; anything else in the slot is skipped.
    if (!target || !region.isValid() || dataType != DataRaster)
        return;
    auto* raster = static_cast<Raster*>(data);
    if (!raster || raster->isNull())
        return;
    const point_i position(compositeInt(raster->position.x), compositeInt(raster->position.y));
    // Before the render output, the clipping flag, the mode and the opacity
    // are looked up (each under the cache's lock): most layers of a small
    // dirty region end here.
    if (!compositeCanTouch(target, raster, position, clip))
        return;
    SceneNodeCache* render = layer->renderCache(channel);
    if (!render || !render->defaultOutputData(channel) || layer->isClipping())
        return;
    const unsigned int mode = unsigned(layer->integerValue(Layer::BlendingModeParameter));
    RasterUtilities::composite(target, raster, mode, position, clip, placed.opacity / 100.0);
}

// Renders the root and the tree under it, each layer before or after its
// children as its render order says, the children from the last to the
// first. The walk keeps its own stack, so a tree nested thousands deep
// does not exhaust the thread's.
// The region in the target's scene coordinates, as the composite clips
// to it: a scene cache of another scene places it by the offset between
// the two scenes.
bounds_i compositeClip(const RasterScene& scene, SceneCache* cache, const bounds_d& region)
{
    const Scene* own = cache ? cache->scene() : nullptr;
    const point_d shift = own && own != &scene
                              ? point_d(own->offset().x - scene.offset().x, own->offset().y - scene.offset().y)
                              : point_d(0.0, 0.0);
    return bounds_i(compositeInt(std::min(region.x1, region.x2) + shift.x),
                    compositeInt(std::min(region.y1, region.y2) + shift.y),
                    compositeInt(std::max(region.x1, region.x2) + shift.x),
                    compositeInt(std::max(region.y1, region.y2) + shift.y));
}

// Whether renderLayer could composite this data: raster data that can
// reach the region.
bool mayComposite(const LayerCache::CompositeData& data, const Raster* target, const bounds_d& region,
                  const bounds_i& clip)
{
    if (!target || !region.isValid() || data.dataType != DataRaster)
        return false;
    const auto* raster = static_cast<const Raster*>(data.data);
    if (!raster || raster->isNull())
        return false;
    const point_i position(compositeInt(raster->position.x), compositeInt(raster->position.y));
    return compositeCanTouch(target, raster, position, clip);
}

void renderLayerAndChildren(LayerCache* root, SceneCache* cache, Raster* target, const bounds_d& region,
                            const bounds_i& clip, const EvaluationContext& context)
{
    if (!root)
        return;
    struct Frame {
        Placed placed;
        int order;
        QVector<LayerCache*> children;
        int next;
    };
    std::vector<Frame> stack;
    const unsigned int channel = cache ? cache->channelId() : 0u;
    const auto enter = [&](LayerCache* layer, const Placed* parent) {
        // A leaf without bolts whose data cannot reach the region does
        // nothing at all: its values are not read.
        const LayerCache::CompositeData data = layer->compositeData(channel);
        if (!data.hasBolts && !data.hasChildren && !mayComposite(data, target, region, clip))
            return;
        const LayerCache::CompositeView view =
            layer->compositeView(channel, !parent, parent && parent->visible, parent ? parent->opacity : 0.0);
        const Placed placed{layer, view.visible, view.opacity, view};
        const int order = view.renderOrder;
        if (order == 1)
            renderLayer(placed, true, cache, target, region, clip, context);
        QVector<LayerCache*> children = layer->children();
        const int next = children.size() - 1;
        stack.push_back(Frame{placed, order, std::move(children), next});
    };
    enter(root, nullptr);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= 0) {
            LayerCache* child = top.children.at(top.next--);
            if (child) {
                const Placed parent = top.placed;
                enter(child, &parent);
            }
            continue;
        }
        if (top.order == 0)
            renderLayer(top.placed, top.children.isEmpty(), cache, target, region, clip, context);
        stack.pop_back();
    }
}

} // namespace

// ---- Members of the raster scene that need the cache ----

void RasterScene::processLayers(SceneCache* cache, const EvaluationContext& context) const
{
    if (!cache)
        return;
    const unsigned int channel = cache->channelId();
    const SceneCache::SceneSnapshot scene = cache->snapshot();
    const unsigned int slot = outputSlot(channel);
    auto* out = static_cast<Raster*>(cache->data(1, slot));
    const int w = std::max(0, compositeInt(scene.size.width));
    const int h = std::max(0, compositeInt(scene.size.height));
    const PixelFormat format = scene.pixelFormat(channel);
    bounds_d extra;
    if (!out || out->width() != unsigned(w) || out->height() != unsigned(h) || out->format() != format) {
        // A new picture is drawn whole. Only a picture of another size or
        // format makes the layers render again, for the area they clipped
        // to before; the empty placeholder of a new or emptied cache held
        // no picture, and marking the layers then would leave every one of
        // them dirty after the pass. (Read before the old raster is
        // replaced, which may delete it.)
        const bool resized = out && !out->isNull();
        auto* made = new Raster(unsigned(w), unsigned(h), format, Color(0.0, 0.0, 0.0, 0.0, 0.0));
        made->setIsPremultiplied(true);
        cache->setData(1, made, true, slot);
        extra = scene.bounds;
        if (resized)
            cache->markLayersDirty(1);
    }
    auto* target = static_cast<Raster*>(cache->data(1, slot));
    if (!target)
        return;
    target->position = point_d(-scene.offset.x, -scene.offset.y);
    const bounds_d dirty = cache->dirtyBounds();
    bounds_d region = dirty;
    region.include(extra);
    if (region.isValid()) {
        region = bounds_d(std::floor(region.x1), std::floor(region.y1), std::ceil(region.x2), std::ceil(region.y2));
        const bounds_i area(compositeInt(region.x1), compositeInt(region.y1), compositeInt(region.x2),
                            compositeInt(region.y2));
        if (cache->boolValue(TransparentParameter))
            target->clear(area);
        else
            target->fill(cache->colorValue(BackgroundColorParameter), area);
    }
    const QVector<LayerCache*> roots = cache->rootLayers();
    const bounds_i clip = compositeClip(*this, cache, region);
    for (int i = roots.size() - 1; i >= 0; --i)
        renderLayerAndChildren(roots.at(i), cache, target, region, clip, context);
}

// ---- RasterSceneCache ----

RasterSceneCache::RasterSceneCache(Scene* scene, NodeCache* parent, unsigned int channelId)
    : SceneCache(scene, parent, channelId)
{
}

RasterSceneCache::~RasterSceneCache() = default;

void RasterSceneCache::receiveEvent(int code, void* sender, void* a, void* b)
{
    SceneCache::receiveEvent(code, sender, a, b);
    if (code != ParameterValueChanged || !scene()
        || sender != static_cast<void*>(static_cast<AbstractParameterModel*>(scene())))
        return;
    auto* parameter = static_cast<Parameter*>(a);
    if (!parameter || parameter->id() != RasterScene::GammaParameter)
        return;
    // Vector layers without a gamma of their own are drawn with the scene's.
    for (LayerCache* layer : layers())
        if (!layer->boolValue(Layer::UseCustomGammaParameter))
            layer->markDirty(0x100);
}

} // namespace krel
