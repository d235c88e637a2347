/*
 * Collects the registration records of the plug-in's node kinds in one list. The plug-in's
 * initialize calls calcNodeInfos and registers the records one after another, so a kind missing
 * from the list is not registered there. Adding a kind takes its header above and an entry below.
 */
#include "plugins/calc/plugin/calc_nodes.h"

#include "plugins/calc/nodes/absolute_value_node.h"
#include "plugins/calc/nodes/arithmetic_node.h"
#include "plugins/calc/nodes/blend_color_node.h"
#include "plugins/calc/nodes/blend_number_node.h"
#include "plugins/calc/nodes/calc_node_support.h"
#include "plugins/calc/nodes/clamp_number_node.h"
#include "plugins/calc/nodes/color_from_hsv_node.h"
#include "plugins/calc/nodes/color_to_hsv_node.h"
#include "plugins/calc/nodes/color_variant_node.h"
#include "plugins/calc/nodes/compare_node.h"
#include "plugins/calc/nodes/distance_node.h"
#include "plugins/calc/nodes/gradient_node.h"
#include "plugins/calc/nodes/invert_bool_node.h"
#include "plugins/calc/nodes/look_at_node.h"
#include "plugins/calc/nodes/mask_pattern_node.h"
#include "plugins/calc/nodes/math_constants_node.h"
#include "plugins/calc/nodes/negate_node.h"
#include "plugins/calc/nodes/number_to_text_node.h"
#include "plugins/calc/nodes/numbers_to_point_node.h"
#include "plugins/calc/nodes/numbers_to_transform_node.h"
#include "plugins/calc/nodes/offset_point_node.h"
#include "plugins/calc/nodes/point_arithmetic_node.h"
#include "plugins/calc/nodes/point_on_path_node.h"
#include "plugins/calc/nodes/point_to_numbers.h"
#include "plugins/calc/nodes/query_point_node.h"
#include "plugins/calc/nodes/query_segment_node.h"
#include "plugins/calc/nodes/random_number_node.h"
#include "plugins/calc/nodes/remap_number_node.h"
#include "plugins/calc/nodes/round_number_node.h"
#include "plugins/calc/nodes/spacing_calculator_node.h"
#include "plugins/calc/nodes/trigonometry_node.h"

namespace krel {
namespace calc {

// Builds the list afresh on each call and returns it by value, so the caller owns its copy and no
// state is shared between calls. The node classes appear only as template arguments or through
// their static info.
QVector<NodeInformation> calcNodeInfos()
{
    // Most kinds have the common record and differ only in their group;
    // the others make their own.
    using C = NodeInformation::NodeCategoryIds;
    // The sequence is significant: registration follows it and the menus keep it, so moving an
    // entry moves the kind for the user. That is why the entries are not sorted by category, and
    // kinds with their own info stand among the others. parameterKindInfo takes a single category;
    // a kind that needs more, as SpacingCalculatorNode does with its three categories and
    // library-only menu, supplies info instead.
    return {
        SpacingCalculatorNode::info(),
        parameterKindInfo<GradientNode>(C::Color),
        parameterKindInfo<ColorVariantNode>(C::Color),
        parameterKindInfo<ColorFromHSVNode>(C::Color),
        parameterKindInfo<ColorToHSVNode>(C::Color),
        parameterKindInfo<BlendColorNode>(C::Color),
        parameterKindInfo<CompareNode>(C::Math),
        parameterKindInfo<InvertBoolNode>(C::Math),
        MaskPatternNode::info(),
        parameterKindInfo<NumbersToPointNode>(C::Conversion),
        parameterKindInfo<NumbersToTransformNode>(C::Conversion),
        parameterKindInfo<MathConstantsNode>(C::Math),
        parameterKindInfo<ArithmeticNode>(C::Math),
        parameterKindInfo<AbsoluteValueNode>(C::Math),
        parameterKindInfo<NegateNode>(C::Math),
        parameterKindInfo<PointArithmeticNode>(C::Math),
        parameterKindInfo<RandomNumberNode>(C::Math),
        parameterKindInfo<ClampNumberNode>(C::Math),
        parameterKindInfo<BlendNumberNode>(C::Math),
        parameterKindInfo<DistanceNode>(C::Math),
        parameterKindInfo<LookAtNode>(C::Math),
        parameterKindInfo<RemapNumberNode>(C::Math),
        parameterKindInfo<RoundNumberNode>(C::Math),
        parameterKindInfo<TrigonometryNode>(C::Math),
        parameterKindInfo<PointToNumbers>(C::Conversion),
        parameterKindInfo<NumberToTextNode>(C::Conversion),
        PointOnPathNode::info(),
        parameterKindInfo<OffsetPointNode>(C::Math),
        QueryPointNode::info(),
        QuerySegmentNode::info(),
    };
}

} // namespace calc
} // namespace krel
