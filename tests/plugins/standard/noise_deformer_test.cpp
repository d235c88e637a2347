// The vector noise deformer and the parameter noise nodes evaluated in a
// graph: which points move and by how much, the per-point amount variable,
// children sampled where they lie, and the values parameter connections
// carry downstream.

#include "tests/plugins/standard/noise_fixture.h"

#include "studio/parameters/mask_parameter.h"

#include <gtest/gtest.h>

namespace krel::test {
using namespace krel::standard;
namespace noise_deformer_test {

using Deformer = NoiseDeformNode;

// A custom point selection of `ranges` in the graphic of `source`.
GraphicMask rangesOf(Node* source, std::initializer_list<std::pair<unsigned, unsigned>> ranges)
{
    // Both ends of a range are included: {0, 2} selects points 0, 1 and 2, and {5, 5} selects
    // point 5 alone. The entry carries the unique id of the source node, which is how the
    // selection names the graphic it belongs to.
    GraphicMask mask(PointComponent);
    mask.maskMode = GraphicMask::CustomMask;
    ComponentMask entry(GraphicId(source->uniqueId()));
    for (const auto& r : ranges)
        entry.setRange(r.first, r.second, true);
    mask.appendMask(entry);
    return mask;
}

// A held copy of the given graphic feeding one deformer through the default ports. Tests set the
// deformer's parameters first and then call pass.
struct DeformerGraph : NoiseGraph {
    explicit DeformerGraph(const Graphic& graphic)
    {
        input = source(graphic);
        deformer = static_cast<Deformer*>(add(Deformer::IdType));
        connect(input, deformer);
    }
    // Marks the deformer for evaluation, runs the graph and returns its output. Before the first
    // run there is no cache to mark, and run creates it. The returned graphic belongs to the
    // cache, so the test must not delete it.
    const Graphic* pass()
    {
        if (NodeCache* c = cacheOf(deformer))
            c->forceDirty(NodeCache::DirtyEvaluate);
        run();
        return graphicOut(deformer);
    }
    Node* input = nullptr;
    Deformer* deformer = nullptr;
};

TEST(NoiseDeformer, SelectedRangesMoveOnlyTheirPointsByTheNoiseAtThem)
{
    const Graphic line = polyline(7);
    DeformerGraph g(line);
    g.deformer->maskParameter()->setMaskMode(MaskParameter::Custom);
    // polyline(7) has eight points, so these ranges move 0, 1, 2 and 5 and leave 3, 4, 6 and 7
    // where they were.
    g.deformer->maskParameter()->setCustomMask(rangesOf(g.input, {{0, 2}, {5, 5}}));
    const Graphic* out = g.pass();
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->points.size(), line.points.size());
    // The generator takes its settings from the node's cache, so it can be built only after a
    // pass.
    auto noise = generatorOf(g.cacheOf(g.deformer), Deformer::NoiseBase);
    EXPECT_EQ(noise->amount(), 20.0);
    for (unsigned i = 0; i < line.points.size(); ++i) {
        const bool moves = i <= 2 || i == 5;
        // A moved point is shifted by the noise sampled at its place before the move, which is why
        // the input line gives the expected value.
        const point_d expected = moves ? line.points[i] + noise->noise(line.points[i]) : line.points[i];
        EXPECT_EQ(out->points[i], expected) << i;
        if (moves) {
            EXPECT_NE(out->points[i], line.points[i]) << i;
        }
    }
    // The bounds must already fit the moved points. They are worked out again on a copy, so the
    // graphic held by the cache stays as the deformer left it.
    EXPECT_EQ(out->bounds, [&] {
        Graphic copy(*out);
        copy.recalculate();
        copy.rebuildBounds(true);
        return copy.bounds;
    }());
}

TEST(NoiseDeformer, RangesPastTheLastPointAreCutOrIgnored)
{
    const Graphic line = polyline(3);
    DeformerGraph g(line);
    g.deformer->maskParameter()->setMaskMode(MaskParameter::Custom);
    // The line has points 0 to 3. The range 2 to 40 is cut to points 2 and 3, and 90 to 95 meets
    // no point at all.
    g.deformer->maskParameter()->setCustomMask(rangesOf(g.input, {{2, 40}, {90, 95}}));
    const Graphic* out = g.pass();
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->points.size(), 4u);
    EXPECT_EQ(out->points[0], line.points[0]);
    EXPECT_EQ(out->points[1], line.points[1]);
    EXPECT_NE(out->points[2], line.points[2]);
    EXPECT_NE(out->points[3], line.points[3]);
}

TEST(NoiseDeformer, AmountZeroLeavesEveryPointInPlace)
{
    const Graphic line = polyline(6);
    DeformerGraph g(line);
    // Amount is the size of the shift, so at 0 the noise adds nothing and the points must match
    // exactly, without a tolerance.
    g.deformer->setParameterValue(Deformer::NoiseBase + NoiseNodeFeatures::Amount, 0.0);
    const Graphic* out = g.pass();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->points, line.points);
}

TEST(NoiseDeformer, AnAbsentVariableWeighsZeroAndTravelsDownstream)
{
    const Graphic line = polyline(5);
    DeformerGraph g(line);
    // The input has no variable of this name. The deformer then counts 0 for each point, so
    // nothing moves, and its output carries the variable with one zero per point.
    g.deformer->setParameterValue(Deformer::AmountVariableParameter, QStringLiteral("weight"));
    const Graphic* out = g.pass();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->points, line.points);
    const auto* variable = out->variableIfExists<double>("weight", PointComponent);
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->items, std::vector<double>(line.points.size(), 0.0));
}

TEST(NoiseDeformer, AVariableScalesEachPoint)
{
    Graphic line = polyline(4);
    auto* weights = line.variable<double>("weight", PointComponent, 0.0);
    // One weight for each of the five points. With the default amount of 20 they give shifts of
    // size 0, 10, 20, 40 and 0, so a weight above 1 goes beyond the set amount.
    weights->items = {0.0, 0.5, 1.0, 2.0, 0.0};
    DeformerGraph g(line);
    g.deformer->setParameterValue(Deformer::AmountVariableParameter, QStringLiteral("weight"));
    const Graphic* out = g.pass();
    ASSERT_NE(out, nullptr);
    auto noise = generatorOf(g.cacheOf(g.deformer), Deformer::NoiseBase);
    // The second argument replaces the generator's own amount for this one sample, so the weight
    // is multiplied in here.
    for (unsigned i = 0; i < line.points.size(); ++i)
        EXPECT_EQ(out->points[i], line.points[i] + noise->noise(line.points[i], weights->items[i] * 20.0)) << i;
}

TEST(NoiseDeformer, AChildSamplesWhereItLiesAndMovesInItsOwnCoordinates)
{
    Graphic parent = polyline(2);
    const Graphic childLine = polyline(3);
    trans_affine placement;
    // A child point (x, y) lies at (2x + 100, 2y + 40) in the parent: (10, 5), for example, would
    // sample the noise at (120, 50).
    placement.sx = 2.0;
    placement.sy = 2.0;
    placement.tx = 100.0;
    placement.ty = 40.0;
    parent.addChild(childLine, placement);
    // The parent is brought up to date with its new child before DeformerGraph copies it.
    parent.recalculate();
    parent.rebuildBounds(true);
    DeformerGraph g(parent);
    const Graphic* out = g.pass();
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->children.size(), 1u);
    const Graphic& child = out->children.front();
    auto noise = generatorOf(g.cacheOf(g.deformer), Deformer::NoiseBase);
    for (unsigned i = 0; i < childLine.points.size(); ++i) {
        const point_d p = childLine.points[i];
        const point_d world(p.x * 2.0 + 100.0, p.y * 2.0 + 40.0);
        // Only the sampling place goes through the placement. The shift is added to the child's
        // own coordinates unchanged, neither divided nor multiplied by the scale of 2.
        EXPECT_EQ(child.points[i], p + noise->noise(world)) << i;
    }
    // The parent's points are sampled where they stand, so the child's placement has no effect on
    // them.
    for (unsigned i = 0; i < parent.points.size(); ++i)
        EXPECT_EQ(out->points[i], parent.points[i] + noise->noise(parent.points[i])) << i;
}

TEST(NoiseDeformer, RegistrationParametersAndLayout)
{
    // Ids and parameter numbers are written out as literals on purpose of the check: renumbering a
    // constant in the node would otherwise go unnoticed here.
    const NodeInformation info = Deformer::info();
    EXPECT_EQ(info.id, QByteArray("krel.plugin.node.noise_deformer"));
    EXPECT_EQ(info.categories, (QVector<QByteArray>{NodeInformation::NodeCategoryIds::Virudi,
                                                    NodeInformation::NodeCategoryIds::Deformer}));
    EXPECT_EQ(info.inputType, 2);
    EXPECT_EQ(info.outputType, 2);
    ensureNoiseKinds();
    std::unique_ptr<Node> node(Node::makeKind(Deformer::IdType, true));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parameterValue(4).toDouble(), 20.0);
    EXPECT_EQ(node->parameterData(19, Parameter::NameRole).toString(), QStringLiteral("Amount Variable"));
    EXPECT_EQ(node->parameter(19)->dirty(), 0x82u);
}

// ---- parameter noise ----

struct ParameterNoise : NoiseGraph {
    // Both kinds sit in one graph, so a single pass evaluates the two and their outputs can be
    // compared.
    ParameterNoise()
    {
        one = add(ParameterNoiseNode1D::IdType);
        two = add(ParameterNoiseNode2D::IdType);
    }
    // Runs a pass and reads parameter 3, the output, from the node's cache, where the evaluated
    // value is found.
    double output(Node* node)
    {
        run();
        return cacheOf(node)->doubleValue(3);
    }
    Node* one = nullptr;
    Node* two = nullptr;
};

TEST(ParameterNoiseNodes, DefaultsMapTheRawNoiseOntoZeroToHundred)
{
    ParameterNoise g;
    for (double x : {0.0, 13.5, -210.0, 4000.25}) {
        g.one->setParameterValue(2, x);
        const double v = g.output(g.one);
        // rawNoise samples the same settings with bounds of -1 and 1, which gives the value before
        // it is mapped to the node's range.
        const double raw = rawNoise(g.cacheOf(g.one), 4, x, 0.0);
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 100.0);
        // The range -1 to 1 is stretched onto 0 to 100: a raw value of 0.5 gives 100 * 1.5 / 2 =
        // 75, and -1 gives 0.
        EXPECT_DOUBLE_EQ(v, 100.0 * (raw + 1.0) / 2.0) << x;
    }
    // Gradient noise is 0 on its lattice, where the output is the middle of
    // the range.
    g.one->setParameterValue(4 + NoiseNodeFeatures::Mode, 2);
    for (double x : {0.0, 50.0, -100.0}) {
        g.one->setParameterValue(2, x);
        EXPECT_EQ(g.output(g.one), 50.0) << x;
    }
}

TEST(ParameterNoiseNodes, OneDimensionIsTheLineThroughTheOrigin)
{
    ParameterNoise g;
    for (int mode : {0, 3, 6}) {
        g.one->setParameterValue(4 + NoiseNodeFeatures::Mode, mode);
        g.two->setParameterValue(4 + NoiseNodeFeatures::Mode, mode);
        for (double x : {3.0, -77.5, 1234.0}) {
            g.one->setParameterValue(2, x);
            // With y at 0 the two-dimensional node samples the same place as the one-dimensional
            // one, so the results must be equal exactly, in each mode tried.
            g.two->setParameterValue(2, QVariant::fromValue(point_d(x, 0)));
            EXPECT_EQ(g.output(g.one), g.output(g.two)) << mode << " " << x;
        }
    }
}

TEST(ParameterNoiseNodes, SwappedBoundsAndAmountZero)
{
    ParameterNoise g;
    g.two->setParameterValue(2, QVariant::fromValue(point_d(31, -9)));
    // Taken with the default bounds of 0 and 100, as the value that the swapped bounds must
    // reproduce.
    const double normal = g.output(g.two);
    g.two->setParameterValue(4 + NoiseNodeFeatures::Minimum, 100);
    g.two->setParameterValue(4 + NoiseNodeFeatures::Maximum, 0);
    EXPECT_EQ(g.output(g.two), normal);
    g.two->setParameterValue(4 + NoiseNodeFeatures::Amount, 0.0);
    // The bounds are still swapped here, and an amount of 0 gives 0, not the 100 now stored as the
    // minimum.
    EXPECT_EQ(g.output(g.two), 0.0);
}

TEST(ParameterNoiseNodes, ADownstreamParameterFollowsTheSampleLocation)
{
    ParameterNoise g;
    Node* downstream = g.add(ParameterNoiseNode1D::IdType);
    // Links the first node's output value, parameter 3, to the second node's sample location,
    // parameter 2.
    Port* out = g.one->parameterPort(3, OutputDirection);
    Port* in = downstream->parameterPort(2, InputDirection);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(in, nullptr);
    ASSERT_TRUE(g.graph.connectPorts(out, in));
    g.one->setParameterValue(2, 10.0);
    g.run();
    const double first = g.cacheOf(g.one)->doubleValue(3);
    EXPECT_EQ(g.cacheOf(downstream)->doubleValue(2), first);

    // Only the upstream parameter is changed and nothing is marked by hand, so the change itself
    // has to bring both nodes up to date in the next pass.
    g.one->setParameterValue(2, 2500.0);
    g.run();
    const double second = g.cacheOf(g.one)->doubleValue(3);
    // The two samples must differ, or the check below would also pass with a value left over from
    // the first run.
    EXPECT_NE(second, first);
    EXPECT_EQ(g.cacheOf(downstream)->doubleValue(2), second);
}

TEST(ParameterNoiseNodes, RegistrationParametersAndLayoutGroups)
{
    for (const NodeInformation& info : {ParameterNoiseNode1D::info(), ParameterNoiseNode2D::info()}) {
        EXPECT_EQ(info.categories, (QVector<QByteArray>{NodeInformation::NodeCategoryIds::Parameter,
                                                        NodeInformation::NodeCategoryIds::Math}));
        EXPECT_EQ(info.attributes, 3);
        EXPECT_EQ(info.inputType, 0);
        EXPECT_EQ(info.outputType, 0);
        ensureNoiseKinds();
        std::unique_ptr<Node> node(Node::makeKind(info.id, true));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->parameterValue(17).toDouble(), 0.0);
        EXPECT_EQ(node->parameterValue(18).toDouble(), 100.0);
        EXPECT_EQ(node->parameterData(2, Parameter::NameRole).toString(), QStringLiteral("Sample Location"));
        EXPECT_EQ(node->parameterData(3, Parameter::NameRole).toString(), QStringLiteral("Output"));
        EXPECT_TRUE(node->parameterData(3, Parameter::ReadOnlyRole).toBool());
        EXPECT_NE(node->parameterPort(2, InputDirection), nullptr);
        EXPECT_NE(node->parameterPort(3, OutputDirection), nullptr);
        // Parameter 5 is one of the noise settings, which offer no input port here; of the ids
        // checked, the sample location takes a connection and the output gives one.
        EXPECT_EQ(node->parameterPort(5, InputDirection), nullptr);
    }
    EXPECT_EQ(ParameterNoiseNode1D::info().id, QByteArray("krel.plugin.node.parameter.noise_1d"));
    EXPECT_EQ(ParameterNoiseNode2D::info().id, QByteArray("krel.plugin.node.parameter.noise_2d"));
}

} // namespace noise_deformer_test
} // namespace krel::test
