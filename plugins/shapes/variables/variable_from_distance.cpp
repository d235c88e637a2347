/*
 * Writes a number per point, span, segment or path that depends on its distance from the centre of
 * a target graphic. evaluateGraphic() finds that centre, fits the falloff curve to the distance
 * and value limits, then goes through the graphic and those nested in it and stores the curve's
 * value for each component. The positions come from componentPositions(), which is also open to
 * other nodes, as is its single-component counterpart. The remaining methods declare the
 * parameters, arrange them and preset them for a requested variable.
 */
#include "plugins/shapes/variables/variable_from_distance.h"

#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/port.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/curve_parameter.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/string_parameter.h"
#include "studio/parameters/variant_value.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_hierarchy_iterator.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace krel::shapes {

namespace {

// Adds half the extent to the lower edge: a box from 2 to 10 has its centre at 2 + 8 * 0.5 = 6.
point_d centreOf(const bounds_d& b)
{
    return point_d(b.x1 + (b.x2 - b.x1) * 0.5, b.y1 + (b.y2 - b.y1) * 0.5);
}

} // namespace

// The result is indexed like the component's variable entries, so the order of the loops matters.
// Spans are numbered straight through the segments: with 3 spans in the first segment, index 3 is
// the first span of the second.
std::vector<point_d> componentPositions(const Graphic& graphic, Component component)
{
    std::vector<point_d> positions;
    switch (component) {
    case SpanComponent:
        positions.reserve(std::size_t(graphic.spanCount));
        for (const Segment& segment : graphic.segments)
            for (const Span& span : segment.spans)
                positions.push_back(centreOf(span.bounds));
        break;
    case SegmentComponent:
        positions.reserve(graphic.segments.size());
        for (const Segment& segment : graphic.segments)
            positions.push_back(centreOf(segment.bounds));
        break;
    case PathComponent:
        positions.reserve(graphic.paths.size());
        for (const Path& path : graphic.paths)
            positions.push_back(centreOf(path.bounds));
        break;
    default:
        // Points are copied whole, so the caller's list does not depend on the graphic staying
        // unchanged.
        positions = graphic.points;
        break;
    }
    return positions;
}

// Must follow the same rule as componentPositions() for each kind, or single lookups would
// disagree with the full list. It avoids building that list for one position, and does not check
// the index.
point_d componentPosition(const Graphic& graphic, Component component, std::uint32_t index)
{
    switch (component) {
    case SpanComponent: return centreOf(graphic.spanAtIndex(index).bounds);
    case SegmentComponent: return centreOf(graphic.segments[index].bounds);
    case PathComponent: return centreOf(graphic.paths[index].bounds);
    default: return graphic.points[index];
    }
}

const QByteArray VariableFromDistance::IdType = QByteArrayLiteral("krel.plugin.node.variable_from_distance");

namespace {

constexpr ParameterRow VariableFromDistanceSheet[] = {
    {VariableFromDistance::ComponentParameter, common(39), 0, 0, IconButtons},
    {VariableFromDistance::NameParameter, common(36)},
    {VariableFromDistance::MinDistanceParameter, kindKey(".min_distance")},
    {VariableFromDistance::MaxDistanceParameter, kindKey(".max_distance")},
    {VariableFromDistance::MinValueParameter, kindKey(".min_value")},
    {VariableFromDistance::MaxValueParameter, kindKey(".max_value")},
    {VariableFromDistance::CurveParameterId, common(43)},
};

} // namespace

VariableFromDistance::VariableFromDistance()
    : ParameterSheetNode<MaskedVirudiModifierNode>(IdType, VariableFromDistanceSheet)
{
}

void VariableFromDistance::init()
{
    MaskedVirudiModifierNode::init();
    // Optional: without a target the graphic passes on unchanged.
    addDataPort(portWithEmptyData(DataGraphic, TargetInputPort, QStringLiteral("Target Input"), InputDirection,
                                  Port::Optional));
    // The chosen index goes through VariableSnippet::componentForIndex() in evaluateGraphic(), and
    // createVariable() sets it from componentIndex(), so the order of the entries has to match
    // both.
    addParameter(new OptionParameter(ComponentParameter,
                                     translatedOptions("krel.core.components_no_graphic",
                                                       {QStringLiteral("Points"), QStringLiteral("Spans"),
                                                        QStringLiteral("Segments"), QStringLiteral("Paths")}),
                                     0, ValueDirtyFlags, 1, DataOption));
    addParameter(new StringParameter(NameParameter, QString(), ValueDirtyFlags));
    addParameter(new DoubleParameter(MinDistanceParameter, 0.0, ValueDirtyFlags));
    addParameter(new DoubleParameter(MaxDistanceParameter, 100.0, ValueDirtyFlags));
    addParameter(new DoubleParameter(MinValueParameter, 0.0, ValueDirtyFlags));
    addParameter(new DoubleParameter(MaxValueParameter, 1.0, ValueDirtyFlags));
    addParameter(new CurveParameter(CurveParameterId, ValueDirtyFlags));
}

bool VariableFromDistance::setParameterValue(const unsigned int& id, const QVariant& value)
{
    return MaskedVirudiModifierNode::setParameterValue(id, value);
}

// The node's own group is added first and the base class's rows follow. Without a cache only the
// base class is asked.
void VariableFromDistance::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (cache)
        addIdsGroup(cache, layout, IdType,
                    {NameParameter, ComponentParameter, CurveParameterId, MinDistanceParameter, MaxDistanceParameter,
                     MinValueParameter, MaxValueParameter});
    MaskedVirudiModifierNode::layoutModifierParameters(cache, layout);
}

void VariableFromDistance::createVariable(const GraphicMask& mask, const QString& name, Component component,
                                          VariableType type)
{
    Q_UNUSED(type)
    setParameterValue(NameParameter, name);
    setParameterValue(MaskParameterId, QVariant::fromValue(mask));
    // A negative index means the component has no entry in the option list; the node then falls
    // back to entry 0, Points.
    const int index = VariableSnippet::componentIndex(component);
    setParameterValue(ComponentParameter, index < 0 ? 0 : index);
}

// Changes the graphic in place. The mask arguments are not consulted here, so the loop below
// covers all components of the chosen kind. The early returns come before any variable is
// requested, which leaves the graphic as it was.
void VariableFromDistance::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                           GraphicMask& output, const EvaluationContext& context) const
{
    Q_UNUSED(input)
    Q_UNUSED(output)
    Q_UNUSED(context)
    const Component component = VariableSnippet::componentForIndex(cache->integerValue(ComponentParameter));
    // With nothing connected the target is the port's empty graphic: it has
    // no centre, so nothing is measured and the graphic passes unchanged.
    const auto* target = static_cast<const Graphic*>(cache->data(TargetInputPort, 0));
    if (!target || !target->bounds.isValid())
        return;
    const bounds_d& b = target->bounds;
    const point_d centre(b.x1 + (b.x2 - b.x1) * 0.5, b.y1 + (b.y2 - b.y1) * 0.5);
    // Bounds can count as valid and still hold infinite or NaN edges; with such a centre no
    // distance would be usable.
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y))
        return;

    FalloffCurve curve = variantAs(cache->value(CurveParameterId), FalloffCurve());
    double minDistance = cache->doubleValue(MinDistanceParameter);
    double maxDistance = cache->doubleValue(MaxDistanceParameter);
    double minValue = cache->doubleValue(MinValueParameter);
    double maxValue = cache->doubleValue(MaxValueParameter);
    // Puts the limits in rising order before they become the curve's box. Distances entered as 100
    // and 0 act as 0 and 100. The same holds for the values, so exchanging Min and Max value does
    // not reverse the falloff.
    if (minDistance > maxDistance)
        std::swap(minDistance, maxDistance);
    if (maxValue < minValue)
        std::swap(minValue, maxValue);
    // The box has distance on its horizontal axis and value on its vertical one. For a curve that
    // rises in a straight line, limits of 0 to 100 and 0 to 1 would turn a distance of 25 into
    // 0.25.
    curve.setValueBounds(bounds_d(minDistance, minValue, maxDistance, maxValue));

    const std::string name = cache->stringValue(NameParameter).toStdString();
    for (const GraphicHierarchyIterator::Entry& entry : GraphicHierarchyIterator(*graphic)) {
        Graphic* g = entry.graphic;
        // Requested for each nested graphic separately, with 0 as the default, because every
        // graphic holds variables and components of its own.
        auto* variable = g->variable<double, VariableDouble>(name, component, 0.0);
        const std::vector<point_d> positions = componentPositions(*g, component);
        // The shorter of the two lengths bounds the loop, so a variable whose size differs from
        // the component count is not overrun.
        const std::size_t count = std::min(positions.size(), variable->items.size());
        for (std::size_t i = 0; i < count; ++i) {
            // hypot() avoids the overflow that squaring large offsets could cause. Offsets of 3
            // and 4 give a distance of 5.
            const double d = std::hypot(positions[i].x - centre.x, positions[i].y - centre.y);
            const double v = curve.value(d);
            // Equal distances, or a component far out of range, divide by
            // zero in the curve; such an entry keeps what it held.
            if (std::isfinite(v))
                variable->items[i] = v;
        }
    }
}

} // namespace krel::shapes
