/*
 * Applies the mask's own grow or shrink operation once per step, with the sign of one parameter
 * choosing between them. Each pass starts from the result of the one before, so the selection
 * spreads or recedes step by step.
 */
#include "plugins/shapes/masks/mask_grow_and_shrink_node.h"

#include "plugins/shapes/masks/mask_node_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/integer_parameter.h"

#include "kernel/graphic/graphic.h"

#include <algorithm>

namespace krel::shapes {

const QByteArray MaskGrowAndShrinkNode::IdType = QByteArrayLiteral("krel.plugin.node.mask_grow_and_shrink");

namespace {

constexpr ParameterRow MaskGrowAndShrinkSheet[] = {
    {MaskGrowAndShrinkNode::StepsParameter, kindKey(".steps")},
};

} // namespace

MaskGrowAndShrinkNode::MaskGrowAndShrinkNode()
    : SheetMaskNode<VirudiMaskModifierNode>(IdType, MaskGrowAndShrinkSheet)
{
}

void MaskGrowAndShrinkNode::addOwnParameters()
{
    addParameter(IntegerParameter::createBounded(StepsParameter, 1, -100, 100, ValueDirtyFlags));
}

void MaskGrowAndShrinkNode::evaluateGraphic(Graphic* graphic, NodeCache* cache, GraphicMask& mask,
                                            const EvaluationContext& context) const
{
    Q_UNUSED(context)
    // A value delivered by a connection skips the parameter's bounds.
    const int steps = std::clamp(cache->integerValue(StepsParameter), -100, 100);
    // At most one of the two loops runs: 3 grows three times, -2 skips this loop and shrinks
    // twice, and 0 leaves the mask as it came. The clamp above also makes negating the steps free
    // of overflow.
    for (int i = 0; i < steps; ++i)
        mask.grow(graphic);
    for (int i = 0; i < -steps; ++i)
        mask.shrink(graphic);
}

} // namespace krel::shapes
