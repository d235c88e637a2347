// The parameter panels of the vector nodes: which groups, in which order,
// with which rows.

#include "node_test_support.h"

#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/tools/transform_modifier.h"

#include <gtest/gtest.h>

namespace krel::test {
namespace vector_node_layouts_test {

// The hook is required but does nothing, so the layout under test is the one the base class
// provides.
class BareMaskGenerator : public VirudiMaskGeneratorNode
{
public:
    BareMaskGenerator() : VirudiMaskGeneratorNode("krel.test.bare_mask_generator", 0) {}
    void evaluateGraphic(Graphic*, NodeCache*, GraphicMask&, const EvaluationContext&) const override {}
};

class BareMaskModifier : public VirudiMaskModifierNode
{
public:
    BareMaskModifier() : VirudiMaskModifierNode("krel.test.bare_mask_modifier", 0) {}
    void evaluateGraphic(Graphic*, NodeCache*, GraphicMask&, const EvaluationContext&) const override {}
};

class BareVariableGenerator : public VirudiVariableGeneratorNode
{
public:
    // Needs no hooks of its own; the base has defaults for them.
    BareVariableGenerator() : VirudiVariableGeneratorNode("krel.test.bare_variable_generator", 0) {}
};

using Rows = QVector<QVector<unsigned int>>;

// The rows of every group the node lays out, group by group.
Rows rowsOf(Node* node)
{
    // Takes ownership, so callers hand over a fresh node and must not use it afterwards.
    std::unique_ptr<Node> owner(node);
    Rows rows;
    {
        // Cache and layout end with this block, before the node does; only the copied ids leave
        // it.
        NodeCache cache(node, nullptr);
        ParameterLayout layout(QByteArrayLiteral("test"));
        node->layoutParameters(&cache, &layout);
        for (const ParameterViewGroup* group : layout.groups())
            rows.append(group->parameterIds());
    }
    return rows;
}

TEST(VectorNodeLayouts, GroupsAndRowsInOrder)
{
    // Each inner list is one group and the order counts: here the name, 4, stands above the invert
    // switch, 3.
    EXPECT_EQ(rowsOf(made<BareMaskGenerator>()), (Rows{{4, 3}}));
    // Parameter 3, the output mask, gets no row.
    EXPECT_EQ(rowsOf(made<BareMaskModifier>()), (Rows{{2, 4}}));
    EXPECT_EQ(rowsOf(made<TransformPointsNode>()), (Rows{{2}, {4, 5, 7, 8, 6, 9}}));
    EXPECT_EQ(rowsOf(made<SetMaterialNode>()), (Rows{{2}, {5, 4}}));
    EXPECT_EQ(rowsOf(made<EmptyRasterNode>()), (Rows{{2, 3, 6, 4, 5}}));
    // The mask has a group of its own ahead of the variable's, where the presets come first
    // because they rewrite the three rows below them.
    EXPECT_EQ(rowsOf(made<BareVariableGenerator>()), (Rows{{2}, {7, 4, 5, 6}}));
    EXPECT_EQ(rowsOf(made<EmptyVirudiNode>()), Rows{});
}

TEST(VectorNodeLayouts, GroupTitles)
{
    ParameterLayout layout(QByteArrayLiteral("test"));
    std::unique_ptr<Node> generator(made<BareMaskGenerator>());
    // Laying out works without a cache as well.
    generator->layoutParameters(nullptr, &layout);
    ASSERT_EQ(layout.groups().size(), 1);
    EXPECT_EQ(layout.groups().first()->title(), QStringLiteral("Mask Options"));
    std::unique_ptr<Node> variable(made<BareVariableGenerator>());
    variable->layoutParameters(nullptr, &layout);
    // The same layout is used again and groups add up: one from the mask generator plus two from
    // the variable generator.
    ASSERT_EQ(layout.groups().size(), 3);
    EXPECT_EQ(layout.groups().last()->title(), QStringLiteral("Variable"));
}

TEST(TransformModifierFeedback, ReleaseClearsTheToolFeedback)
{
    int cleared = 0;
    // The clearer is shared by all modifiers and captures a local by reference, so it must be
    // uninstalled before this test returns.
    NodeToolModifier::installFeedbackClearer([&cleared] { ++cleared; });
    std::unique_ptr<TransformPointsNode> node(made<TransformPointsNode>());
    // The base class ignores both events: it returns 0 and leaves the feedback alone.
    NodeToolModifier base(nullptr);
    EXPECT_EQ(base.mousePressEvent(ToolContext()), 0);
    EXPECT_EQ(base.mouseReleaseEvent(ToolContext()), 0);
    EXPECT_EQ(cleared, 0);
    TransformModifier modifier(node.get(), TransformModifier::RotateMode, nullptr);
    modifier.mousePressEvent(ToolContext());
    EXPECT_EQ(modifier.mouseReleaseEvent(ToolContext()), 2);
    EXPECT_EQ(cleared, 1);
    NodeToolModifier::installFeedbackClearer(nullptr);
    // With no clearer installed a release must still work, and the count stays at 1.
    modifier.mouseReleaseEvent(ToolContext());
    EXPECT_EQ(cleared, 1);
}

} // namespace vector_node_layouts_test
} // namespace krel::test
