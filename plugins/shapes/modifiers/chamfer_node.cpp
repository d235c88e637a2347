/*
 * Turns the node's parameters into a configured GraphicChamfer, runs it on the masked part of the
 * graphic and lets a canvas drag set the absolute amount. evaluateGraphic picks the distance from
 * one of three sources: a named variable first, otherwise the absolute or the relative amount, as
 * the amount mode says. The layout follows the same amount mode, so the amount row on show is the
 * one evaluation would read. ChamferModifier writes to the node through setParameterValue while
 * the pointer moves.
 */
#include "plugins/shapes/modifiers/chamfer_node.h"

#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/variable_parameter.h"

#include "kernel/editing/graphic_chamfer.h"
#include "kernel/graphic/graphic.h"

#include <cmath>

namespace krel::shapes {

const QByteArray ChamferNode::IdType = QByteArrayLiteral("krel.plugin.node.chamfer");

namespace {

constexpr ParameterRow ChamferSheet[] = {
    {ChamferNode::ModeParameter, kindKey(".mode")},
    {ChamferNode::AmountModeParameter, kindKey(".amount_mode")},
    {ChamferNode::AmountVariableParameter, kindKey(".amount_var")},
    {ChamferNode::AmountParameter, kindKey(".amount"), LengthUnits},
    {ChamferNode::RelativeAmountParameter, plain("Relative Amount"), RatioUnits},
    {ChamferNode::KeepPointsParameter, kindKey(".keep_points")},
};

} // namespace

ChamferNode::ChamferNode() : ParameterSheetNode<MaskedVirudiModifierNode>(IdType, ChamferSheet) {}

void ChamferNode::addOwnParameters()
{
    addParameter(new OptionParameter(ModeParameter,
                                     translatedOptions(IdType + ".modes",
                                                       {QStringLiteral("Straight"), QStringLiteral("Curved"),
                                                        QStringLiteral("Arc")}),
                                     0, LayoutDirtyFlags));
    // The stored index is compared with RelativeAmount (0) and AbsoluteAmount (1), so the names
    // must keep this order. The layout flags are needed because a change swaps one amount row for
    // the other.
    addParameter(new OptionParameter(AmountModeParameter,
                                     translatedOptions(IdType + ".amount_modes",
                                                       {QStringLiteral("Relative"), QStringLiteral("Absolute")}),
                                     RelativeAmount, LayoutDirtyFlags));
    // The value starts empty; "chamfer" is what the variable view proposes
    // for a newly attached variable generator.
    addParameter(new VariableParameter(AmountVariableParameter, VariableDouble, PointComponent,
                                       VariableParameter::DefaultInputPort, QStringLiteral("chamfer"), QString(),
                                       ValueDirtyFlags));
    // The absolute amount is bounded only from below, as its useful maximum depends on the
    // graphic; the relative one is a percentage held between 0 and 100.
    addParameter(DoubleParameter::createBoundedMin(AmountParameter, 4, 0.0, ValueDirtyFlags));
    addParameter(DoubleParameter::createBounded(RelativeAmountParameter, 25, 0.0, 100.0, ValueDirtyFlags));
    addParameter(new BoolParameter(KeepPointsParameter, false, ValueDirtyFlags));
}

void ChamferNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    // Only the amount the mode reads is shown; both stay stored.
    if (cache)
        addIdsGroup(cache, layout, IdType,
                    {ModeParameter, AmountModeParameter,
                     cache->integerValue(AmountModeParameter) == AbsoluteAmount ? AmountParameter
                                                                               : RelativeAmountParameter,
                     AmountVariableParameter, KeepPointsParameter});
    // The inherited rows come after the node's own group, and are requested even when there is no
    // cache.
    MaskedVirudiModifierNode::layoutModifierParameters(cache, layout);
}

bool ChamferNode::setParameterValue(const unsigned int& id, const QVariant& value)
{
    return MaskedVirudiModifierNode::setParameterValue(id, value);
}

void ChamferNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                                  const EvaluationContext&) const
{
    // Emptied before the chamfer gets it as its result mask, so that no earlier selection lingers
    // in it.
    output.clear();
    const int amountMode = cache->integerValue(AmountModeParameter);
    // The relative amount is stored as a percentage and passed on as a fraction: the default 25
    // becomes 0.25, while an absolute 4 stays 4. Any mode index other than AbsoluteAmount counts
    // as relative, here and in amountMode below, so the number and its meaning agree.
    const double amount = amountMode == AbsoluteAmount ? cache->doubleValue(AmountParameter)
                                                       : cache->doubleValue(RelativeAmountParameter) / 100.0;
    // The settings are fields of this object, so they must be filled in before either chamfer
    // call. Both calls receive a copy of the input mask.
    GraphicChamfer chamfer(*graphic);
    chamfer.amountMode = amountMode == AbsoluteAmount ? 1 : 0;
    chamfer.mode = cache->integerValue(ModeParameter);
    chamfer.keepPoints = cache->boolValue(KeepPointsParameter);
    // The type of the second argument selects the overload: a string names a variable, a double is
    // one distance for all corners.
    const std::string name = cache->stringValue(AmountVariableParameter).toUtf8().toStdString();
    // A named variable gives every point its own distance and wins over the
    // constant amount.
    if (!name.empty())
        chamfer.chamfer(GraphicMask(input), name, &output);
    else
        chamfer.chamfer(GraphicMask(input), amount, &output);
}

// The press has nothing to record, since the context of each move already carries the delta from
// the press point.
int ChamferModifier::mousePressEvent(const ToolContext&)
{
    return 1;
}

void ChamferModifier::mouseMoveEvent(const ToolContext& context)
{
    // Only the length of the drag counts, not its direction: a delta of (3, -4) gives 5. The value
    // cannot be negative, which suits the parameter's lower bound of 0, and dragging back to the
    // press point returns it to 0.
    const point_d d = context.sceneDeltaFromPress;
    const double x = std::sqrt(d.x * d.x + d.y * d.y);
    // The node can be absent during a drag; the feedback text is shown all the same.
    if (node())
        node()->setParameterValue(ChamferNode::AmountParameter, x);
    CreateToolFeedback(QStringLiteral("Chamfer: ") + QString::number(x, 'g', 6));
}

// The amount was already written during the moves, so the release only has the feedback text to
// clear.
int ChamferModifier::mouseReleaseEvent(const ToolContext&)
{
    ClearToolFeedback();
    return 2;
}

} // namespace krel::shapes
