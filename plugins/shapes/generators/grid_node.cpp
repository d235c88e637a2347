/*
 * Draws a rectangular lattice of straight lines and lets its corners be dragged. evaluateGraphic
 * checks the cell counts and the point total before it opens the builder, so a refused grid adds
 * nothing. GridNodeLayer works both ways between parameters and handles: layoutGizmos places the
 * four corners from the position, width and height, and gizmoModified rebuilds those three values
 * from the dragged corner and the one diagonally across.
 */
#include "plugins/shapes/generators/grid_node.h"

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
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/tool_gizmo.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"

#include <QRectF>

namespace krel::shapes {

const QByteArray GridNode::IdType = QByteArrayLiteral("krel.plugin.node.grid");

namespace {

constexpr ParameterRow GridSheet[] = {
    {GridNode::CornerParameter, common(CommonPosition), LengthUnits},
    {GridNode::WidthParameter, common(CommonWidth), LengthUnits},
    {GridNode::HeightParameter, common(CommonHeight), LengthUnits},
    {GridNode::ColumnsParameter, kindKey(".columns")},
    {GridNode::RowsParameter, kindKey(".rows")},
};

} // namespace

GridNode::GridNode() : SheetGeneratorNode(IdType, GridSheet) {}

void GridNode::addOwnParameters()
{
    addParameter(new PointDParameter(CornerParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(new DoubleParameter(WidthParameter, 250.0, ValueDirtyFlags));
    addParameter(new DoubleParameter(HeightParameter, 75.0, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(ColumnsParameter, 4, 1, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(RowsParameter, 4, 1, ValueDirtyFlags));
}

void GridNode::evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext&) const
{
    const point_d o = cache->pointValue(CornerParameter);
    const double w = cache->doubleValue(WidthParameter);
    const double h = cache->doubleValue(HeightParameter);
    const int columns = cache->integerValue(ColumnsParameter);
    const int rows = cache->integerValue(RowsParameter);
    // No cell across or down would divide by zero.
    if (columns < 1 || rows < 1)
        return;
    // The lattice has one more point than cells each way, so 4 by 4 cells make 25 points. Widening
    // before adding one keeps the largest int from overflowing.
    if (!withinGeneratorBudget((std::uint64_t(columns) + 1) * (std::uint64_t(rows) + 1), IdType))
        return;
    // The horizontal lines pass the columns as the builder's 16-bit count;
    // the vertical lines step through the same number of points.
    const std::uint32_t c = generatorCount16(columns);
    // The cast loses nothing: rows is at least 1 here, and the budget check has already limited
    // its product with the columns.
    const std::uint32_t r = std::uint32_t(rows);

    GraphicBuilder builder(graphic);
    builder.startGraphic();
    builder.drawLattice(o, w, h, c, r);
    builder.endGraphic();
    graphic->optimizeSegments();
    graphic->recalculate();
}

NodeGizmoLayer* GridNode::createGizmoLayer(SceneNodeCache* cache)
{
    return new GridNodeLayer(cache);
}

GridNodeLayer::GridNodeLayer(SceneNodeCache* cache) : CornerHandlesLayer(cache) {}

void GridNodeLayer::layoutGizmos()
{
    SceneNodeCache* values = cache();
    if (!values)
        return;
    const point_d o = values->pointValue(GridNode::CornerParameter);
    const double w = values->doubleValue(GridNode::WidthParameter);
    const double h = values->doubleValue(GridNode::HeightParameter);
    // Whole units, halves rounded up.
    const auto at = [](double x, double y) { return point_d(QVariant(x).toInt(), QVariant(y).toInt()); };
    // a and d, like b and c, lie diagonally across from each other; gizmoModified relies on this
    // pairing.
    a->setPosition(at(o.x, o.y));
    b->setPosition(at(o.x + w, o.y));
    c->setPosition(at(o.x, o.y + h));
    d->setPosition(at(o.x + w, o.y + h));
}

void GridNodeLayer::gizmoModified(GizmoMouseEvent* event)
{
    SceneNodeCache* values = cache();
    if (!values || !event)
        return;
    ToolGizmo* gizmo = event->gizmo();
    PointGizmo* opposite = nullptr;
    if (gizmo == a)
        opposite = d;
    else if (gizmo == d)
        opposite = a;
    else if (gizmo == b)
        opposite = c;
    else if (gizmo == c)
        opposite = b;
    else
        return;
    const point_d drag = event->parentPosition();
    // The fixed corner is taken from its handle, in the whole units layoutGizmos gave it, while
    // the dragged corner keeps its fractions.
    const point_d keep = opposite->position();
    // Dragging past the fixed corner would give a negative size; normalizing swaps the sides
    // instead. With the fixed corner at (100, 50) and the drag at (120, 20), the result starts at
    // (100, 20) and is 20 wide and 30 high.
    const QRectF rect = QRectF(QPointF(drag.x, drag.y), QPointF(keep.x, keep.y)).normalized();
    // The position is written along with the size, because dragging a, b or c moves the stored
    // corner as well.
    values->setNodeValue(GridNode::CornerParameter, QVariant::fromValue(point_d(rect.left(), rect.top())));
    values->setNodeValue(GridNode::WidthParameter, rect.width());
    values->setNodeValue(GridNode::HeightParameter, rect.height());
}

} // namespace krel::shapes
