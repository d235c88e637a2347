// Which layers lie under a point or inside a marquee, and the snap lines of
// layers' bounds. Everything is answered from the global family bounds the
// last evaluation left, so the answers match what the viewport shows.

#include "studio/core/installed_hook.h"
#include "studio/document/scene.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/layer.h"

#include "kernel/graphic/graphic.h"

#include <algorithm>
#include <cmath>

namespace krel {

namespace {

// The marquee's span on both axes: x1, y1 is a corner, x2, y2 a signed size.
bounds_d pickMarqueeSpan(const rect_i& rect)
{
    // The size may be negative when the marquee is dragged left or up: a corner at 50 with a size
    // of -20 spans 30 to 50.
    const double x = rect.x1;
    const double y = rect.y1;
    const double w = rect.x2;
    const double h = rect.y2;
    return bounds_d(std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h));
}

// Bounds with their coordinates truncated to integers.
bounds_d pickTruncated(const bounds_d& b)
{
    if (!b.isValid())
        return b;
    // Truncation goes toward zero, so 10.9 becomes 10 and -3.7 becomes -3.
    return bounds_d(std::trunc(b.x1), std::trunc(b.y1), std::trunc(b.x2), std::trunc(b.y2));
}

bool pickOverlaps(const bounds_d& span, const bounds_d& b) { return span.intersects(b); }

// The layer is tested by its truncated bounds, so one reaching from 10.4 to 20.9 counts as 10 to
// 20 and a fraction past the marquee's edge does not exclude it. Invalid bounds are never
// contained.
bool pickContained(const bounds_d& span, const bounds_d& b)
{
    return b.isValid() && span.contains(pickTruncated(b));
}

// A cache without a layer node counts as unlocked.
bool pickIsLocked(const LayerCache* cache)
{
    const Layer* layer = cache->layerNode();
    return layer && layer->isLocked();
}

// A shown layer without content of its own (a group of a vector scene) is
// still searched: the layers it holds are what lies under the point.
bool pickLeadsToChildren(const LayerCache* cache, unsigned int bits)
{
    return !cache->isRenderable(bits) && cache->isVisible() && !cache->children().isEmpty();
}

} // namespace

// ---- Layer level ----

LayerCache* LayerCache::topLayerAtPoint(const point_d& point, int flags, unsigned int bits)
{
    // Children are tried in list order, and the first one that contains the point settles the
    // answer; its siblings are not searched even if nothing deeper is hit. If no child matches,
    // the layer itself is returned, so the result is never null.
    for (LayerCache* child : children()) {
        // With InteractableOnly set, only the lock is tested here, so a child that is not
        // renderable can still be chosen.
        if (flags & SceneCache::InteractableOnly) {
            if (pickIsLocked(child))
                continue;
        } else if (!child->isRenderable(bits) && !pickLeadsToChildren(child, bits)) {
            continue;
        }
        if (child->globalFamilyBounds(bits).contains(point))
            // Below the first level only unlocked layers of the main
            // channel are candidates, whatever the caller asked.
            return child->topLayerAtPoint(point, SceneCache::InteractableOnly, 1);
    }
    return this;
}

void LayerCache::layersAtPoint(const point_d& point, QVector<LayerCache*>& out, double tolerance, int flags,
                               unsigned int bits)
{
    // Children are added before their parent, so deeper layers come first in the list. A child
    // whose widened bounds miss the point is skipped with all it holds.
    for (LayerCache* child : children()) {
        const bounds_d b = child->globalFamilyBounds(bits);
        if (b.isValid() && b.expanded(tolerance).contains(point))
            child->layersAtPoint(point, out, tolerance, flags, bits);
    }
    // The lock is tested after the children have been searched, so a locked layer stays out while
    // unlocked layers inside it can still be found.
    if ((flags & SceneCache::InteractableOnly) && pickIsLocked(this))
        return;
    if (isRenderable(bits))
        out.append(this);
}

void LayerCache::layersWithinRect(const rect_i& rect, QVector<LayerCache*>& out, int flags, unsigned int bits)
{
    // Unlike the point search, a locked layer here also keeps its children out.
    if ((flags & SceneCache::InteractableOnly) && pickIsLocked(this))
        return;
    const bounds_d span = pickMarqueeSpan(rect);
    const bounds_d own = globalFamilyBounds(bits);
    // The whole branch is dropped only if both the main channel's bounds and the truncated bounds
    // of the asked channel miss the marquee.
    if (!pickOverlaps(span, globalFamilyBounds(1)) && !pickOverlaps(span, pickTruncated(own)))
        return;
    // A layer that qualifies stands for all it holds, so the search stops there. One that is
    // merely touched, without the Overlapping flag, is searched further for children that fit
    // inside.
    if (isRenderable(bits) && ((flags & SceneCache::Overlapping) || pickContained(span, own))) {
        out.append(this);
        return;
    }
    // From here down the main channel is used, whatever channel the caller asked for.
    for (LayerCache* child : children())
        child->layersWithinRect(rect, out, flags, 1);
}

// ---- Scene level ----

LayerCache* SceneCache::topLayerAtPoint(const point_d& point, int flags, unsigned int bits) const
{
    // Zero bits stand for the channel the scene cache currently uses.
    if (!bits)
        bits = channelId();
    Scene* s = scene();
    // An isolated layer is the sole candidate: either it is hit or the answer is null, and its
    // children and the other roots are not looked at.
    if (Layer* isolated = s ? s->isolatedLayer() : nullptr) {
        if (isolated->isLocked() || !isolated->isVisible())
            return nullptr;
        LayerCache* cache = cacheForLayer(isolated);
        if (!cache)
            return nullptr;
        return cache->globalFamilyBounds(bits).contains(point) ? cache : nullptr;
    }
    for (LayerCache* root : rootLayers()) {
        if ((flags & InteractableOnly) && !root->isInteractable(bits))
            continue;
        const bool group = pickLeadsToChildren(root, bits);
        if (!group && !root->isRenderable(bits))
            continue;
        // Root bounds are taken from the scene's own channel and widened by 3 units, so a near
        // miss still reaches the root. The children below are tested without that margin.
        bounds_d b = root->globalFamilyBounds(channelId());
        if (b.isValid())
            b = b.expanded(3.0);
        if (!b.contains(point))
            continue;
        LayerCache* found = root->topLayerAtPoint(point, flags, bits);
        // A group answers only through a layer it holds: between its
        // children the roots below it are searched on.
        if (!group || found != root)
            return found;
    }
    return nullptr;
}

QVector<LayerCache*> SceneCache::layersAtPoint(const point_d& point, double tolerance, int flags,
                                               unsigned int bits) const
{
    if (!bits)
        bits = channelId();
    QVector<LayerCache*> result;
    // An isolated layer is tested by its main-channel bounds alone; the flags and the asked
    // channel play no part.
    if (LayerCache* isolated = isolatedLayer()) {
        const bounds_d b = isolated->globalFamilyBounds(1);
        if (b.isValid() && b.expanded(tolerance).contains(point))
            result.append(isolated);
        return result;
    }
    // The root's main-channel bounds act as a gate, then the recursion tests the asked channel.
    // Results follow root order, with children ahead of their parents.
    for (LayerCache* root : rootLayers()) {
        const bounds_d b = root->globalFamilyBounds(1);
        if (b.isValid() && b.expanded(tolerance).contains(point))
            root->layersAtPoint(point, result, tolerance, flags, bits);
    }
    return result;
}

QVector<LayerCache*> SceneCache::layersWithinRect(const rect_i& rect, int flags, unsigned int bits) const
{
    if (!bits)
        bits = channelId();
    QVector<LayerCache*> result;
    if (LayerCache* isolated = isolatedLayer()) {
        const bounds_d span = pickMarqueeSpan(rect);
        const bounds_d b = isolated->globalFamilyBounds(1);
        // The Overlapping flag accepts a touch; without it the layer has to fit inside the
        // marquee.
        if ((flags & Overlapping) ? pickOverlaps(span, b) : pickContained(span, b))
            result.append(isolated);
        return result;
    }
    for (LayerCache* root : rootLayers()) {
        // The asked channel matters only for this test; the search below runs on the main channel.
        if ((flags & InteractableOnly) && !root->isInteractable(bits))
            continue;
        root->layersWithinRect(rect, result, flags, 1);
    }
    return result;
}

// ---- Snapping ----

void SceneCache::installViewReader(ViewReader reader)
{
    installedHook<SceneCache, ViewReader>() = reader;
}

void SceneCache::snap(const point_d point, QVector<SnapResult>& results, ViewportController* controller)
{
    // The viewport is reached through an installed function, which supplies the zoom scale and the
    // visible area. Without it or a controller no results are added.
    const ViewReader reader = installedHook<SceneCache, ViewReader>();
    if (!controller || !reader)
        return;
    double scale = 0;
    bounds_d visible;
    reader(controller, &scale, &visible);
    snapToLayers(point, results, scale, visible);
}

void SceneCache::snapToLayers(const point_d& point, QVector<SnapResult>& results, double scale,
                              const bounds_d& visibleSceneBounds) const
{
    // A degenerate zoom has no screen distance to measure against.
    if (!(scale > 0.0) || !std::isfinite(scale))
        return;
    // The snap distance stays constant on screen: 4 divided by the scale gives 2 scene units at a
    // scale of 2 and 8 at a scale of 0.5.
    const double tol = 4.0 / scale;
    const unsigned int shown = channelId();
    for (LayerCache* cache : layers()) {
        const Layer* layer = cache->layerNode();
        if (!layer || !layer->canSnap())
            continue;
        bounds_d b = cache->globalBounds(1);
        SceneNodeCache* render = cache->renderCache(shown);
        if (!render)
            continue;
        // For a graphic the snap lines come from its own bounds mapped through the layer's global
        // transform, replacing the layer bounds taken above. A missing graphic gives invalid
        // bounds, so the layer is skipped below.
        if (render->defaultOutputDataType(shown) == 2) {
            const auto* graphic = static_cast<const Graphic*>(render->defaultOutputData(0));
            b = graphic ? cache->globalTransform().mapBounds(graphic->bounds) : bounds_d();
        }
        // Layers out of view offer no snap lines, as the user could not see what the point snaps
        // to.
        if (!b.isValid() || !visibleSceneBounds.isValid() || !b.intersects(visibleSceneBounds))
            continue;
        const double w = b.width();
        const double h = b.height();
        // With no width or height the edges and the centre would fall on the same line.
        if (w == 0.0 || h == 0.0)
            continue;
        const double cx = b.x1 + w / 2.0;
        const double cy = b.y1 + h / 2.0;
        // The lines are tried in the order low, centre, high, and the first within tolerance wins,
        // not the nearest. With edges at 100 and 110 and a tolerance of 4, a value of 103 takes
        // 100 although the centre at 105 is closer; 106 takes the centre. A distance of exactly 4
        // does not snap.
        auto pick = [tol](double value, double low, double centre, double high, double* line, const char** suffix) {
            if (std::fabs(low - value) < tol) {
                *line = low;
                *suffix = " Bounds";
            } else if (std::fabs(centre - value) < tol) {
                *line = centre;
                *suffix = " Center";
            } else if (std::fabs(high - value) < tol) {
                *line = high;
                *suffix = " Bounds";
            } else {
                return false;
            }
            return true;
        };
        double line = 0.0;
        const char* suffix = nullptr;
        // A vertical line: x moves onto it and y stays. The distance is signed, so a point to the
        // left of the line gets a negative value.
        if (pick(point.x, b.x1, cx, b.x2, &line, &suffix)) {
            SnapResult r;
            r.kind = SnapResult::BoundsKind;
            r.point = point_d(line, point.y);
            r.reference = point_d(line, cy);
            r.label = cache->nodeName() + QLatin1String(suffix);
            r.distance = point.x - line;
            r.angle = 90.0;
            r.tolerance = tol;
            results.append(r);
        }
        // The y axis is tested on its own, so one layer can add two results, one for each
        // direction. The line and suffix are reused because pick sets both whenever it succeeds.
        if (pick(point.y, b.y1, cy, b.y2, &line, &suffix)) {
            SnapResult r;
            r.kind = SnapResult::BoundsKind;
            r.point = point_d(point.x, line);
            r.reference = point_d(cx, line);
            r.label = cache->nodeName() + QLatin1String(suffix);
            r.distance = point.y - line;
            r.angle = 0.0;
            r.tolerance = tol;
            results.append(r);
        }
    }
}

} // namespace krel
