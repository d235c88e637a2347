// The graph builder: where nodes go (after targets, into the graph, from a
// port), the converter between vector and raster, layers, render nodes,
// masks from the pixel selection, its errors, and its one undo step: each
// build done, undone and redone gives the scene's record before and after
// byte for byte.

#include "tests/studio/commands/graph_builder_kinds.h"
#include "tests/studio/undo/node_records_support.h"

#include "studio/commands/graph_builder.h"
#include "studio/nodes/raster_mask_generator_node.h"
#include "studio/nodes/raster_modifier_node.h"
#include "studio/nodes/virudi_to_raster_node.h"
#include "studio/plugins/plugin_factory.h"
#include "support/log_capture.h"

#include "kernel/raster/raster.h"

#include <gtest/gtest.h>


namespace krel::test {
namespace graph_builder_test {

using namespace graph_builder_kinds;

// Drives GraphBuilder on the scene of a RecordFixture, either through its static one-call forms or
// through a builder object that is given options and targets, then nodes, then finalize. Tests of
// the undo step place their layers and nodes by hand, sort the scene, and store record() and
// textBefore before they build; expectUndoRedo() reads both, so that order must hold. Results are
// read from addedNodes(), from the links, layers and render nodes, and from the selection and the
// undo stack that the fixture shares with the builder. Redo makes nodes anew, so a node is
// recognised across undo by its unique id and not by its pointer.
class Builder : public ::testing::Test
{
protected:
    // gtest constructs the fixture afresh for each test, so the registration is called many times
    // in one process and has to bear repetition.
    Builder() { registerBuilderKinds(); }

    Scene* scene() const { return f.scene(); }
    QByteArray record() const { return normalisedRecord(f.scene()); }
    // The structure before the build, as text, for a readable failure.
    QByteArray textBefore;
    QList<Node*> selected() const { return f.selection.currentNodeSelection(); }

    // The build recorded one step: undo gives `before`, redo `after`.
    void expectUndoRedo(const QByteArray& before, const QByteArray& after)
    {
        // The step under test must be the newest on the stack and still applied, and the test must
        // have set textBefore. The text is compared ahead of the record because its mismatch can
        // be read, while the record only tells that some byte differs.
        f.undo.undo();
        EXPECT_EQ(structureOf(f.scene()), textBefore);
        EXPECT_EQ(record(), before);
        f.undo.redo();
        EXPECT_EQ(record(), after);
        // The second round undoes what redo made, not what the builder made, so a redo that
        // restores the scene but leaves a step that cannot be undone again is caught here.
        f.undo.undo();
        EXPECT_EQ(record(), before);
        // Ending on a redo leaves the scene in its built state, which callers may go on to
        // inspect.
        f.undo.redo();
        EXPECT_EQ(record(), after);
    }

    // Gives the layer a vector node as render node 0, the starting point for tests that need a
    // converter in front of a raster node. The node enters the scene before it is given its layer.
    Node* vectorIn(krel::Layer* layer)
    {
        auto* node = new VectorNode;
        node->init();
        scene()->insertNode(node);
        node->setLayer(layer);
        layer->setRenderNode(node, 0);
        return node;
    }

    RecordFixture f;
};

TEST_F(Builder, RasterNodeAfterVectorOutputGetsAConverter)
{
    krel::Layer* layer = f.layer(QStringLiteral("L"));
    Node* vector = vectorIn(layer);
    f.selection.setSelection(vector, SelectionReplace);
    // Members placed by hand carry the indices they were inserted with;
    // sorting once numbers them as any linking edit would.
    scene()->sortForDependencies();
    const QByteArray before = record();
    textBefore = structureOf(f.scene());
    const int stackBefore = f.undo.size();

    // The static call does the whole build, finalize included: the selection and the closed undo
    // group are checked below with no further call. It returns the modifier that was asked for,
    // not the converter made on the way.
    Node* node = GraphBuilder::appendToNode(ModifierKind, vector,
                                            GraphBuilder::RecordUndo | GraphBuilder::SelectAdded
                                                | GraphBuilder::SetRenderNode,
                                            {});
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->nodeType(), ModifierKind);
    // value(0) gives null on an empty list, so an unconnected input ends in the ASSERT below
    // instead of calling first() on nothing.
    Node* converter = node->defaultInputPort()->connections().value(0) ?
                          node->defaultInputPort()->connections().first()->node() :
                          nullptr;
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(converter->nodeType(), VirudiToRasterNode::IdType);
    // The converter was added too, yet only the requested node is selected.
    EXPECT_EQ(selected(), QList<Node*> {node});
    EXPECT_EQ(node->layer(), layer);
    // vectorIn() had made the vector node render node 0; SetRenderNode hands that role to the end
    // of the new chain.
    EXPECT_EQ(layer->renderNode(0), node);
    // Two nodes, their links and the change of render node count as a single step.
    EXPECT_EQ(f.undo.size(), stackBefore + 1);
    EXPECT_EQ(f.undo.openGroup(), nullptr);
    const QByteArray after = record();
    expectUndoRedo(before, after);
}

TEST_F(Builder, AddedListHoldsConverterThenNode)
{
    krel::Layer* layer = f.layer(QStringLiteral("L"));
    Node* vector = vectorIn(layer);
    GraphBuilder builder(scene(), GraphBuilder::SelectAdded);
    // Nothing is selected in this test, so the target has to be named.
    builder.setAppendNode(vector);
    builder.addNode(ModifierKind);
    // The list is filled by addNode() itself and can be read before finalize(). The converter
    // comes first, as it lies upstream.
    ASSERT_EQ(builder.addedNodes().size(), 2);
    EXPECT_EQ(builder.addedNodes().at(0)->nodeType(), VirudiToRasterNode::IdType);
    EXPECT_EQ(builder.addedNodes().at(1)->nodeType(), ModifierKind);
    EXPECT_EQ(builder.findAddedNode(VirudiToRasterNode::IdType), builder.addedNodes().at(0));
    EXPECT_EQ(builder.findAddedNode("krel.none"), nullptr);
    // The selection is checked only after this call, which completes the build.
    builder.finalize();
    EXPECT_EQ(selected(), QList<Node*> {builder.addedNodes().at(1)});
}

TEST_F(Builder, TheViewportsRedrawIsSwitchedOffWhileTheAddedNodesAreSelected)
{
    krel::Layer* layer = f.layer(QStringLiteral("L"));
    Node* vector = vectorIn(layer);
    bool setting = true;
    QList<bool> calls;
    QList<QList<Node*>> selectionAtCall;
    // The switch is installed on the class, not on one builder, and the builder relies on its
    // return value: the first call passes false and gets the old true back, and the last call
    // passes that true again.
    GraphBuilder::installRedrawSwitch([&](bool redraw) {
        calls.append(redraw);
        selectionAtCall.append(selected());
        const bool was = setting;
        setting = redraw;
        return was;
    });
    GraphBuilder builder(scene(), GraphBuilder::SelectAdded);
    builder.setAppendNode(vector);
    builder.addNode(ModifierKind);
    builder.finalize();
    // The lambda refers to locals of this test, so it must be removed before they go out of scope.
    // That is done ahead of the ASSERT below, which would leave the function early on failure.
    GraphBuilder::installRedrawSwitch({});
    EXPECT_EQ(calls, (QList<bool> {false, true}));
    EXPECT_TRUE(setting) << "the setting is given back";
    ASSERT_EQ(selectionAtCall.size(), 2);
    // The selection was noted inside the switch, at the moment of each call. It is still empty at
    // the first call and already holds the new node at the second, so the selection changed
    // between the two.
    EXPECT_TRUE(selectionAtCall[0].isEmpty()) << "off before the selection changes";
    EXPECT_EQ(selectionAtCall[1], QList<Node*> {builder.addedNodes().at(1)});
}

TEST_F(Builder, CreateLayerAddsTheLayerFirstAndSelectsIt)
{
    // Members placed by hand carry the indices they were inserted with;
    // sorting once numbers them as any linking edit would.
    scene()->sortForDependencies();
    const QByteArray before = record();
    textBefore = structureOf(f.scene());
    GraphBuilder builder(scene(), GraphBuilder::InsertOnly | GraphBuilder::CreateLayer | GraphBuilder::SelectAdded
                                      | GraphBuilder::RecordUndo | GraphBuilder::SetRenderNode);
    builder.addNode(DrawKind);
    builder.finalize();
    ASSERT_EQ(builder.addedNodes().size(), 2);
    // The cast gives null if the first added node is not a layer, which checks the order as well
    // as the type.
    auto* layer = dynamic_cast<krel::Layer*>(builder.addedNodes().at(0));
    ASSERT_NE(layer, nullptr);
    Node* node = builder.addedNodes().at(1);
    EXPECT_EQ(node->layer(), layer);
    // With CreateLayer the new layer is selected, not the drawing inside it.
    EXPECT_EQ(selected(), QList<Node*> {layer});
    EXPECT_EQ(builder.errors(), 0);
    const QByteArray after = record();
    expectUndoRedo(before, after);
}

TEST_F(Builder, ManyLayersMadeInOneStepComeBackSelectedOnRedo)
{
    krel::Layer* outside = f.layer(QStringLiteral("Outside"));
    DrawNode* kept = f.draw(outside, QStringLiteral("kept"));
    scene()->sortForDependencies();
    // The same build runs twice, since undo has a different selection to go back to each time:
    // none, then one node in a layer the build does not touch.
    for (const bool selectFirst : {false, true}) {
        SCOPED_TRACE(selectFirst ? "with a selection before" : "with none before");
        if (selectFirst)
            f.selection.setSelection(kept, SelectionReplace);
        else
            f.selection.clearSelection();
        const QList<Node*> selectionBefore = selected();
        const QByteArray before = record();
        textBefore = structureOf(f.scene());
        GraphBuilder builder(scene(), GraphBuilder::InsertOnly | GraphBuilder::CreateLayer | GraphBuilder::SelectAdded
                                          | GraphBuilder::RecordUndo | GraphBuilder::SetRenderNode);
        for (int i = 0; i < 8; ++i)
            builder.addNode(DrawKind);
        builder.finalize();
        // Each of the eight calls adds a layer and a drawing, so 8 x 2 = 16 nodes.
        ASSERT_EQ(builder.addedNodes().size(), 16);
        // Ids are kept because the pointers in addedNodes() do not outlive the undo below.
        QVector<QUuid> madeLayers;
        for (Node* n : builder.addedNodes())
            if (n->attributes() & Node::LayerAttribute)
                madeLayers.append(n->uniqueId());
        // Reads the selection anew at each call and keeps its order. Comparing the vectors
        // therefore demands the layers in the order they were made, not merely the same set.
        auto selectedIds = [this] {
            QVector<QUuid> ids;
            for (Node* n : selected())
                ids.append(n->uniqueId());
            return ids;
        };
        ASSERT_EQ(selectedIds(), madeLayers);
        for (int round = 0; round < 2; ++round) {
            f.undo.undo();
            EXPECT_EQ(record(), before);
            f.undo.redo();
            EXPECT_EQ(selectedIds(), madeLayers);
        }
        // A selection changed between undo and redo is replaced all the
        // same.
        f.undo.undo();
        // The kept drawing was there before the build, so its pointer is still good after the
        // undo.
        f.selection.setSelection(kept, SelectionReplace);
        f.undo.redo();
        EXPECT_EQ(selectedIds(), madeLayers);
        // Takes the build out again and puts the selection back, so that the second pass starts
        // from a scene without the first pass's layers.
        f.undo.undo();
        f.selection.setSelection(selectionBefore, SelectionReplace);
        EXPECT_EQ(record(), before);
    }
}

TEST_F(Builder, TwoSelectedTargetsGiveTwoNodesInOneGroup)
{
    krel::Layer* a = f.layer(QStringLiteral("A"));
    krel::Layer* b = f.layer(QStringLiteral("B"));
    DrawNode* first = f.draw(a, QStringLiteral("first"));
    DrawNode* second = f.draw(b, QStringLiteral("second"));
    a->setRenderNode(first, 0);
    b->setRenderNode(second, 0);
    // No append node is set on the builder here, so the selection supplies the targets.
    f.selection.setSelection(QList<Node*> {first, second}, SelectionReplace);
    // Members placed by hand carry the indices they were inserted with;
    // sorting once numbers them as any linking edit would.
    scene()->sortForDependencies();
    const QByteArray before = record();
    textBefore = structureOf(f.scene());
    const int stackBefore = f.undo.size();

    GraphBuilder builder(scene(), GraphBuilder::RecordUndo | GraphBuilder::SelectAdded | GraphBuilder::SetRenderNode);
    builder.addNode(DrawKind);
    builder.finalize();
    // One addNode() call with a type makes a node per target, in the order of the selection: first
    // in layer A, second in layer B.
    ASSERT_EQ(builder.addedNodes().size(), 2);
    EXPECT_EQ(builder.addedNodes().at(0)->layer(), a);
    EXPECT_EQ(builder.addedNodes().at(1)->layer(), b);
    EXPECT_EQ(a->renderNode(0), builder.addedNodes().at(0));
    EXPECT_EQ(f.undo.size(), stackBefore + 1);
    EXPECT_EQ(f.undo.undoAtIndex(f.undo.size() - 1)->name(), QStringLiteral("Add nodes"));
    EXPECT_EQ(selected(), builder.addedNodes());
    // Read while the built node still exists; the undo inside expectUndoRedo() takes it away.
    const QUuid firstAdded = builder.addedNodes().at(0)->uniqueId();
    const QByteArray after = record();
    expectUndoRedo(before, after);
    // Redo makes the nodes again from their records: same ids, same roles.
    ASSERT_NE(a->renderNode(0), nullptr);
    EXPECT_EQ(a->renderNode(0)->uniqueId(), firstAdded);
}

TEST_F(Builder, UnknownTypeSetsErrorAndLeavesNoGroupOpen)
{
    krel::Layer* layer = f.layer(QStringLiteral("L"));
    DrawNode* node = f.draw(layer);
    f.selection.setSelection(node, SelectionReplace);
    // Members placed by hand carry the indices they were inserted with;
    // sorting once numbers them as any linking edit would.
    scene()->sortForDependencies();
    const QByteArray before = record();
    textBefore = structureOf(f.scene());
    const int stackBefore = f.undo.size();
    LogCapture log;
    // The log capture has to exist before the builder is used, or the message would be missed.
    GraphBuilder builder(scene(), GraphBuilder::RecordUndo | GraphBuilder::SelectAdded);
    builder.addNode(QByteArrayLiteral("krel.test.builder.no_such_kind"));
    // The error is set by addNode() at once, without waiting for finalize().
    EXPECT_EQ(builder.errors(), GraphBuilder::UnknownType);
    EXPECT_TRUE(log.contains(QStringLiteral("Node does not exist")));
    builder.finalize();
    EXPECT_TRUE(builder.addedNodes().isEmpty());
    // SelectAdded with nothing added leaves the old selection alone instead of clearing it.
    EXPECT_EQ(selected(), QList<Node*> {node});
    EXPECT_EQ(f.undo.openGroup(), nullptr);
    // A build that added nothing must not leave an empty step on the stack.
    EXPECT_EQ(f.undo.size(), stackBefore);
    EXPECT_EQ(record(), before);

    // The static form has no builder to ask for errors, so null is its only sign of failure.
    Node* made = GraphBuilder::appendToNode(QByteArrayLiteral("krel.test.builder.no_such_kind"), node,
                                            GraphBuilder::RecordUndo | GraphBuilder::SelectAdded, {});
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(selected(), QList<Node*> {node});
    EXPECT_EQ(f.undo.openGroup(), nullptr);
    EXPECT_EQ(f.undo.size(), stackBefore);
}

TEST_F(Builder, NoGraphAndNoSessionIsAnError)
{
    LogCapture log;
    GraphBuilder builder(nullptr, GraphBuilder::RecordUndo);
    // The error is already set by the constructor, and both forms of addNode() then add nothing.
    EXPECT_EQ(builder.errors(), GraphBuilder::NoGraph);
    auto* ready = new DrawNode;
    builder.addNode(ready);
    EXPECT_TRUE(log.contains(QStringLiteral("in error")));
    builder.addNode(DrawKind);
    EXPECT_TRUE(builder.addedNodes().isEmpty());
    EXPECT_EQ(GraphBuilder::insertNode(DrawKind, GraphBuilder::RecordUndo, {}), nullptr);
    EXPECT_EQ(f.undo.openGroup(), nullptr);
    // The builder refused the node and did not take it over, so it still belongs to the test.
    delete ready;
}

TEST_F(Builder, RasterMaskFromThePixelSelection)
{
    krel::Layer* layer = f.layer(QStringLiteral("L"));
    DrawNode* draw = f.draw(layer);
    layer->setRenderNode(draw, 0);
    auto* selection = new Raster(6, 4, Gray8, Color(false));
    selection->fill(Color(1, 1, 1, 0, 1.0, Color::RGB));
    selection->position = point_d(3, 2);
    scene()->setPixelSelection(selection);
    // NoMaskOutsidePixelMode also sets a pixel selection but leaves this call out, and gets no
    // mask.
    f.selection.setSelectionMode(Component(64));
    // Members placed by hand carry the indices they were inserted with;
    // sorting once numbers them as any linking edit would.
    scene()->sortForDependencies();
    const QByteArray before = record();
    textBefore = structureOf(f.scene());
    LogCapture log;

    // With RasterMask the returned node is the last one added, the mask, and not the modifier of
    // the requested type. The modifier is reached below through the mask's output.
    Node* last = GraphBuilder::appendToNode(ModifierKind, draw,
                                            GraphBuilder::RasterMask | GraphBuilder::RecordUndo
                                                | GraphBuilder::SelectAdded | GraphBuilder::SetRenderNode,
                                            {});
    ASSERT_NE(last, nullptr);
    auto* mask = dynamic_cast<RasterMaskGeneratorNode*>(last);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->name(), QStringLiteral("Mask"));
    EXPECT_EQ(mask->layer(), layer);
    EXPECT_TRUE(log.contains(QStringLiteral("Is identity")));
    ASSERT_NE(mask->raster(), nullptr);
    EXPECT_EQ(mask->raster()->bounds(), scene()->pixelSelection()->bounds());
    // The mask must hold a raster of its own, with the bounds of the pixel selection but not the
    // same object.
    EXPECT_NE(mask->raster(), scene()->pixelSelection());
    Port* maskOut = mask->dataPort(0);
    ASSERT_EQ(maskOut->connections().size(), 1);
    Node* modifier = maskOut->connections().first()->node();
    EXPECT_EQ(modifier->nodeType(), ModifierKind);
    // The mask feeds port 2 of the modifier, not the default input that the drawing uses.
    EXPECT_EQ(maskOut->connections().first(), modifier->dataPort(2));
    // The selection goes to the modifier although the call returned the mask.
    EXPECT_EQ(selected(), QList<Node*> {modifier});
    const QByteArray after = record();
    expectUndoRedo(before, after);
}

TEST_F(Builder, NoMaskOutsidePixelMode)
{
    krel::Layer* layer = f.layer(QStringLiteral("L"));
    DrawNode* draw = f.draw(layer);
    scene()->setPixelSelection(new Raster(2, 2, Gray8, Color(false)));
    GraphBuilder builder(scene(), GraphBuilder::RasterMask);
    builder.setAppendNode(draw);
    builder.addNode(ModifierKind);
    // The modifier alone. A mask would make it two, and the drawing already gives raster, so no
    // converter is added either.
    EXPECT_EQ(builder.addedNodes().size(), 1);
}

TEST_F(Builder, ConnectFromPortAndFromAnInputPort)
{
    krel::Layer* layer = f.layer(QStringLiteral("L"));
    Node* vector = vectorIn(layer);
    GraphBuilder fromOutput(scene(), 0);
    fromOutput.setLayer(layer);
    fromOutput.connectTo(vector->dataPort(1));
    // The options started at 0; connectTo() switches InsertOnly on by itself.
    EXPECT_TRUE(fromOutput.options() & GraphBuilder::InsertOnly);
    fromOutput.addNode(DrawKind);
    ASSERT_EQ(fromOutput.addedNodes().size(), 2);
    Node* converter = fromOutput.addedNodes().at(0);
    Node* draw = fromOutput.addedNodes().at(1);
    EXPECT_EQ(converter->nodeType(), VirudiToRasterNode::IdType);
    // The layer set on the builder applies to the converter as well as to the requested node.
    EXPECT_EQ(converter->layer(), layer);
    EXPECT_TRUE(f.linked(converter, draw) || draw->dataPort(0)->connections().contains(converter->dataPort(1)));

    // Starting from an input port inserts the node but links neither its input nor its output.
    GraphBuilder fromInput(scene(), 0);
    fromInput.connectTo(draw->dataPort(0));
    fromInput.addNode(DrawKind);
    ASSERT_EQ(fromInput.addedNodes().size(), 1);
    EXPECT_TRUE(fromInput.addedNodes().at(0)->dataPort(0)->connections().isEmpty());
    EXPECT_TRUE(fromInput.addedNodes().at(0)->dataPort(1)->connections().isEmpty());
}

TEST_F(Builder, ReadyNodeWithSeveralTargetsGoesBehindTheFirst)
{
    krel::Layer* a = f.layer(QStringLiteral("A"));
    krel::Layer* b = f.layer(QStringLiteral("B"));
    DrawNode* first = f.draw(a);
    DrawNode* second = f.draw(b);
    f.selection.setSelection(QList<Node*> {first, second}, SelectionReplace);
    // Members placed by hand carry the indices they were inserted with;
    // sorting once numbers them as any linking edit would.
    scene()->sortForDependencies();
    const QByteArray before = record();
    textBefore = structureOf(f.scene());
    auto* ready = new DrawNode;
    GraphBuilder builder(scene(), GraphBuilder::RecordUndo);
    // A ready node is a single object and cannot be made once per target as a type can, so only
    // the first of the two selected nodes gets a follower.
    builder.addNode(ready);
    builder.finalize();
    EXPECT_EQ(builder.addedNodes(), QList<Node*> {ready});
    EXPECT_EQ(ready->layer(), a);
    EXPECT_TRUE(f.linked(first, ready));
    EXPECT_TRUE(second->dataPort(1)->connections().isEmpty());
    const QByteArray after = record();
    expectUndoRedo(before, after);
}

TEST_F(Builder, OptionsAndTargets)
{
    GraphBuilder builder(scene(), GraphBuilder::InsertOnly);
    // Switching off an option that is not set must leave the others as they are; a toggle would
    // turn it on.
    builder.setOption(GraphBuilder::KeepUndoGroup, false);
    EXPECT_EQ(builder.options(), int(GraphBuilder::InsertOnly));
    builder.setOption(GraphBuilder::RecordUndo, true);
    EXPECT_EQ(builder.options(), GraphBuilder::InsertOnly | GraphBuilder::RecordUndo);

    // A layer without a render node gives no target: the node is inserted.
    krel::Layer* empty = f.layer(QStringLiteral("E"));
    GraphBuilder appended(scene(), 0);
    appended.setAppendNode(empty);
    appended.addNode(DrawKind);
    ASSERT_EQ(appended.addedNodes().size(), 1);
    EXPECT_TRUE(appended.addedNodes().at(0)->dataPort(0)->connections().isEmpty());
}

} // namespace graph_builder_test
} // namespace krel::test
