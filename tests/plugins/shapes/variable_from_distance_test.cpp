// The variable from distance node in graphs: values by the distance from
// the target's centre through the falloff curve, swapped bounds, children
// measured in their own coordinates, and a target without bounds.

#include "shapes_fixture.h"

#include "plugins/shapes/variables/variable_from_distance.h"

#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/falloff_curve.h"

#include "kernel/graphic/graphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace krel::test {
using namespace krel::shapes;
namespace variable_from_distance_test {

using D = VariableFromDistance;

// The points are assigned before recalculate, because the bounds that the distance is measured
// against follow from them.
Graphic pointsAt(const std::vector<point_d>& points)
{
    Graphic g;
    g.points = points;
    g.recalculate();
    return g;
}

// A target whose bounds run from (40, 40) to (60, 60): centre (50, 50).
Graphic target()
{
    return pointsAt({{40, 40}, {60, 60}});
}

// One source feeding one node, plus a second source on the target port when a target is given.
// Parameters are set on node after construction and before run. The object has to outlive any
// reference that run returns, since the output belongs to its graph.
struct DistanceRun
{
    ShapesGraph graph;
    Node* node = nullptr;

    DistanceRun(const Graphic& input, const Graphic* targetGraphic)
    {
        Node* source = graph.addSource(input);
        node = graph.add(D::IdType);
        graph.connect(source, node);
        // A null pointer leaves the target port unconnected, which is a different case from a
        // connected graphic that has no points.
        if (targetGraphic)
            graph.connect(graph.addSource(*targetGraphic), node, D::TargetInputPort);
        // valuesOf looks the variable up by this same name, so the two must change together.
        node->setParameterValue(D::NameParameter, QStringLiteral("d"));
    }
    const Graphic& run()
    {
        EXPECT_TRUE(graph.run());
        // A node without output yields this empty graphic instead of a null dereference. It is
        // static so that the returned reference stays valid, and the caller's size checks then
        // report the failure.
        static const Graphic none;
        const Graphic* out = graph.output(node);
        return out ? *out : none;
    }
};

// Returns a copy, so the values survive the graph they came from. A missing variable gives an
// empty vector, which the callers' size checks catch.
std::vector<double> valuesOf(const Graphic& g, Component kind = PointComponent)
{
    const auto* v = g.variableIfExists<double, VariableDouble>("d", kind);
    return v ? v->items : std::vector<double>();
}

TEST(VariableFromDistance, DefaultsMapTheCentreToZeroAndAHundredAwayToOne)
{
    const Graphic t = target();
    // The distances from (50, 50) are 0, 100, 100 and 100. The last point is off both axes: 60
    // across and 80 down give sqrt(3600 + 6400) = 100, so a measure along one axis alone would
    // fail.
    DistanceRun run(pointsAt({{50, 50}, {150, 50}, {50, -50}, {110, 130}}), &t);
    const std::vector<double> values = valuesOf(run.run());
    ASSERT_EQ(values.size(), 4u);
    EXPECT_NEAR(values[0], 0.0, 1e-9);
    EXPECT_NEAR(values[1], 1.0, 1e-9);
    EXPECT_NEAR(values[2], 1.0, 1e-9);
    EXPECT_NEAR(values[3], 1.0, 1e-9);
}

TEST(VariableFromDistance, SwappedBoundsBehaveLikeOrderedOnes)
{
    const Graphic t = target();
    const Graphic input = pointsAt({{50, 50}, {70, 50}, {50, 90}, {120, 50}});
    // Each call builds a fresh graph, so no parameter carries over from one combination to the
    // next. The curve is set to run from (0, 0) to (1, 1) because the expected numbers below are
    // linear in the distance.
    auto values = [&](double minD, double maxD, double minV, double maxV) {
        DistanceRun run(input, &t);
        run.node->setParameterValue(D::MinDistanceParameter, minD);
        run.node->setParameterValue(D::MaxDistanceParameter, maxD);
        run.node->setParameterValue(D::MinValueParameter, minV);
        run.node->setParameterValue(D::MaxValueParameter, maxV);
        run.node->setParameterValue(D::CurveParameterId,
                                    QVariant::fromValue(FalloffCurve(point_d(0, 0), point_d(1, 1))));
        return valuesOf(run.run());
    };
    const std::vector<double> ordered = values(10, 60, 2, 4);
    ASSERT_EQ(ordered.size(), 4u);
    // The four points lie 0, 20, 40 and 70 from the centre. With distances 10 to 60 and values 2
    // to 4, 20 gives 2 + 2 * 10 / 50 = 2.4 and 40 gives 3.2. The points at 0 and 70 fall outside
    // the range and are only compared between runs.
    EXPECT_NEAR(ordered[1], 2.0 + 2.0 * 10.0 / 50.0, 1e-6);
    EXPECT_NEAR(ordered[2], 2.0 + 2.0 * 30.0 / 50.0, 1e-6);
    // Swapping the values alone must also match the ordered run, so giving 4 before 2 does not
    // turn the falloff around.
    for (const std::vector<double>& swapped : {values(60, 10, 2, 4), values(10, 60, 4, 2), values(60, 10, 4, 2)}) {
        ASSERT_EQ(swapped.size(), ordered.size());
        for (std::size_t i = 0; i < ordered.size(); ++i)
            EXPECT_NEAR(swapped[i], ordered[i], 1e-12) << i;
    }
}

TEST(VariableFromDistance, ChildrenAreMeasuredInTheirOwnCoordinates)
{
    Graphic input = pointsAt({{50, 50}});
    // The child's own points lie 0 and 100 from the target's centre. Were the translation applied,
    // the first would sit at (550, 50), 500 away, and could not give 0.
    input.addChild(pointsAt({{50, 50}, {50, 150}}), trans_affine::translation(500, 0));
    input.recalculate();
    const Graphic t = target();
    DistanceRun run(input, &t);
    const Graphic& out = run.run();
    // The parent holds a value for its own point only; the child's two values are stored on the
    // child.
    EXPECT_EQ(valuesOf(out).size(), 1u);
    ASSERT_EQ(out.children.size(), 1u);
    const std::vector<double> inner = valuesOf(out.children.front());
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_NEAR(inner[0], 0.0, 1e-9);
    EXPECT_NEAR(inner[1], 1.0, 1e-9);
}

TEST(VariableFromDistance, EveryKindStandsAtTheCentreOfItsBounds)
{
    Graphic square;
    square.points = {{40, 40}, {60, 40}, {60, 60}, {40, 60}};
    std::vector<Span> spans;
    // The modulo closes the square: the span for k = 3 runs from point 3 back to point 0.
    for (std::uint32_t k = 0; k < 4; ++k)
        spans.emplace_back(k, k, (k + 1) % 4, square.points[k], square.points[(k + 1) % 4]);
    square.createSegment(std::move(spans));
    square.recalculate();
    const Graphic t = target();
    // The number of paths is taken from the recalculated graphic, and the check that it is not
    // empty keeps the path case from passing without comparing anything.
    const std::vector<double> pathCentres(square.paths.size(), 0.0);
    ASSERT_FALSE(pathCentres.empty());
    // The span centres are the edge midpoints (50, 40), (60, 50), (50, 60) and (40, 50), each 10
    // from the target's centre. The segment and the paths are centred on (50, 50), hence 0.
    const std::pair<Component, std::vector<double>> cases[] = {
        {SpanComponent, {10.0, 10.0, 10.0, 10.0}}, {SegmentComponent, {0.0}}, {PathComponent, pathCentres}};
    for (const auto& [kind, distances] : cases) {
        DistanceRun run(square, &t);
        run.node->setParameterValue(D::ComponentParameter, VariableSnippet::componentIndex(kind));
        run.node->setParameterValue(D::CurveParameterId,
                                    QVariant::fromValue(FalloffCurve(point_d(0, 0), point_d(1, 1))));
        const std::vector<double> values = valuesOf(run.run(), kind);
        ASSERT_EQ(values.size(), distances.size()) << kind;
        // The distance bounds keep their defaults of 0 and 100, so on the straight curve a span at
        // distance 10 gets 0.1.
        for (std::size_t i = 0; i < distances.size(); ++i)
            EXPECT_NEAR(values[i], distances[i] / 100.0, 1e-6) << kind << " " << i;
    }
}

// Both ways of lacking a target must leave the point in place and add no variable, even though the
// node has a variable name set.
TEST(VariableFromDistance, WithoutATargetTheGraphicPassesUnchanged)
{
    DistanceRun unconnected(pointsAt({{5, 5}}), nullptr);
    const Graphic& alone = unconnected.run();
    EXPECT_EQ(alone.points.size(), 1u);
    EXPECT_TRUE(alone.variables.empty());
    const Graphic empty;
    DistanceRun emptyTarget(pointsAt({{5, 5}}), &empty);
    const Graphic& out = emptyTarget.run();
    EXPECT_EQ(out.points.size(), 1u);
    EXPECT_TRUE(out.variables.empty());
}

TEST(VariableFromDistance, EqualDistancesWriteNoValueThatIsNotFinite)
{
    const Graphic t = target();
    // The distances are 0, 10 and about 56.6: below, at and above the shared bound. Dividing by
    // the zero width of the range would give an infinity on either side and NaN at 10. The test
    // fixes no particular values, only that they are finite.
    DistanceRun run(pointsAt({{50, 50}, {60, 50}, {90, 90}}), &t);
    run.node->setParameterValue(D::MinDistanceParameter, 10.0);
    run.node->setParameterValue(D::MaxDistanceParameter, 10.0);
    const std::vector<double> values = valuesOf(run.run());
    ASSERT_EQ(values.size(), 3u);
    for (double v : values)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(VariableFromDistance, InterfacesLabelsAndLayout)
{
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(D::IdType, true));
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->dataPort(D::TargetInputPort), nullptr);
    EXPECT_EQ(node->dataPort(D::TargetInputPort)->name(), QStringLiteral("Target Input"));
    EXPECT_EQ(node->parameterData(D::ComponentParameter, Parameter::ViewFlagsRole).toInt(), 4);
    EXPECT_EQ(node->parameterData(D::MinDistanceParameter, Parameter::NameRole).toString(),
              QStringLiteral("Min Distance"));
    EXPECT_EQ(node->parameterData(D::MaxValueParameter, Parameter::NameRole).toString(), QStringLiteral("Max Value"));
    {
        // The block ends the cache and the layout, which were built over the node, before
        // createVariable changes its parameters.
        NodeCache cache(node.get(), nullptr);
        ParameterLayout layout(QByteArrayLiteral("test"));
        node->layoutParameters(&cache, &layout);
        ASSERT_FALSE(layout.groups().isEmpty());
        // The ids are compared in order, so moving a parameter within the last group fails here as
        // well as adding or dropping one.
        EXPECT_EQ(layout.groups().last()->parameterIds(), (QVector<unsigned int> {10, 4, 9, 5, 6, 7, 8}));
    }
    auto* generator = dynamic_cast<IVirudiVariableGeneratorNode*>(node.get());
    ASSERT_NE(generator, nullptr);
    GraphicMask mask(SpanComponent);
    mask.maskMode = GraphicMask::AllMask;
    // The generator interface stores the request in the node's ordinary parameters: the name, the
    // component as an index (1 for spans) and the mask are read back below.
    generator->createVariable(mask, QStringLiteral("near"), SpanComponent, VariableColor);
    EXPECT_EQ(node->parameterValue(D::NameParameter).toString(), QStringLiteral("near"));
    EXPECT_EQ(node->parameterValue(D::ComponentParameter).toInt(), 1);
    EXPECT_EQ(node->parameterValue(D::MaskParameterId).value<GraphicMask>(), mask);
}

TEST(VariableFromDistance, RecordsReadBackByteForByte)
{
    ensureShapesKinds();
    // The maximum distance is set below the minimum and the curve falls from 1 to 0.25, so the
    // record has to carry a reversed range and a descending curve.
    expectRecordRoundTrip(D::IdType, [](Node* node) {
        node->setParameterValue(D::ComponentParameter, 3);
        node->setParameterValue(D::NameParameter, QStringLiteral("falloff"));
        node->setParameterValue(D::MinDistanceParameter, 5.0);
        node->setParameterValue(D::MaxDistanceParameter, -5.0);
        node->setParameterValue(D::CurveParameterId,
                                QVariant::fromValue(FalloffCurve(point_d(0, 1), point_d(1, 0.25))));
    });
}

} // namespace variable_from_distance_test
} // namespace krel::test
