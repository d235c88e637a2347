/*
 * Draws a rectangle through GraphicBuilder from one of three descriptions: a corner and a size, a
 * centre and a size, or two points. The mode selects the rows shown, the way the origin is read in
 * evaluation and the meaning of the canvas handles. The layer places its handles from the cached
 * values and turns a drag back into parameter values, working from the positions of the handles
 * that were not dragged. Layout must therefore have placed the handles before a drag is handled.
 */
#include "plugins/shapes/generators/rectangle_node.h"

#include "plugins/shapes/generators/generator_budget.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/tool_gizmo.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"

#include <QRectF>

namespace krel::shapes {

const QByteArray RectangleNode::IdType = QByteArrayLiteral("krel.plugin.node.rectangle");

namespace {

constexpr ParameterRow RectangleSheet[] = {
    {RectangleNode::ModeParameter, common(CommonMode)},
    {RectangleNode::OriginParameter, kindKey(".origin"), LengthUnits},
    {RectangleNode::Point2Parameter, kindKey(".point_2"), LengthUnits},
    {RectangleNode::WidthParameter, kindKey(".width"), LengthUnits},
    {RectangleNode::HeightParameter, kindKey(".height"), LengthUnits},
    {RectangleNode::RadiusParameter, kindKey(".corner_radius"), LengthUnits},
    {RectangleNode::CountParameter, common(CommonSubdivisions)},
};

} // namespace

RectangleNode::RectangleNode() : ParameterSheetNode<GraphicGeneratorNode>(IdType, RectangleSheet) {}

void RectangleNode::addOwnParameters()
{
    // The texts stand in the order of the Mode values 0, 1 and 2. Unlike the other parameters, the
    // mode takes LayoutDirtyFlags, because layoutParameters shows the second point or the width
    // and height depending on it.
    addParameter(new OptionParameter(ModeParameter, translatedOptions(IdType + ".modes",
                                                                      {QStringLiteral("Corner"),
                                                                       QStringLiteral("Centre"),
                                                                       QStringLiteral("Two Points")}),
                                     CornerMode, LayoutDirtyFlags));
    addParameter(new PointDParameter(OriginParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(new PointDParameter(Point2Parameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(new DoubleParameter(WidthParameter, 250.0, ValueDirtyFlags));
    addParameter(new DoubleParameter(HeightParameter, 75.0, ValueDirtyFlags));
    addParameter(DoubleParameter::createBoundedMin(RadiusParameter, 0.0, 0.0, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(CountParameter, 1, 1, ValueDirtyFlags));
}

void RectangleNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    // Goes to GraphicGeneratorNode directly, past ParameterSheetNode, as the rows are grouped here
    // by mode.
    GraphicGeneratorNode::layoutParameters(cache, layout);
    if (!cache)
        return;
    if (cache->parameterValue(ModeParameter).toInt() == TwoPointMode)
        addIdsGroup(cache, layout, IdType,
                    {ModeParameter, OriginParameter, Point2Parameter, CountParameter, RadiusParameter});
    else
        addIdsGroup(cache, layout, IdType,
                    {ModeParameter, OriginParameter, WidthParameter, HeightParameter, CountParameter, RadiusParameter});
}

void RectangleNode::evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext&) const
{
    const point_d origin = cache->pointValue(OriginParameter);
    const point_d point2 = cache->pointValue(Point2Parameter);
    const double width = cache->doubleValue(WidthParameter);
    const double height = cache->doubleValue(HeightParameter);
    // The count is held in 16 bits and widened again for the budget sum below, which is at most 4
    // × 65536 = 262144.
    const std::uint16_t count = generatorCount16(cache->value(CountParameter));
    const double radius = cache->doubleValue(RadiusParameter);
    const int mode = cache->integerValue(ModeParameter);
    // Four sides of `count` spans and, when rounded, one more point per corner.
    if (!withinGeneratorBudget(4ull * (std::uint64_t(count) + 1), IdType))
        return;

    GraphicBuilder builder(graphic);
    builder.startGraphic();
    switch (mode) {
    case CornerMode:
        builder.drawRect(origin.x, origin.y, width, height, count, radius);
        break;
    case CentreMode:
        // The origin is the centre here, so the default 250 × 75 at (0, 0) starts at (-125,
        // -37.5).
        builder.drawRect(origin.x - width * 0.5, origin.y - height * 0.5, width, height, count, radius);
        break;
    case TwoPointMode:
        // The size is a signed difference: origin (100, 0) and second point (40, 30) pass a width
        // of -60 and a height of 30.
        builder.drawRect(origin.x, origin.y, point2.x - origin.x, point2.y - origin.y, count, radius);
        break;
    // An unknown mode draws nothing, but the builder is still ended and the graphic recalculated.
    default:
        break;
    }
    builder.endGraphic();
    graphic->recalculate();
}

NodeGizmoLayer* RectangleNode::createGizmoLayer(SceneNodeCache* cache)
{
    return new RectangleLayer(cache);
}

RectangleLayer::RectangleLayer(SceneNodeCache* cache) : CornerHandlesLayer(cache) {}

// Handle a sits on the origin in each mode, which makes it the centre in the centre mode. Handle d
// is the far corner, taken from the size or, with two points, from the second point. Handles b and
// c are placed only in the corner mode and keep their last positions while hidden.
void RectangleLayer::layoutGizmos()
{
    SceneNodeCache* values = cache();
    if (!values)
        return;
    const int mode = values->parameterValue(RectangleNode::ModeParameter).toInt();
    const point_d origin = values->pointValue(RectangleNode::OriginParameter);
    const double width = values->doubleValue(RectangleNode::WidthParameter);
    const double height = values->doubleValue(RectangleNode::HeightParameter);
    a->setPosition(origin);
    const bool corners = mode == RectangleNode::CornerMode;
    b->setVisible(corners);
    c->setVisible(corners);
    if (corners) {
        b->setPosition(point_d(origin.x + width, origin.y));
        c->setPosition(point_d(origin.x, origin.y + height));
        d->setPosition(point_d(origin.x + width, origin.y + height));
    } else if (mode == RectangleNode::CentreMode) {
        d->setPosition(point_d(origin.x + width * 0.5, origin.y + height * 0.5));
    } else {
        d->setPosition(values->pointValue(RectangleNode::Point2Parameter));
    }
}

void RectangleLayer::gizmoModified(GizmoMouseEvent* event)
{
    SceneNodeCache* values = cache();
    if (!values || !event)
        return;
    ToolGizmo* gizmo = event->gizmo();
    // Other gizmos must be turned away here, because the last branches below take whatever is left
    // to be d.
    if (gizmo != a && gizmo != b && gizmo != c && gizmo != d)
        return;
    const point_d drag = event->parentPosition();
    const int mode = values->parameterValue(RectangleNode::ModeParameter).toInt();
    // Each end is its own parameter, so the pair is written as it stands, without sorting. The end
    // that was not dragged is taken from its handle, and width and height are left alone.
    if (mode == RectangleNode::TwoPointMode) {
        if (gizmo == a) {
            values->setNodeValue(RectangleNode::OriginParameter, QVariant::fromValue(drag));
            values->setNodeValue(RectangleNode::Point2Parameter, QVariant::fromValue(d->position()));
        } else {
            values->setNodeValue(RectangleNode::OriginParameter, QVariant::fromValue(a->position()));
            values->setNodeValue(RectangleNode::Point2Parameter, QVariant::fromValue(drag));
        }
        return;
    }
    const double width = values->doubleValue(RectangleNode::WidthParameter);
    const double height = values->doubleValue(RectangleNode::HeightParameter);
    const bool centred = mode == RectangleNode::CentreMode;
    QPointF corner;
    QSizeF size;
    const auto qp = [](const point_d& p) { return QPointF(p.x, p.y); };
    // Each branch builds a rectangle from a corner and a signed size, holding the opposite handle
    // still. In the centre mode a moves the whole shape, so the halved size is kept and doubled
    // again below.
    if (gizmo == a) {
        corner = qp(drag);
        if (centred)
            size = QSizeF(width * 0.5, height * 0.5);
        else
            size = QSizeF(d->position().x - drag.x, d->position().y - drag.y);
    } else if (gizmo == b) {
        // The opposite corner is c. For a 250 × 75 rectangle at (0, 0), dragging b to (300, -25)
        // gives corner (0, 75) and size 300 × -100, which normalizes to 300 × 100 at (0, -25).
        corner = qp(c->position());
        size = QSizeF(drag.x - c->position().x, drag.y - c->position().y);
    } else if (gizmo == c) {
        corner = qp(drag);
        size = QSizeF(b->position().x - drag.x, b->position().y - drag.y);
    } else {
        // In the centre mode a is the centre, so this size is half the full one: centre (0, 0) and
        // a drag to (100, 50) give 200 × 100 once doubled.
        corner = qp(a->position());
        size = QSizeF(drag.x - a->position().x, drag.y - a->position().y);
    }
    // Normalizing moves the corner when a side is negative, so dragging a handle past its opposite
    // yields a positive size and a new origin.
    const QRectF rect = QRectF(corner, size).normalized();
    const double factor = centred ? 2.0 : 1.0;
    values->setNodeValue(RectangleNode::OriginParameter, QVariant::fromValue(point_d(rect.left(), rect.top())));
    values->setNodeValue(RectangleNode::WidthParameter, rect.width() * factor);
    values->setNodeValue(RectangleNode::HeightParameter, rect.height() * factor);
    // Stores the far corner as well, so after a drag in the corner mode a switch to two points
    // describes the same rectangle.
    values->setNodeValue(RectangleNode::Point2Parameter,
                         QVariant::fromValue(point_d(rect.left() + rect.width(), rect.top() + rect.height())));
}

} // namespace krel::shapes
