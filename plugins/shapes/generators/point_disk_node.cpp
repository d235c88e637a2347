/*
 * Places points along a spiral whose radius grows with the square root of the point's index while
 * the angle advances by a fixed step. Evaluation reads the parameters from the cache, turns a run
 * of indices into positions through describeFermatPoint and adds them to the graphic. The canvas
 * layer binds one crosshair to the centre parameter and leaves its layout and drags to
 * PointHandlesLayer.
 */
#include "plugins/shapes/generators/point_disk_node.h"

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
#include "studio/parameters/point_d_parameter.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/tool_gizmo.h"

#include "kernel/graphic/graphic.h"

#include <cmath>

namespace krel::shapes {

point_d describeFermatPoint(const point_d& centre, std::int64_t index, double spacing, double angleFactor)
{
    // The square root keeps the density even, as a disk's area grows with the square of its
    // radius. With spacing 3 and factor 1, index 4 lies 6 away at 4 × 137.508 − 90 = 460.032°, the
    // same direction as 100.032°. A negative index would give NaN.
    const double radius = std::sqrt(double(index)) * spacing;
    const double angle = (double(index) * 137.508 * angleFactor - 90.0) * M_PI / 180.0;
    return point_d(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
}

const QByteArray PointDiskNode::IdType = QByteArrayLiteral("krel.plugin.node.point_disk");

namespace {

constexpr ParameterRow PointDiskSheet[] = {
    {PointDiskNode::CentreParameter, common(CommonPosition), LengthUnits},
    {PointDiskNode::SpacingParameter, common(CommonSpacing)},
    {PointDiskNode::PointCountParameter, plain("Point Count")},
    {PointDiskNode::OffsetParameter, plain("Offset")},
    {PointDiskNode::DeltaParameter, plain("Delta")},
    {PointDiskNode::ReverseParameter, plain("Reverse")},
};

} // namespace

PointDiskNode::PointDiskNode() : SheetGeneratorNode(IdType, PointDiskSheet) {}

void PointDiskNode::addOwnParameters()
{
    addParameter(new PointDParameter(CentreParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    // Scales the turn between neighbours, from 123.757° at 0.9 to 151.259° at 1.1.
    addParameter(DoubleParameter::createBounded(DeltaParameter, 1.0, 0.9, 1.1, ValueDirtyFlags));
    addParameter(new DoubleParameter(SpacingParameter, 3.0, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(PointCountParameter, 64, 1, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(OffsetParameter, 0, 0, ValueDirtyFlags));
    addParameter(new BoolParameter(ReverseParameter, false, ValueDirtyFlags));
}

void PointDiskNode::evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext&) const
{
    const point_d centre = cache->pointValue(CentreParameter);
    const double spacing = cache->doubleValue(SpacingParameter);
    const double delta = cache->doubleValue(DeltaParameter);
    const std::int64_t offset = cache->integerValue(OffsetParameter);
    const std::int64_t count = cache->integerValue(PointCountParameter);
    const bool reverse = cache->boolValue(ReverseParameter);
    // Must come before the unsigned cast below: a count of -1 would wrap, and adding one would
    // make it 0.
    if (count < 0)
        return;
    // Indices offset … offset + count: one more point than the count.
    if (!withinGeneratorBudget(std::uint64_t(count) + 1, IdType))
        return;
    graphic->points.reserve(std::size_t(count) + 1);
    for (std::int64_t k = 0; k <= count; ++k) {
        // Reversing changes the order, not the positions: offset 2 and count 3 give 2, 3, 4, 5 or
        // 5, 4, 3, 2.
        const std::int64_t index = reverse ? offset + count - k : offset + k;
        graphic->addPoint(describeFermatPoint(centre, index, spacing, delta));
    }
    graphic->recalculate();
}

NodeGizmoLayer* PointDiskNode::createGizmoLayer(SceneNodeCache* cache)
{
    return new DiskLayer(cache);
}

DiskLayer::DiskLayer(SceneNodeCache* cache) : PointHandlesLayer(cache, {})
{
    centre = new CrosshairGizmo();
    addHandle(centre, PointDiskNode::CentreParameter);
}

} // namespace krel::shapes
