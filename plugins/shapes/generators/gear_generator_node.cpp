/*
 * Draws a closed outline of straight teeth around a centre. The parameters made by
 * addOwnParameters come back through the node cache in evaluateGraphic, which turns the radii,
 * inset and tooth count into one half width and then walks round the circle once, adding up to
 * four corners a tooth. The size checks come before the builder is opened, so a refused shape
 * leaves the graphic untouched. The canvas handles come from the star's layer, which needs the
 * centre and radius ids to stay equal to the star's.
 */
#include "plugins/shapes/generators/gear_generator_node.h"

#include "plugins/shapes/generators/generator_budget.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/point_d_parameter.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"

#include <cmath>

namespace krel::shapes {

const QByteArray GearGeneratorNode::IdType = QByteArrayLiteral("krel.plugin.node.gear");

namespace {

constexpr ParameterRow GearGeneratorSheet[] = {
    {GearGeneratorNode::CentreParameter, kindKey(".center"), LengthUnits},
    {GearGeneratorNode::Radius1Parameter, kindKey(".radius1"), LengthUnits},
    {GearGeneratorNode::Radius2Parameter, kindKey(".radius2"), LengthUnits},
    {GearGeneratorNode::InsetParameter, plain("Inset"), RatioUnits},
    {GearGeneratorNode::TeethParameter, kindKey(".teeth")},
    {GearGeneratorNode::CountParameter, common(CommonSubdivisions)},
    {GearGeneratorNode::RotationParameter, common(CommonAngle), AngleUnits},
};

} // namespace

GearGeneratorNode::GearGeneratorNode() : SheetGeneratorNode(IdType, GearGeneratorSheet) {}

void GearGeneratorNode::addOwnParameters()
{
    addParameter(new PointDParameter(CentreParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(new DoubleParameter(Radius1Parameter, 50, ValueDirtyFlags));
    addParameter(new DoubleParameter(Radius2Parameter, 100, ValueDirtyFlags));
    addParameter(DoubleParameter::createBounded(InsetParameter, 50, 0, 100, ValueDirtyFlags));
    addParameter(new DoubleParameter(RotationParameter, 0, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(TeethParameter, 8, 3, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(CountParameter, 1, 1, ValueDirtyFlags));
}

void GearGeneratorNode::evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext&) const
{
    const point_d c = cache->pointValue(CentreParameter);
    const double radius1 = cache->doubleValue(Radius1Parameter);
    const double radius2 = cache->doubleValue(Radius2Parameter);
    const double inset = cache->doubleValue(InsetParameter);
    const int teeth = cache->integerValue(TeethParameter);
    const std::uint16_t count = generatorCount16(cache->value(CountParameter));
    const double rho = cache->doubleValue(RotationParameter) * M_PI / 180.0;
    // Zero teeth would divide by zero below, and a negative number would turn into a huge unsigned
    // one in the point count.
    if (teeth < 1)
        return;
    // Four corners a tooth, each side split `count` times.
    if (!withinGeneratorBudget(4ull * std::uint64_t(teeth) * std::max<std::uint64_t>(count, 1), IdType))
        return;

    // The radii may come in either order; the smaller one is the root.
    const double root = std::min(radius1, radius2);
    const double tip = std::max(radius1, radius2);
    const double keep = 1.0 - inset / 100.0;
    // Half the tooth's width, the same at root and tip, so the flanks run parallel. With a root of
    // 50, 8 teeth and an inset of 50 it is 50 * tan(22.5 degrees) * 0.5, about 10.36.
    const double halfWidth = std::abs(root) * std::tan(M_PI / teeth) * keep;
    const bool equal = std::abs(tip - root) * 1e12 <= std::min(std::abs(tip), std::abs(root));
    // Equal radii draw no tip; the outer points then only give directions.
    const double outer = equal ? root + 1.0 : tip;

    GraphicBuilder builder(graphic);
    builder.startGraphic();
    for (int k = 0; k < teeth; ++k) {
        const double phi = k * 2.0 * M_PI / teeth + rho;
        const point_d pi(c.x + root * std::cos(phi), c.y + root * std::sin(phi));
        const point_d po(c.x + outer * std::cos(phi), c.y + outer * std::sin(phi));
        const double dx = po.x - pi.x, dy = po.y - pi.y;
        const double len = std::hypot(dx, dy);
        // The outward direction turned by 90 degrees and scaled to the half width; subtracting or
        // adding it gives the tooth's two sides.
        const point_d u = len > 0.0 ? point_d(-dy / len * halfWidth, dx / len * halfWidth) : point_d(0.0, 0.0);
        const point_d start(pi.x - u.x, pi.y - u.y);
        if (k == 0)
            builder.moveTo(start);
        else
            builder.lineTo(start, count);
        if (!equal) {
            builder.lineTo(point_d(po.x - u.x, po.y - u.y), count);
            builder.lineTo(point_d(po.x + u.x, po.y + u.y), count);
        }
        // With positive radii and no inset this corner falls on the next tooth's start, so drawing
        // it would add a segment of no length.
        if (keep < 1.0)
            builder.lineTo(point_d(pi.x + u.x, pi.y + u.y), count);
    }
    // The last gap leads back to point 0, the start of the first tooth.
    builder.lineToIndex(0, count);
    builder.endGraphic();
    graphic->recalculate();
}

NodeGizmoLayer* GearGeneratorNode::createGizmoLayer(SceneNodeCache* cache)
{
    return new GearLayer(cache);
}

GearLayer::GearLayer(SceneNodeCache* cache) : StarLayer(cache) {}

} // namespace krel::shapes
