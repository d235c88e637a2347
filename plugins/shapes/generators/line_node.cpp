/*
 * Draws one segment between two points, straight or as a cubic curve, and offers its points as
 * handles. The mode and the custom switch steer each stage: setParameterValue resets the stored
 * control points when either is written, layoutParameters shows the rows that matter,
 * evaluateGraphic picks the builder call, and LineLayer shows or hides the control handles.
 * LineLayer reads the parameters to place its gizmos and writes a dragged point straight back to
 * the one parameter behind it.
 */
#include "plugins/shapes/generators/line_node.h"

#include "plugins/shapes/generators/generator_budget.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/tool_gizmo.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"

namespace krel::shapes {

const QByteArray LineNode::IdType = QByteArrayLiteral("krel.plugin.node.line");

namespace {

constexpr ParameterRow LineSheet[] = {
    {LineNode::PointAParameter, kindKey(".point_a"), LengthUnits},
    {LineNode::PointBParameter, kindKey(".point_b"), LengthUnits},
    {LineNode::ControlInParameter, kindKey(".control_in"), LengthUnits},
    {LineNode::ControlOutParameter, kindKey(".control_out"), LengthUnits},
    {LineNode::CustomControlPointsParameter, kindKey(".custom_control_points")},
    {LineNode::CountParameter, common(CommonSubdivisions)},
    {LineNode::ModeParameter, common(CommonMode)},
};

} // namespace

LineNode::LineNode() : ParameterSheetNode<GraphicGeneratorNode>(IdType, LineSheet) {}

void LineNode::addOwnParameters()
{
    addParameter(new PointDParameter(PointAParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(new PointDParameter(ControlInParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(new PointDParameter(ControlOutParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(new PointDParameter(PointBParameter, point_d(100.0, 0.0), ValueDirtyFlags));
    // Like the mode below, this switch carries layout flags instead of value flags;
    // layoutParameters chooses its rows by both.
    addParameter(new BoolParameter(CustomControlPointsParameter, false, LayoutDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(CountParameter, 1, 1, ValueDirtyFlags));
    addParameter(new OptionParameter(ModeParameter, translatedOptions(IdType + ".modes",
                                                                      {QStringLiteral("Straight"),
                                                                       QStringLiteral("Curve")}),
                                     StraightMode, LayoutDirtyFlags));
}

bool LineNode::setParameterValue(const unsigned int& id, const QVariant& value)
{
    // While custom handles are off, evaluateGraphic ignores the stored control points, so they can
    // fall behind when an end point moves. Recomputing them here, from the current end points and
    // before the switch itself is stored, makes custom handles start from the chord.
    if (id == ModeParameter || id == CustomControlPointsParameter) {
        const point_d a = Node::parameterValue(PointAParameter).value<point_d>();
        const point_d b = Node::parameterValue(PointBParameter).value<point_d>();
        const auto along = [&](double t) { return point_d(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t); };
        // These nested calls pass control point ids, which skip this branch, so the recursion
        // stops after one step. For ends at (0, 0) and (100, 0) they store (25, 0) and (75, 0).
        setParameterValue(ControlOutParameter, QVariant::fromValue(along(0.25)));
        setParameterValue(ControlInParameter, QVariant::fromValue(along(0.75)));
    }
    // The result reports this write alone; those of the two resets are dropped.
    return Node::setParameterValue(id, value);
}

void LineNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    // Without a cache there are no values to choose by, so only the base class gets to lay out its
    // rows.
    if (cache) {
        const bool curve = cache->parameterValue(ModeParameter).toInt() == CurveMode;
        if (curve && cache->parameterValue(CustomControlPointsParameter).toBool())
            addIdsGroup(cache, layout, IdType,
                        {ModeParameter, PointAParameter, PointBParameter, CountParameter, CustomControlPointsParameter,
                         ControlOutParameter, ControlInParameter});
        else if (curve)
            addIdsGroup(cache, layout, IdType,
                        {ModeParameter, PointAParameter, PointBParameter, CountParameter, CustomControlPointsParameter});
        else
            addIdsGroup(cache, layout, IdType, {ModeParameter, PointAParameter, PointBParameter, CountParameter});
    }
    GraphicGeneratorNode::layoutParameters(cache, layout);
}

void LineNode::evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext&) const
{
    const point_d a = cache->pointValue(PointAParameter);
    const point_d b = cache->pointValue(PointBParameter);
    const std::uint16_t count = generatorCount16(cache->value(CountParameter));
    // One point for the start and one for each subdivision.
    if (!withinGeneratorBudget(std::uint64_t(count) + 1, IdType))
        return;

    GraphicBuilder builder(graphic);
    builder.startGraphic();
    builder.moveTo(a);
    if (cache->integerValue(ModeParameter) == StraightMode) {
        builder.lineTo(b, count);
    } else if (cache->boolValue(CustomControlPointsParameter)) {
        // The outgoing control point belongs to a and comes first; the incoming one belongs to b.
        builder.curveTo(cache->pointValue(ControlOutParameter), cache->pointValue(ControlInParameter), b, count);
    } else {
        // These are the same quarter points that setParameterValue stores, so turning custom
        // handles on leaves the shape as it was. Ends at (0, 0) and (200, 40) give controls at
        // (50, 10) and (150, 30).
        const vector_d d(b.x - a.x, b.y - a.y);
        builder.curveTo(point_d(a.x + d.x / 4, a.y + d.y / 4), point_d(a.x + 3 * d.x / 4, a.y + 3 * d.y / 4), b,
                        count);
    }
    builder.endGraphic();
    graphic->recalculate();
}

NodeGizmoLayer* LineNode::createGizmoLayer(SceneNodeCache* cache)
{
    return new LineLayer(cache);
}

LineLayer::LineLayer(SceneNodeCache* cache) : NodeGizmoLayer(cache)
{
    inLine = new LineGizmo(point_d(0.0, 0.0), point_d(0.0, 0.0));
    outLine = new LineGizmo(point_d(0.0, 0.0), point_d(0.0, 0.0));
    // The connecting lines are there to be seen; drags go to the point handles.
    inLine->setIsInteractive(false);
    outLine->setIsInteractive(false);
    addGizmo(inLine, OnTop);
    addGizmo(outLine, OnTop);
    const auto handle = [this](const char* key) {
        auto* made = new PointGizmo(point_i(0, 0));
        made->setTooltip(translateString(LineNode::IdType + key));
        addGizmo(made, OnTop);
        return made;
    };
    a = handle(".point_a");
    b = handle(".point_b");
    controlOut = handle(".control_out");
    controlIn = handle(".control_in");
}

void LineLayer::layoutGizmos()
{
    SceneNodeCache* values = cache();
    if (!values)
        return;
    a->setPosition(values->pointValue(LineNode::PointAParameter));
    b->setPosition(values->pointValue(LineNode::PointBParameter));
    const bool custom = values->parameterValue(LineNode::ModeParameter).toInt() == LineNode::CurveMode
                        && values->parameterValue(LineNode::CustomControlPointsParameter).toBool();
    // The casts give the braced list a single element type, as it mixes points and lines.
    for (ToolGizmo* gizmo : {static_cast<ToolGizmo*>(controlIn), static_cast<ToolGizmo*>(controlOut),
                             static_cast<ToolGizmo*>(inLine), static_cast<ToolGizmo*>(outLine)})
        gizmo->setVisible(custom);
    if (!custom)
        return;
    controlIn->setPosition(values->pointValue(LineNode::ControlInParameter));
    controlOut->setPosition(values->pointValue(LineNode::ControlOutParameter));
    // The lines copy the handles' positions, so the handles must be placed first.
    inLine->setPointA(controlIn->position());
    inLine->setPointB(b->position());
    outLine->setPointA(controlOut->position());
    outLine->setPointB(a->position());
}

void LineLayer::gizmoModified(GizmoMouseEvent* event)
{
    SceneNodeCache* values = cache();
    if (!values || !event)
        return;
    ToolGizmo* gizmo = event->gizmo();
    unsigned int id = 0;
    if (gizmo == a)
        id = LineNode::PointAParameter;
    else if (gizmo == b)
        id = LineNode::PointBParameter;
    else if (gizmo == controlOut)
        id = LineNode::ControlOutParameter;
    else if (gizmo == controlIn)
        id = LineNode::ControlInParameter;
    else
        return;
    const point_d drag = event->parentPosition();
    // Only the dragged point is written. An automatic curve still follows its ends, because its
    // control points are derived at evaluation, but custom ones stay where they were.
    values->setNodeValue(id, QVariant::fromValue(drag));
    // The feedback has six significant digits, so 1234.5678 reads 1234.57, while the value written
    // above is not rounded.
    CreateToolFeedback({QStringLiteral("X:"), QStringLiteral("Y:")},
                       {QString::number(drag.x, 'g', 6), QString::number(drag.y, 'g', 6)});
}

} // namespace krel::shapes
