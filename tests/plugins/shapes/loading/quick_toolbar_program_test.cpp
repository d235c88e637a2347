// The component commands of the quick tool bar, run in the program as its
// buttons run them, on open strokes, a closed outline and a graphic with
// child graphics, with nothing, one, two or every component selected, or
// with everything marked by select all. Each run evaluates, and each edit
// it records is one undo step that gives the project back byte for byte.

#include "shapes_program_fixture.h"

#include "studio/commands/undo_manager.h"
#include "studio/graph/graph.h"
#include "studio/graph/selection_set.h"
#include "studio/nodes/source_nodes.h"

#include "kernel/graphic/graphic_builder.h"
#include "kernel/graphic/graphic_mask.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"

#include <iterator>
#include <string>
#include <tuple>

namespace krel::test {
namespace quick_toolbar_program_test {

// Builds small vector graphics and runs one command on each with chosen components marked, or one
// Layer menu entry on a group and its child. The inputs come from tables and parameter lists:
// kCases pairs a command with its component mode, and shapeOf builds the graphic. Both fixtures
// take the same path: evaluate the content, set mode and selection, note the undo size and the
// project record, run the command, evaluate every node. After that either no step was recorded and
// the record must be unchanged, or exactly one was, and it must pass the round trip.
Graphic strokes()
{
    Graphic g;
    GraphicBuilder builder(&g);
    builder.startGraphic();
    builder.moveTo(point_d(0, 0));
    builder.lineTo(point_d(40, 0));
    builder.lineTo(point_d(40, 30));
    builder.moveTo(point_d(60, 0));
    builder.curveTo(point_d(70, 20), point_d(80, 20), point_d(90, 10));
    builder.endGraphic();
    g.recalculate();
    g.rebuildBounds(true);
    return g;
}

// An eight-point star with deep notches, and an ellipse around 50, 50 as a second closed part
// inside it.
Graphic outline()
{
    Graphic g;
    GraphicBuilder builder(&g);
    builder.startGraphic();
    builder.moveTo(point_d(50, 0));
    builder.lineTo(point_d(60, 35));
    builder.lineTo(point_d(100, 40));
    builder.lineTo(point_d(65, 60));
    builder.lineTo(point_d(80, 100));
    builder.lineTo(point_d(50, 75));
    builder.lineTo(point_d(20, 100));
    builder.lineTo(point_d(35, 60));
    // Closes on the point with index 0, the one moveTo made, instead of giving its coordinates
    // again.
    builder.lineToIndex(0);
    builder.endGraphic();
    builder.drawEllipse(point_d(50, 50), 12, 8);
    builder.endGraphic();
    g.recalculate();
    g.rebuildBounds(true);
    return g;
}

// Three children side by side, while the parent gets no points or spans of its own. The children's
// x values lie between 0 and 100, so steps of 110 keep them from overlapping.
Graphic withChildren()
{
    Graphic g;
    for (int i = 0; i < 3; ++i) {
        // Children 0 and 2 are outlines and child 1 is the strokes, so one parent holds both
        // closed and open shapes.
        Graphic child = (i % 2) ? strokes() : outline();
        // Component masks are looked up by graphic id, so each child needs an id of its own.
        child.id = GraphicId(QUuid::createUuid());
        g.addChild(child, trans_affine::translation(110.0 * i, 5.0));
    }
    g.rebuildBounds(true);
    g.recalculate();
    return g;
}

// Nothing and SelectAll both store the mask as constructed; SelectAll then marks through the
// scene's own command. Failure texts show the value as a number, from 0 for Nothing to 4 for
// SelectAll.
enum class Marked { Nothing, One, Two, Every, SelectAll };

struct Case
{
    const char* command;
    Component mode;
};

// Both suites below index this table up to its size, so a new row is run by each of them. A
// command that works in two modes has a row for each.
const Case kCases[] = {
    {"krel.plugin.node.remove_point", PointComponent},
    {"krel.plugin.node.weld_points", PointComponent},
    {"krel.plugin.node.align_points", PointComponent},
    {"krel.plugin.node.distribute_points", PointComponent},
    {"krel.plugin.command.extract_to_layer", PointComponent},
    {"krel.plugin.node.remove_span", SpanComponent},
    {"krel.plugin.node.insert_point", SpanComponent},
    {"krel.plugin.node.remove_segment", SegmentComponent},
    {"krel.plugin.node.insert_point", SegmentComponent},
    {"krel.plugin.node.remove_path", PathComponent},
    {"krel.plugin.node.detach_path", PathComponent},
    {"krel.plugin.command.extract_to_layer", PathComponent},
    {"krel.plugin.node.remove_graphic", GraphicComponent},
};

enum class Shape { Strokes, Outline, Children };

Graphic shapeOf(Shape shape)
{
    switch (shape) {
    case Shape::Strokes: return strokes();
    case Shape::Outline: return outline();
    case Shape::Children: return withChildren();
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return Graphic();
}

class QuickToolbar : public ShapesProgramTest,
                     public ::testing::WithParamInterface<std::tuple<int, Shape, Marked>>
{
protected:
    int steps() { return UndoManager::current()->size(); }

    // The component count of one kind in a graphic, children left out.
    static unsigned int countOf(const Graphic& g, Component kind)
    {
        switch (int(kind)) {
        case PointComponent: return unsigned(g.points.size());
        case SpanComponent: return g.spanCount;
        case GraphicComponent: return unsigned(g.children.size());
        // Segments and paths are not counted: the answer is 2 whatever the graphic holds, so in
        // those modes Every marks indices 0 to 1, the same as Two.
        default: return 2;
        }
    }

    // The ASSERT checks return from this function only, which is why it must be void. The test
    // body calls it last, so nothing runs on after a failure.
    void run(const Case& c, const Graphic& graphic, Marked marked)
    {
        const std::string what = std::string(c.command) + " mode " + std::to_string(int(c.mode)) + " marked "
                                 + std::to_string(int(marked));
        SCOPED_TRACE(what);
        openScene();
        Layer* layer = addLayer(true, QStringLiteral("Shape"));
        auto* content = static_cast<StaticVirudiNode*>(layer->renderNode(0));
        content->setGraphic(new Graphic(graphic));
        ASSERT_TRUE(evaluated(content));
        // The marks must carry the id of the evaluated output, so it is taken from here and not
        // from the graphic passed in. The pointer is read only before the command runs.
        const Graphic* shown = outputOf(content);
        ASSERT_NE(shown, nullptr);
        SelectionManager* selection = core::selection();
        selection->setSelectionMode(c.mode);
        select({layer});
        GraphicMask mask(c.mode);
        const unsigned int count = countOf(*shown, c.mode);
        switch (marked) {
        case Marked::Nothing: break;
        case Marked::One:
            mask.maskMode = GraphicMask::CustomMask;
            // Both ends of the range count: 0 to 0 marks one component, 0 to 1 marks two.
            mask.maskForGraphicId(shown->graphicId()).setRange(0, 0, true);
            break;
        case Marked::Two:
            mask.maskMode = GraphicMask::CustomMask;
            mask.maskForGraphicId(shown->graphicId()).setRange(0, 1, true);
            break;
        case Marked::Every:
            mask.maskMode = GraphicMask::CustomMask;
            // The count is unsigned, so 0 minus 1 would wrap to a huge index. With no components
            // the range is 0 to 0, as for One; the parent with three children gives 0 to 2 in
            // graphic mode.
            mask.maskForGraphicId(shown->graphicId()).setRange(0, count ? count - 1 : 0, true);
            break;
        case Marked::SelectAll: break;
        }
        selection->storeComponentSelection(content, mask);
        if (marked == Marked::SelectAll) {
            ASSERT_EQ(runCommand("krel.plugin.command.scene.component_select_all"), Command::Acted);
        }
        // Read after the marking, so a step that select all might record is not counted as the
        // command's.
        const int before = steps();
        const QByteArray record0 = beforeRecord();
        ASSERT_EQ(runCommand(c.command), Command::Acted);
        for (Node* node : m_scene->nodes())
            ASSERT_TRUE(evaluated(node)) << node->name().toStdString();
        // A command may act and still find nothing to change. Then it must leave no step, and the
        // project record must equal the one taken before.
        if (steps() == before) {
            EXPECT_EQ(record(), record0);
            return;
        }
        EXPECT_EQ(steps(), before + 1);
        expectRoundTrip(record0, record());
        // The graph's nodes are listed afresh, as the command and the round trip may have changed
        // which ones exist.
        for (Node* node : m_scene->nodes())
            ASSERT_TRUE(evaluated(node)) << node->name().toStdString();
    }
};

TEST_P(QuickToolbar, RunsEvaluatesAndUndoesExactly)
{
    const auto [index, shape, marked] = GetParam();
    run(kCases[index], shapeOf(shape), marked);
}

// Every selection on the graphic with children; two components and select
// all on the plain shapes.
INSTANTIATE_TEST_SUITE_P(Children, QuickToolbar,
                         ::testing::Combine(::testing::Range(0, int(std::size(kCases))),
                                            ::testing::Values(Shape::Children),
                                            ::testing::Values(Marked::Nothing, Marked::One, Marked::Two,
                                                              Marked::Every, Marked::SelectAll)));
// Thirteen rows on two shapes with two markings make 52 runs; the suite above makes 65 from one
// shape and five markings.
INSTANTIATE_TEST_SUITE_P(Plain, QuickToolbar,
                         ::testing::Combine(::testing::Range(0, int(std::size(kCases))),
                                            ::testing::Values(Shape::Strokes, Shape::Outline),
                                            ::testing::Values(Marked::Two, Marked::SelectAll)));

// The Layer menu's new layer and its vector entries, with nothing selected,
// a root layer selected or a layer inside a group selected.
enum class Chosen { Nothing, Root, Child };

class LayerMenu : public ShapesProgramTest, public ::testing::WithParamInterface<std::tuple<const char*, Chosen>>
{
};

// Group and child both hold content and are evaluated before the command, so an entry that works
// on a layer's output has one to use whichever layer is chosen.
TEST_P(LayerMenu, AddsOneStepThatUndoesExactly)
{
    const auto [command, chosen] = GetParam();
    openScene();
    Layer* group = addLayer(true, QStringLiteral("Group"));
    static_cast<StaticVirudiNode*>(group->renderNode(0))->setGraphic(new Graphic(outline()));
    Layer* child = addLayer(true, QStringLiteral("Child"));
    static_cast<StaticVirudiNode*>(child->renderNode(0))->setGraphic(new Graphic(strokes()));
    child->setParentLayer(group, -1);
    ASSERT_TRUE(evaluated(child->renderNode(0)));
    ASSERT_TRUE(evaluated(group->renderNode(0)));
    core::selection()->setSelectionMode(LayerComponent);
    if (chosen == Chosen::Root)
        select({group});
    else if (chosen == Chosen::Child)
        select({child});
    // Taken once the scene is built and the selection made, so only what the menu entry records is
    // counted.
    const int before = UndoManager::current()->size();
    const QByteArray record0 = beforeRecord();
    ASSERT_EQ(runCommand(command), Command::Acted);
    for (Node* node : m_scene->nodes())
        ASSERT_TRUE(evaluated(node)) << node->name().toStdString();
    // An entry that adds no step for this selection passes only if the project record is
    // unchanged.
    if (UndoManager::current()->size() == before) {
        EXPECT_EQ(record(), record0);
        return;
    }
    EXPECT_EQ(UndoManager::current()->size(), before + 1);
    expectRoundTrip(record0, record());
    for (Node* node : m_scene->nodes())
        ASSERT_TRUE(evaluated(node)) << node->name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Entries, LayerMenu,
                         ::testing::Combine(::testing::Values("krel.plugin.command.scene.create_layer",
                                                              "krel.plugin.node.rectangle",
                                                              "krel.plugin.node.ellipse",
                                                              "krel.plugin.node.null_virudi",
                                                              "krel.plugin.command.bake_layer",
                                                              "krel.plugin.command.layer.explode"),
                                            ::testing::Values(Chosen::Nothing, Chosen::Root, Chosen::Child)));

} // namespace quick_toolbar_program_test
} // namespace krel::test
