/*
 * Gathers the registration records of the plug-in's node kinds into one vector by calling the
 * static info() of each listed kind. The plug-in's initialize() walks that vector and registers
 * the records one after another. A record such as AbsoluteValueNode's carries a factory for making
 * nodes later, so the list describes kinds and holds no nodes itself.
 */
#include "plugins/calc/calc_nodes.h"

#include "plugins/calc/absolute_value_node.h"
#include "plugins/calc/arithmetic_node.h"
#include "plugins/calc/blend_color_node.h"
#include "plugins/calc/blend_number_node.h"
#include "plugins/calc/clamp_number_node.h"
#include "plugins/calc/color_from_hsv_node.h"
#include "plugins/calc/color_to_hsv_node.h"
#include "plugins/calc/color_variant_node.h"
#include "plugins/calc/compare_node.h"
#include "plugins/calc/distance_node.h"
#include "plugins/calc/gradient_node.h"
#include "plugins/calc/invert_bool_node.h"
#include "plugins/calc/look_at_node.h"
#include "plugins/calc/mask_pattern_node.h"
#include "plugins/calc/math_constants_node.h"
#include "plugins/calc/negate_node.h"
#include "plugins/calc/number_to_text_node.h"
#include "plugins/calc/numbers_to_point_node.h"
#include "plugins/calc/numbers_to_transform_node.h"
#include "plugins/calc/offset_point_node.h"
#include "plugins/calc/point_arithmetic_node.h"
#include "plugins/calc/point_on_path_node.h"
#include "plugins/calc/point_to_numbers.h"
#include "plugins/calc/query_point_node.h"
#include "plugins/calc/query_segment_node.h"
#include "plugins/calc/random_number_node.h"
#include "plugins/calc/remap_number_node.h"
#include "plugins/calc/round_number_node.h"
#include "plugins/calc/spacing_calculator_node.h"
#include "plugins/calc/trigonometry_node.h"

namespace krel {

// Every call builds a new vector that belongs to the caller. An info() such as AbsoluteValueNode's
// reads the static IdType defined in that kind's own source file, so call this only once static
// initialisation is over, as initialize() does.
QVector<NodeInformation> calcNodeInfos()
{
    // initialize() registers what stands here and nothing else, in this order. A new kind
    // therefore needs an entry in this list as well as its include above.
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

} // namespace krel
