/*
 * Works out one offset per axis between a layer's padded family box and a target box, then moves
 * the layer by the pair. evaluateAfterLayer reads the settings from the cache, picks the target,
 * measures the layer and leaves the move to moveLayer. With no layer, no valid target or an empty
 * box, the layer stays where it is.
 */
#include "plugins/layout/align_bolt.h"

#include "plugins/layout/layout_bolt_support.h"

#include "studio/evaluation/bolt_cache.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/option_parameter.h"

namespace krel {
namespace layout {

const QByteArray AlignBolt::IdType = QByteArrayLiteral("krel.plugin.bolt.align");

const ParameterRow AlignBoltRows[] = {
    {AlignBolt::AlignToParameter, plain("Align To")},
    {AlignBolt::HorizontalAlignmentParameter, plain("Horizontal Alignment")},
    {AlignBolt::VerticalAlignmentParameter, plain("Vertical Alignment")},
    {AlignBolt::PaddingParameter, plain("Padding")},
};

AlignBolt::AlignBolt() : GroupedRowsBolt(AlignBoltRows, IdType, BoltKindAttributes) {}

void AlignBolt::addOwnParameters()
{
    // The positions are the values compared in evaluateAfterLayer: 0 is the parent, 1 the scene.
    addParameter(new OptionParameter(AlignToParameter, {QStringLiteral("Parent"), QStringLiteral("Scene")}, 0,
                                     BoltParameterDirty, 1));
    addParameter(horizontalAlignmentParameter(HorizontalAlignmentParameter, 2));
    addParameter(verticalAlignmentParameter(VerticalAlignmentParameter, 0));
    addParameter(new DoubleParameter(PaddingParameter, 0.0, BoltParameterDirty, 1));
}

void AlignBolt::evaluateAfterLayer(BoltCache* cache) const
{
    LayerCache* layer = layerOf(cache);
    if (!layer)
        return;
    const int h = cache->integerValue(HorizontalAlignmentParameter);
    const int v = cache->integerValue(VerticalAlignmentParameter);
    const double pad = cache->doubleValue(PaddingParameter);
    const int to = cache->integerValue(AlignToParameter);
    const unsigned int channel = 1;

    bounds_d target;
    if (to == 0) {
        LayerCache* parent = layer->parentLayerCache();
        // A layer without a parent falls back to the scene's bounds.
        target = parent ? parent->layoutBounds(channel) : sceneBounds(layer);
    } else if (to == 1) {
        target = sceneBounds(layer);
    } else {
        // Only a connected port reaches other values: nothing to align to.
        return;
    }
    if (!target.isValid())
        return;

    // Has to come before familyLayoutBounds is read, so that the box reflects the family as it is
    // now.
    layer->recalcFamilyBounds(channel);
    // The local transform takes the box out of the layer's own coordinates before it is compared
    // with the target.
    bounds_d b = layer->localTransform().mapBounds(layer->familyLayoutBounds(channel));
    if (isEmpty(b) || !b.isValid())
        return;
    // Padding changes the layer's box, not the target, and so shifts the edges being lined up.
    b = grown(b, pad);

    // The axes are independent: h works on the x edges only, v on the y edges only.
    moveLayer(layer, point_d(alignmentOffset(h, target.x1, target.x2, b.x1, b.x2),
                             alignmentOffset(v, target.y1, target.y2, b.y1, b.y2)));
}

} // namespace layout
} // namespace krel
