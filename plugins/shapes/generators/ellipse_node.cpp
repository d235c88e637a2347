/*
 * Generates a circle or an ellipse around a centre and lets its radii be dragged on the canvas.
 * One routine declares the parameters both for a new node and for a record of an older format,
 * adding just those that are absent. The mode decides which radii the layout shows, the evaluation
 * reads and the layer displays. Handle drags are written back to the node's parameters, with the
 * new length or position shown as tool feedback.
 */
#include "plugins/shapes/generators/ellipse_node.h"

#include "plugins/shapes/generators/generator_budget.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/gui/application.h"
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
#include "studio/viewport/viewport_controller.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"

#include <QCursor>
#include <QSet>

namespace krel::shapes {

const QByteArray EllipseNode::IdType = QByteArrayLiteral("krel.plugin.node.ellipse");

namespace {

constexpr ParameterRow EllipseSheet[] = {
    {EllipseNode::CentreParameter, common(CommonCentre), LengthUnits},
    {EllipseNode::RadiusParameter, common(CommonRadius), LengthUnits},
    {EllipseNode::WidthRadiusParameter, kindKey(".width_radius"), LengthUnits},
    {EllipseNode::HeightRadiusParameter, kindKey(".height_radius"), LengthUnits},
    {EllipseNode::ModeParameter, common(CommonMode)},
    {EllipseNode::RoundnessParameter, common(CommonRoundness)},
    {EllipseNode::CountParameter, common(CommonSubdivisions)},
};

} // namespace

EllipseNode::EllipseNode() : ParameterSheetNode<GraphicGeneratorNode>(IdType, EllipseSheet)
{
    // This is the version that readFromStream compares stored records against. A parameter added
    // to the list later reaches older records only if FormatVersion is raised with it.
    setVersion(FormatVersion);
}

void EllipseNode::addOwnParameters()
{
    addMissingParameters();
}

void EllipseNode::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    // The base must read first, so that the stored parameters are in the node's list before the
    // gaps are filled. Their values are kept, and only absent ones get defaults.
    GraphicGeneratorNode::readFromStream(stream, info);
    // Records of older formats lack some of today's parameters.
    if (info.nodeVersion < qint32(FormatVersion))
        addMissingParameters();
}

void EllipseNode::addMissingParameters()
{
    // Looked up in the node's own list: the lookup by id reports every
    // parameter it does not find, and here most are expected to be missing.
    QSet<unsigned int> present;
    for (Parameter* p : parameters())
        present.insert(p->id());
    // Hides the member of the same name, so the list below reads like a plain declaration. A
    // parameter whose id is present is deleted again, the others are handed to the node. A record
    // holding only the centre and the radius keeps those two and gains the other five. The set is
    // not extended as parameters are added, so each id may be listed only once.
    const auto addParameter = [this, &present](Parameter* made) {
        if (present.contains(made->id()))
            delete made;
        else
            Node::addParameter(made);
    };
    addParameter(new PointDParameter(CentreParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    // The radii's defaults are whole numbers, as stored records have them.
    addParameter(new DoubleParameter(RadiusParameter, 200, ValueDirtyFlags));
    addParameter(new DoubleParameter(WidthRadiusParameter, 200, ValueDirtyFlags));
    addParameter(new DoubleParameter(HeightRadiusParameter, 200, ValueDirtyFlags));
    // The mode marks the layout dirty, not just the value, because it changes which radius rows
    // are shown.
    addParameter(new OptionParameter(ModeParameter, translatedOptions(IdType + ".modes",
                                                                      {QStringLiteral("Circle"),
                                                                       QStringLiteral("Ellipse")}),
                                     CircleMode, LayoutDirtyFlags));
    addParameter(DoubleParameter::createBounded(RoundnessParameter, 0.0, -1.0, 1.0, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(CountParameter, 1, 1, ValueDirtyFlags));
}

void EllipseNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (cache) {
        // Any value other than EllipseMode gets the circle's rows, the same split as in
        // evaluateGraphic. Without a cache the mode is unknown and only the base's layout is made.
        if (cache->parameterValue(ModeParameter).toInt() == EllipseMode)
            addIdsGroup(cache, layout, IdType,
                        {CentreParameter, ModeParameter, WidthRadiusParameter, HeightRadiusParameter, CountParameter,
                         RoundnessParameter});
        else
            addIdsGroup(cache, layout, IdType,
                        {CentreParameter, ModeParameter, RadiusParameter, CountParameter, RoundnessParameter});
    }
    GraphicGeneratorNode::layoutParameters(cache, layout);
}

void EllipseNode::evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext&) const
{
    const point_d centre = cache->pointValue(CentreParameter);
    const bool ellipse = cache->integerValue(ModeParameter) == EllipseMode;
    // Circle mode reads the one radius for both axes, so rx equals ry and the width and height
    // radii have no effect.
    const double rx = cache->doubleValue(ellipse ? WidthRadiusParameter : RadiusParameter);
    const double ry = cache->doubleValue(ellipse ? HeightRadiusParameter : RadiusParameter);
    const double roundness = cache->doubleValue(RoundnessParameter);
    // The count is per quarter: 3 gives 4 * 3 = 12 spans, and 0 is budgeted as 4. The product is
    // taken in 64 bits, since a count of 2^30 would wrap to 0 in 32 and pass as tiny.
    const std::uint32_t count = generatorCount32(cache->value(CountParameter));
    // Four quarters of `count` spans each.
    if (!withinGeneratorBudget(4ull * std::max<std::uint64_t>(count, 1), IdType))
        return;

    GraphicBuilder builder(graphic);
    builder.startGraphic();
    builder.drawEllipse(centre, rx, ry, count, roundness);
    builder.endGraphic();
    graphic->recalculate();
}

NodeGizmoLayer* EllipseNode::createGizmoLayer(SceneNodeCache* cache)
{
    return new EllipseLayer(cache);
}

EllipseLayer::EllipseLayer(SceneNodeCache* cache) : EllipseLayer(cache, true) {}

// With `tooltips` false the handles are the same but carry no texts; the public form passes true.
EllipseLayer::EllipseLayer(SceneNodeCache* cache, bool tooltips)
    : CentreHandlesLayer(cache, EllipseNode::CentreParameter)
{
    horizontal = addHandle();
    horizontal->setCursor(QCursor(Qt::SizeHorCursor));
    vertical = addHandle();
    vertical->setCursor(QCursor(Qt::SizeVerCursor));
    if (tooltips) {
        centre->setTooltip(translate(CommonPosition));
        horizontal->setTooltip(translate(CommonRadius));
        vertical->setTooltip(translate(CommonRadius));
    }
}

void EllipseLayer::layoutHandles(SceneNodeCache& values)
{
    const bool ellipse = values.parameterValue(EllipseNode::ModeParameter).toInt() == EllipseNode::EllipseMode;
    horizontal->setPosition(
        point_d(values.doubleValue(ellipse ? EllipseNode::WidthRadiusParameter : EllipseNode::RadiusParameter), 0.0));
    // The height handle is hidden for a circle but still placed, so its position is already right
    // when it is shown.
    vertical->setVisible(ellipse);
    vertical->setPosition(point_d(0.0, values.doubleValue(EllipseNode::HeightRadiusParameter)));
}

void EllipseLayer::centreDragged(const point_d& position) { showCentreFeedback(position); }

void EllipseLayer::handleDragged(SceneNodeCache& values, ToolGizmo* handle, GizmoMouseEvent& event)
{
    // The handles are children of the crosshair, so this position is an offset from the centre and
    // its coordinate is the radius itself. With the centre at (50, 20), a horizontal handle
    // dragged to (170, 20) gives 120.
    const point_d drag = event.parentPosition();
    if (handle == horizontal) {
        // Both radii are written in either mode, so the width drawn stays the same when the mode
        // is switched after a drag. The height radius is left alone and may differ from them.
        values.setNodeValue(EllipseNode::RadiusParameter, drag.x);
        values.setNodeValue(EllipseNode::WidthRadiusParameter, drag.x);
        showRadiusFeedback(drag.x);
    } else if (handle == vertical) {
        values.setNodeValue(EllipseNode::HeightRadiusParameter, drag.y);
        showRadiusFeedback(drag.y);
    }
}

namespace {

// Lengths in the viewport's display unit where there is a viewport.
QString viewportLength(ViewportController* controller, double length)
{
    // Without a viewport the number is shown with up to six significant digits and no unit, so
    // 1234.5678 becomes "1234.57".
    return controller ? controller->convertAndLabel(length) : QString::number(length, 'g', 6);
}

} // namespace

void EllipseLayer::showCentreFeedback(const point_d& drag)
{
    CreateToolFeedback({QStringLiteral("X:"), QStringLiteral("Y:")},
                       {viewportLength(viewport(), drag.x), viewportLength(viewport(), drag.y)});
}

void EllipseLayer::showRadiusFeedback(double length)
{
    CreateToolFeedback(QStringLiteral("Radius: "), viewportLength(viewport(), length));
}

} // namespace krel::shapes
