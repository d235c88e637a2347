// Renaming and creating layers, the selection-mode commands and select
// all / inverse / none at every level, run by id through the command
// manager on scenes of the running program.

#include "scene_commands_fixture.h"

#include "studio/gui/krel_core.h"
#include "studio/nodes/node_library_item.h"
#include "studio/graph/graph.h"
#include "studio/graph/selection_set.h"
#include "studio/widgets/dialog_button.h"
#include "studio/gui/text_input_pop_over.h"

#include "kernel/graphic/graphic_mask.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"

#include <QLineEdit>
#include <QPointer>

#include <vector>

namespace krel::test {
namespace layer_selection_commands_test {

// Drives layer and selection commands by their ids and checks both the state run() returns and
// what changed in the scene, the selection or the undo stack. The LayerCommands fixture holds the
// shared steps: pointModeLayer() builds an evaluated vector layer, pointsOf() reads its stored
// point selection back as indexes, and prompt() finds the rename pop-over that answer() or
// cancel() then works. Selection and mode live in the manager behind core::selection(), so a test
// sets them there before it runs a command that depends on them.
const QByteArray kRename = QByteArrayLiteral("krel.plugin.command.scene.rename_layer");
const QByteArray kCreate = QByteArrayLiteral("krel.plugin.command.scene.create_layer");
const QByteArray kSelectAll = QByteArrayLiteral("krel.plugin.command.scene.component_select_all");
const QByteArray kInverse = QByteArrayLiteral("krel.plugin.command.scene.component_select_inverse");
const QByteArray kDeselect = QByteArrayLiteral("krel.plugin.command.scene.component_deselect_all");

// Pairs the id of a mode command with the mode that selectionMode() must report after it has run.
struct ModeRow
{
    const char* id;
    Component mode;
};
// The order matters: the mode test reads kModes[1] as the point row, connects through the first
// command as the layer one, and compares checked flags position by position.
const ModeRow kModes[] = {
    {"krel.plugin.command.viewport.select_layer_mode", LayerComponent},
    {"krel.plugin.command.viewport.select_point_mode", PointComponent},
    {"krel.plugin.command.viewport.select_span_mode", SpanComponent},
    {"krel.plugin.command.viewport.select_segment_mode", SegmentComponent},
    {"krel.plugin.command.viewport.select_path_mode", PathComponent},
};

// QRect counts its second corner as inside, so bounds 0,0 to 120,80 give a width of 121. The
// expected values are built from two corners as well, so the comparison is corner against corner.
QRect rectOf(const bounds_i& b)
{
    return QRect(QPoint(b.x1, b.y1), QPoint(b.x2, b.y2));
}

// An open path through `count` points.
Graphic manyPoints(int count)
{
    Graphic g;
    GraphicBuilder builder(&g);
    builder.moveTo(point_d(10, 10));
    // Starts at 1 because moveTo() already placed point 0. Rows hold 200 points: i = 199 lands on
    // (209, 10) and i = 200 wraps to (10, 11), so 5000 points fill 25 rows and no two coincide.
    for (int i = 1; i < count; ++i)
        builder.lineTo(point_d(10 + (i % 200), 10 + i / 200));
    builder.endGraphic();
    return g;
}

class LayerCommands : public SceneCommands
{
protected:
    // A test that ends with a prompt still open, for example after a failed assertion, has it
    // deleted here before the base fixture takes its own state down.
    void TearDown() override
    {
        // Collected first: deleting a prompt deletes its children too.
        QList<QPointer<TextInputPopOver>> prompts;
        // allWidgets() returns plain pointers, so deleting inside this loop could leave later
        // entries dangling.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* prompt = qobject_cast<TextInputPopOver*>(w))
                prompts << prompt;
        // A QPointer turns null when its object dies, so a prompt that went with an earlier one
        // becomes a harmless delete of null.
        for (const QPointer<TextInputPopOver>& prompt : prompts)
            delete prompt.data();
        settle();
        SceneCommands::TearDown();
    }

    // Drops the order of the selection, for checks where only membership counts.
    QSet<Node*> selectedSet()
    {
        const QList<Node*> nodes = selected();
        return QSet<Node*>(nodes.begin(), nodes.end());
    }
    void select(const QList<Node*>& nodes)
    {
        core::selection()->setSelection(nodes, SelectionReplace);
        settle();
    }
    // A scene with one vector layer of `points` points, evaluated, the layer
    // selected and the selection in point mode; the layer and the graphic
    // its render node's cache holds.
    void pointModeLayer(unsigned int points, const QString& name, Layer** layer, Graphic** graphic)
    {
        // Results go out through pointers because ASSERT macros need a function returning void. A
        // fatal failure leaves just this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE before they use the pointers.
        openScene(true, 300, 200);
        *layer = graphicLayer(manyPoints(int(points)), name);
        ASSERT_NE(viewport(), nullptr);
        // Evaluation has to come before the cache lookup below, which reads the graphic the render
        // node produced.
        ASSERT_TRUE(evaluated());
        SelectionManager* selection = core::selection();
        selection->setSelection(QList<Node*>({*layer}), SelectionReplace);
        selection->setSelectionMode(PointComponent);
        // The graphic handed back is borrowed from this cache: callers use it to resolve masks and
        // must not delete it.
        NodeCache* cache = core::cacheManager()->cacheForNode((*layer)->renderNode(0), true, false);
        ASSERT_NE(cache, nullptr);
        *graphic = static_cast<Graphic*>(cache->defaultOutputData(0));
        ASSERT_NE(*graphic, nullptr);
        // Ties point indexes to the count asked for, so a test may treat 0 to points - 1 as the
        // whole graphic.
        ASSERT_EQ((*graphic)->points.size(), std::size_t(points));
    }

    // The rename prompt once it has opened and taken the focus.
    TextInputPopOver* prompt()
    {
        // Gives null if no prompt qualifies before the wait of 3000 runs out. That makes it usable
        // for proving absence too, at the cost of the full wait.
        TextInputPopOver* found = nullptr;
        spinUntil(
            [&] {
                for (QWidget* w : QApplication::allWidgets())
                    if (auto* p = qobject_cast<TextInputPopOver*>(w))
                        if (p->isVisible() && p->lineEdit()->hasFocus())
                            found = p;
                return found != nullptr;
            },
            3000);
        return found;
    }
    // Types the name into the prompt as a person does and confirms it.
    void answer(TextInputPopOver* p, const QString& name)
    {
        QLineEdit* edit = p->lineEdit();
        // The prompt opens prefilled, so the old text is selected and erased first. With an empty
        // name keyClicks() sends nothing, and Return confirms an empty line.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
        settle();
    }
    void cancel(TextInputPopOver* p)
    {
        // Tracks the prompt through its destruction. Once this returns the caller's pointer may
        // dangle, so it has to be fetched again with prompt() before further use.
        QPointer<TextInputPopOver> watch = p;
        DialogButton* no = p->getButton(DialogButtonType::No);
        ASSERT_NE(no, nullptr);
        QTest::mouseClick(no, Qt::LeftButton);
        spinUntil(
            [&] {
                // Qt holds back deleteLater() deletions until control returns to the right event
                // loop level, which may not happen inside a nested wait. Sending the
                // DeferredDelete events by hand lets the watch turn null.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return watch.isNull();
            },
            3000);
    }

    std::vector<unsigned int> pointsOf(Layer* layer, unsigned int count)
    {
        // Resolves the mask stored for the render node against the cached graphic and lists the
        // selected indexes below count. An empty result means either that no point is selected or
        // that the cache held no graphic.
        NodeCache* cache = core::cacheManager()->cacheForNode(layer->renderNode(0), true, false);
        const auto* g = cache ? static_cast<const Graphic*>(cache->defaultOutputData(0)) : nullptr;
        if (!g)
            return {};
        GraphicMask mask(core::selection()->retrieveComponentSelection(layer->renderNode(0), PointComponent));
        return mask.maskForGraphic(*g).toVector(count);
    }
};

TEST_F(LayerCommands, RenamePrefillsOneNameOrMultipleValuesAndRenamesEveryListedLayer)
{
    openScene(true, 300, 200);
    Layer* a = rectLayer({10, 10, 50, 50}, QStringLiteral("Sky"));
    Layer* b = rectLayer({60, 10, 100, 50}, QStringLiteral("Sea"));
    Layer* c = rectLayer({110, 10, 150, 50}, QStringLiteral("Sand"));
    settle();

    select({a});
    EXPECT_EQ(run(kRename), Command::Acted);
    TextInputPopOver* p = prompt();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->lineEdit()->text(), QStringLiteral("Sky"));
    answer(p, QStringLiteral("Cloud"));
    EXPECT_EQ(a->name(), QStringLiteral("Cloud"));

    // Two layers, and a layer with a node inside it, show the shared text.
    const QList<QList<Node*>> many {{a, b}, {c, c->renderNode(0)}};
    // By now the first pair is named Cloud and Sea, so the shared text stands for names that
    // really differ. Cancelling at the end of each round keeps the next prompt() from finding the
    // old pop-over.
    for (const QList<Node*>& nodes : many) {
        select(nodes);
        ASSERT_EQ(run(kRename), Command::Acted);
        p = prompt();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->lineEdit()->text(), QStringLiteral("(Multiple Values)"));
        cancel(p);
    }
    select({a, b});
    ASSERT_EQ(run(kRename), Command::Acted);
    p = prompt();
    ASSERT_NE(p, nullptr);
    answer(p, QStringLiteral("Shore"));
    EXPECT_EQ(a->name(), QStringLiteral("Shore"));
    EXPECT_EQ(b->name(), QStringLiteral("Shore"));
    // Sand was listed only in a prompt that was cancelled, so it keeps its name.
    EXPECT_EQ(c->name(), QStringLiteral("Sand"));
    // Renaming records no undo step.
    EXPECT_EQ(undo()->size(), 0);
}

TEST_F(LayerCommands, AnEmptyNameRenamesNothingAndNoLayerMeansNoPrompt)
{
    openScene(true, 300, 200);
    Layer* a = rectLayer({10, 10, 50, 50}, QStringLiteral("Sky"));
    settle();
    select({a});
    ASSERT_EQ(run(kRename), Command::Acted);
    TextInputPopOver* p = prompt();
    ASSERT_NE(p, nullptr);
    answer(p, QString());
    EXPECT_EQ(a->name(), QStringLiteral("Sky"));
    // Uses the same pointer after the empty confirm, so the test relies on the prompt staying open
    // when the name is refused.
    cancel(p);
    EXPECT_EQ(a->name(), QStringLiteral("Sky"));

    core::selection()->clearSelection();
    settle();
    EXPECT_EQ(run(kRename), Command::Stopped);
    // Waits out the full limit in prompt(), so a prompt that opened late would still be caught.
    EXPECT_EQ(prompt(), nullptr);
}

TEST_F(LayerCommands, LayersGoneWhileThePromptIsOpenAreSkipped)
{
    openScene(true, 300, 200);
    Layer* a = rectLayer({10, 10, 50, 50}, QStringLiteral("Sky"));
    Layer* b = rectLayer({60, 10, 100, 50}, QStringLiteral("Sea"));
    settle();
    select({a, b});
    ASSERT_EQ(run(kRename), Command::Acted);
    TextInputPopOver* p = prompt();
    ASSERT_NE(p, nullptr);
    // With the selection empty at confirm time, b can only be renamed from the list taken when the
    // prompt opened.
    core::selection()->clearSelection();
    // The content node is fetched while the layer still exists, then taken out of the scene before
    // it is deleted, so the scene never holds a dead node.
    Node* content = a->renderNode(0);
    m_scene->removeNode(content);
    delete content;
    m_scene->destroyLayer(a);
    settle();
    answer(p, QStringLiteral("Kept"));
    EXPECT_EQ(b->name(), QStringLiteral("Kept"));

    // With the project closed nothing is renamed, and nothing is touched.
    select({b});
    ASSERT_EQ(run(kRename), Command::Acted);
    p = prompt();
    ASSERT_NE(p, nullptr);
    // Closes the project under the open prompt. No layer is read afterwards: reaching the end
    // without a crash is what this part checks.
    ASSERT_TRUE(core().closeProject(false));
    settle();
    answer(p, QStringLiteral("Late"));
    SUCCEED();
}

TEST_F(LayerCommands, CreateLayerAddsNewLayerInAScene_OneUndoRemovesItByteForByte)
{
    openScene(true, 300, 200);
    rectLayer({10, 10, 50, 50}, QStringLiteral("Sky"));
    settle();
    const int before = m_scene->rootLayers().size();
    // Has to be recorded before the command runs, as it is the state the undo is compared with.
    const QByteArray beforeBytes = beforeRecord();
    EXPECT_EQ(run(kCreate), Command::Acted);
    ASSERT_EQ(m_scene->rootLayers().size(), before + 1);
    // Adds one for each match, so the check below also fails if an existing layer took the new
    // name or two layers were made.
    int named = 0;
    for (Layer* l : m_scene->rootLayers())
        named += l->name() == QStringLiteral("New Layer");
    EXPECT_EQ(named, 1);
    EXPECT_EQ(undo()->size(), 1);
    const QByteArray afterBytes = record();
    expectRoundTrip(beforeBytes, afterBytes);
    undo()->undo();
    settle();
    EXPECT_EQ(m_scene->rootLayers().size(), before);
}

TEST_F(LayerCommands, CreateLayerInANodeGraphDoesNothing)
{
    auto* project = new Project(false);
    core().openProject(project);
    auto* graph = new Graph(QByteArrayLiteral("krel.test.plain_graph"), Node::GraphAttribute);
    auto* item = new NodeLibraryItem(graph, NodeLibraryItem::TypeId, QStringLiteral("Graph"));
    project->library()->addItem(item, project->library()->rootFolder());
    // Opening the item for editing makes its graph the current one. The assertion on
    // core().graph() confirms this, so that Stopped is known to come from a plain graph and not
    // from having nothing open.
    item->edit();
    settle();
    ASSERT_EQ(core().graph(), graph);
    const int nodes = graph->nodeCount();
    EXPECT_EQ(run(kCreate), Command::Stopped);
    EXPECT_EQ(graph->nodeCount(), nodes);
    EXPECT_EQ(undo()->size(), 0);
}

TEST_F(LayerCommands, ModeCommandsKeepOneCheckedActionInStepWithTheMode)
{
    openScene(true, 300, 200);
    QList<Command*> commands;
    for (const ModeRow& row : kModes) {
        Command* c = command(row.id);
        ASSERT_NE(c, nullptr) << row.id;
        EXPECT_TRUE(c->action()->isCheckable());
        commands << c;
    }
    // Reads the flags in kModes order, so {false, true, false, false, false} means that just the
    // point action is checked.
    auto checked = [&] {
        QList<bool> flags;
        for (Command* c : commands)
            flags << c->action()->isChecked();
        return flags;
    };
    // Starting from points makes the later switch to layers a real change of mode, which the
    // signal must report.
    EXPECT_EQ(run(kModes[1].id), Command::Acted);
    EXPECT_EQ(core::selection()->selectionMode(), PointComponent);
    EXPECT_EQ(checked(), (QList<bool> {false, true, false, false, false}));

    // A tool switching to layers: the layer action follows with no second
    // change of mode.
    QList<Component> changes;
    // The lambda writes to a local list by reference, so the connection is cut before the loop
    // below changes modes again.
    const QMetaObject::Connection watch = QObject::connect(
        core::selection(), &SelectionManager::selectionModeChanged, commands.first(),
        [&](Component m) { changes << m; });
    // The value 32 is expected to arrive as LayerComponent, both in the signal and from
    // selectionMode(). A second emission would lengthen the list and fail the comparison.
    core::selection()->setSelectionMode(Component(32));
    settle();
    QObject::disconnect(watch);
    EXPECT_EQ(changes, QList<Component> {LayerComponent});
    EXPECT_EQ(checked(), (QList<bool> {true, false, false, false, false}));
    EXPECT_EQ(core::selection()->selectionMode(), LayerComponent);

    // The first round runs the layer command while layers are already the mode, so it also covers
    // repeating a command: it still reports Acted and its action stays checked.
    for (int i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(run(kModes[i].id), Command::Acted);
        EXPECT_EQ(core::selection()->selectionMode(), kModes[i].mode);
        QList<bool> expected {false, false, false, false, false};
        expected[i] = true;
        EXPECT_EQ(checked(), expected) << kModes[i].id;
    }
}

TEST_F(LayerCommands, LayerLevelSelectAllTakesRootLayersAndInverseNestedOnesWithContent)
{
    openScene(true, 300, 200);
    Layer* group = groupLayer(QStringLiteral("Group"));
    Layer* inner = rectLayer({10, 10, 50, 50}, QStringLiteral("Inner"), group);
    Layer* root = rectLayer({60, 10, 100, 50}, QStringLiteral("Root"));
    settle();
    core::selection()->setSelectionMode(LayerComponent);
    // Inner sits inside the group, so select all reaches it only through its parent and does not
    // list it.
    EXPECT_EQ(run(kSelectAll), Command::Acted);
    EXPECT_EQ(selectedSet(), (QSet<Node*> {group, root}));

    // Empties the selection so that the inverse below starts from nothing. Its result then shows
    // which layers inverse considers at all: inner and root.
    EXPECT_EQ(run(kDeselect), Command::Acted);
    EXPECT_TRUE(selected().isEmpty());

    EXPECT_EQ(run(kInverse), Command::Acted);
    EXPECT_EQ(selectedSet(), (QSet<Node*> {inner, root}))
        << "the group has no content of its own";

    // With root taken out of that pair, inner alone remains.
    select({root});
    EXPECT_EQ(run(kInverse), Command::Acted);
    EXPECT_EQ(selected(), QList<Node*> {inner});
}

TEST_F(LayerCommands, PointLevelInverseCoversEveryPointOfALargeGraphic)
{
    Layer* layer = nullptr;
    Graphic* g = nullptr;
    ASSERT_NO_FATAL_FAILURE(pointModeLayer(5000, QStringLiteral("Many"), &layer, &g));
    SelectionManager* selection = core::selection();

    // Nothing selected: inverse selects everything, like select all.
    EXPECT_EQ(run(kInverse), Command::Acted);
    std::vector<unsigned int> all(5000);
    for (unsigned int i = 0; i < 5000; ++i)
        all[i] = i;
    EXPECT_EQ(pointsOf(layer, 5000), all);

    // Replaces the full selection with point 3 alone, so the inverse must give the other 4999
    // indexes, 0 to 2 and 4 to 4999.
    GraphicMask mask(PointComponent);
    mask.maskForGraphic(*g).fromVector({3});
    // The set is made for the layer, while pointsOf() reads it back through the layer's render
    // node.
    selection->setComponentSelection(SelectionSet(layer, mask), SelectionReplace);
    settle();
    EXPECT_EQ(run(kInverse), Command::Acted);
    std::vector<unsigned int> expected;
    for (unsigned int i = 0; i < 5000; ++i)
        if (i != 3)
            expected.push_back(i);
    EXPECT_EQ(pointsOf(layer, 5000), expected);

    EXPECT_EQ(run(kDeselect), Command::Acted);
    EXPECT_TRUE(pointsOf(layer, 5000).empty());
    EXPECT_EQ(run(kSelectAll), Command::Acted);
    EXPECT_EQ(pointsOf(layer, 5000), all);
}

// Growing and shrinking the point selection of a selected vector layer
// step its stored mask as the mask's own grow and shrink do over the
// graphic its cache holds.
TEST_F(LayerCommands, GrowAndShrinkStepTheSelectedLayersPointSelectionOverItsGraphic)
{
    const QByteArray grow = QByteArrayLiteral("krel.plugin.command.scene.component_select_grow");
    const QByteArray shrink = QByteArrayLiteral("krel.plugin.command.scene.component_select_shrink");
    Layer* layer = nullptr;
    Graphic* g = nullptr;
    ASSERT_NO_FATAL_FAILURE(pointModeLayer(12, QStringLiteral("Path"), &layer, &g));
    SelectionManager* selection = core::selection();

    GraphicMask mask(PointComponent);
    // Points 5 and 6 lie in the middle of indexes 0 to 11, leaving room to grow on both sides.
    mask.maskForGraphic(*g).fromVector({5, 6});
    selection->setComponentSelection(SelectionSet(layer, mask), SelectionReplace);
    settle();
    // A copy stepped alongside the command: it is grown, compared, then shrunk from that grown
    // state, just as the stored selection is.
    GraphicMask expected(mask);
    expected.grow(g);
    EXPECT_EQ(run(grow), Command::Acted);
    EXPECT_EQ(pointsOf(layer, 12), expected.maskForGraphic(*g).toVector(12));
    // Without this, a grow that did nothing would pass, since the mask and the command would agree
    // on the same two points.
    EXPECT_GT(pointsOf(layer, 12).size(), 2u);
    expected.shrink(g);
    EXPECT_EQ(run(shrink), Command::Acted);
    EXPECT_EQ(pointsOf(layer, 12), expected.maskForGraphic(*g).toVector(12));
}

TEST_F(LayerCommands, SelectedNodesWithoutVectorContentAreLeftOut)
{
    openScene(false, 300, 200);
    Layer* layer = rasterLayer(40, 40, point_d(10, 10), QStringLiteral("Block"));
    settle();
    core::selection()->setSelection(QList<Node*>({layer}), SelectionReplace);
    core::selection()->setSelectionMode(PointComponent);
    // The command reports Acted although the raster layer has no points to offer. The hash must
    // hold no entry for it, not even an empty mask.
    EXPECT_EQ(run(kSelectAll), Command::Acted);
    EXPECT_TRUE(core::selection()->currentSelection().maskHash().isEmpty());
}

TEST_F(LayerCommands, PixelLevelDeselectLeavesNoSelectionAndInverseThenSelectsTheWholeScene)
{
    Scene* scene = openScene(false, 120, 80);
    rasterLayer(40, 40, point_d(10, 10), QStringLiteral("Block"));
    settle();
    // Sets the mode by number; the same 64 is compared at the end of the inverse step to show that
    // the commands leave the mode alone.
    core::selection()->setSelectionMode(Component(64));

    EXPECT_EQ(run(kSelectAll), Command::Acted);
    ASSERT_TRUE(scene->hasPixelSelection());
    EXPECT_EQ(rectOf(scene->pixelSelectionBounds()), QRect(QPoint(0, 0), QPoint(120, 80)));

    EXPECT_EQ(run(kDeselect), Command::Acted);
    EXPECT_FALSE(scene->hasPixelSelection());
    // After a deselect the selection object still exists with width 0, so a non-null pointer does
    // not mean that pixels are selected; hasPixelSelection() tells that.
    ASSERT_NE(scene->pixelSelection(), nullptr);
    EXPECT_EQ(scene->pixelSelection()->width(), 0u);

    // Inverting from nothing must give the same bounds as select all, corner 0,0 to corner 120,80.
    EXPECT_EQ(run(kInverse), Command::Acted);
    ASSERT_TRUE(scene->hasPixelSelection());
    EXPECT_EQ(rectOf(scene->pixelSelectionBounds()), QRect(QPoint(0, 0), QPoint(120, 80)));
    EXPECT_EQ(int(core::selection()->selectionMode()), 64);

    // Inverting everything leaves nothing.
    EXPECT_EQ(run(kInverse), Command::Acted);
    EXPECT_FALSE(scene->hasPixelSelection());
}

} // namespace layer_selection_commands_test
} // namespace krel::test
