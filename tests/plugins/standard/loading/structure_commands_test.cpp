// Baking, exploding, grouping, layers to graph and the linked duplicate on
// layers picked on the canvas, run by id through the command manager: what
// each makes of the layer tree, the step it records, and that undo and
// redo give the records of before and after byte for byte.

#include "scene_commands_fixture.h"
#include "studio/commands/command_manager.h"
#include "studio/document/library.h"
#include "studio/document/library_item.h"
#include "studio/document/project.h"
#include "studio/document/value_items.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"

#include "support/log_capture.h"

#include "studio/graph/graph.h"
#include "studio/graph/port.h"
#include "studio/gui/layers_to_graph_dialog.h"
#include "studio/nodes/node_library_item.h"

#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>

namespace krel::test {
namespace structure_commands_test {

// Runs structural layer commands by id on scenes built for each test, then inspects the layer
// tree, the selection, the drawn pixels and the undo record. The usual course is to open a scene,
// add layers, wait for evaluation, select, take the record of before, run the command and compare.
// The fixture's scene pointer, the global selection and the undo stack are shared by these steps,
// so anything that changes them has to come before the record is taken. Helpers in the fixture
// class fetch pictures, dialogs, nodes and evaluated graphics; the scene-switching test runs
// twice, once for each choice in the dialog.
const QByteArray kBake = QByteArrayLiteral("krel.plugin.command.bake_layer");
const QByteArray kExplode = QByteArrayLiteral("krel.plugin.command.layer.explode");
const QByteArray kGroup = QByteArrayLiteral("krel.plugin.command.graph.group_layers");
const QByteArray kToGraph = QByteArrayLiteral("krel.plugin.command.graph.layers_to_graph");
const QByteArray kDuplicate = QByteArrayLiteral("krel.plugin.command.graph.duplicate_to_linked");
const QByteArray kNullVirudi = QByteArrayLiteral("krel.plugin.node.null_virudi");
const QByteArray kNullRaster = QByteArrayLiteral("krel.plugin.node.null_raster");
const QByteArray kRectangle = QByteArrayLiteral("krel.plugin.node.rectangle");
const QByteArray kEllipse = QByteArrayLiteral("krel.plugin.node.ellipse");

point_d middle(const bounds_d& b) { return point_d((b.x1 + b.x2) * 0.5, (b.y1 + b.y2) * 0.5); }

// A path with a kink, so baking has more than a rectangle to keep.
Graphic kinked()
{
    Graphic g;
    GraphicBuilder builder(&g);
    // Keeps the index of the first corner, so that the last line returns to that same point and
    // closes the outline. The filled inside covers (150, 80), where the baking test clicks: at y =
    // 80 the shape runs from x = 112 to about 185.
    const std::uint32_t first = builder.moveTo(point_d(120, 40));
    builder.lineTo(point_d(200, 60));
    builder.lineTo(point_d(150, 130));
    builder.lineTo(point_d(110, 90));
    builder.lineToIndex(first);
    builder.endGraphic();
    Material m;
    Color fill;
    fill.fromQColor(QColor(220, 40, 40));
    m.setFillColor(fill);
    m.setStrokeFill(NoFill);
    g.material = m;
    return g;
}

// Adds to the scene fixture what these tests look at after a command: the drawn canvas, the dialog
// on screen, the nodes of one kind and the graphic a node evaluated to.
class LayerStructure : public SceneCommands
{
protected:
    void TearDown() override
    {
        // The dialog has no parent widget that would delete it, so it is removed here, before the
        // base class takes down its own part. The loop walks a list returned by value, so deleting
        // a window does not disturb the iteration.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<LayersToGraphDialog*>(w))
                delete w;
        SceneCommands::TearDown();
    }
    QImage canvasImage()
    {
        // The pointer is parked at the same corner and pending events are handled before each
        // grab, so two pictures can be compared pixel by pixel without a difference that comes
        // from where the last click was.
        hover(QPoint(2, 2));
        settle();
        return m_canvas->grab().toImage();
    }
    // The dialog Layers to Graph shows; null when none is shown.
    static LayersToGraphDialog* shownLayersToGraphDialog()
    {
        // Hidden dialogs are passed over, so one that was closed but still exists does not count
        // as shown. If several were visible, the last in the list would be returned.
        LayersToGraphDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<LayersToGraphDialog*>(w))
                if (d->isVisible())
                    dialog = d;
        return dialog;
    }
    QList<Node*> ofKind(const QByteArray& kind) const
    {
        // Searches the scene the fixture points to at the time of the call and compares the type
        // id exactly. The pointers are a snapshot: after an undo or redo, ask again instead of
        // keeping them.
        QList<Node*> found;
        for (Node* n : m_scene->nodes())
            if (n->nodeType() == kind)
                found.append(n);
        return found;
    }
    const Graphic* graphicOut(Node* node)
    {
        // The cache hands out untyped data, so the type is checked before the cast; a missing
        // cache or another data type gives null. The result points into the cache and is not freed
        // here, so callers copy what they need before they run a command or evaluate again.
        NodeCache* cache = core::cacheManager()->cacheForNode(node, true, false);
        return cache && cache->defaultOutputDataType(0) == DataGraphic
                   ? static_cast<const Graphic*>(cache->defaultOutputData(0))
                   : nullptr;
    }
};

TEST_F(LayerStructure, BakingAVectorLayerKeepsItsPictureInOneStaticNodeNamedByTheGraphic)
{
    openScene(true, 300, 200);
    Layer* layer = graphicLayer(kinked(), QStringLiteral("Shape"));
    Node* original = layer->renderNode(0);
    // A second node in the chain, so the whole chain goes.
    auto* spare = new StaticVirudiNode();
    spare->init();
    m_scene->insertNode(spare);
    spare->setLayer(layer);
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    const Graphic* source = graphicOut(original);
    ASSERT_NE(source, nullptr);
    // The id is copied now because baking removes the node whose cache holds this graphic; the
    // pointer must not be used after the command.
    const QUuid graphicId = source->graphicId().uuid;
    pick({point_d(150, 80)});
    ASSERT_EQ(selected(), QList<Node*>({layer}));
    // The picture comes first, as taking it moves the pointer and handles events; the record then
    // describes the state right before the command.
    const QImage picture = canvasImage();
    const QByteArray before = beforeRecord();

    EXPECT_EQ(run(kBake), Command::Acted);
    ASSERT_TRUE(evaluated());
    const QList<Node*> nodes = layer->nodes();
    // One node left means that both the original and the spare went. The new node takes the id of
    // the graphic as its own, and the graphic it holds keeps that id too.
    ASSERT_EQ(nodes.size(), 1);
    auto* baked = dynamic_cast<StaticVirudiNode*>(nodes.first());
    ASSERT_NE(baked, nullptr);
    EXPECT_EQ(baked->nodeType(), StaticVirudiNode::IdType);
    EXPECT_EQ(baked->uniqueId(), graphicId);
    EXPECT_EQ(layer->renderNode(0), baked);
    ASSERT_NE(baked->graphic(), nullptr);
    EXPECT_EQ(baked->graphic()->graphicId().uuid, graphicId);
    EXPECT_EQ(canvasImage(), picture) << "the layer renders to the same pixels";
    EXPECT_EQ(selected(), QList<Node*>({layer}));
    EXPECT_EQ(lastUndoName(), QStringLiteral("Bake"));
    expectRoundTrip(before, record());
}

// Shapes of the vector module, added by their commands as the Create menu
// adds them and each selected as its tool selects it while it is drawn, so
// that the parameter editor's history names them; baked together, the
// step, its undo and its redo leave the selection on the layers and the
// picture as it was, and nobody looks up a node the step took out or has
// not put back yet.
TEST_F(LayerStructure, BakingTwoShapesThroughUndoAndRedoSeeksNoNodeThatIsGone)
{
    openScene(true, 300, 200);
    ASSERT_NE(viewport(), nullptr);
    QList<Layer*> layers;
    for (const QByteArray& kind : {kRectangle, kEllipse}) {
        // Starts both shape commands from an empty selection, so the ellipse is not created with
        // the rectangle still selected.
        core::selection()->clearSelection();
        settle();
        ASSERT_EQ(run(kind), Command::Acted) << kind.toStdString();
        const QList<Node*> made = ofKind(kind);
        ASSERT_EQ(made.size(), 1) << kind.toStdString();
        ASSERT_NE(made.first()->layer(), nullptr);
        layers.append(made.first()->layer());
        core::selection()->setSelection(made.first(), SelectionReplace);
        settle();
    }
    ASSERT_TRUE(evaluated());
    QList<Node*> both {layers[0], layers[1]};
    // The order of a selection is not what is tested, so both sides are sorted by address before
    // they are compared.
    std::sort(both.begin(), both.end());
    const auto selectedSorted = [this] {
        QList<Node*> now = selected();
        std::sort(now.begin(), now.end());
        return now;
    };
    // The ellipse first, then the rectangle, as clicks in the layer list
    // pick them.
    core::selection()->setSelection(QList<Node*>({layers[1], layers[0]}), SelectionReplace);
    settle();
    ASSERT_EQ(selectedSorted(), both);
    const QImage picture = canvasImage();
    const QByteArray before = beforeRecord();
    // A lookup that fails need not change the picture or the record, so the log is searched for
    // the phrases that tell of one. The capture is passed in, which lets each stage be judged by
    // its own messages.
    const auto soughtNothingGone = [](const LogCapture& log) {
        return !log.containsPart(QStringLiteral("was not able to resolve"))
               && !log.containsPart(QStringLiteral("Could not resolve"))
               && !log.containsPart(QStringLiteral("Unable to find"));
    };
    const auto joined = [](const LogCapture& log) { return log.messages().join(QLatin1Char('\n')).toStdString(); };

    {
        // The capture lives just for this block, and the evaluation is inside it because a stale
        // lookup may come up only when the scene is computed again.
        LogCapture log;
        EXPECT_EQ(run(kBake), Command::Acted);
        EXPECT_TRUE(evaluated());
        EXPECT_TRUE(soughtNothingGone(log)) << joined(log);
    }
    // The layers outlive the bake and just their contents are replaced, so these pointers, unlike
    // those to the rectangle and ellipse nodes, can still be used.
    for (Layer* layer : layers) {
        ASSERT_EQ(layer->nodes().size(), 1) << layer->name().toStdString();
        EXPECT_EQ(layer->nodes().first()->nodeType(), StaticVirudiNode::IdType);
    }
    EXPECT_TRUE(ofKind(kRectangle).isEmpty());
    EXPECT_TRUE(ofKind(kEllipse).isEmpty());
    EXPECT_EQ(selectedSorted(), both);
    EXPECT_EQ(canvasImage(), picture) << "the baked layers show the shapes";
    // Taken once, after the first bake, and compared after both redos, so a difference that builds
    // up from round to round would show.
    const QByteArray after = record();

    // The second round starts from what a redo produced rather than from what the command itself
    // left, so it finds state that redo restores differently.
    for (int round = 0; round < 2; ++round) {
        {
            LogCapture log;
            undo()->undo();
            settle();
            EXPECT_TRUE(evaluated());
            EXPECT_TRUE(soughtNothingGone(log)) << "undo " << round << ":\n" << joined(log);
        }
        EXPECT_EQ(record(), before) << "undo " << round;
        EXPECT_EQ(ofKind(kRectangle).size(), 1) << "undo " << round;
        EXPECT_EQ(ofKind(kEllipse).size(), 1) << "undo " << round;
        EXPECT_EQ(selectedSorted(), both) << "undo " << round;
        EXPECT_EQ(canvasImage(), picture) << "undo " << round;
        {
            LogCapture log;
            undo()->redo();
            settle();
            EXPECT_TRUE(evaluated());
            EXPECT_TRUE(soughtNothingGone(log)) << "redo " << round << ":\n" << joined(log);
        }
        EXPECT_EQ(record(), after) << "redo " << round;
        EXPECT_TRUE(ofKind(kRectangle).isEmpty()) << "redo " << round;
        EXPECT_EQ(selectedSorted(), both) << "redo " << round;
        EXPECT_EQ(canvasImage(), picture) << "redo " << round;
    }
}

TEST_F(LayerStructure, BakingTwoLayersBakesBothAndKeepsBothSelected)
{
    openScene(false, 300, 200);
    Layer* a = rasterLayer(40, 30, point_d(20, 20), QStringLiteral("A"));
    Layer* b = rasterLayer(50, 60, point_d(150, 80), QStringLiteral("B"));
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    // Each click hits the centre of a layer: A is 40 by 30 at (20, 20), so its centre is (40, 35);
    // B is 50 by 60 at (150, 80), so its centre is (175, 110).
    pick({point_d(40, 35), point_d(175, 110)});
    ASSERT_EQ(selected().size(), 2);
    const QByteArray before = beforeRecord();
    EXPECT_EQ(run(kBake), Command::Acted);
    ASSERT_TRUE(evaluated());
    for (Layer* layer : {a, b}) {
        ASSERT_EQ(layer->nodes().size(), 1) << layer->name().toStdString();
        auto* node = dynamic_cast<StaticRasterNode*>(layer->nodes().first());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(layer->renderNode(0), node);
        // The widths differ on purpose, 40 and 50, so contents swapped between the two layers
        // would be noticed.
        EXPECT_EQ(node->raster()->width(), layer == a ? 40u : 50u);
    }
    QList<Node*> now = selected();
    std::sort(now.begin(), now.end());
    QList<Node*> both {a, b};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(now, both);
    expectRoundTrip(before, record());
}

TEST_F(LayerStructure, ALayerNeverEvaluatedKeepsItsChain)
{
    // Baked before the event loop ever turns, so before any evaluation.
    openScene(true, 300, 200);
    Layer* fresh = rectLayer({100, 100, 150, 150}, QStringLiteral("Fresh"));
    Node* content = fresh->renderNode(0);
    ASSERT_NE(command(kBake), nullptr);
    core::selection()->setSelection(QList<Node*>({fresh}), SelectionReplace);
    // The case depends on there being no result yet. A missing cache and an empty one both count
    // as that; anything else ends the test, because the bake would then have a picture to work
    // from.
    NodeCache* cache = core::cacheManager()->cacheForNode(content, true, false);
    ASSERT_TRUE(!cache || cache->isEmpty()) << "the layer was evaluated already";
    // The command still reports that it acted, so the result alone does not tell that the chain
    // was kept; the two checks below do. The call goes straight to the manager to stay ahead of
    // evaluation.
    EXPECT_EQ(core::commands()->executeCommand(kBake, {}), Command::Acted);
    EXPECT_EQ(fresh->nodes(), QList<Node*>({content}));
    EXPECT_EQ(fresh->renderNode(0), content);
    ASSERT_TRUE(evaluated());
}

TEST_F(LayerStructure, ExplodingALayerHandsItsChildrenToItsParentInPlace)
{
    openScene(true, 400, 300);
    Layer* g = groupLayer(QStringLiteral("G"));
    // Both groups are moved so that a lost offset shows. A starts at x = 10 inside L, L sits at 10
    // inside G and G at 30, which puts A's left edge at 10 + 10 + 30 = 50. Once L is gone, its
    // share of (10, 15) has to be carried by the children.
    g->setPosition(point_d(30, 20));
    Layer* l = groupLayer(QStringLiteral("L"));
    l->setParentLayer(g, -1);
    l->setPosition(point_d(10, 15));
    Layer* a = rectLayer({10, 10, 40, 40}, QStringLiteral("A"), l);
    Layer* b = rectLayer({60, 10, 90, 40}, QStringLiteral("B"), l);
    Layer* c = rectLayer({110, 10, 140, 40}, QStringLiteral("C"), l);
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    // The bounds are kept by value, since the layers will be given another parent. The validity
    // check guards the later comparisons, which would mean nothing with empty bounds.
    const QList<bounds_d> placed {boundsOf(a), boundsOf(b), boundsOf(c)};
    ASSERT_TRUE(placed[0].isValid());
    core::selection()->setSelection(QList<Node*>({l}), SelectionReplace);
    settle();
    const QByteArray before = beforeRecord();

    EXPECT_EQ(run(kExplode), Command::Acted);
    ASSERT_TRUE(evaluated());
    // From here on the exploded layer serves as an address to search for and is not dereferenced,
    // as the object may no longer exist.
    EXPECT_FALSE(m_scene->nodes().contains(l)) << "the exploded layer is gone";
    QList<Layer*> kids;
    for (Layer* k : g->children())
        kids.append(k);
    // The children are compared as a set: sorting both lists by address leaves their stacking
    // order out of the check.
    std::sort(kids.begin(), kids.end());
    QList<Layer*> abc {a, b, c};
    std::sort(abc.begin(), abc.end());
    EXPECT_EQ(kids, abc);
    const QList<Layer*> order {a, b, c};
    for (int i = 0; i < 3; ++i) {
        const bounds_d now = boundsOf(order[i]);
        // A small tolerance, because folding the offset of the removed layer into its children may
        // round the last digits.
        EXPECT_NEAR(now.x1, placed[i].x1, 1e-9) << i;
        EXPECT_NEAR(now.y1, placed[i].y1, 1e-9) << i;
        EXPECT_NEAR(now.x2, placed[i].x2, 1e-9) << i;
        EXPECT_NEAR(now.y2, placed[i].y2, 1e-9) << i;
    }
    EXPECT_EQ(lastUndoName(), QStringLiteral("Explode"));
    // Undo and redo are called one at a time here instead of through the round-trip helper, so the
    // places of the children can be measured between them. Equal records alone would not show a
    // wrong place in the caches.
    undo()->undo();
    settle();
    EXPECT_EQ(record(), before) << "one step restores the former structure";
    // The layer put back by undo hangs under its parent in the caches too,
    // so the children keep their place through undo and redo.
    ASSERT_TRUE(evaluated());
    for (int i = 0; i < 3; ++i) {
        const bounds_d now = boundsOf(order[i]);
        EXPECT_NEAR(now.x1, placed[i].x1, 1e-9) << "after undo " << i;
        EXPECT_NEAR(now.y1, placed[i].y1, 1e-9) << "after undo " << i;
    }
    undo()->redo();
    // Bounds come from evaluated results, so the scene has to be computed again after the redo
    // before they are read.
    ASSERT_TRUE(evaluated());
    for (Layer* k : {a, b, c})
        EXPECT_EQ(k->parentLayer(), g);
    EXPECT_FALSE(m_scene->nodes().contains(l));
    for (int i = 0; i < 3; ++i) {
        const bounds_d now = boundsOf(order[i]);
        EXPECT_NEAR(now.x1, placed[i].x1, 1e-9) << "after redo " << i;
        EXPECT_NEAR(now.y1, placed[i].y1, 1e-9) << "after redo " << i;
    }
}

TEST_F(LayerStructure, ExplodingATopLevelLayerMakesItsChildrenTopLevel)
{
    openScene(true, 400, 300);
    Layer* top = groupLayer(QStringLiteral("Top"));
    Layer* a = rectLayer({10, 10, 40, 40}, QStringLiteral("A"), top);
    Layer* b = rectLayer({60, 10, 90, 40}, QStringLiteral("B"), top);
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    core::selection()->setSelection(QList<Node*>({top}), SelectionReplace);
    settle();
    const QByteArray before = beforeRecord();
    EXPECT_EQ(run(kExplode), Command::Acted);
    // A null parent is how a top-level layer shows. The exploded group had no parent to pass its
    // children to, so this is the value they must take over.
    EXPECT_EQ(a->parentLayer(), nullptr);
    EXPECT_EQ(b->parentLayer(), nullptr);
    EXPECT_FALSE(m_scene->nodes().contains(top));
    expectRoundTrip(before, record());
}

TEST_F(LayerStructure, ExplodingLeavesALayerWithoutChildrenAndItsContentAlone)
{
    openScene(true, 400, 300);
    Layer* plain = rectLayer({10, 10, 40, 40}, QStringLiteral("Plain"));
    Layer* top = groupLayer(QStringLiteral("Top"));
    Layer* a = rectLayer({60, 10, 90, 40}, QStringLiteral("A"), top);
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    // The nodes inside the layer are remembered so that the test can tell they were not treated as
    // children and moved out or removed.
    const QList<Node*> content = plain->nodes();
    ASSERT_FALSE(content.isEmpty());

    // Alone, the plain layer gives nothing to do: no change, no undo step.
    core::selection()->setSelection(QList<Node*>({plain}), SelectionReplace);
    settle();
    const QByteArray before = beforeRecord();
    // The index is compared as well as the record, since a step that changes nothing would leave
    // the record equal and still add an entry to the undo history.
    const int undos = undo()->index();
    EXPECT_EQ(run(kExplode), Command::Stopped);
    settle();
    EXPECT_EQ(record(), before);
    EXPECT_EQ(undo()->index(), undos);
    for (Node* node : content)
        EXPECT_TRUE(m_scene->nodes().contains(node));

    // Beside a group, only the group explodes.
    core::selection()->setSelection(QList<Node*>({plain, top}), SelectionReplace);
    settle();
    // One layer with children is enough for the command to report that it acted; the plain layer
    // in the same selection is skipped and does not stop it.
    EXPECT_EQ(run(kExplode), Command::Acted);
    EXPECT_EQ(a->parentLayer(), nullptr);
    EXPECT_FALSE(m_scene->nodes().contains(top));
    EXPECT_TRUE(m_scene->nodes().contains(plain));
    for (Node* node : content)
        EXPECT_TRUE(m_scene->nodes().contains(node));
}

TEST_F(LayerStructure, GroupingSelectsTheNewGroup)
{
    openScene(true, 400, 300);
    Layer* a = rectLayer({10, 10, 40, 40}, QStringLiteral("A"));
    Layer* b = rectLayer({100, 100, 150, 150}, QStringLiteral("B"));
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    // The clicks are the centres of the two squares: 10 to 40 gives 25, and 100 to 150 gives 125.
    pick({point_d(25, 25), point_d(125, 125)});
    ASSERT_EQ(selected().size(), 2);
    const QByteArray before = beforeRecord();
    EXPECT_EQ(run(kGroup), Command::Acted);
    // The two layers give way to a single selected item. The selection holds plain nodes, so the
    // cast also proves that the item is a layer before its address is compared with the parents.
    ASSERT_EQ(selected().size(), 1);
    auto* group = dynamic_cast<Layer*>(selected().first());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(a->parentLayer(), group);
    EXPECT_EQ(b->parentLayer(), group);
    EXPECT_EQ(lastUndoName(), QStringLiteral("Group"));
    expectRoundTrip(before, record());
}

TEST_F(LayerStructure, LayersToGraphWarnsWithoutLayersAndOpensTheDialogWithThem)
{
    openScene(true, 400, 300);
    rectLayer({10, 10, 40, 40}, QStringLiteral("A"));
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    core::selection()->clearSelection();
    settle();
    {
        LogCapture log;
        EXPECT_EQ(run(kToGraph), Command::Stopped);
        EXPECT_TRUE(log.messages().join(QLatin1Char('\n')).contains(QStringLiteral("No layers selected")));
    }
    // Taken before the click, so the equality at the end covers both the selecting and the opening
    // of the dialog.
    const QByteArray before = beforeRecord();
    pick({point_d(25, 25)});
    ASSERT_EQ(selected().size(), 1);
    // The command returns while the dialog is still open, which is why the test can look for it on
    // the next line. Being without a parent, it stays until the fixture's teardown deletes it.
    EXPECT_EQ(run(kToGraph), Command::Acted);
    LayersToGraphDialog* dialog = shownLayersToGraphDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), nullptr);
    EXPECT_EQ(record(), before) << "the dialog converts only when accepted";
}

// Layers to Graph in one of two scenes, the active scene switched to the
// other and back through its library item as the library panel does, with
// undo and redo in between: no panel keeps an address or a row of the
// scene it no longer shows, so nobody looks for a node that is gone or a
// layer the shown scene does not hold.
// The whole program's panels, the node-graph editor among them; the
// parameter says whether Layers to Graph adds its scene to the library
// rather than embedding it in the instance.
class LayerStructureInAllPanels : public LayerStructure, public ::testing::WithParamInterface<bool>
{
protected:
    // Set in the constructor because GoogleTest runs it before SetUp; a change made in the test
    // body would come after the set-up was done.
    LayerStructureInAllPanels() { m_keepGraphPanel = true; }
};

TEST_P(LayerStructureInAllPanels, LayersToGraphAndSwitchingScenesSeekNoNodeOrRowThatIsGone)
{
    // Removes what is stored under the dialog's key, so a choice remembered from an earlier run
    // cannot decide between embedding and the library. The embedded case clicks no option and
    // relies on the initial one.
    QSettings().remove(QStringLiteral("layers-to-graph"));
    openScene(true, 300, 200);
    rectLayer({10, 10, 60, 60}, QStringLiteral("A"));
    rectLayer({100, 100, 150, 150}, QStringLiteral("B"));
    // The step moves copies of the layers: they are followed by name.
    const auto holdsA = [this] {
        for (Layer* root : m_scene->rootLayers())
            if (root->name() == QStringLiteral("A"))
                return true;
        return false;
    };
    Library* library = Project::current()->library();
    auto* firstItem = dynamic_cast<NodeLibraryItem*>(library->findItemByName(QStringLiteral("Scene")));
    ASSERT_NE(firstItem, nullptr);
    auto* other = new GraphicScene();
    other->initGraph(300, 200, RGBA8);
    other->setName(QStringLiteral("Other"));
    auto* otherItem = new NodeLibraryItem(other, NodeLibraryItem::TypeId, QString());
    library->addItem(otherItem, library->rootFolder());
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    // A selection in the second scene too, so that switching shows one.
    otherItem->edit();
    settle();
    {
        // The layer helper builds in the scene the fixture points to, so the pointer is lent to
        // the second scene for one call and put back at once. Left switched, the later picks and
        // name checks would look at the wrong scene.
        Scene* first = m_scene;
        m_scene = other;
        rectLayer({20, 20, 80, 80}, QStringLiteral("C"));
        m_scene = first;
        core::selection()->setSelection(other->rootLayers().first(), SelectionReplace);
        settle();
    }
    // The first scene has to be the active one again before the picks below, because they go
    // through the canvas.
    firstItem->edit();
    settle();
    ASSERT_TRUE(evaluated());
    pick({point_d(35, 35), point_d(125, 125)});
    ASSERT_EQ(selected().size(), 2);
    // Two kinds of leftover are searched for: an address that no longer leads to a node, and a row
    // that the shown scene does not have.
    const auto soughtNothingGone = [](const LogCapture& log) {
        return !log.containsPart(QStringLiteral("was not able to resolve"))
               && !log.containsPart(QStringLiteral("index invalid"));
    };
    const auto joined = [](const LogCapture& log) { return log.messages().join(QLatin1Char('\n')).toStdString(); };
    // Goes to the second scene and back under one capture, and so ends with the first scene
    // active, as the next undo or redo expects. The text passed in tells a failure message which
    // stage it belongs to.
    const auto switchAway = [&](const char* when) {
        LogCapture log;
        otherItem->edit();
        settle();
        firstItem->edit();
        settle();
        EXPECT_TRUE(evaluated()) << when;
        EXPECT_TRUE(soughtNothingGone(log)) << when << ":\n" << joined(log);
    };

    {
        LogCapture log;
        // The capture spans the command and the accepting of the dialog, since the conversion
        // happens at the click on the accept button and not when the command returns.
        ASSERT_EQ(run(kToGraph), Command::Acted);
        LayersToGraphDialog* dialog = shownLayersToGraphDialog();
        ASSERT_NE(dialog, nullptr);
        if (GetParam())
            dialog->libraryButton()->click();
        QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
        settle();
        EXPECT_TRUE(evaluated());
        EXPECT_TRUE(soughtNothingGone(log)) << joined(log);
    }
    // Ends the test if the layer is still at the top, because the undo checks below could not then
    // tell a restored layer from one that never left.
    ASSERT_FALSE(holdsA()) << "the layers moved into the embedded scene";
    switchAway("after the step");
    // Takes the undo or redo method as a member pointer, so both directions run through the same
    // checks. Undo expects A back at the top level and redo expects it gone; after that the scenes
    // are switched once more from the new state.
    const auto step = [&](const char* what, void (UndoManager::*move)(), bool layersBack, int round) {
        {
            LogCapture log;
            (undo()->*move)();
            settle();
            EXPECT_TRUE(evaluated());
            EXPECT_TRUE(soughtNothingGone(log)) << what << " " << round << ":\n" << joined(log);
        }
        EXPECT_EQ(holdsA(), layersBack) << what << " " << round;
        switchAway(what);
    };
    for (int round = 0; round < 2; ++round) {
        step("undo", &UndoManager::undo, true, round);
        step("redo", &UndoManager::redo, false, round);
    }
}

// Runs the test with false and with true; the function below turns these into the readable endings
// Embedded and InTheLibrary in the test names.
INSTANTIATE_TEST_SUITE_P(EmbeddedOrInTheLibrary, LayerStructureInAllPanels, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("InTheLibrary") : std::string("Embedded");
                         });

// A material dragged from the library onto a shape that Group Layers put
// in a group goes to that shape, as it does for a shape at the top.
TEST_F(LayerStructure, AMaterialDroppedOnAGroupedShapeGoesToThatShape)
{
    openScene(true, 400, 300);
    Layer* a = rectLayer({10, 10, 60, 60}, QStringLiteral("A"));
    Layer* b = rectLayer({100, 100, 150, 150}, QStringLiteral("B"));
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    pick({point_d(35, 35), point_d(125, 125)});
    ASSERT_EQ(run(kGroup), Command::Acted);
    ASSERT_TRUE(evaluated());
    Layer* group = a->parentLayer();
    ASSERT_NE(group, nullptr);
    Library* library = Project::current()->library();
    Material red;
    // The item returned by the library is the one used from here on, both for the dragged data and
    // for the address compared below.
    LibraryItem* material = library->addItem(new MaterialItem(red, QStringLiteral("Red")), nullptr);
    ASSERT_NE(material, nullptr);
    QMimeData mime;
    mime.setData(QString::fromLatin1(LibraryItem::LibraryItemMime), Library::writeItemPayload({material}));

    for (Layer* target : {b, a}) {
        // The offset turns A's centre into B's: 35 + 90 = 125, the middle of 100 to 150. The point
        // is then mapped from the scene to the canvas widget.
        const QPoint where = at(point_d(35, 35) + (target == b ? point_d(90, 90) : point_d(0, 0)));
        // Sent in the order of a real drag, enter, move, drop, at a single position, so the canvas
        // passes through the same handlers as with a mouse.
        QDragEnterEvent enter(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_canvas, &enter);
        QDragMoveEvent move(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_canvas, &move);
        QDropEvent drop(QPointF(where), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_canvas, &drop);
        settle();
        EXPECT_EQ(target->parameterValue(Layer::LibraryMaterialParameter).value<GraphAddress>(), material->address())
            << target->name().toStdString();
    }
    // The group lies under both drop points as well, so this makes sure that it did not take the
    // material in place of the shapes or along with them.
    EXPECT_NE(group->parameterValue(Layer::LibraryMaterialParameter).value<GraphAddress>(), material->address());
}

TEST_F(LayerStructure, ALinkedDuplicateFollowsItsSourceInALayerOfItsOwn)
{
    openScene(true, 400, 300);
    Layer* source = rectLayer({10, 10, 60, 40}, QStringLiteral("Source"));
    source->setPosition(point_d(30, 50));
    // A value other than full opacity, so the comparison below shows that the duplicate's layer
    // copies the setting and does not merely start with the same default.
    source->setParameterValue(Layer::OpacityParameter, 0.5);
    // The cast is unchecked and relies on the rectangle helper putting a static node in the layer;
    // the node's graphic is replaced at the end of the test.
    auto* content = static_cast<StaticVirudiNode*>(source->renderNode(0));
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    // The rectangle's centre, (35, 25), moved by the layer's position (30, 50).
    pick({point_d(65, 75)});
    ASSERT_EQ(selected(), QList<Node*>({source}));
    // Members placed by hand keep the indices they were inserted with;
    // sorting numbers them as any linking edit would.
    m_scene->sortForDependencies();
    const QByteArray before = beforeRecord();

    EXPECT_EQ(run(kDuplicate), Command::Acted);
    ASSERT_TRUE(evaluated());
    const QList<Node*> nulls = ofKind(kNullVirudi);
    ASSERT_EQ(nulls.size(), 1);
    Node* copy = nulls.first();
    Layer* layer = copy->layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_NE(layer, source);
    EXPECT_EQ(layer->renderNode(0), copy);
    Port* in = copy->defaultInputPort();
    ASSERT_NE(in, nullptr);
    // One connection, leading to the source's own content node, is what makes this a link: the
    // duplicate holds no shape of its own but passes on what it receives.
    ASSERT_EQ(in->connections().size(), 1);
    EXPECT_EQ(in->connections().first()->node(), content);
    EXPECT_EQ(layer->position(), source->position());
    EXPECT_EQ(layer->parameterValue(Layer::OpacityParameter), source->parameterValue(Layer::OpacityParameter));
    EXPECT_EQ(selected(), QList<Node*>({layer}));
    EXPECT_EQ(lastUndoName(), QStringLiteral("Add nodes"));
    expectRoundTrip(before, record());

    // Moving a point of the source moves the duplicate's.
    ASSERT_TRUE(evaluated());
    // The round trip took the duplicate away and brought it back, so the earlier pointer may be
    // stale and the node is looked up anew.
    const QList<Node*> again = ofKind(kNullVirudi);
    ASSERT_EQ(again.size(), 1);
    Graphic moved = filledRect({10, 10, 60, 40});
    moved.points[2].x += 25;
    // The node gets a separate copy on the heap, which leaves the local graphic free for the
    // comparison. Marking the node dirty then makes the next evaluation compute it and what
    // depends on it again.
    content->setGraphic(new Graphic(moved));
    content->markDirty();
    ASSERT_TRUE(evaluated());
    const Graphic* out = graphicOut(again.first());
    ASSERT_NE(out, nullptr);
    // The sizes are compared first because the next line reads index 2. The points are in the
    // node's own coordinates, so the layer's position does not enter into the numbers.
    ASSERT_EQ(out->points.size(), moved.points.size());
    EXPECT_DOUBLE_EQ(out->points[2].x, moved.points[2].x);
}

TEST_F(LayerStructure, ARasterLayerGetsARasterNullAndNothingSelectedDoesNothing)
{
    openScene(false, 300, 200);
    rasterLayer(40, 30, point_d(20, 20), QStringLiteral("A"));
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    // Makes sure that nothing is selected, whatever adding the layer left behind; the command must
    // then stop and leave the record as it was.
    core::selection()->clearSelection();
    settle();
    const QByteArray before = beforeRecord();
    EXPECT_EQ(run(kDuplicate), Command::Stopped);
    EXPECT_EQ(record(), before);
    pick({point_d(40, 35)});
    ASSERT_EQ(selected().size(), 1);
    m_scene->sortForDependencies();
    // A second record is needed, as picking and sorting came after the first one; the round trip
    // has to return to this state.
    const QByteArray picked = beforeRecord();
    EXPECT_EQ(run(kDuplicate), Command::Acted);
    EXPECT_EQ(ofKind(kNullRaster).size(), 1);
    expectRoundTrip(picked, record());
}

} // namespace structure_commands_test
} // namespace krel::test
