#include "plugins/calc/plugin/calc_nodes.h"

#include "plugins/calc/nodes/absolute_value_node.h"
#include "plugins/calc/nodes/arithmetic_node.h"
#include "plugins/calc/nodes/blend_color_node.h"
#include "plugins/calc/nodes/blend_number_node.h"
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

QVector<NodeInformation> calcNodeInfos()
{
    return {
        SpacingCalculatorNode::info(),
        GradientNode::info(),
        ColorVariantNode::info(),
        ColorFromHSVNode::info(),
        ColorToHSVNode::info(),
        BlendColorNode::info(),
        CompareNode::info(),
        InvertBoolNode::info(),
        MaskPatternNode::info(),
        NumbersToPointNode::info(),
        NumbersToTransformNode::info(),
        MathConstantsNode::info(),
        ArithmeticNode::info(),
        AbsoluteValueNode::info(),
        NegateNode::info(),
        PointArithmeticNode::info(),
        RandomNumberNode::info(),
        ClampNumberNode::info(),
        BlendNumberNode::info(),
        DistanceNode::info(),
        LookAtNode::info(),
        RemapNumberNode::info(),
        RoundNumberNode::info(),
        TrigonometryNode::info(),
        PointToNumbers::info(),
        NumberToTextNode::info(),
        PointOnPathNode::info(),
        OffsetPointNode::info(),
        QueryPointNode::info(),
        QuerySegmentNode::info(),
    };
}

} // namespace calc
} // namespace krel
