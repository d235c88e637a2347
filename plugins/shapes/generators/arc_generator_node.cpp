/*
 * Draws an arc into the given graphic, as curves or as straight lines. The parameters are declared
 * with their defaults and bounds, read back by id from the cache on evaluation, and the span count
 * is checked against the generator budget before anything is built. The layer passes the same two
 * point ids to its base, so the canvas handles and the evaluation work on the same end points.
 */
#include "plugins/shapes/generators/arc_generator_node.h"

#include "plugins/shapes/generators/generator_budget.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/tool_gizmo.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"

namespace krel::shapes {

const QByteArray ArcGeneratorNode::IdType = QByteArrayLiteral("krel.plugin.node.arc");

namespace {

// Rows that hold positions or lengths carry LengthUnits; the count, the mode and the closed flag
// are plain values.
constexpr ParameterRow ArcGeneratorSheet[] = {
    {ArcGeneratorNode::PointAParameter, kindKey(".point_a"), LengthUnits},
    {ArcGeneratorNode::PointBParameter, kindKey(".point_b"), LengthUnits},
    {ArcGeneratorNode::BulgeParameter, common(CommonHeight), LengthUnits},
    {ArcGeneratorNode::CountParameter, common(CommonSubdivisions)},
    {ArcGeneratorNode::ModeParameter, common(CommonMode)},
    {ArcGeneratorNode::ClosedParameter, plain("Closed")},
};

} // namespace

ArcGeneratorNode::ArcGeneratorNode() : SheetGeneratorNode(IdType, ArcGeneratorSheet) {}

void ArcGeneratorNode::addOwnParameters()
{
    addParameter(new PointDParameter(PointAParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(new PointDParameter(PointBParameter, point_d(200.0, 200.0), ValueDirtyFlags));
    addParameter(new DoubleParameter(BulgeParameter, 200, ValueDirtyFlags));
    // The texts stand in the order of the Mode enum, "Curves" at 0 and "Lines" at 1. Evaluation
    // compares the stored number, so swapping the texts would swap what they select.
    addParameter(new OptionParameter(ModeParameter, translatedOptions(IdType + ".modes",
                                                                      {QStringLiteral("Curves"),
                                                                       QStringLiteral("Lines")}),
                                     CurveMode, ValueDirtyFlags));
    addParameter(new BoolParameter(ClosedParameter, false, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(CountParameter, 4, 3, ValueDirtyFlags));
}

void ArcGeneratorNode::evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext&) const
{
    const point_d a = cache->pointValue(PointAParameter);
    const point_d b = cache->pointValue(PointBParameter);
    // Coincident end points leave no chord to bulge from, so the graphic stays as it was passed
    // in. The test is exact: points a tiny distance apart still go on to the builder.
    if (a.x == b.x && a.y == b.y)
        return;
    const double bulge = cache->doubleValue(BulgeParameter);
    // The default count of 4 is budgeted as 4 + 2 = 6 and a count of 2 as 3 + 2 = 5. The sum is
    // taken in 64 bits, as 65535 + 2 would not fit the count's own 16.
    const std::uint16_t count = generatorCount16(cache->value(CountParameter));
    const bool lines = cache->integerValue(ModeParameter) == LineMode;
    // `count` spans (at least three) and the closing chord.
    if (!withinGeneratorBudget(std::uint64_t(std::max<std::uint16_t>(count, 3)) + 2, IdType))
        return;

    GraphicBuilder builder(graphic);
    builder.startGraphic();
    builder.drawArc(a, b, bulge, count, lines);
    if (cache->boolValue(ClosedParameter))
        builder.lineToIndex(0, 1);
    builder.endGraphic();
    graphic->recalculate();
}

NodeGizmoLayer* ArcGeneratorNode::createGizmoLayer(SceneNodeCache* cache)
{
    return new ArcLayer(cache);
}

ArcLayer::ArcLayer(SceneNodeCache* cache)
    : PointHandlesLayer(cache, {ArcGeneratorNode::PointAParameter, ArcGeneratorNode::PointBParameter})
{
    // The indices follow the order of the ids given to the base, so a edits the first end point
    // and b the second.
    a = handle(0);
    b = handle(1);
}

} // namespace krel::shapes
