/*
 * Draws a ring, or a sector of one, as cubic curves around a circle or an ellipse. The mode
 * decides both which radius rows are shown and which radii evaluation reads. Evaluation traces the
 * outer arc from start to end and the inner arc back from end to start. A full turn makes these
 * two closed contours, while a sector joins them with two straight edges into one. The handles are
 * the ellipse layer's, which works here because both nodes number the shared parameters alike.
 */
#include "plugins/shapes/generators/torus_node.h"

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

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"

#include <QCursor>

#include <cmath>

namespace krel::shapes {

const QByteArray TorusNode::IdType = QByteArrayLiteral("krel.plugin.node.torus");

namespace {

constexpr ParameterRow TorusSheet[] = {
    {TorusNode::CentreParameter, common(CommonCentre), LengthUnits},
    {TorusNode::RadiusParameter, common(CommonRadius), LengthUnits},
    {TorusNode::ThicknessParameter, plain("Thickness")},
    {TorusNode::WidthRadiusParameter, kindKey(".width_radius"), LengthUnits},
    {TorusNode::HeightRadiusParameter, kindKey(".height_radius"), LengthUnits},
    {TorusNode::DistanceParameter, common(CommonDistance), AngleUnits},
    {TorusNode::StartParameter, plain("Start"), AngleUnits},
    {TorusNode::EndParameter, plain("End"), AngleUnits},
    {TorusNode::ModeParameter, common(CommonMode)},
    {TorusNode::CountParameter, common(CommonSubdivisions)},
};

} // namespace

TorusNode::TorusNode() : ParameterSheetNode<GraphicGeneratorNode>(IdType, TorusSheet) {}

// The mode is flagged for layout where the others are flagged for value, because changing it swaps
// the radius rows that layoutParameters shows. The minimum count of 4 keeps a span of a full turn
// to at most 90 degrees, where one cubic still follows the arc closely.
void TorusNode::addOwnParameters()
{
    addParameter(new PointDParameter(CentreParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(new DoubleParameter(RadiusParameter, 200, ValueDirtyFlags));
    addParameter(DoubleParameter::createBoundedMin(ThicknessParameter, 50, 0, ValueDirtyFlags));
    addParameter(new DoubleParameter(WidthRadiusParameter, 200, ValueDirtyFlags));
    addParameter(new DoubleParameter(HeightRadiusParameter, 200, ValueDirtyFlags));
    addParameter(new DoubleParameter(DistanceParameter, 0.0, ValueDirtyFlags));
    addParameter(DoubleParameter::createBounded(StartParameter, 0.0, 0.0, 360.0, ValueDirtyFlags));
    addParameter(DoubleParameter::createBounded(EndParameter, 360.0, 0.0, 360.0, ValueDirtyFlags));
    addParameter(new OptionParameter(ModeParameter, translatedOptions(IdType + ".modes",
                                                                      {QStringLiteral("Circle"),
                                                                       QStringLiteral("Ellipse")}),
                                     CircleMode, LayoutDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(CountParameter, 4, 4, ValueDirtyFlags));
}

// Without a cache the mode cannot be read, so the node's own group is left out and the base
// class's rows are all that is added. With one, the own group comes before the base's.
void TorusNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (cache) {
        if (cache->parameterValue(ModeParameter).toInt() == EllipseMode)
            addIdsGroup(cache, layout, IdType,
                        {CentreParameter, ThicknessParameter, ModeParameter, WidthRadiusParameter,
                         HeightRadiusParameter, CountParameter, StartParameter, EndParameter});
        else
            addIdsGroup(cache, layout, IdType,
                        {CentreParameter, ThicknessParameter, ModeParameter, RadiusParameter, CountParameter,
                         StartParameter, EndParameter});
    }
    GraphicGeneratorNode::layoutParameters(cache, layout);
}

namespace {

// Relative comparison to about twelve digits. Near 360 a difference of 1e-10 passes, since 100 <=
// 360, and 1e-9 fails, since 1000 > 360. Against zero nothing but an exact zero passes, because
// the smaller magnitude is then 0.
bool torusFuzzyEqual(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

} // namespace

void TorusNode::evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext&) const
{
    const double thickness = cache->doubleValue(ThicknessParameter);
    const double s = cache->doubleValue(StartParameter) * M_PI / 180.0;
    const double e = cache->doubleValue(EndParameter) * M_PI / 180.0;
    // Written as a negated comparison so that a NaN thickness also returns here. This and the
    // later early returns come before clear(), so they leave the graphic as it was handed in.
    if (!(thickness > 0.0) || torusFuzzyEqual(s, e))
        return;
    const point_d c = cache->pointValue(CentreParameter);
    const bool ellipse = cache->integerValue(ModeParameter) == EllipseMode;
    const double rx = cache->doubleValue(ellipse ? WidthRadiusParameter : RadiusParameter);
    const double ry = cache->doubleValue(ellipse ? HeightRadiusParameter : RadiusParameter);
    const std::uint32_t n = generatorCount32(cache->value(CountParameter));
    // No span would divide the sweep into nothing.
    if (n == 0)
        return;
    // Two arcs of `n` spans, each span one point and two handles.
    if (!withinGeneratorBudget(2ull * (std::uint64_t(n) + 1), IdType))
        return;
    const double h = thickness / 2.0;

    graphic->clear();
    const double sweep = (e - s) * 180.0 / M_PI;
    // The sweep has been through radians and back, so it may miss 360 by a rounding error and
    // cannot be tested with ==.
    const bool full = torusFuzzyEqual(sweep, 360.0);
    const double step = (e - s) / n;
    // Handle length for a cubic that approximates a circular arc of this step, as a fraction of
    // the radius. A full turn in 4 spans has a step of 90 degrees and gives k of about 0.5523. An
    // end before the start makes step and k both negative, which keeps the handles pointing along
    // the travel.
    const double k = 4.0 / 3.0 * std::tan(step / 4.0);
    // Scales a unit-circle position per axis, so on an ellipse the angles are parametric and not
    // measured from the centre. With radii 200 and 100, 45 degrees lands at about (141.4, 70.7)
    // from the centre.
    const auto at = [&c](const point_d& r, double cx, double sy) { return point_d(c.x + r.x * cx, c.y + r.y * sy); };

    GraphicBuilder builder(graphic);
    builder.startGraphic();
    const point_d ro(rx + h, ry + h);
    const std::uint32_t outerFirst = builder.moveTo(at(ro, std::cos(s), std::sin(s)));
    double a = s;
    for (std::uint32_t i = 1; i <= n; ++i) {
        const double b = a + step;
        // The direction of travel at angle a is (-sin a, cos a). The first handle goes k forward
        // from the span's start, the second k back from its end.
        const point_d c1 = at(ro, std::cos(a) - k * std::sin(a), std::sin(a) + k * std::cos(a));
        const point_d c2 = at(ro, std::cos(b) + k * std::sin(b), std::sin(b) - k * std::cos(b));
        // The last span of a full turn ends on the first point's index, so the contour closes
        // without a duplicate point or a gap from the summed angle.
        if (full && i == n)
            builder.curveTo(c1, c2, outerFirst, 1);
        else
            builder.curveTo(c1, c2, at(ro, std::cos(b), std::sin(b)), 1);
        a = b;
    }
    // Half the thickness goes to each side: radius 200 and thickness 50 give 225 and 175. A band
    // thicker than its radius would turn the inner arc inside out, so it stops at 0: radius 20 and
    // thickness 50 give 45 and 0.
    const point_d ri(std::max(0.0, rx - h), std::max(0.0, ry - h));
    const point_d innerStart = at(ri, std::cos(e), std::sin(e));
    // A full ring starts a second contour here. A sector instead draws its first straight edge,
    // from the outer arc's end to the inner arc's end.
    const std::uint32_t innerFirst = full ? builder.moveTo(innerStart) : builder.lineTo(innerStart, 1);
    a = e;
    for (std::uint32_t i = 1; i <= n; ++i) {
        // Travel is reversed, so the handle signs are the opposite of the outer loop's. The inner
        // contour therefore winds against the outer one.
        const double b = a - step;
        const point_d c1 = at(ri, std::cos(a) + k * std::sin(a), std::sin(a) - k * std::cos(a));
        const point_d c2 = at(ri, std::cos(b) - k * std::sin(b), std::sin(b) + k * std::cos(b));
        if (full && i == n)
            builder.curveTo(c1, c2, innerFirst, 1);
        else
            builder.curveTo(c1, c2, at(ri, std::cos(b), std::sin(b)), 1);
        a = b;
    }
    // The second straight edge of a sector, from the inner arc's start angle back to the first
    // outer point.
    if (!full)
        builder.lineToIndex(outerFirst, 1);
    builder.endGraphic();
}

NodeGizmoLayer* TorusNode::createGizmoLayer(SceneNodeCache* cache)
{
    return new TorusLayer(cache);
}

// The layer is the ellipse's, which reads and writes these by the
// ellipse's numbers.
static_assert(unsigned(TorusNode::CentreParameter) == unsigned(EllipseNode::CentreParameter)
                  && unsigned(TorusNode::RadiusParameter) == unsigned(EllipseNode::RadiusParameter)
                  && unsigned(TorusNode::WidthRadiusParameter) == unsigned(EllipseNode::WidthRadiusParameter)
                  && unsigned(TorusNode::HeightRadiusParameter) == unsigned(EllipseNode::HeightRadiusParameter)
                  && unsigned(TorusNode::ModeParameter) == unsigned(EllipseNode::ModeParameter)
                  && int(TorusNode::EllipseMode) == int(EllipseNode::EllipseMode),
              "the torus shares the ellipse's handle parameters");

TorusLayer::TorusLayer(SceneNodeCache* cache) : EllipseLayer(cache, false) {}

// Six significant digits, not six decimals: 1234.567 reads as 1234.57.
void TorusLayer::showCentreFeedback(const point_d& drag)
{
    CreateToolFeedback(QStringLiteral("Center: ") + QString::number(drag.x, 'g', 6) + QStringLiteral(", ")
                       + QString::number(drag.y, 'g', 6));
}

void TorusLayer::showRadiusFeedback(double length)
{
    CreateToolFeedback(QStringLiteral("Radius: ") + QString::number(length, 'g', 6));
}

} // namespace krel::shapes
