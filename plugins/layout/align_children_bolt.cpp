/*
 * Shifts each direct child sideways until its padded box meets the left edge, centre or right edge
 * of the layer's own box. evaluateAfterLayerChildren measures the layer once, then handles the
 * children one by one, so one child's position does not affect another's.
 */
#include "plugins/layout/align_children_bolt.h"

#include "plugins/layout/layout_bolt_support.h"

#include "studio/evaluation/bolt_cache.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/option_parameter.h"

namespace krel {
namespace layout {

const QByteArray AlignChildrenBolt::IdType = QByteArrayLiteral("krel.plugin.bolt.align_children");

const ParameterRow AlignChildrenBoltRows[] = {
    {AlignChildrenBolt::AlignmentModeParameter, plain("Alignment Mode")},
    {AlignChildrenBolt::PaddingParameter, plain("Padding")},
};

AlignChildrenBolt::AlignChildrenBolt() : GroupedRowsBolt(AlignChildrenBoltRows, IdType, BoltKindAttributes) {}

void AlignChildrenBolt::addOwnParameters()
{
    addParameter(new OptionParameter(AlignmentModeParameter,
                                     {QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")}, 0,
                                     BoltParameterDirty, 1));
    addParameter(new DoubleParameter(PaddingParameter, 0.0, BoltParameterDirty, 1));
}

void AlignChildrenBolt::evaluateAfterLayerChildren(BoltCache* cache) const
{
    LayerCache* layer = layerOf(cache);
    if (!layer)
        return;
    const int mode = cache->integerValue(AlignmentModeParameter);
    const double pad = cache->doubleValue(PaddingParameter);
    // The last branch below would treat any other number as Right, so unknown modes stop here.
    if (mode < 0 || mode > 2)
        return;
    const unsigned int channel = 1;
    // A layer without content of its own has no box to align in.
    const bounds_d p = layer->globalSceneBounds(channel);
    if (isEmpty(p) || !p.isValid())
        return;
    for (LayerCache* child : layer->children()) {
        // Global bounds, like the layer's own, so the two boxes can be compared directly.
        bounds_d c = child->globalLayoutBounds(channel);
        // A child without a usable box is skipped; the ones after it are still aligned.
        if (isEmpty(c) || !c.isValid())
            continue;
        c = grown(c, pad);
        // With the layer from 0 to 100 and a child from 10 to 30, Left gives -10, Center 0 + (100
        // - 20) * 0.5 - 10 = 30, and Right 100 - 30 = 70.
        double dx = 0.0;
        if (mode == 0)
            dx = p.x1 - c.x1;
        else if (mode == 1)
            dx = p.x1 + ((p.x2 - p.x1) - (c.x2 - c.x1)) * 0.5 - c.x1;
        else
            dx = p.x2 - c.x2;
        // The offset was measured in global coordinates, hence the scene variant of the move; y
        // stays 0.
        moveLayerBySceneOffset(child, point_d(dx, 0.0));
    }
}

} // namespace layout
} // namespace krel
