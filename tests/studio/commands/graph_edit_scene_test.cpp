// Adding nodes, bolts and library items to the active scene: where nodes
// go (a layer of their own, behind the selection, behind a converter), what
// is recorded and selected, nodes of a kind that could not be placed, the
// component-selection edits, and the refusal of an item dropped into
// itself. Every recorded step, undone and redone, gives the scene's record
// before and after byte for byte.

#include "tests/studio/commands/graph_edit_fixture.h"

#include "studio/commands/create_bolt_undo.h"
#include "studio/commands/create_node_undo.h"
#include "studio/core/notifier.h"
#include "studio/document/value_items.h"
#include "support/log_capture.h"

#include "kernel/graphic/graphic_mask.h"

namespace krel::test {
namespace graph_edit_scene_test {

// Calls the GraphUtils functions on the active scene of an EditFixture and compares the nodes they
// return, the selection and the undo stack with what each call has to leave behind. Tests derived
// from SceneEdit start from a fresh fixture, build layers and nodes through it, and read
// settledRecord() only once that setup is finished, so that the record before holds everything the
// step did not make. They then pass it with the record afterwards to expectRoundTrip. The
// registered kind and the count of living nodes outlast a single test, so counts are compared with
// a value read in the same test.
const QByteArray CountedKind = QByteArrayLiteral("krel.test.edit.counted");

// A vector modifier that counts the nodes of its kind alive.
class CountedNode : public EditVectorNode
{
public:
    CountedNode() { ++alive; }
    ~CountedNode() override { --alive; }
    // Changed by the constructor and destructor alone, so the difference between two readings is
    // the number of nodes made and not yet deleted in between.
    static int alive;
};
int CountedNode::alive = 0;

// Called from the SceneEdit constructor, so it runs before every test body; the static flag lets
// just the first call in the process register the kind.
void registerCountedKind()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The factory function hands out a bare pointer, so whoever asks for a node of this kind has
    // to place it or delete it. A node that is dropped shows up in the count.
    NodeInformation info([] { return new CountedNode; });
    info.id = CountedKind;
    PluginFactory::current()->registerPluginNode(info);
}

// Keeps alerts in the order they arrive instead of showing them, so a test can compare both their
// text and their number.
class CollectingNotifier : public Notifier
{
public:
    void alert(const QString& message) override { alerts.append(message); }
    QStringList alerts;
};

class SceneEdit : public ::testing::Test
{
protected:
    // The fixture member is built before this body runs, so the kind is registered with the
    // fixture already in place.
    SceneEdit() { registerCountedKind(); }

    Scene* scene() const { return f.scene(); }
    QList<Node*> members() const { return f.scene()->nodes(); }
    // Follows the first connection of the default input port only. A null node, a node without
    // such a port and an unlinked port all give null, so a comparison with an expected node fails
    // instead of crashing.
    static Node* upstreamOf(Node* node)
    {
        Port* in = node ? node->defaultInputPort() : nullptr;
        return in && in->isConnected() ? in->firstConnection()->node() : nullptr;
    }
    // A selection of points in the node's own graphic, stored for `node`.
    void storePoints(Node* node)
    {
        GraphicMask mask(PointComponent);
        // The mask entry is keyed by the node's unique id, so the selection belongs to this node
        // alone and a node appended behind it has none. One index set is enough for hasSelection()
        // to be true.
        mask.maskForGraphicId(GraphicId(node->uniqueId())).setIndex(0, true);
        f.selection.storeComponentSelection(node, mask);
    }

    EditFixture f;
};

// A node that needs no input gets a layer named after it in a scene: the
// result is the node, then its layer; the four-flag form records both in
// one "Add nodes" step and selects the layer.
class NodeWithoutRequiredInput : public SceneEdit, public ::testing::WithParamInterface<QByteArray>
{
};

TEST_P(NodeWithoutRequiredInput, GetsALayerOfItsOwnAndTheLayerIsSelected)
{
    const QByteArray before = f.settledRecord();
    const int stack = f.undo.size();
    const QList<Node*> added = GraphUtils::addNodeToScene(GetParam(), true, true, false);
    // A fatal check, because the lines below read places 0 and 1 of the list.
    ASSERT_EQ(added.size(), 2);
    Node* node = added.at(0);
    auto* layer = dynamic_cast<krel::Layer*>(added.at(1));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(node->nodeType(), GetParam());
    EXPECT_EQ(node->layer(), layer);
    EXPECT_EQ(layer->name(), node->name());
    EXPECT_EQ(f.selected(), QList<Node*>{layer}) << "a result with a layer selects the layer";
    EXPECT_EQ(f.undo.size(), stack + 1);
    EXPECT_EQ(f.newestStep().value(0), QStringLiteral("Add nodes"));
    // The step reads as its name followed by one entry per record: 1 name and 2 node creations
    // make 3.
    EXPECT_EQ(f.newestStep().size(), 3) << "one node-creation record per node";
    f.expectRoundTrip(before, f.record());
}

// Runs the test once for a kind that generates and once for a kind whose input is optional; both
// have to count as needing no input.
INSTANTIATE_TEST_SUITE_P(Kinds, NodeWithoutRequiredInput, ::testing::Values(EditGeneratorKind, EditOptionalKind));

TEST_F(SceneEdit, AModifierWithNothingSelectedIsAddedOnItsOwnAsOneRecord)
{
    const QByteArray before = f.settledRecord();
    // Nothing has been selected in this test, so there is no node to go behind and the result
    // holds the modifier alone.
    const QList<Node*> added = GraphUtils::addNodeToScene(EditVectorKind, true, true, true);
    ASSERT_EQ(added.size(), 1);
    Node* node = added.first();
    EXPECT_TRUE(members().contains(node));
    EXPECT_EQ(node->layer(), nullptr) << "a node with a required input gets no layer";
    EXPECT_EQ(f.selected(), QList<Node*>{node});
    // index() counts the steps that are done, so the newest one stands at index() - 1; after a
    // single step that is place 0. The cast tells a plain record from a group, which a comparison
    // of names could not.
    ASSERT_NE(dynamic_cast<CreateNodeUndo*>(f.undo.undoAtIndex(f.undo.index() - 1)), nullptr)
        << "one node gives one node-creation record, not a group";
    f.expectRoundTrip(before, f.record());
}

TEST_F(SceneEdit, ARasterNodeBehindAVectorNodeGetsAConverterFirst)
{
    krel::Layer* layer = f.layer(QStringLiteral("L"));
    Node* vector = f.vector(layer, QStringLiteral("V"));
    // The selection decides where the new node goes: a raster kind behind a vector node cannot be
    // linked directly, which is what brings in the converter.
    f.select({vector});
    const QByteArray before = f.settledRecord();

    const QList<Node*> added = GraphUtils::addNodeToScene(DrawKind, true, true, true);
    ASSERT_EQ(added.size(), 2);
    Node* converter = added.at(0);
    Node* raster = added.at(1);
    EXPECT_EQ(converter->nodeType(), VirudiToRasterNode::IdType);
    EXPECT_EQ(raster->nodeType(), DrawKind);
    // Together the two links prove the chain from V through the converter to the raster node. The
    // result lists the nodes in that same order, upstream first.
    EXPECT_EQ(upstreamOf(converter), vector);
    EXPECT_EQ(upstreamOf(raster), converter);
    EXPECT_EQ(raster->layer(), layer);
    EXPECT_EQ(f.selected(), QList<Node*>{raster}) << "without a layer the last node is selected";
    EXPECT_EQ(f.newestStep().value(0), QStringLiteral("Add nodes"));
    EXPECT_EQ(f.newestStep().size(), 3);
    f.expectRoundTrip(before, f.record());
}

// These forms return a single pointer, the first of the nodes they added. When a converter was
// needed, a caller therefore gets the converter and has to follow its output to reach the node of
// the kind it asked for.
TEST_F(SceneEdit, ByTypeIdTheFirstNodeIsTheConverter)
{
    krel::Layer* layer = f.layer(QStringLiteral("L"));
    Node* vector = f.vector(layer);
    f.select({vector});
    Node* first = GraphUtils::addNodeToScene(DrawKind, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->nodeType(), VirudiToRasterNode::IdType);
    // Names its target instead of using the selection, and still puts a converter in between and
    // returns that one.
    Node* direct = GraphUtils::appendNodeToScene(DrawKind, vector);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->nodeType(), VirudiToRasterNode::IdType);
    EXPECT_EQ(f.undo.size(), 0) << "only the four-flag form records";
}

TEST_F(SceneEdit, OneNewNodePerDistinctRenderNode)
{
    krel::Layer* a = f.layer(QStringLiteral("A"));
    krel::Layer* b = f.layer(QStringLiteral("B"));
    Node* va = f.vector(a);
    Node* vb = f.vector(b);

    // Layer A stands for its render node, which is va, so both entries lead to the same node and
    // one new node is made, not two.
    const QList<Node*> once = GraphUtils::appendNodesToScene(EditVectorKind, {a, va});
    ASSERT_EQ(once.size(), 1) << "a layer and its render node are one entry";
    EXPECT_EQ(upstreamOf(once.first()), va);

    const QList<Node*> twice = GraphUtils::appendNodesToScene(EditVectorKind, {a, b});
    ASSERT_EQ(twice.size(), 2);
    EXPECT_EQ(twice.at(0)->layer(), a);
    EXPECT_EQ(twice.at(1)->layer(), b);
    // Only B's link is checked, since A already has the node from the first call behind va, while
    // nothing has been put behind vb yet.
    EXPECT_EQ(upstreamOf(twice.at(1)), vb);
}

// A kind can be made once per selected node, but a given node is one object with one place in the
// graph, so the rest of the selection has to be passed over.
TEST_F(SceneEdit, AGivenNodeGoesBehindTheFirstOfSeveralSelectedNodesOnly)
{
    krel::Layer* a = f.layer(QStringLiteral("A"));
    krel::Layer* b = f.layer(QStringLiteral("B"));
    Node* va = f.vector(a);
    Node* vb = f.vector(b);
    f.select({va, vb});
    Node* node = made<EditVectorNode>(EditVectorKind);
    const QList<Node*> added = GraphUtils::addNodeToScene(node, true);
    EXPECT_EQ(added, QList<Node*>{node});
    EXPECT_EQ(members().count(node), 1) << "the node enters the graph once";
    EXPECT_EQ(upstreamOf(node), va);
    // Port 1 of the second selected node stays unlinked, so nothing was put behind it.
    EXPECT_FALSE(vb->dataPort(1)->isConnected());
}

TEST_F(SceneEdit, AGraphIsNotAppendedBehindTheSelectionAndIsDeletedAgain)
{
    krel::Layer* a = f.layer(QStringLiteral("A"));
    // Something has to be selected, or the call would have no node to append the graph behind.
    f.select({f.vector(a)});
    const int count = members().size();
    Node* graph = made<EditGraphNode>(EditGraphKind);
    EXPECT_TRUE(GraphUtils::addNodeToScene(graph, true).isEmpty());
    EXPECT_EQ(members().size(), count);
    delete graph; // a given node stays the caller's
    // Here the call makes the graph itself, so no caller could delete it after the refusal; null
    // is all that comes back.
    EXPECT_EQ(GraphUtils::addNodeToScene(EditGraphKind, true), nullptr);
    EXPECT_EQ(members().size(), count);
}

TEST_F(SceneEdit, WithoutAnActiveGraphNodesMadeByTypeAreDeletedAgain)
{
    krel::Layer* a = f.layer(QStringLiteral("A"));
    Node* va = f.vector(a);
    // Closing the project's session leaves no active graph, while va stays usable as a target for
    // the append calls below.
    f.sessions.projectWillCloseSlot(f.project.project.get());
    ASSERT_EQ(f.sessions.activeSession(), nullptr);
    // Read after the setup and just before the calls, so that only nodes made by them can change
    // it.
    const int alive = CountedNode::alive;
    EXPECT_TRUE(GraphUtils::addNodesToScene(CountedKind, false).isEmpty());
    EXPECT_EQ(GraphUtils::addNodeToScene(CountedKind, true), nullptr);
    // The list mixes a real target with a null one; neither may lead to a node while no graph is
    // active.
    EXPECT_TRUE(GraphUtils::appendNodesToScene(CountedKind, {va, nullptr}).isEmpty());
    EXPECT_EQ(GraphUtils::appendNodeToScene(CountedKind, va), nullptr);
    EXPECT_TRUE(GraphUtils::addNodeToScene(CountedKind, true, true, true).isEmpty());
    // Five calls by kind have run. An unchanged count means that each node they made was deleted
    // again.
    EXPECT_EQ(CountedNode::alive, alive);
    EXPECT_EQ(f.undo.size(), 0);
    auto* given = new CountedNode;
    EXPECT_TRUE(GraphUtils::addNodeToScene(given, false).isEmpty());
    EXPECT_TRUE(GraphUtils::appendNodeToScene(given, va).isEmpty());
    // Both refused calls were given the same node, so exactly one more is alive than before; had
    // either deleted it, the delete below would be a second one.
    EXPECT_EQ(CountedNode::alive, alive + 1) << "a given node is never deleted";
    delete given;
}

TEST_F(SceneEdit, AnUnknownKindAddsNothing)
{
    const QByteArray before = f.settledRecord();
    LogCapture log;
    EXPECT_TRUE(GraphUtils::addNodesToScene(UnknownKind, false).isEmpty());
    EXPECT_TRUE(GraphUtils::appendNodesToScene(UnknownKind, {nullptr}).isEmpty());
    EXPECT_TRUE(GraphUtils::addNodeToScene(UnknownKind, true, true, false).isEmpty());
    // A real layer is passed, so the unknown kind is the only reason for the empty result.
    EXPECT_TRUE(GraphUtils::addBoltToScene(UnknownKind, {f.layer(QStringLiteral("L"))}).isEmpty());
    EXPECT_EQ(f.undo.size(), 0);
}

TEST_F(SceneEdit, ABoltKindAttachesOneBoltPerSelectedLayerInOneStep)
{
    krel::Layer* a = f.layer(QStringLiteral("A"));
    krel::Layer* b = f.layer(QStringLiteral("B"));
    // Three entries but two distinct layers: the vector node of A and A itself both lead to A, so
    // two bolts are expected, in the order A, B.
    f.select({f.vector(a), f.vector(b), a});
    const QByteArray before = f.settledRecord();
    // The general call for adding nodes is used on purpose: it has to notice that the kind is a
    // bolt and attach it to layers instead of placing a node.
    const QList<Node*> bolts = GraphUtils::addNodeToScene(EditBoltKind, true, true, false);
    ASSERT_EQ(bolts.size(), 2);
    EXPECT_EQ(a->bolts(), QList<Bolt*>{static_cast<Bolt*>(bolts.at(0))});
    EXPECT_EQ(b->bolts(), QList<Bolt*>{static_cast<Bolt*>(bolts.at(1))});
    EXPECT_EQ(f.selected(), bolts);
    EXPECT_EQ(f.newestStep().value(0), QStringLiteral("Attach Bolt"));
    EXPECT_EQ(f.newestStep().size(), 3) << "one bolt-creation record per bolt";
    f.expectRoundTrip(before, f.record());

    const QByteArray beforeOne = f.record();
    const QList<Node*> selectedBefore = f.selected();
    // The first flag asks for recording and the second for selecting. A single bolt gives a bare
    // bolt record, just as a single node gives a bare node record.
    const QList<Node*> one = GraphUtils::addBoltToScene(EditBoltKind, true, false, {a});
    ASSERT_EQ(one.size(), 1);
    EXPECT_NE(dynamic_cast<CreateBoltUndo*>(f.undo.undoAtIndex(f.undo.index() - 1)), nullptr);
    EXPECT_EQ(f.selected(), selectedBefore) << "select false leaves the selection";
    f.expectRoundTrip(beforeOne, f.record());
}

TEST_F(SceneEdit, NoBoltMadeWithSelectLeavesTheSelectionEmpty)
{
    krel::Layer* a = f.layer(QStringLiteral("A"));
    f.select({a});
    // With selecting on, the selection becomes whatever bolts were made, so an empty result also
    // drops A, which was selected until now.
    EXPECT_TRUE(GraphUtils::addBoltToScene(UnknownKind, true, true, {}).isEmpty());
    EXPECT_TRUE(f.selected().isEmpty());
    f.select({});
    EXPECT_TRUE(GraphUtils::addBoltToScene(EditBoltKind, true, true, {}).isEmpty()) << "no layer";
    EXPECT_EQ(f.undo.size(), 0);
}

TEST_F(SceneEdit, ComponentEditsRunOncePerRenderNodeWithASelectionAndRecordWhatTheyMake)
{
    krel::Layer* a = f.layer(QStringLiteral("A"));
    krel::Layer* b = f.layer(QStringLiteral("B"));
    krel::Layer* c = f.layer(QStringLiteral("C"));
    Node* va = f.vector(a);
    Node* vb = f.vector(b);
    // C has a vector node but no stored points, so it reaches the check for a selection and is
    // left out there.
    f.vector(c);
    storePoints(va);
    storePoints(vb);
    // a and va share the render node va, c has no points and b leads to vb, so four entries end in
    // two calls, va first and vb second.
    f.select({a, va, c, b});
    const QByteArray before = f.settledRecord();

    LogCapture log;
    QList<Node*> called;
    // The third argument collects the nodes an edit makes. Only what is put there gets recorded,
    // so the callback has to report its nodes itself.
    GraphUtils::modifyScene(PointComponent, [&](const GraphicMask& mask, Node* node, QList<Node*>& changed) {
        EXPECT_TRUE(mask.hasSelection());
        called.append(node);
        if (node == vb)
            changed.append(f.draw(b, QStringLiteral("Made")));
    });
    EXPECT_EQ(called, (QList<Node*>{va, vb}));
    EXPECT_TRUE(log.contains(QStringLiteral("no selection"))) << "the layer without a point selection";
    EXPECT_EQ(f.newestStep().value(0), QStringLiteral("Edit"));
    f.expectRoundTrip(before, f.record());

    const int stack = f.undo.size();
    GraphUtils::modifyScene(PointComponent, [](const GraphicMask&, Node*, QList<Node*>&) {});
    EXPECT_EQ(f.undo.size(), stack) << "an edit that makes nothing records nothing";
}

TEST_F(SceneEdit, AppendingEditsGoBehindSelectedVectorNodesWithOneStep)
{
    krel::Layer* a = f.layer(QStringLiteral("A"));
    krel::Layer* r = f.layer(QStringLiteral("R"));
    Node* va = f.vector(a);
    Node* raster = f.draw(r, QStringLiteral("Raster"));
    // Makes the raster node the one its layer draws from, so the selected entry is turned down for
    // the kind of its output.
    r->setRenderNode(static_cast<SceneNode*>(raster), 0);
    storePoints(va);
    f.select({raster, va});
    const QByteArray before = f.settledRecord();

    LogCapture log;
    int edits = 0;
    // The edit is offered the appended node, not the selected one. The raster node is skipped, and
    // the node behind va has no points yet, so the callback never runs although a node was added
    // and recorded.
    GraphUtils::modifyScene(EditVectorKind, PointComponent, [&](const GraphicMask&, Node*) { ++edits; },
                            {{Node::EnabledParameter, false}});
    EXPECT_TRUE(log.contains(QStringLiteral("Output is not virudi")));
    // The appended node has no point selection of its own yet.
    EXPECT_TRUE(log.contains(QStringLiteral("No Selection")));
    EXPECT_EQ(edits, 0);
    // value(0) gives null for an empty selection, which the next check catches; first() must not
    // be called on an empty list.
    Node* added = f.selected().value(0);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->nodeType(), EditVectorKind);
    EXPECT_EQ(upstreamOf(added), va);
    EXPECT_FALSE(added->parameterValue(Node::EnabledParameter).toBool()) << "initial values are applied";
    EXPECT_EQ(a->renderNode(0), added);
    // Read while the pointer is still good: expectRoundTrip undoes the step, and afterwards only
    // the id leads to the node.
    const QUuid addedId = added->uniqueId();
    f.expectRoundTrip(before, f.record());
    // Redo made the node anew.
    added = f.byId(addedId);
    ASSERT_NE(added, nullptr);

    LogCapture unknown;
    const int count = scene()->nodeCount();
    f.select({added});
    // With points stored, a missing selection can no longer be why the edit does not run; only the
    // unknown kind is left.
    storePoints(added);
    GraphUtils::modifyScene(UnknownKind, PointComponent, [&](const GraphicMask&, Node*) { ++edits; }, {});
    EXPECT_TRUE(unknown.contains(QStringLiteral("No added nodes: ") + QString::fromUtf8(UnknownKind)));
    EXPECT_EQ(edits, 0);
    EXPECT_EQ(scene()->nodeCount(), count);
}

TEST_F(SceneEdit, AnItemDroppedIntoItselfIsRefusedAndTheOthersAreAdded)
{
    // Another scene's item, a colour and the scene's own item.
    auto* other = new TestScene;
    other->initGraph(32, 32, RGBA8);
    other->setName(QStringLiteral("Other"));
    auto* otherItem = new NodeLibraryItem(other, NodeLibraryItem::TypeId, QString());
    otherItem->setName(QStringLiteral("Other"));
    f.project.project->library()->addItem(otherItem, f.project.project->library()->rootFolder());
    auto* colour = new ColorItem();
    f.project.project->library()->addItem(colour, f.project.project->library()->rootFolder());
    // Taken after the library items were added, so they belong to the state before the step and
    // undo must leave them alone.
    const QByteArray before = f.settledRecord();

    CollectingNotifier notifier;
    // Declared after the notifier, so it is destroyed first and the collector outlives its use.
    ScopedNotifier scoped(&notifier);
    LogCapture log;
    // No scene and no layer are given, so the instance goes into the active scene and gets a new
    // layer named after the item.
    const QList<Node*> added =
        GraphUtils::addItemsToScene({f.project.item, colour, otherItem}, nullptr, nullptr);
    EXPECT_EQ(notifier.alerts, QStringList{"Recursive Loop. You can't insert an object inside itself."});
    EXPECT_TRUE(log.contains(QStringLiteral("Recursive loop.")));
    // Of three items the scene's own is refused and the colour makes no node and raises no alert,
    // which leaves the one instance.
    ASSERT_EQ(added.size(), 1);
    Node* instance = added.first();
    EXPECT_EQ(instance->nodeType(), InstanceNode::IdType);
    EXPECT_EQ(instance->name(), QStringLiteral("Other"));
    ASSERT_NE(instance->layer(), nullptr);
    EXPECT_EQ(instance->layer()->name(), QStringLiteral("Other"));
    // The instance refers to the item through an address, so the test resolves it back to the
    // library item instead of looking for copied content.
    const auto link = instance->parameterValue(InstanceNode::LinkParameter).value<GraphAddress>();
    EXPECT_EQ(link.toLibraryItem(), otherItem);
    EXPECT_EQ(f.undo.openGroup(), nullptr) << "\"Add Items\" closes";
    EXPECT_EQ(f.newestStep().value(0), QStringLiteral("Add Items"));
    f.expectRoundTrip(before, f.record());

    // Only the refused item: the group closes empty and nothing is recorded.
    const int stack = f.undo.size();
    EXPECT_TRUE(GraphUtils::addItemsToScene({f.project.item}, nullptr, nullptr).isEmpty());
    EXPECT_EQ(f.undo.openGroup(), nullptr);
    EXPECT_EQ(f.undo.size(), stack);
    // The notifier keeps collecting over both calls, so the refusal in each of them adds one
    // alert.
    EXPECT_EQ(notifier.alerts.size(), 2);
}

TEST_F(SceneEdit, AnItemGoesIntoAGivenLayer)
{
    auto* other = new TestScene;
    other->initGraph(32, 32, RGBA8);
    auto* otherItem = new NodeLibraryItem(other, NodeLibraryItem::TypeId, QString());
    otherItem->setName(QStringLiteral("Other"));
    f.project.project->library()->addItem(otherItem, f.project.project->library()->rootFolder());
    krel::Layer* layer = f.layer(QStringLiteral("Target"));
    // Counted after the target layer was made, so an extra layer created for the item would show.
    const int layers = scene()->rootLayerCount();
    const QList<Node*> added = GraphUtils::addItemsToScene({otherItem}, scene(), layer);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.first()->layer(), layer);
    EXPECT_EQ(scene()->rootLayerCount(), layers);
}

TEST_F(SceneEdit, NodesWithoutGraphsKeepsTheOrderOfTheOthers)
{
    Node* a = f.draw(nullptr, QStringLiteral("A"));
    Node* b = f.draw(nullptr, QStringLiteral("B"));
    // Lives on the stack and never enters the scene; the list passed below only points at it.
    EditGraphNode graph;
    // The result follows the order of the argument, b before a, although a was made first.
    EXPECT_EQ(GraphUtils::nodesWithoutGraphs({b, &graph, a}), (QList<Node*>{b, a}));
}

// A step that made several layers with their nodes, undone while the new
// layers are selected (as the create commands leave them), gives back the
// selection from before the step, whatever it was, and redone selects the
// new layers again; each undo gives the scene's record of before.
struct SelectionAroundCreation {
    // How many of the four existing layers are selected before the step, from 0 to 4.
    int selectedBefore;
    // How many new layers the step makes, each with one vector node.
    int made;
};

class CreationSelection : public SceneEdit, public ::testing::WithParamInterface<SelectionAroundCreation>
{
};

TEST_P(CreationSelection, UndoGivesBackTheSelectionOfBeforeAndRedoTheNewLayers)
{
    QList<Node*> existing;
    for (int i = 0; i < 4; ++i) {
        krel::Layer* layer = scene()->createLayer(nullptr);
        f.vector(layer, QStringLiteral("old %1").arg(i));
        existing.append(layer);
    }
    // Takes the first layers in the order they were made: 0 gives an empty selection and 4 gives
    // all of them. These layers are not part of the step, so their pointers stay good through undo
    // and redo.
    const QList<Node*> before = existing.mid(0, GetParam().selectedBefore);
    f.select(before);
    const QByteArray recordBefore = f.settledRecord();
    QList<Node*> made;
    QList<Node*> layers;
    for (int i = 0; i < GetParam().made; ++i) {
        krel::Layer* layer = scene()->createLayer(nullptr);
        // Each node is listed before its layer, the order addNodeToScene returns them in; five new
        // layers give a list of ten nodes.
        made << f.vector(layer, QStringLiteral("new %1").arg(i)) << layer;
        layers << layer;
    }
    // The step is pushed while the earlier selection still stands, and the new layers are selected
    // only afterwards. Selecting them first would leave no earlier selection for undo to give
    // back.
    f.undo.push(made, QStringLiteral("Add nodes"));
    f.select(layers);
    const int rootsAfter = scene()->rootLayerCount();
    // The second round undoes what the first redo made, so a redo that left the scene or the
    // selection slightly different would show there.
    for (int round = 0; round < 2; ++round) {
        f.undo.undo();
        EXPECT_EQ(f.selected(), before) << "undo " << round;
        EXPECT_EQ(f.record(), recordBefore) << "undo " << round;
        f.undo.redo();
        EXPECT_EQ(scene()->rootLayerCount(), rootsAfter) << "redo " << round;
        // Redo can make the layers anew, so the old pointers in the list are not compared; their
        // number and the layer attribute are checked instead.
        ASSERT_EQ(f.selected().size(), layers.size()) << "redo " << round;
        for (Node* selected : f.selected())
            EXPECT_TRUE(selected->attributes() & Node::LayerAttribute);
    }
}

// Covers an empty, a partial and a full earlier selection; the last case selects all four existing
// layers and makes five more.
INSTANTIATE_TEST_SUITE_P(Cases, CreationSelection,
                         ::testing::Values(SelectionAroundCreation{0, 1}, SelectionAroundCreation{0, 5},
                                           SelectionAroundCreation{1, 1}, SelectionAroundCreation{1, 5},
                                           SelectionAroundCreation{4, 5}));

} // namespace graph_edit_scene_test
} // namespace krel::test
