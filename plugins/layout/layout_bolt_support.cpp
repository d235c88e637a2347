/*
 * Holds the geometry and layer cache helpers that the layout bolts build on. A bolt gets its layer
 * cache from layerOf, works out an offset from bounds, for instance with alignmentOffset, and
 * applies it through moveLayer. Offsets measured in scene space go through moveLayerBySceneOffset
 * first, which converts them and then calls moveLayer.
 */
#include "plugins/layout/layout_bolt_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/bolt_cache.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/layer.h"
#include "studio/parameters/option_parameter.h"

#include "kernel/geometry/trans_affine.h"

#include <cmath>

namespace krel {
namespace layout {

LayerCache* layerOf(BoltCache* cache)
{
    return cache ? dynamic_cast<LayerCache*>(cache->layerCache()) : nullptr;
}

bool isEmpty(const bounds_d& b)
{
    // Both directions must lack extent: a flat box such as 0..10 by 5..5 does not count as empty.
    return b.x1 >= b.x2 && b.y1 >= b.y2;
}

bounds_d grown(const bounds_d& b, double p)
{
    if (!b.isValid())
        return b;
    return bounds_d(b.x1 - p, b.y1 - p, b.x2 + p, b.y2 + p);
}

bounds_d emptyTarget()
{
    return bounds_d();
}

bounds_d sceneBounds(LayerCache* layer)
{
    SceneCache* scene = layer ? layer->sceneCache() : nullptr;
    if (!scene)
        return emptyTarget();
    // The snapshot is the scene's geometry copied for the evaluation, so
    // the evaluation thread never reads the scene node itself.
    return scene->snapshot().bounds;
}

OptionParameter* horizontalAlignmentParameter(unsigned int id, int defaultIndex)
{
    // The order of the names is fixed by alignmentOffset, which compares the index with 1, 2 and
    // 3; the vertical list follows the same order.
    return new OptionParameter(
        id, {QStringLiteral("None"), QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")},
        defaultIndex, BoltParameterDirty, 1);
}

OptionParameter* verticalAlignmentParameter(unsigned int id, int defaultIndex)
{
    return new OptionParameter(
        id, {QStringLiteral("None"), QStringLiteral("Top"), QStringLiteral("Center"), QStringLiteral("Bottom")},
        defaultIndex, BoltParameterDirty, 1);
}

double alignmentOffset(int alignment, double targetLow, double targetHigh, double low, double high)
{
    if (alignment == 3)
        return targetHigh - high;
    // Lines up the low edges, then adds half the spare room: 10..30 in 0..100 gives -10 + 40 = 30,
    // so the span lands on 40..60.
    if (alignment == 2)
        return (targetLow - low) + ((targetHigh - targetLow) - (high - low)) * 0.5;
    if (alignment == 1)
        return targetLow - low;
    return 0.0;
}

void moveLayer(LayerCache* layer, const point_d& offset)
{
    if (!layer)
        return;
    const point_d position = layer->pointValue(Layer::PositionParameter);
    layer->setValue(Layer::PositionParameter,
                    QVariant::fromValue(point_d(position.x + offset.x, position.y + offset.y)));
    // The position was only stored as a value so far; the rebuild brings the transform in line
    // with it.
    layer->rebuildTransform();
}

void moveLayerBySceneOffset(LayerCache* layer, const point_d& offset)
{
    if (!layer)
        return;
    LayerCache* parent = layer->parentLayerCache();
    // With no parent there is nothing to convert, so the offset is applied as given.
    if (!parent) {
        moveLayer(layer, offset);
        return;
    }
    // An offset is a difference between points, so the parent's translation is dropped. Under a
    // parent scaled by 2, a scene offset of 10 becomes 5.
    trans_affine linear = parent->globalTransform();
    linear.tx = 0.0;
    linear.ty = 0.0;
    const double det = linear.determinant();
    // A parent scaled to almost nothing, say 1e-7 both ways with determinant 1e-14, would blow the
    // offset up.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12)
        return;
    moveLayer(layer, linear.inverted().mapVector(offset));
}

} // namespace layout
} // namespace krel
