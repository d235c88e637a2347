#include "plugins/calc/calc_nodes.h"

#include "plugins/calc/absolute_value_node.h"
#include "plugins/calc/arithmetic_node.h"
#include "plugins/calc/blend_number_node.h"
#include "plugins/calc/clamp_number_node.h"
#include "plugins/calc/compare_node.h"
#include "plugins/calc/invert_bool_node.h"
#include "plugins/calc/math_constants_node.h"
#include "plugins/calc/negate_node.h"
#include "plugins/calc/number_to_text_node.h"
#include "plugins/calc/random_number_node.h"
#include "plugins/calc/remap_number_node.h"
#include "plugins/calc/round_number_node.h"
#include "plugins/calc/spacing_calculator_node.h"
#include "plugins/calc/trigonometry_node.h"

namespace krel {

QVector<NodeInformation> calcNodeInfos()
{
    // The colour, point, transform, query and mask-pattern kinds take
    // their places between these as they are built.
    return {
        SpacingCalculatorNode::info(),
        CompareNode::info(),
        InvertBoolNode::info(),
        MathConstantsNode::info(),
        ArithmeticNode::info(),
        AbsoluteValueNode::info(),
        NegateNode::info(),
        RandomNumberNode::info(),
        ClampNumberNode::info(),
        BlendNumberNode::info(),
        RemapNumberNode::info(),
        RoundNumberNode::info(),
        TrigonometryNode::info(),
        NumberToTextNode::info(),
    };
}

} // namespace krel
