/*
 * Draws a spiral from each selected point and holds the drag that sets its radius and angle.
 * evaluateGraphic resolves parameters and per-point variables, gathers the selected points of each
 * graphic, prices all the spirals against the output budget and only then draws them. Pricing and
 * drawing read the same values and skip the same zero radii, so a change to one loop belongs in
 * the other as well. The tool modifier only writes parameters of the node: its first step writes
 * the radii, its later step angle 2.
 */
#include "plugins/shapes/modifiers/spiral_modifier_node.h"

#include "plugins/shapes/generators/generator_budget.h"
#include "plugins/shapes/plugin/mask_component_iterator.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/variable_parameter.h"
#include "studio/tools/node_tool.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/graphic/graphics_utilities.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace krel::shapes {

namespace {

// The number of spans the builder's spiral draws for one turn (as the
// builder counts them).
std::uint64_t spiralSpanCount(double angle, double step, bool stepIsCount)
{
    // With a fixed count, step is already the number of spans; otherwise it is the largest angle
    // per span, in the same unit as angle. A turn of 720 degrees at 90 degrees per span gives 8.
    // The sign of the turn does not matter.
    const double raw = stepIsCount ? step : std::ceil(std::fabs(angle) / step);
    // The limit is compared as a double before the cast, since converting a value too large for
    // the integer type is undefined.
    if (std::isfinite(raw) && raw > 1)
        return raw >= double(GraphicBuilder::MaxSpiralSteps) ? GraphicBuilder::MaxSpiralSteps : std::uint64_t(raw);
    // An infinite result counts as the maximum; NaN fails this test and, like a zero turn, counts
    // as one span.
    if (!std::isfinite(raw) && raw > 0)
        return GraphicBuilder::MaxSpiralSteps;
    return 1;
}

// One radius or angle that may vary by point. Without a variable each point gets the constant; a
// point past the end of the variable's items gets the variable's default.
struct SpiralVariable
{
    const Variable<double>* variable = nullptr;

    double at(std::uint32_t index, double constant) const
    {
        if (!variable)
            return constant;
        return index < variable->items.size() ? variable->items[index] : variable->defaultValue;
    }
};

} // namespace

const QByteArray SpiralModifierNode::IdType = QByteArrayLiteral("krel.plugin.node.spiral_modifier");

namespace {

constexpr ParameterRow SpiralModifierSheet[] = {
    {SpiralModifierNode::Radius1Parameter, plain("Radius 1"), LengthUnits},
    {SpiralModifierNode::Radius2Parameter, plain("Radius 2"), LengthUnits},
    {SpiralModifierNode::Angle1Parameter, plain("Angle 1"), AngleUnits},
    {SpiralModifierNode::Angle2Parameter, plain("Angle 2"), AngleUnits},
    {SpiralModifierNode::CountParameter, common(CommonSubdivisions)},
    {SpiralModifierNode::MaxSpanAngleParameter, plain("Max Span Angle"), AngleUnits},
    {SpiralModifierNode::ModeParameter, common(CommonMode)},
    {SpiralModifierNode::SpanModeParameter, plain("Span Mode")},
    {SpiralModifierNode::Radius1VariableParameter, plain("Radius 1 Variable")},
    {SpiralModifierNode::Radius2VariableParameter, plain("Radius 2 Variable")},
    {SpiralModifierNode::Angle1VariableParameter, plain("Angle 1 Variable")},
    {SpiralModifierNode::Angle2VariableParameter, plain("Angle 2 Variable")},
};

} // namespace

SpiralModifierNode::SpiralModifierNode() : ParameterSheetNode<MaskedVirudiModifierNode>(IdType, SpiralModifierSheet) {}

void SpiralModifierNode::addOwnParameters()
{
    // Whole-number defaults, as stored records hold them.
    addParameter(new DoubleParameter(Radius1Parameter, 200, ValueDirtyFlags));
    addParameter(new DoubleParameter(Radius2Parameter, 100, ValueDirtyFlags));
    addParameter(new DoubleParameter(Angle1Parameter, 0, ValueDirtyFlags));
    addParameter(new DoubleParameter(Angle2Parameter, 720, ValueDirtyFlags));
    // The lower bound of 1 keeps a fixed count from asking for no spans.
    addParameter(IntegerParameter::createBoundedMin(CountParameter, 20, 1, ValueDirtyFlags));
    addParameter(new DoubleParameter(MaxSpanAngleParameter, 90, ValueDirtyFlags));
    addParameter(new OptionParameter(ModeParameter,
                                     translatedOptions(QByteArrayLiteral("krel.plugin.node.arc.modes"),
                                                       {QStringLiteral("Curves"), QStringLiteral("Lines")}),
                                     CurveMode, ValueDirtyFlags));
    addParameter(new OptionParameter(SpanModeParameter, {QStringLiteral("Fixed Count"), QStringLiteral("Angle")},
                                     AngleSpans, ValueDirtyFlags));
    // Each radius and angle has a companion parameter that names a double variable on points.
    // evaluateGraphic uses the variable only where that name is not empty.
    const std::pair<unsigned int, const char*> variables[] = {{Radius1VariableParameter, "radius1"},
                                                              {Radius2VariableParameter, "radius2"},
                                                              {Angle1VariableParameter, "angle1"},
                                                              {Angle2VariableParameter, "angle2"}};
    for (const auto& [id, proposed] : variables)
        addParameter(new VariableParameter(id, VariableDouble, PointComponent, VariableParameter::DefaultInputPort,
                                           QString::fromLatin1(proposed), QString(), ValueDirtyFlags));
}

void SpiralModifierNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (cache && layout) {
        auto* group = new ParameterViewGroup(cache, translateString(IdType));
        for (unsigned int id : {Radius1Parameter, Radius2Parameter, Angle1Parameter, Angle2Parameter, SpanModeParameter})
            group->addParameter(id);
        // Only the row that the current span mode uses is shown, which is why setParameterValue
        // rebuilds the layout when the mode changes.
        group->addParameter(cache->integerValue(SpanModeParameter) != FixedCountSpans ? MaxSpanAngleParameter
                                                                                      : CountParameter);
        group->addParameter(ModeParameter);
        layout->addWidget(group);
        auto* advanced = new ParameterViewGroup(cache, QStringLiteral("Advanced"));
        for (unsigned int id : {Radius1VariableParameter, Radius2VariableParameter, Angle1VariableParameter,
                                Angle2VariableParameter})
            advanced->addParameter(id);
        layout->addWidget(advanced);
    }
    MaskedVirudiModifierNode::layoutModifierParameters(cache, layout);
}

bool SpiralModifierNode::setParameterValue(const unsigned int& id, const QVariant& value)
{
    // The value is stored before updateLayout runs, because the layout chooses its row by the span
    // mode.
    const bool result = Node::setParameterValue(id, value);
    if (id == SpanModeParameter)
        updateLayout();
    return result;
}

void SpiralModifierNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask&,
                                         const EvaluationContext&) const
{
    const double r1 = cache->doubleValue(Radius1Parameter);
    const double r2 = cache->doubleValue(Radius2Parameter);
    const double a1Degrees = cache->doubleValue(Angle1Parameter);
    const double a2Degrees = cache->doubleValue(Angle2Parameter);
    double maxDegrees = cache->doubleValue(MaxSpanAngleParameter);
    // The negated comparison also catches NaN, which a plain less-than test would let through to
    // the division in spiralSpanCount.
    if (!(maxDegrees >= SmallestSpanAngle))
        maxDegrees = SmallestSpanAngle;

    // A missing variable is created on the graphic, filled with what the
    // parameter gives, so that the spiral looks the same with it.
    SpiralVariable vars[4];
    // The angles are passed in degrees, so angle variables hold degrees just as the parameters do.
    // Their values are converted to radians per point, further down.
    const std::pair<unsigned int, double> named[4] = {{Radius1VariableParameter, r1},
                                                      {Radius2VariableParameter, r2},
                                                      {Angle1VariableParameter, a1Degrees},
                                                      {Angle2VariableParameter, a2Degrees}};
    for (int i = 0; i < 4; ++i) {
        const std::string name = cache->stringValue(named[i].first).toUtf8().toStdString();
        if (!name.empty())
            vars[i].variable = graphic->variable<double>(name, PointComponent, named[i].second);
    }

    const double a1 = a1Degrees * M_PI / 180.0;
    const double a2 = a2Degrees * M_PI / 180.0;
    const bool fixedCount = cache->integerValue(SpanModeParameter) == FixedCountSpans;
    const std::uint16_t count = generatorCount16(cache->value(CountParameter));
    const double maxAngle = maxDegrees * M_PI / 180.0;
    // Either a number of spans or an angle in radians; fixedCount must travel with it so that
    // spiralSpanCount and spiralTo read it the right way.
    const double span = fixedCount ? double(count) : maxAngle;
    const bool lines = cache->integerValue(ModeParameter) == LineMode;

    struct Selected
    {
        Graphic* graphic = nullptr;
        std::vector<std::uint32_t> points;
    };
    // The points are gathered first because drawing adds to the very graphics the walk goes
    // through.
    std::vector<Selected> selected;
    std::vector<std::uint32_t> current;
    // A selection of another component kind is turned into points here, so the rest deals with
    // point indices only.
    const GraphicMask points = input.converted(*graphic, PointComponent);
    walkSelection<PointComponent>(
        points, *graphic, [&](Graphic&, std::uint32_t index) { current.push_back(index); },
        [&](Graphic& h) {
            // Runs once a graphic's points have been collected, and files them under that graphic;
            // graphics without selected points are dropped.
            if (!current.empty())
                selected.push_back({&h, std::move(current)});
            // A moved-from vector is valid but its content is unspecified, so it is cleared before
            // the next graphic uses it.
            current.clear();
        });

    // The spirals are measured before any is drawn: a selection of many
    // points with tiny span angles must not outgrow the output budget.
    std::uint64_t cost = 0;
    for (const Selected& s : selected)
        for (std::uint32_t p : s.points) {
            if (vars[0].at(p, r1) == 0.0)
                continue;
            const double turn = vars[3].variable ? vars[3].at(p, a2Degrees) * M_PI / 180.0 : a2;
            // Three units per span and one for the spiral itself: the default 720 degrees at 90
            // degrees per span costs 8 * 3 + 1 = 25 for each point.
            cost += spiralSpanCount(turn, span, fixedCount) * 3 + 1;
        }
    // Over the budget no spiral is drawn at all, rather than some of them; variables created above
    // stay on the graphic.
    if (!withinGeneratorBudget(cost, IdType))
        return;

    for (const Selected& s : selected) {
        Graphic& h = *s.graphic;
        GraphicBuilder builder(&h);
        for (std::uint32_t p : s.points) {
            const double radius1 = vars[0].at(p, r1);
            // At radius 0 the centre would fall on the point itself and leave no direction to
            // start from. Negative radii pass and put the centre on the other side.
            if (radius1 == 0.0)
                continue;
            const double radius2 = vars[1].at(p, r2);
            const double angle1 = vars[2].variable ? vars[2].at(p, a1Degrees) * M_PI / 180.0 : a1;
            const double angle2 = vars[3].variable ? vars[3].at(p, a2Degrees) * M_PI / 180.0 : a2;
            if (p >= h.points.size())
                continue;
            builder.startGraphic();
            const vector_d n = GraphicsUtilities::normalForPt(&h, p);
            // The normal turned by angle 1 and scaled by radius 1 leads from the point to the
            // centre. With normal (0, 1), radius 200 and angle 0 it is (0, 200); seen from that
            // centre the point lies at -90 degrees, which becomes the start angle.
            const point_d v(radius1 * (n.x * std::cos(angle1) - n.y * std::sin(angle1)),
                            radius1 * (n.y * std::cos(angle1) + n.x * std::sin(angle1)));
            builder.moveToIndex(p);
            // The spiral starts on the point for either sign of the radius.
            const double start = r1 > 0.0 ? std::atan2(-v.y, -v.x) : std::atan2(v.y, v.x);
            const point_d centre(h.points[p].x + v.x, h.points[p].y + v.y);
            // Angle 2 is a sweep added to the start, not an absolute end: from -90 degrees with
            // the default 720 the spiral ends at 630. Angle 1 only swings the centre around the
            // point.
            builder.spiralTo(centre, radius1, start, radius2, start + angle2, span, lines, fixedCount);
            builder.endGraphic();
        }
    }
    // Done once after all spirals instead of after each.
    graphic->recalculate();
    graphic->rebuildBounds(true);
}

int SpiralModifier::step() const
{
    // Without a tool the modifier behaves as in its first step.
    return tool() ? tool()->currentStep() : 0;
}

int SpiralModifier::mousePressEvent(const ToolContext& context)
{
    // A press in the later step leaves the radius from the first drag alone.
    if (step() != 0)
        return 1;
    // Radius 0 makes evaluateGraphic skip the point, so with no radius variable nothing is drawn
    // until the pointer moves.
    if (node())
        node()->setParameterValue(SpiralModifierNode::Radius1Parameter, 0);
    const Graphic* hit = context.info.graphic;
    // The sign is tested before the cast, as a negative index would turn into a huge unsigned one.
    if (hit && context.info.pointIndex >= 0 && std::uint32_t(context.info.pointIndex) < hit->points.size()) {
        const vector_d n = GraphicsUtilities::normalForPt(hit, std::uint32_t(context.info.pointIndex));
        // This is the direction of the normal turned back by 90 degrees, so that the sine in
        // mouseMoveEvent measures travel along the normal. Normal (0, 1) gives 0.
        m_theta = std::atan2(-n.x, n.y);
    }
    return 1;
}

void SpiralModifier::mouseMoveEvent(const ToolContext& context)
{
    if (step() == 0) {
        // With m_theta at 0, a drag of (3, 4) has length 5 and sine 0.8, which gives radius 4, the
        // part along the normal (0, 1). Dragging against the normal gives a negative radius.
        const point_d d = context.sceneDeltaFromPress;
        // The signed length of the travel along the pressed point's normal.
        const double radius = std::sqrt(d.x * d.x + d.y * d.y) * std::sin(std::atan2(d.y, d.x) - m_theta);
        if (node()) {
            node()->setParameterValue(SpiralModifierNode::Radius1Parameter, radius);
            // An end radius of 0 makes the spiral wind into its centre, replacing the node's
            // default of 100.
            node()->setParameterValue(SpiralModifierNode::Radius2Parameter, 0);
        }
        CreateToolFeedback(QStringLiteral("Radius:"), QString::number(radius, 'g', 6));
        return;
    }
    // Five degrees per scene unit: 144 units to the right make 720 degrees, and moving left of the
    // stored position turns the spiral the other way.
    const double angle = (context.scenePosition.x - m_stored.x) * 5.0;
    if (node())
        node()->setParameterValue(SpiralModifierNode::Angle2Parameter, angle);
    CreateToolFeedback(QStringLiteral("Angle:"), QString::number(angle, 'g', 6));
}

int SpiralModifier::mouseReleaseEvent(const ToolContext& context)
{
    if (step() == 0) {
        // Must be stored before the later step begins, because its moves measure the angle from
        // here.
        m_stored = context.scenePosition;
        return 1;
    }
    return 2;
}

} // namespace krel::shapes
