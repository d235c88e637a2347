/*
 * Builds a closed star outline from a point count, two radii, a rotation and a subdivision count,
 * and gives it draggable handles. Evaluation reads the values from the node cache, checks the
 * amount of work, then walks the vertices around the centre with the builder. The handle layer
 * works the other way: a dragged radius handle writes its parameter, and layout places both radius
 * handles from the stored values. The two sides meet in the parameter numbers.
 */
#include "plugins/shapes/generators/star_node.h"

#include "plugins/shapes/generators/generator_budget.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/tool_gizmo.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"

#include <QCursor>

#include <cmath>

namespace krel::shapes {

const QByteArray StarNode::IdType = QByteArrayLiteral("krel.plugin.node.star");

namespace {

constexpr ParameterRow StarSheet[] = {
    {StarNode::CentreParameter, kindKey(".center"), LengthUnits},
    {StarNode::Radius1Parameter, kindKey(".radius1"), LengthUnits},
    {StarNode::Radius2Parameter, kindKey(".radius2"), LengthUnits},
    {StarNode::PointCountParameter, kindKey(".point_count")},
    {StarNode::CountParameter, common(CommonSubdivisions)},
    {StarNode::RotationParameter, common(CommonAngle), AngleUnits},
};

} // namespace

StarNode::StarNode() : SheetGeneratorNode(IdType, StarSheet) {}

// Neither radius has bounds, so a negative one is accepted and puts its vertices on the opposite
// side of the centre: radius 1 at -50 with no rotation starts the outline at c.x - 50.
void StarNode::addOwnParameters()
{
    addParameter(new PointDParameter(CentreParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(new DoubleParameter(Radius1Parameter, 50, ValueDirtyFlags));
    addParameter(new DoubleParameter(Radius2Parameter, 100, ValueDirtyFlags));
    addParameter(new DoubleParameter(RotationParameter, 0, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(PointCountParameter, 8, 3, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(CountParameter, 1, 1, ValueDirtyFlags));
}

void StarNode::evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext&) const
{
    const point_d c = cache->pointValue(CentreParameter);
    const double r1 = cache->doubleValue(Radius1Parameter);
    const double r2 = cache->doubleValue(Radius2Parameter);
    // Widened before doubling, so a large point count cannot overflow an int. The default 8 points
    // give 16 vertices.
    const std::int64_t vertices = 2 * std::int64_t(cache->integerValue(PointCountParameter));
    const std::uint16_t count = generatorCount16(cache->value(CountParameter));
    const double rho = cache->doubleValue(RotationParameter) * M_PI / 180.0;
    // Raising each factor to at least 1 keeps a negative vertex count from becoming a huge
    // unsigned number. 16 vertices with 3 subdivisions ask for 48.
    if (!withinGeneratorBudget(std::uint64_t(std::max<std::int64_t>(vertices, 1)) * std::max<std::uint64_t>(count, 1),
                               IdType))
        return;

    GraphicBuilder builder(graphic);
    builder.startGraphic();
    builder.moveTo(point_d(c.x + r1 * std::cos(rho), c.y + r1 * std::sin(rho)));
    for (std::int64_t h = 1; h < vertices; ++h) {
        // Taken from h rather than a running sum, so rounding does not build up. With 16 vertices,
        // h = 1 lies 22.5 degrees past the rotation on radius 2 and h = 2 lies 45 degrees past it
        // on radius 1.
        const double a = double(h) * 2.0 * M_PI / double(vertices) + rho;
        const double r = h % 2 ? r2 : r1;
        builder.lineTo(point_d(c.x + r * std::cos(a), c.y + r * std::sin(a)), count);
    }
    // Closes by index, so the last edge ends on the starting point itself and not on a coincident
    // copy.
    builder.lineToIndex(0, count);
    builder.endGraphic();
    graphic->recalculate();
}

NodeGizmoLayer* StarNode::createGizmoLayer(SceneNodeCache* cache)
{
    return new StarLayer(cache);
}

StarLayer::StarLayer(SceneNodeCache* cache) : CentreHandlesLayer(cache, StarNode::CentreParameter)
{
    centre->setTooltip(QStringLiteral("Center"));
    radius1 = addHandle();
    radius1->setTooltip(QStringLiteral("Radius 1"));
    radius1->setCursor(QCursor(Qt::SizeHorCursor));
    radius2 = addHandle();
    radius2->setTooltip(QStringLiteral("Radius 2"));
    radius2->setCursor(QCursor(Qt::SizeVerCursor));
}

// The parameters keep their fractions: a radius of 72.6 puts its handle at 73 but is still drawn
// at 72.6.
void StarLayer::layoutHandles(SceneNodeCache& values)
{
    // Whole units, halves rounded up, as the variant's conversion rounds.
    const int r1 = QVariant(values.doubleValue(StarNode::Radius1Parameter)).toInt();
    const int r2 = QVariant(values.doubleValue(StarNode::Radius2Parameter)).toInt();
    radius1->setPosition(point_d(r1, 0.0));
    radius2->setPosition(point_d(0.0, r2));
}

void StarLayer::centreDragged(const point_d& position)
{
    CreateToolFeedback({QStringLiteral("X:"), QStringLiteral("Y:")},
                       {QString::number(position.x, 'g', 6), QString::number(position.y, 'g', 6)});
}

// Each radius follows one axis of the drag and ignores the other. The value is stored unrounded,
// and dragging past the centre makes it negative.
void StarLayer::handleDragged(SceneNodeCache& values, ToolGizmo* handle, GizmoMouseEvent& event)
{
    const point_d drag = event.parentPosition();
    if (handle == radius1) {
        values.setNodeValue(StarNode::Radius1Parameter, drag.x);
        CreateToolFeedback({QStringLiteral("Radius 1:")}, {QString::number(drag.x, 'g', 6)});
    } else if (handle == radius2) {
        values.setNodeValue(StarNode::Radius2Parameter, drag.y);
        CreateToolFeedback({QStringLiteral("Radius 2:")}, {QString::number(drag.y, 'g', 6)});
    }
}

} // namespace krel::shapes
