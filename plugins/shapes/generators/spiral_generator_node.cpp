/*
 * Draws a spiral between two radius and angle pairs around a centre, as curves or as straight
 * lines. Evaluation checks the radii and the point budget before it starts the builder, then
 * leaves the shape itself to drawSpiral. On the canvas CentreHandlesLayer is given the centre
 * parameter, while this layer adds two handles that each carry one radius along one axis.
 */
#include "plugins/shapes/generators/spiral_generator_node.h"

#include "plugins/shapes/generators/generator_budget.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/tool_gizmo.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"

#include <cmath>

namespace krel::shapes {

const QByteArray SpiralGeneratorNode::IdType = QByteArrayLiteral("krel.plugin.node.spiral");

namespace {

constexpr ParameterRow SpiralGeneratorSheet[] = {
    {SpiralGeneratorNode::CentreParameter, plain("Center"), LengthUnits},
    {SpiralGeneratorNode::Radius1Parameter, plain("Radius 1"), LengthUnits},
    {SpiralGeneratorNode::Radius2Parameter, plain("Radius 2"), LengthUnits},
    {SpiralGeneratorNode::Angle1Parameter, plain("Angle 1"), AngleUnits},
    {SpiralGeneratorNode::Angle2Parameter, plain("Angle 2"), AngleUnits},
    {SpiralGeneratorNode::CountParameter, common(CommonSubdivisions)},
    {SpiralGeneratorNode::ModeParameter, common(CommonMode)},
};

} // namespace

SpiralGeneratorNode::SpiralGeneratorNode() : SheetGeneratorNode(IdType, SpiralGeneratorSheet) {}

void SpiralGeneratorNode::addOwnParameters()
{
    addParameter(new PointDParameter(CentreParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(new DoubleParameter(Radius1Parameter, 200, ValueDirtyFlags));
    addParameter(new DoubleParameter(Radius2Parameter, 100, ValueDirtyFlags));
    addParameter(new DoubleParameter(Angle1Parameter, 0, ValueDirtyFlags));
    // Angles are kept in degrees, so the default run from 0 to 720 makes two full turns.
    addParameter(new DoubleParameter(Angle2Parameter, 720, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(CountParameter, 20, 3, ValueDirtyFlags));
    // The mode changes only how the spiral is drawn, not which rows are shown, so ValueDirtyFlags
    // is enough. The texts stand in the order of the Mode values 0 and 1.
    addParameter(new OptionParameter(ModeParameter, translatedOptions(IdType + ".modes",
                                                                      {QStringLiteral("Curves"),
                                                                       QStringLiteral("Lines")}),
                                     CurveMode, ValueDirtyFlags));
}

void SpiralGeneratorNode::evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext&) const
{
    const point_d centre = cache->pointValue(CentreParameter);
    const double r1 = cache->doubleValue(Radius1Parameter);
    const double r2 = cache->doubleValue(Radius2Parameter);
    const double a1 = cache->doubleValue(Angle1Parameter);
    const double a2 = cache->doubleValue(Angle2Parameter);
    // One positive radius is enough to draw, so a spiral may start or end at the centre. With
    // neither, the graphic is left untouched.
    if (r1 <= 0.0 && r2 <= 0.0)
        return;
    const std::uint16_t count = generatorCount16(cache->value(CountParameter));
    const bool lines = cache->integerValue(ModeParameter) == LineMode;
    // Allows three points per subdivision and one more, 61 for the default 20. The same limit
    // holds for lines, since the mode does not enter into it.
    if (!withinGeneratorBudget(std::uint64_t(count) * 3 + 1, IdType))
        return;

    GraphicBuilder builder(graphic);
    builder.startGraphic();
    // Each radius is followed by its own angle, converted to radians: 720° becomes 4π.
    builder.drawSpiral(centre, r1, a1 * M_PI / 180.0, r2, a2 * M_PI / 180.0, count, lines);
    builder.endGraphic();
    graphic->recalculate();
}

NodeGizmoLayer* SpiralGeneratorNode::createGizmoLayer(SceneNodeCache* cache)
{
    return new SpiralLayer(cache);
}

SpiralLayer::SpiralLayer(SceneNodeCache* cache) : CentreHandlesLayer(cache, SpiralGeneratorNode::CentreParameter)
{
    radius1 = addHandle();
    radius2 = addHandle();
}

// The first radius lies on the y axis and the second on the x axis, so the two handles stay apart
// even when the radii are equal.
void SpiralLayer::layoutHandles(SceneNodeCache& values)
{
    radius1->setPosition(point_d(0.0, values.doubleValue(SpiralGeneratorNode::Radius1Parameter)));
    radius2->setPosition(point_d(values.doubleValue(SpiralGeneratorNode::Radius2Parameter), 0.0));
}

// The inverse of layoutHandles: only the coordinate along the handle's own axis is stored.
// Dragging radius1 to (30, 150) stores 150, and the next layout puts the handle at (0, 150). A
// drag across the centre stores a negative radius, and nothing is drawn once neither radius is
// positive.
void SpiralLayer::handleDragged(SceneNodeCache& values, ToolGizmo* handle, GizmoMouseEvent& event)
{
    const point_d drag = event.parentPosition();
    if (handle == radius1)
        values.setNodeValue(SpiralGeneratorNode::Radius1Parameter, drag.y);
    else if (handle == radius2)
        values.setNodeValue(SpiralGeneratorNode::Radius2Parameter, drag.x);
}

} // namespace krel::shapes
