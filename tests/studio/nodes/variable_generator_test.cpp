// The variable generator: the snippet's parameters and presets, the read
// back of what the cache says, and the variables a pass creates.

#include "node_test_support.h"

#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/option_parameter.h"

#include <gtest/gtest.h>

namespace krel::test {
namespace variable_generator_test {

// Writes 7 into the double and integer variables it is handed; colours are
// left at their defaults.
class SevenGenerator : public VirudiVariableGeneratorNode
{
public:
    SevenGenerator() : VirudiVariableGeneratorNode("krel.test.seven_generator", 0) {}
    void evaluateDouble(Variable<double, VariableDouble>* variable, Component, Graphic*, const GraphicMask&,
                        NodeCache*) const override
    {
        // Taken before the loop overwrites the items, so a test can tell the values that reached
        // the hook from the 7s that leave it.
        seenDouble = variable->items;
        for (double& v : variable->items)
            v = 7.0;
    }
    void evaluateInteger(Variable<int, VariableInt>* variable, Component, Graphic*, const GraphicMask&,
                         NodeCache*) const override
    {
        for (int& v : variable->items)
            v = 7;
    }
    // Mutable because the hooks are const. Each double pass replaces the whole list; integer
    // passes do not touch it.
    mutable std::vector<double> seenDouble;
};

// A source wired into the generator. Nothing is evaluated until a test calls g.run(), so
// parameters can be set between construction and the first pass.
struct VariableGraph
{
    explicit VariableGraph(const Graphic& input)
    {
        source = addSource(g, input);
        node = g.add(made<SevenGenerator>());
        g.connect(source, node);
    }
    // Looks the graphic up on each call, so call it again after another run instead of keeping the
    // old pointer.
    const Graphic* out() const { return g.graphicOut(node); }
    NodeGraph g;
    StaticVirudiNode* source = nullptr;
    SevenGenerator* node = nullptr;
};

TEST(VariableSnippet, ParametersNamesAndRoles)
{
    auto* node = made<SevenGenerator>();
    // The node joins no graph here, so the test owns it; the raw pointer stays for access to the
    // derived class.
    std::unique_ptr<Node> owner(node);
    auto* type = dynamic_cast<OptionParameter*>(node->parameter(4));
    auto* kind = dynamic_cast<OptionParameter*>(node->parameter(5));
    auto* presets = dynamic_cast<OptionParameter*>(node->parameter(7));
    ASSERT_NE(type, nullptr);
    ASSERT_NE(kind, nullptr);
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(type->dirty(), 0x40002u);
    EXPECT_GE(type->options().size(), 3);
    EXPECT_GE(kind->options().size(), 4);
    // The position in this list is the value parameter 7 takes: 3 picks "decoration" and 4 picks
    // "color" in the tests below.
    EXPECT_EQ(presets->options(), (QStringList{QStringLiteral("Presets"), QStringLiteral("thickness"),
                                               QStringLiteral("offset"), QStringLiteral("decoration"),
                                               QStringLiteral("color")}));
    EXPECT_EQ(node->parameterValue(6).toString(), QString());
    EXPECT_EQ(node->parameterData(4, Parameter::ViewFlagsRole).toInt(), 4);
    EXPECT_EQ(node->parameterData(5, Parameter::ViewFlagsRole).toInt(), 4);
    EXPECT_FALSE(node->parameterData(7, Parameter::AnimatableRole).toBool());
    EXPECT_FALSE(node->parameterData(7, Parameter::ListedRole).toBool());
    // Starts as true, so the false after the next call shows that the call itself cleared it.
    bool handled = true;
    VariableSnippet::parameterData(4, 9, Parameter::NameRole, &handled);
    EXPECT_FALSE(handled);
    VariableSnippet::parameterData(4, 6, Parameter::TooltipRole, &handled);
    EXPECT_FALSE(handled);
}

TEST(VariableSnippet, MappingsAreEachOthersInverse)
{
    for (int i = 0; i < 3; ++i) {
        // Starts from a value the loop does not expect, so the round trip depends on what
        // typeForIndex writes.
        VariableType t = VariableType(-1);
        ASSERT_TRUE(VariableSnippet::typeForIndex(i, &t));
        EXPECT_EQ(VariableSnippet::typeIndex(t), i);
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(VariableSnippet::componentIndex(VariableSnippet::componentForIndex(i)), i);
    // The two mappings treat a bad index differently: the component falls back to points, while
    // the type lookup returns false and leaves its target alone.
    EXPECT_EQ(VariableSnippet::componentForIndex(9), PointComponent);
    VariableType t = VariableInt;
    EXPECT_FALSE(VariableSnippet::typeForIndex(3, &t));
    EXPECT_EQ(t, VariableInt);
}

TEST(VariableGenerator, PresetsRewriteNameKindAndType)
{
    auto* node = made<SevenGenerator>();
    std::unique_ptr<Node> owner(node);
    // Entry 4 is "color". Setting it rewrites the name, component index 3 and type index 2 at
    // once, with no pass needed, and the mask follows the component to paths.
    node->setParameterValue(7, 4);
    EXPECT_EQ(node->parameterValue(6).toString(), QStringLiteral("color"));
    EXPECT_EQ(node->parameterValue(5).toInt(), 3);
    EXPECT_EQ(node->parameterValue(4).toInt(), 2);
    EXPECT_EQ(node->parameterValue(7).toInt(), 4);
    EXPECT_EQ(node->maskParameter()->type(), PathComponent);

    // Beyond the list: ignored.
    node->setParameterValue(7, 9);
    EXPECT_EQ(node->parameterValue(6).toString(), QStringLiteral("color"));
    // The "Presets" entry clears the name and keeps type and kind.
    node->setParameterValue(7, 0);
    EXPECT_EQ(node->parameterValue(6).toString(), QString());
    EXPECT_EQ(node->parameterValue(5).toInt(), 3);
    EXPECT_EQ(node->parameterValue(4).toInt(), 2);
}

TEST(VariableGenerator, TheComponentOptionRetargetsTheMask)
{
    auto* node = made<SevenGenerator>();
    std::unique_ptr<Node> owner(node);
    // Setting parameter 5 also changes the mask's type, which keeps mask and variable on the same
    // kind of component.
    node->setParameterValue(5, 1);
    EXPECT_EQ(node->maskParameter()->type(), SpanComponent);
    node->setParameterValue(5, 2);
    EXPECT_EQ(node->maskParameter()->type(), SegmentComponent);
}

TEST(VariableGenerator, ColorPresetMakesOpaqueBlackOnPaths)
{
    VariableGraph v(polyline(4, true));
    v.node->setParameterValue(7, 4);
    v.g.run();
    const Graphic* out = v.out();
    ASSERT_NE(out, nullptr);
    ASSERT_FALSE(out->paths.empty());
    auto* color = out->variableIfExists<Color, VariableColor>("color", PathComponent);
    ASSERT_NE(color, nullptr);
    ASSERT_EQ(color->items.size(), out->paths.size());
    // The generator has no colour hook of its own, so this is the default the new variable was
    // filled with.
    EXPECT_EQ(color->items[0], Color(0, 0, 0, 0, 1.0, Color::RGB));
    // The selection passes on unchanged.
    EXPECT_EQ(out->activeSelection().component, PathComponent);
}

TEST(VariableGenerator, DecorationFillsAnIntegerVariableOnPoints)
{
    VariableGraph v(polyline(3));
    v.node->setParameterValue(7, 3);
    v.g.run();
    auto* decoration = v.out()->variableIfExists<int, VariableInt>("decoration", PointComponent);
    ASSERT_NE(decoration, nullptr);
    // polyline(3) has four points, one more than its argument, and the variable holds one item for
    // each.
    EXPECT_EQ(decoration->items, (std::vector<int>{7, 7, 7, 7}));
}

TEST(VariableGenerator, AnExistingVariableReachesTheHookUnchanged)
{
    Graphic input = polyline(2);
    // Three items for the three points of polyline(2), filled in before the graph gets the
    // graphic.
    input.variable<double, VariableDouble>("width", PointComponent, 0.0)->items = {1.0, 2.0, 3.0};
    VariableGraph v(input);
    // Only the name is set. The defaults of type and component already mean a double on points, so
    // the lookup finds the input's "width".
    v.node->setParameterValue(6, QStringLiteral("width"));
    v.g.run();
    EXPECT_EQ(v.node->seenDouble, (std::vector<double>{1.0, 2.0, 3.0}));

    v.node->setParameterValue(6, QStringLiteral("fresh"));
    v.g.run();
    // The input has no "fresh", so the variable is created with one zero per point before the hook
    // sees it.
    EXPECT_EQ(v.node->seenDouble, (std::vector<double>{0.0, 0.0, 0.0}));
}

TEST(VariableGenerator, EmptyNamesOtherKindsAndBadTypesPassThrough)
{
    VariableGraph v(polyline(2));
    // The name is still empty in this first pass, and an empty name creates nothing.
    v.g.run();
    EXPECT_TRUE(v.out()->variables.empty());

    // A mask of spans while the variable lives on points creates nothing.
    v.node->setParameterValue(6, QStringLiteral("width"));
    // Set directly on the mask parameter, because going through parameter 5 would move the
    // variable's component along with the mask.
    v.node->maskParameter()->setType(SpanComponent);
    v.g.run();
    EXPECT_TRUE(v.out()->variables.empty());

    // A type index from a port outside 0-2 leaves the graphic unchanged.
    v.node->maskParameter()->setType(PointComponent);
    v.g.run();
    // The same name now yields one variable, so the empty result before came from the mismatch of
    // components alone.
    ASSERT_EQ(v.out()->variables.size(), 1u);
    // Index 7 goes into the cache, past the option parameter, and evaluate is called by hand so
    // that the pass reads this value.
    v.g.cacheOf(v.node)->setValue(4, 7);
    v.node->evaluate(v.g.cacheOf(v.node), EvaluationContext());
    // The "width" of the previous pass is gone as well: the output starts again from the input
    // graphic.
    EXPECT_TRUE(static_cast<const Graphic*>(v.g.cacheOf(v.node)->data(1, 0))->variables.empty());
}

TEST(VariableGenerator, CreateVariableConfiguresTheNode)
{
    auto* node = made<SevenGenerator>();
    std::unique_ptr<Node> owner(node);
    GraphicMask all(SpanComponent);
    all.maskMode = GraphicMask::AllMask;
    IVirudiVariableGeneratorNode* face = node;
    // One call sets name, component, type and mask. Spans are component index 1 and VariableInt is
    // type index 1, hence the two 1s below.
    face->createVariable(all, QStringLiteral("weight"), SpanComponent, VariableInt);
    EXPECT_EQ(node->parameterValue(6).toString(), QStringLiteral("weight"));
    EXPECT_EQ(node->parameterValue(5).toInt(), 1);
    EXPECT_EQ(node->parameterValue(4).toInt(), 1);
    EXPECT_EQ(node->maskParameter()->type(), SpanComponent);
}

} // namespace variable_generator_test
} // namespace krel::test
