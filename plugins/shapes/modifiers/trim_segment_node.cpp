/*
 * Trims the selected segments of each graphic to a start and end fraction, using a per-point
 * growth variable where the graphic has one. The selection is first turned into a segment mask,
 * then walked graphic by graphic: indices are gathered in a shared list, handed to a
 * SegmentTrimmer in one call and cleared for the next graphic. Reading a first-format record adds
 * the growth parameter it lacks.
 */
#include "plugins/shapes/modifiers/trim_segment_node.h"

#include "plugins/shapes/plugin/mask_component_iterator.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/variable_parameter.h"

#include "kernel/editing/segment_trimmer.h"
#include "kernel/graphic/graphic.h"

#include <cmath>
#include <string>
#include <vector>

namespace krel::shapes {

const QByteArray TrimSegmentNode::IdType = QByteArrayLiteral("krel.plugin.node.trim_segment");

namespace {

constexpr ParameterRow TrimSegmentSheet[] = {
    {TrimSegmentNode::StartParameter, plain("Start"), RatioUnits},
    {TrimSegmentNode::EndParameter, plain("End"), RatioUnits},
    {TrimSegmentNode::GrowthVariableParameter, plain("Growth Variable")},
};

} // namespace

TrimSegmentNode::TrimSegmentNode() : SheetModifierNode(IdType, TrimSegmentSheet)
{
    // readFromStream compares a record's version with this numbering to decide whether the growth
    // parameter has to be added.
    setVersion(FormatVersion);
}

void TrimSegmentNode::addOwnParameters()
{
    // With the defaults of 20 and 100 a new node cuts off the first fifth of each selected segment
    // and keeps the rest.
    addParameter(DoubleParameter::createBounded(StartParameter, 20, 0.0, 100.0, ValueDirtyFlags));
    addParameter(DoubleParameter::createBounded(EndParameter, 100.0, 0.0, 100.0, ValueDirtyFlags));
    addParameter(new VariableParameter(GrowthVariableParameter, VariableDouble, PointComponent, InputPort,
                                       QStringLiteral("growth"), QString(), ValueDirtyFlags));
}

void TrimSegmentNode::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    // The base class reads first, so the check below sees which parameters the record brought
    // along and adds none twice.
    MaskedVirudiModifierNode::readFromStream(stream, info);
    // First-format records have no growth variable; the one added has no
    // port and proposes no name, as those records were made.
    if (info.nodeVersion <= 1 && !parameter(GrowthVariableParameter))
        addParameter(new VariableParameter(GrowthVariableParameter, VariableDouble, PointComponent,
                                           VariableParameter::DefaultInputPort, QString(), QString(),
                                           ValueDirtyFlags));
}

void TrimSegmentNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask&,
                                      const EvaluationContext&) const
{
    GraphicMask segments = input.converted(*graphic, SegmentComponent);
    // Nothing selected trims every segment.
    segments.fillIfEmpty(graphic, true);
    // Percentages as fractions kept to six decimals, so that values typed
    // alike compare alike (std::round rounds halves away from zero).
    const auto fraction = [](double percent) { return std::round(percent * 10000.0) / 1000000.0; };
    // For example, 33.33333 percent becomes 333333.3, rounds to 333333 and ends as 0.333333.
    const double start = fraction(cache->doubleValue(StartParameter));
    const double end = fraction(cache->doubleValue(EndParameter));
    const std::string name = cache->stringValue(GrowthVariableParameter).toUtf8().toStdString();

    std::vector<std::uint32_t> indices;
    walkSelection<SegmentComponent>(
        segments, *graphic, [&](Graphic&, std::uint32_t index) { indices.push_back(index); },
        [&](Graphic& h) {
            // The lookup is made in each graphic by itself. An empty name, or a graphic without
            // that variable, leaves the pointer null and selects the trim without growth.
            Variable<double>* growth = name.empty() ? nullptr : h.variableIfExists<double>(name, PointComponent);
            SegmentTrimmer trimmer(&h);
            if (growth)
                trimmer.trimSegments(indices, growth, start, end);
            else
                trimmer.trimSegments(indices, start, end);
            // Indices count within one graphic, so any left here would be applied to the segments
            // of the next.
            indices.clear();
        });
}

} // namespace krel::shapes
