/*
 * Fills the box between two corner points with either evenly divided rows and columns or a
 * honeycomb spaced by a radius. The mode decides both which parameters are laid out and which
 * branch of the evaluation runs. Both branches collect points column by column into one list,
 * which is reversed on request and then handed to the graphic. The canvas layer binds a handle to
 * each corner, and since evaluation sorts the coordinates, the corners may be dragged past each
 * other.
 */
#include "plugins/shapes/generators/point_grid_node.h"

#include "plugins/shapes/generators/generator_budget.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/tool_gizmo.h"

#include "kernel/graphic/graphic.h"

#include <algorithm>
#include <cmath>

namespace krel::shapes {

const QByteArray PointGridNode::IdType = QByteArrayLiteral("krel.plugin.node.point_grid");

namespace {

constexpr ParameterRow PointGridSheet[] = {
    {PointGridNode::TopLeftParameter, plain("Top Left Point"), LengthUnits},
    {PointGridNode::BottomRightParameter, plain("Bottom Right Point"), LengthUnits},
    {PointGridNode::ModeParameter, common(CommonMode)},
    {PointGridNode::RowsParameter, plain("Rows")},
    {PointGridNode::ColumnsParameter, plain("Columns")},
    {PointGridNode::RadiusParameter, common(CommonRadius), LengthUnits},
    {PointGridNode::ReverseParameter, plain("Reverse")},
};

} // namespace

PointGridNode::PointGridNode() : ParameterSheetNode<GraphicGeneratorNode>(IdType, PointGridSheet) {}

// The mode takes LayoutDirtyFlags where the others take ValueDirtyFlags, because layoutParameters
// picks its rows from it. Its two texts stand in the order of the Mode values, 0 and 1, so
// reordering one means reordering the other.
void PointGridNode::addOwnParameters()
{
    addParameter(new PointDParameter(TopLeftParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(new PointDParameter(BottomRightParameter, point_d(300.0, 300.0), ValueDirtyFlags));
    // The entries are the program's own literal texts, spelling included.
    addParameter(new OptionParameter(ModeParameter,
                                     {QStringLiteral("Rows & Columnds"), QStringLiteral("Honeycomb")},
                                     RowsAndColumnsMode, LayoutDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(RowsParameter, 10, 1, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(ColumnsParameter, 10, 1, ValueDirtyFlags));
    addParameter(DoubleParameter::createBoundedMin(RadiusParameter, 20, 0, ValueDirtyFlags));
    addParameter(new BoolParameter(ReverseParameter, false, ValueDirtyFlags));
}

void PointGridNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    // Calls GraphicGeneratorNode's version, not that of the direct base ParameterSheetNode, as the
    // rows are grouped below by mode.
    GraphicGeneratorNode::layoutParameters(cache, layout);
    // The mode is read from the cache, so without one no group can be chosen.
    if (!cache)
        return;
    if (cache->parameterValue(ModeParameter).toInt() == HoneycombMode)
        addIdsGroup(cache, layout, IdType,
                    {TopLeftParameter, BottomRightParameter, ModeParameter, RadiusParameter, ReverseParameter});
    else
        addIdsGroup(cache, layout, IdType,
                    {TopLeftParameter, BottomRightParameter, ModeParameter, RowsParameter, ColumnsParameter,
                     ReverseParameter});
}

void PointGridNode::evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext&) const
{
    const point_d p = cache->pointValue(TopLeftParameter);
    const point_d q = cache->pointValue(BottomRightParameter);
    // Sorting each axis on its own accepts any two opposite corners: (300, 0) and (0, 300) give
    // the same box as (0, 0) and (300, 300).
    const double x0 = std::min(p.x, q.x), x1 = std::max(p.x, q.x);
    const double y0 = std::min(p.y, q.y), y1 = std::max(p.y, q.y);
    std::vector<point_d> points;
    if (cache->integerValue(ModeParameter) == HoneycombMode) {
        const double radius = cache->doubleValue(RadiusParameter);
        // Columns stand √3 × radius apart and points in a column 2 × radius. With odd columns
        // shifted by one radius, neighbours in adjacent columns are also 2 × radius apart: for
        // radius 20, √(34.64² + 20²) = 40.
        const double columnStep = 2.0 * 0.8660254037844387 * radius;
        // A zero radius or an area of no width or height has no cell; the
        // counts are checked as doubles before they become integers.
        if (!(radius > 0.0) || !(x1 > x0) || !(y1 > y0))
            return;
        // Rounding up covers the far edge. A 300 × 300 box with radius 20 gives ceil(8.66) = 9
        // columns and ceil(7.5) = 8 rows, 72 points.
        const double columns = std::ceil((x1 - x0) / columnStep);
        const double rows = std::ceil((y1 - y0) / (2.0 * radius));
        // Written as a negated comparison so that a NaN product is refused too. The product may be
        // too large for an integer, so one more than the budget is passed in its place.
        if (!(columns * rows <= double(GeneratorPointBudget))) {
            withinGeneratorBudget(GeneratorPointBudget + 1, IdType);
            return;
        }
        const double shift = 2.0 * (0.49999999999999994 * radius);
        const int kc = int(columns), jr = int(rows);
        points.reserve(std::size_t(kc) * std::size_t(jr));
        for (int k = 0; k < kc; ++k) {
            const double x = x0 + k * columnStep;
            // Odd columns start half a row spacing lower in y, so their last point can pass y1,
            // though by less than one radius.
            const double offset = k % 2 ? shift : 0.0;
            for (int j = 0; j < jr; ++j)
                points.emplace_back(x, y0 + offset + j * 2.0 * radius);
        }
    } else {
        const int rows = cache->integerValue(RowsParameter);
        const int columns = cache->integerValue(ColumnsParameter);
        // Must precede the unsigned casts, where two counts of -1 would multiply to 1 and look
        // like a single point.
        if (rows < 1 || columns < 1)
            return;
        if (!withinGeneratorBudget(std::uint64_t(rows) * std::uint64_t(columns), IdType))
            return;
        // A single row or column stays on the first edge.
        const double dy = rows > 1 ? (y1 - y0) / (rows - 1) : 0.0;
        // Both edges are included, so 10 columns over 300 have 9 gaps of 33.33. For one column the
        // division by zero would turn x into NaN.
        const double dx = columns > 1 ? (x1 - x0) / (columns - 1) : 0.0;
        points.reserve(std::size_t(rows) * std::size_t(columns));
        for (int k = 0; k < columns; ++k)
            for (int j = 0; j < rows; ++j)
                points.emplace_back(x0 + k * dx, y0 + j * dy);
    }
    // Runs after both branches, so it flips the columns and the points within them alike.
    if (cache->boolValue(ReverseParameter))
        std::reverse(points.begin(), points.end());
    graphic->addPoints(points);
    graphic->recalculate();
}

NodeGizmoLayer* PointGridNode::createGizmoLayer(SceneNodeCache* cache)
{
    return new PointGridLayer(cache);
}

PointGridLayer::PointGridLayer(SceneNodeCache* cache)
    : PointHandlesLayer(cache, {PointGridNode::TopLeftParameter, PointGridNode::BottomRightParameter})
{
    // The indices follow the order of the parameter list given to the base constructor.
    topLeft = handle(0);
    bottomRight = handle(1);
}

} // namespace krel::shapes
