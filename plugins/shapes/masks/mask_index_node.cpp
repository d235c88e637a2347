/*
 * Selects a single component by its number in the graphic. Evaluation empties the mask, sets the
 * kind from the option and then marks the one index, so nothing selected earlier remains in the
 * result.
 */
#include "plugins/shapes/masks/mask_index_node.h"

#include "plugins/shapes/masks/mask_node_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/integer_parameter.h"

#include "kernel/graphic/graphic.h"

namespace krel::shapes {

const QByteArray MaskIndexNode::IdType = QByteArrayLiteral("krel.plugin.node.mask_index");

namespace {

constexpr ParameterRow MaskIndexSheet[] = {
    {MaskIndexNode::ComponentTypeParameter, kindKey(".type")},
    {MaskIndexNode::IndexParameter, kindKey(".index")},
};

} // namespace

MaskIndexNode::MaskIndexNode() : SheetMaskNode<VirudiMaskGeneratorNode>(IdType, MaskIndexSheet) {}

void MaskIndexNode::addOwnParameters()
{
    addParameter(componentOption(ComponentTypeParameter, IdType, false));
    addParameter(IntegerParameter::createBoundedMin(IndexParameter, 0, 0, ValueDirtyFlags));
}

// The index is applied to the top graphic's mask alone, without walking nested graphics. The
// parameter's minimum is 0, but a negative value can still arrive through a connection. It then
// leaves an empty mask, since converting -1 to unsigned would give 4294967295.
void MaskIndexNode::evaluateGraphic(Graphic* graphic, NodeCache* cache, GraphicMask& mask,
                                    const EvaluationContext& context) const
{
    Q_UNUSED(context)
    mask.clear();
    // Unknown options read as points here, unlike the other mask kinds.
    mask.component = componentOfOption(cache->integerValue(ComponentTypeParameter), PointComponent);
    const int index = cache->integerValue(IndexParameter);
    if (index >= 0)
        mask.maskForGraphic(*graphic).setIndex(unsigned(index), true);
}

} // namespace krel::shapes
