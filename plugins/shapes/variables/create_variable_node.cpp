/*
 * Gives each element of a variable its value from the node's parameters. The three evaluate
 * methods are independent: the double and integer ones share fillNumericVariable, which writes a
 * constant or samples a curve, and the colour one samples a gradient. Both kinds of sampling use
 * the same walk along segments, or else spread positions over an index range. None of them resizes
 * the variable's items or reads the mask passed in. The parameter set has two formats, and
 * readFromStream brings the older one up to date by adding the interpolation choice.
 */
#include "plugins/shapes/variables/create_variable_node.h"

#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/curve_parameter.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/falloff_curve.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/value_parameter.h"

#include "kernel/graphic/graphic.h"
#include "kernel/paint/gradient.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace krel::shapes {

namespace {

// Every point a walk along each segment reaches, with its place along the
// segment from 0 to 1: the first span's start, then each span's end. A
// closed segment reaches its first point again at 1. A segment without
// length keeps every point at 0 rather than dividing by zero.
template <class Visit>
void forEachPointAlongSegments(const Graphic& graphic, Visit&& visit)
{
    for (const Segment& segment : graphic.segments) {
        if (segment.spans.empty())
            continue;
        // The length is tested once for the whole segment, because an infinite or NaN length would
        // spoil every position just as zero would.
        const double length = segment.length;
        const bool measurable = length > 0.0 && std::isfinite(length);
        double along = 0.0;
        // Spans of length 1 and 3 in a segment of length 4 give the positions 0, 0.25 and 1. On a
        // closed segment the first point is visited twice, so a visitor that simply assigns leaves
        // it with the value for 1, not for 0.
        visit(segment.spans.front().startPoint, 0.0);
        for (const Span& span : segment.spans) {
            along += span.length;
            visit(span.endPoint, measurable ? along / length : 0.0);
        }
    }
}

// The curve of the node with its output stretched between the two bounds,
// whichever of them is the larger.
FalloffCurve createVariableCurve(NodeCache* cache)
{
    // A stored value that is missing or of another type falls back to a default curve, so
    // evaluation goes on without an error.
    const QVariant stored = cache->value(CreateVariableNode::CurveParameterId);
    FalloffCurve curve = stored.canConvert<FalloffCurve>() ? stored.value<FalloffCurve>() : FalloffCurve();
    const double a = cache->doubleValue(CreateVariableNode::Bound1Parameter);
    const double b = cache->doubleValue(CreateVariableNode::Bound2Parameter);
    // Sorting the bounds means that swapping them does not flip the curve: 5 and 2 give the same
    // output range, 2 to 5, as 2 and 5.
    curve.setValueBounds(bounds_d(0.0, std::min(a, b), 1.0, std::max(a, b)));
    return curve;
}

// A curve value as a whole number, halves away from zero; values beyond
// the integer range saturate and NaN becomes 0, since converting them
// directly is undefined.
double roundedCurveValue(double v)
{
    return std::round(v);
}
// The unnamed int only selects this overload; its value is not used.
int roundedCurveValue(double v, int)
{
    const double r = std::round(v);
    // NaN has to be caught first: it fails both range comparisons below and would otherwise reach
    // the cast.
    if (std::isnan(r))
        return 0;
    if (r >= 2147483647.0)
        return 2147483647;
    if (r <= -2147483648.0)
        return -2147483647 - 1;
    return int(r);
}

// For int the flag is ignored, since the value has to become whole anyway. For other types the
// flag decides: 2.5 stays 2.5 without it and becomes 3 with it.
template <class T>
T curveElement(double v, bool round)
{
    if constexpr (std::is_same_v<T, int>)
        return roundedCurveValue(v, 0);
    else
        return round ? roundedCurveValue(v) : v;
}

// Drops a write past the end. The callers pass point indices taken from the graphic, while the
// size of items is set elsewhere, so the two need not agree.
template <class T>
void setVariableElement(std::vector<T>& items, std::uint32_t index, const T& value)
{
    if (index < items.size())
        items[index] = value;
}

// Fills a numeric variable: the constant, or the curve by the chosen
// interpolation; `roundAlong` brings the values along segments, and
// "Total Points" always brings every curve value to a whole number.
template <class T>
void fillNumericVariable(std::vector<T>& items, const Graphic& graphic, NodeCache* cache, T constant, bool roundAlong)
{
    // The constant overwrites all elements, and the interpolation choice is not read at all in
    // this case.
    if (!cache->boolValue(CreateVariableNode::UseCurveParameter)) {
        std::fill(items.begin(), items.end(), constant);
        return;
    }
    const FalloffCurve curve = createVariableCurve(cache);
    const int interpolation = cache->integerValue(CreateVariableNode::InterpolationParameter);
    // Only points that lie on a span are written here; the other elements keep what they held
    // before. An interpolation value that matches neither branch leaves the whole variable as it
    // was.
    if (interpolation == CreateVariableNode::SegmentLength) {
        forEachPointAlongSegments(graphic, [&](std::uint32_t point, double position) {
            setVariableElement(items, point, curveElement<T>(curve.value(position), roundAlong));
        });
    } else if (interpolation == CreateVariableNode::TotalPoints) {
        // The count is that of the graphic's points, not of the items. Position is i / n, so four
        // points sample the curve at 0, 0.25, 0.5 and 0.75. With no points the loop does not run,
        // and nothing is divided by zero.
        const std::size_t n = graphic.points.size();
        for (std::size_t i = 0; i < n; ++i)
            setVariableElement(items, std::uint32_t(i), curveElement<T>(curve.value(double(i) / double(n)), true));
    }
}

Gradient createVariableGradient(NodeCache* cache)
{
    const QVariant stored = cache->value(CreateVariableNode::GradientParameterId);
    return stored.canConvert<Gradient>() ? stored.value<Gradient>() : Gradient();
}

} // namespace

const QByteArray CreateVariableNode::IdType = QByteArrayLiteral("krel.plugin.node.create_variable");

namespace {

constexpr ParameterRow CreateVariableSheet[] = {
    {CreateVariableNode::ValueParameter, common(9)},
    {CreateVariableNode::UseCurveParameter, kindKey(".use_curve")},
    {CreateVariableNode::Bound1Parameter, common(41)},
    {CreateVariableNode::Bound2Parameter, common(42)},
    {CreateVariableNode::CurveParameterId, common(43)},
    {CreateVariableNode::GradientParameterId, common(22)},
    {CreateVariableNode::InterpolationParameter, plain("Interpolation")},
};

} // namespace

// The version set here is the one readFromStream compares against, so a change to the parameter
// set needs a higher FormatVersion and a matching branch there.
CreateVariableNode::CreateVariableNode() : ParameterSheetNode<VirudiVariableGeneratorNode>(IdType, CreateVariableSheet)
{
    setVersion(FormatVersion);
}

void CreateVariableNode::addOwnParameters()
{
    addParameter(new DoubleParameter(ValueParameter, 1.0, ValueDirtyFlags, 1, DataDecimal));
    // This switch has layout flags because layoutParameters shows different rows for each of its
    // states; the other parameters added here change values only.
    addParameter(new BoolParameter(UseCurveParameter, false, LayoutDirtyFlags));
    addParameter(new DoubleParameter(Bound1Parameter, 0.0, ValueDirtyFlags, 1, DataDecimal));
    addParameter(new DoubleParameter(Bound2Parameter, 1.0, ValueDirtyFlags, 1, DataDecimal));
    addParameter(new CurveParameter(CurveParameterId, FalloffCurve(), ValueDirtyFlags));
    addParameter(new GradientParameter(GradientParameterId, Gradient(), ValueDirtyFlags));
    // Added through the helper so that new nodes and nodes read from the first format get an
    // identical parameter.
    addInterpolationParameter();
}

// May be called repeatedly: it does nothing once the parameter exists, so readFromStream can call
// it whatever the constructor or the base has already added.
void CreateVariableNode::addInterpolationParameter()
{
    // Asked by value: a lookup of a missing parameter logs it as a fault.
    if (parameterValue(InterpolationParameter).isValid())
        return;
    // The position of each text is the stored value, so the list has to stay in the order of the
    // Interpolation enum.
    addParameter(new OptionParameter(InterpolationParameter,
                                     {QStringLiteral("Segment Length"), QStringLiteral("Total Points")},
                                     SegmentLength, ValueDirtyFlags));
}

// The base has to read first, because the helper decides by looking at which parameters are
// present after the read.
void CreateVariableNode::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    VirudiVariableGeneratorNode::readFromStream(stream, info);
    // The first format had no interpolation choice: its curves ran along
    // the segments.
    if (info.nodeVersion <= 1)
        addInterpolationParameter();
}

bool CreateVariableNode::setParameterValue(const unsigned int& id, const QVariant& value)
{
    return VirudiVariableGeneratorNode::setParameterValue(id, value);
}

void CreateVariableNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    VirudiVariableGeneratorNode::layoutParameters(cache, layout);
    // Returning before the group is allocated matters, since only the layout can receive it.
    if (!layout)
        return;
    auto* group = new ParameterViewGroup(cache, translateString(IdType));
    // Types 0 and 1 are the numeric ones and share the constant and curve rows; anything above
    // takes the gradient rows, whatever the curve switch says. Without a cache the type counts as
    // 0 and the curve as off, which shows the switch and the constant.
    const int type = cache ? cache->integerValue(VariableTypeParameter) : 0;
    const bool curve = cache && cache->boolValue(UseCurveParameter);
    if (type > 1) {
        group->addParameter(GradientParameterId);
        group->addParameter(InterpolationParameter);
    } else if (!curve) {
        group->addParameter(UseCurveParameter);
        group->addParameter(ValueParameter);
    } else {
        for (unsigned int row : {UseCurveParameter, Bound1Parameter, Bound2Parameter, CurveParameterId,
                                 InterpolationParameter})
            group->addParameter(row);
    }
    layout->addGroup(group);
}

void CreateVariableNode::evaluateDouble(Variable<double, VariableDouble>* variable, Component, Graphic* graphic,
                                        const GraphicMask&, NodeCache* cache) const
{
    if (!variable || !graphic || !cache)
        return;
    fillNumericVariable<double>(variable->items, *graphic, cache, cache->doubleValue(ValueParameter), false);
}

// The constant is read as an integer, while curve values are rounded and saturated by
// curveElement.
void CreateVariableNode::evaluateInteger(Variable<int, VariableInt>* variable, Component, Graphic* graphic,
                                         const GraphicMask&, NodeCache* cache) const
{
    if (!variable || !graphic || !cache)
        return;
    fillNumericVariable<int>(variable->items, *graphic, cache, cache->integerValue(ValueParameter), true);
}

// Colours have no constant branch: the gradient is always sampled, and the curve switch is not
// consulted.
void CreateVariableNode::evaluateColor(Variable<Color, VariableColor>* variable, Component, Graphic* graphic,
                                       const GraphicMask&, NodeCache* cache) const
{
    if (!variable || !graphic || !cache)
        return;
    const Gradient gradient = createVariableGradient(cache);
    std::vector<Color>& items = variable->items;
    const int interpolation = cache->integerValue(InterpolationParameter);
    if (interpolation == SegmentLength) {
        forEachPointAlongSegments(*graphic, [&](std::uint32_t point, double position) {
            setVariableElement(items, point, gradient.colorAtPosition(position));
        });
    } else if (interpolation == TotalPoints) {
        // Here the range is the variable's own items, and both ends of the gradient are reached:
        // five elements sample it at 0, 0.25, 0.5, 0.75 and 1.
        const std::size_t n = items.size();
        // A single element takes the gradient's start, not 0 / 0.
        for (std::size_t i = 0; i < n; ++i)
            items[i] = gradient.colorAtPosition(n > 1 ? double(i) / double(n - 1) : 0.0);
    }
}

} // namespace krel::shapes
