/*
 * Rescales a layer against a target box and then shifts it to the target's top-left corner, each
 * axis on its own switch. Evaluation measures the layer, multiplies its scale, rebuilds the
 * transform, measures again and moves by what is left. The order matters, because the move relies
 * on bounds taken after the scaling.
 */
#include "plugins/layout/scale_to_fit_bolt.h"

#include "plugins/layout/layout_bolt_support.h"

#include "studio/evaluation/bolt_cache.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/graph/layer.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"

namespace krel {
namespace layout {

const QByteArray ScaleToFitBolt::IdType = QByteArrayLiteral("krel.plugin.bolt.scale_to_fit");

const ParameterRow ScaleToFitBoltRows[] = {
    {ScaleToFitBolt::FitVerticalParameter, plain("Fit Vertical")},
    {ScaleToFitBolt::FitHorizontalParameter, plain("Fit Horizontal")},
    {ScaleToFitBolt::PaddingParameter, plain("Padding")},
};

ScaleToFitBolt::ScaleToFitBolt() : GroupedRowsBolt(ScaleToFitBoltRows, IdType, BoltKindAttributes) {}

void ScaleToFitBolt::addOwnParameters()
{
    addParameter(new BoolParameter(FitVerticalParameter, true, BoltParameterDirty, 1));
    addParameter(new BoolParameter(FitHorizontalParameter, true, BoltParameterDirty, 1));
    // Stored with the bolt, neither shown nor read.
    addParameter(new BoolParameter(KeepProportionsParameter, false, BoltParameterDirty, 1));
    addParameter(new DoubleParameter(PaddingParameter, 0.0, BoltParameterDirty, 1));
}

void ScaleToFitBolt::evaluateAfterLayer(BoltCache* cache) const
{
    LayerCache* layer = layerOf(cache);
    if (!layer)
        return;
    const double pad = cache->doubleValue(PaddingParameter);
    const bool fitV = cache->boolValue(FitVerticalParameter);
    const bool fitH = cache->boolValue(FitHorizontalParameter);
    const unsigned int channel = 1;

    LayerCache* parent = layer->parentLayerCache();
    const bounds_d target = parent ? parent->globalLayoutBounds(channel) : sceneBounds(layer);
    if (!target.isValid())
        return;
    bounds_d b = layer->globalLayoutBounds(channel);
    // Tested before the padding is added, since growing an empty box could give it an extent to
    // scale by.
    if (isEmpty(b) || !b.isValid())
        return;
    b = grown(b, pad);

    // An axis without extent cannot be scaled to anything: it stays as it is.
    const double w = b.x2 - b.x1;
    const double hgt = b.y2 - b.y1;
    // The padded size divides the target's: a padded width of 100 in a target 200 wide gives 2. An
    // axis that is not fitted keeps the factor 1.
    const double sx = fitH && w > 0.0 ? (target.x2 - target.x1) / w : 1.0;
    const double sy = fitV && hgt > 0.0 ? (target.y2 - target.y1) / hgt : 1.0;
    const point_d scale = layer->pointValue(Layer::ScaleParameter);
    // The factor multiplies the scale already there, so 1.5 with a factor of 2 becomes 3.
    layer->setValue(Layer::ScaleParameter, QVariant::fromValue(point_d(scale.x * sx, scale.y * sy)));
    layer->rebuildTransform();

    // The earlier box is out of date once the scale has changed, so the padded bounds are taken
    // afresh for the move.
    b = grown(layer->globalLayoutBounds(channel), pad);
    if (!b.isValid())
        return;
    moveLayerBySceneOffset(layer, point_d(fitH ? target.x1 - b.x1 : 0.0, fitV ? target.y1 - b.y1 : 0.0));
}

} // namespace layout
} // namespace krel
