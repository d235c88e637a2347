// Node creation and deletion records: the node lives on only as bytes in
// the record while it is gone, comes back with its id, links and render
// channels, and the selection of each side of the step is restored.

#include "node_records_support.h"

#include "studio/commands/create_node_undo.h"
#include "studio/commands/delete_node_undo.h"
#include "studio/commands/node_undo_streams.h"
#include "studio/commands/parameter_undo.h"
#include "studio/graph/undo_group.h"
#include "support/log_capture.h"

#include "kernel/geometry/compressed_bytes.h"

#include <gtest/gtest.h>

#include <random>

namespace krel::test {
namespace node_undo_test {

// Runs creation and deletion records through undo and redo and compares the scene on both sides of
// the step by ids, links, selection or normalised bytes. A creation record is built once its node
// is in the scene. A deletion record is built while its nodes still exist, and the tests then call
// redo() to carry it out. Removed nodes come back as new objects under their old ids, so pointers
// to them go stale and the tests look them up again by id. Some records are also written out and
// read back, to show that the bytes alone are enough to act on.
QSet<Node*> selected(Graph* graph)
{
    const QList<Node*> list = graph->selectedNodes();
    return QSet<Node*>(list.begin(), list.end());
}

// Writes a record and reads it back as a new object that the caller owns. The result is null if
// the bytes produced another class, so callers test it before use.
template <class Record>
std::unique_ptr<Record> readBack(Record& record)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The cast selects the stream operator for the base class, the counterpart of the read
        // into an Undo pointer below, where the class is found from the bytes.
        out << static_cast<Undo*>(&record);
    }
    QDataStream in(bytes);
    Undo* read = nullptr;
    in >> read;
    EXPECT_EQ(in.status(), QDataStream::Ok);
    EXPECT_TRUE(in.atEnd());
    return std::unique_ptr<Record>(dynamic_cast<Record*>(read));
}

// Records that a test keeps as local variables are destroyed before the fixture, while the scene
// they refer to still exists.
class NodeUndoTest : public ::testing::Test
{
protected:
    void SetUp() override { layer = f.layer(QStringLiteral("L")); }

    RecordFixture f;
    krel::Layer* layer = nullptr;
};

TEST_F(NodeUndoTest, UndoingACreationRestoresTheSelectionOfCreationTime)
{
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    DrawNode* b = f.draw(layer, QStringLiteral("B"));
    DrawNode* c = f.draw(layer, QStringLiteral("C"));
    // The record built below takes this selection in its constructor, so it must be set first.
    // Drawing N does not disturb it.
    f.selection.setSelection(QList<Node*>{a, b, c}, SelectionReplace);
    DrawNode* n = f.draw(layer, QStringLiteral("N"));
    const QUuid id = n->uniqueId();
    f.undo.push(new CreateNodeUndo(n, false));
    // This is the selection after the step. Undo has to note it before N disappears, so that redo
    // can select N again.
    f.selection.setSelection(n, SelectionReplace);

    f.undo.undo();
    EXPECT_EQ(f.byId(id), nullptr);
    EXPECT_EQ(selected(f.scene()), (QSet<Node*>{a, b, c}));
    // The undone step stays in the stack at index 0, ready for redo, so its contents can be
    // inspected.
    auto* record = dynamic_cast<CreateNodeUndo*>(f.undo.undoAtIndex(0));
    ASSERT_TRUE(record);
    // The bytes exist while the node is gone. After redo the node is back in the scene and the
    // record must have dropped them, which the null check at the end confirms.
    EXPECT_FALSE(record->data().isEmpty());

    f.undo.redo();
    // The node is a new object, so it is looked up by id; the old pointer has been invalid since
    // the undo.
    Node* back = f.byId(id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name(), QStringLiteral("N"));
    EXPECT_EQ(back->layer(), layer);
    EXPECT_EQ(selected(f.scene()), QSet<Node*>{back});
    EXPECT_TRUE(record->data().isNull());
}

TEST_F(NodeUndoTest, EachUndoReplacesTheSelectionAfter)
{
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    DrawNode* n = f.draw(layer, QStringLiteral("N"));
    auto* record = new CreateNodeUndo(n, false);
    f.undo.push(record);
    f.selection.setSelection(QList<Node*>{a, n}, SelectionReplace);
    for (int round = 0; round < 3; ++round) {
        f.undo.undo();
        // The selection is taken afresh in every round. If undo added to the old list instead of
        // replacing it, the second round would give 4 instead of 2.
        EXPECT_EQ(record->selectionAfter().size(), 2) << round;
        f.undo.redo();
        EXPECT_EQ(selected(f.scene()).size(), 2) << round;
    }
}

// The addresses of the graph's selection, as each creation record takes
// them.
QVector<GraphAddress> selectionAddresses(Graph* graph)
{
    QVector<GraphAddress> out;
    for (Node* n : graph->selectedNodes())
        out.append(n->address());
    return out;
}

// Collects the creation records of a step made by pushing a list of nodes. A step that is not a
// group gives an empty list, since the null group ends the loop at once.
QList<CreateNodeUndo*> creationsOf(Undo* step)
{
    QList<CreateNodeUndo*> out;
    auto* group = dynamic_cast<UndoGroup*>(step);
    for (int i = 0; group && i < group->count(); ++i)
        if (auto* record = dynamic_cast<CreateNodeUndo*>(group->at(i)))
            out.append(record);
    return out;
}

// One step makes many nodes under a large selection, as duplicating or
// pasting a tenth of a scene does. Each record holds the selection of its
// own time, also when the selection changes between records; undo gives
// the selection before back, redo the one after, round after round, also
// when the selection after holds nodes of the step (whose records cannot
// keep it while undoing) or nodes outside it.
class CreationStepSelection : public NodeUndoTest, public ::testing::WithParamInterface<int>
{};

TEST_P(CreationStepSelection, EachSideComesBackRoundAfterRound)
{
    QList<Node*> chosen;
    for (int i = 0; i < 40; ++i)
        chosen.append(f.draw(layer, QStringLiteral("S%1").arg(i)));
    f.selection.setSelection(chosen, SelectionReplace);
    const QSet<Node*> before(chosen.begin(), chosen.end());
    // Kept as a list besides the set, because the records are compared with it element by element,
    // order included.
    const QVector<GraphAddress> addressesBefore = selectionAddresses(f.scene());
    ASSERT_EQ(addressesBefore.size(), 40);

    QList<Node*> made;
    QList<QUuid> ids;
    for (int i = 0; i < 12; ++i) {
        made.append(f.draw(layer, QStringLiteral("N%1").arg(i)));
        ids.append(made.last()->uniqueId());
    }
    f.undo.push(made, QStringLiteral("Add"));
    // The index stands one past the step just pushed, so the step itself is at index - 1.
    const QList<CreateNodeUndo*> records = creationsOf(f.undo.undoAtIndex(f.undo.index() - 1));
    ASSERT_EQ(records.size(), 12);
    for (CreateNodeUndo* record : records)
        EXPECT_EQ(record->selectionBefore(), addressesBefore);

    // The selection after: the kinds of the parameter.
    QList<Node*> after;
    // Kinds 0 and 1 stay outside the step, 2 takes N3 to N6 from inside it, 3 mixes S5 to S9 with
    // the step's first and last nodes, and 4 falls to the default and selects nothing.
    switch (GetParam()) {
    case 0: after = chosen; break;                                  // the same as before
    case 1: after = chosen.mid(0, 10); break;                       // part of it
    case 2: after = made.mid(3, 4); break;                          // nodes of the step
    case 3: after = chosen.mid(5, 5) + made.mid(0, 1) + made.mid(11, 1); break;
    default: after = {}; break;
    }
    if (after.isEmpty())
        f.selection.clearSelection();
    else
        f.selection.setSelection(after, SelectionReplace);
    // Ids must be collected before the first undo: nodes of the step come back as new objects, so
    // pointers to them cannot be compared after a redo.
    QSet<QUuid> afterIds;
    for (Node* n : after)
        afterIds.insert(n->uniqueId());

    for (int round = 0; round < 3; ++round) {
        f.undo.undo();
        for (const QUuid& id : ids)
            EXPECT_EQ(f.byId(id), nullptr) << round;
        // Pointers will do here, since the forty chosen nodes are not part of the step and stay
        // alive. The graph and the selection manager are checked separately because both must
        // agree.
        EXPECT_EQ(selected(f.scene()), before) << round;
        EXPECT_EQ(QSet<Node*>(f.selection.currentNodeSelection().begin(), f.selection.currentNodeSelection().end()),
                  before)
            << round;
        f.undo.redo();
        for (const QUuid& id : ids)
            EXPECT_NE(f.byId(id), nullptr) << round;
        QSet<QUuid> selectedIds;
        for (Node* n : f.selection.currentNodeSelection())
            selectedIds.insert(n->uniqueId());
        EXPECT_EQ(selectedIds, afterIds) << round;
    }
}

// The range excludes its end, so the parameter runs from 0 to 4 and covers the four cases and the
// default.
INSTANTIATE_TEST_SUITE_P(AfterKinds, CreationStepSelection, ::testing::Range(0, 5));

TEST_F(NodeUndoTest, EachCreationRecordTakesTheSelectionOfItsTime)
{
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    DrawNode* b = f.draw(layer, QStringLiteral("B"));
    f.selection.setSelection(QList<Node*>{a, b}, SelectionReplace);
    DrawNode* n1 = f.draw(layer, QStringLiteral("N1"));
    // These records are not pushed or run; the test concerns what the constructor takes from the
    // scene. Two in a row with nothing changed between them must hold the same list.
    CreateNodeUndo first(n1, false);
    CreateNodeUndo again(n1, false);
    EXPECT_EQ(first.selectionBefore(), selectionAddresses(f.scene()));
    EXPECT_EQ(again.selectionBefore(), first.selectionBefore());

    // Another selection, a new member order and a new id each show in the
    // next record.
    f.selection.setSelection(b, SelectionReplace);
    CreateNodeUndo second(n1, false);
    ASSERT_EQ(second.selectionBefore().size(), 1);
    EXPECT_EQ(second.selectionBefore().first(), b->address());

    f.selection.setSelection(QList<Node*>{a, b}, SelectionReplace);
    // The same two nodes are selected but the member order is now B, A. The record must follow it,
    // so an answer kept from the earlier selection would be wrong.
    f.scene()->restoreMemberOrder(QList<Node*>{b, a}, {}, 0);
    CreateNodeUndo third(n1, false);
    EXPECT_EQ(third.selectionBefore(), (QVector<GraphAddress>{b->address(), a->address()}));

    // The address is saved because the next line gives A a new id. The fourth record must show the
    // new address in A's place.
    const GraphAddress old = a->address();
    a->regenUniqueId();
    CreateNodeUndo fourth(n1, false);
    EXPECT_EQ(fourth.selectionBefore(), (QVector<GraphAddress>{b->address(), a->address()}));
    EXPECT_NE(fourth.selectionBefore().last(), old);
}

TEST_F(NodeUndoTest, RedoMakesTheNodeTheRenderNodeOfItsChannelsAgain)
{
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    DrawNode* n = f.draw(layer, QStringLiteral("N"));
    ASSERT_TRUE(f.link(a, n));
    // The render role has to be set before the record is built, because the constructor reads the
    // channels.
    layer->setRenderNode(n, 1);
    const QUuid id = n->uniqueId();
    auto* record = new CreateNodeUndo(n, false);
    EXPECT_EQ(record->channels(), 1u);
    f.undo.push(record);
    f.undo.undo();
    EXPECT_EQ(f.byId(id), nullptr);
    f.undo.redo();
    auto* back = dynamic_cast<SceneNode*>(f.byId(id));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->renderChannels(), 1u);
    EXPECT_EQ(layer->renderNode(1), back);
    // The link from A was lost when undo removed N, so redo has to make it again along with the
    // render role.
    EXPECT_TRUE(f.linked(a, back));
}

TEST_F(NodeUndoTest, WithLayerUndoTakesTheLayerAlong)
{
    krel::Layer* own = f.layer(QStringLiteral("Own"));
    DrawNode* n = f.draw(own, QStringLiteral("N"));
    const QUuid layerId = own->uniqueId();
    const QUuid id = n->uniqueId();
    // With true the record covers the node's layer too. Undo removes both, and redo must bring
    // both back with the node in its layer again.
    f.undo.push(new CreateNodeUndo(n, true));
    f.undo.undo();
    EXPECT_EQ(f.byId(id), nullptr);
    EXPECT_EQ(f.byId(layerId), nullptr);
    f.undo.redo();
    ASSERT_TRUE(f.byId(layerId));
    ASSERT_TRUE(f.byId(id));
    EXPECT_EQ(f.byId(id)->layer(), f.byId(layerId));
}

TEST_F(NodeUndoTest, DeletingARenderNodeHandsItsChannelsUpTheChain)
{
    DrawNode* z = f.draw(layer, QStringLiteral("Z"));
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    DrawNode* b = f.draw(layer, QStringLiteral("B"));
    ASSERT_TRUE(f.link(z, a));
    ASSERT_TRUE(f.link(a, b));
    layer->setRenderNode(b, 1);

    {
        auto* record = new DeleteNodeUndo(QList<Node*>{b});
        f.undo.push(record);
        record->redo();
        // Z feeds A and A feeds B, so the role moves one step up from B, to A.
        EXPECT_EQ(layer->renderNode(1), a);
        f.undo.undo();
        // The last step of the recorded address is the node itself, so its id finds the restored
        // B.
        Node* back = f.byId(record->nodes().first().nodes().last().id);
        EXPECT_EQ(layer->renderNode(1), back);
        EXPECT_EQ(dynamic_cast<SceneNode*>(back)->renderChannels(), 1u);
    }
    // Undo made B again as a new object, so the old pointer cannot be used. B is fetched through
    // its role and A through the link that feeds B.
    b = dynamic_cast<DrawNode*>(layer->renderNode(1));
    a = dynamic_cast<DrawNode*>(f.in(b)->firstConnection()->node());
    auto* both = new DeleteNodeUndo(QList<Node*>{a, b});
    f.undo.push(both);
    both->redo();
    EXPECT_EQ(layer->renderNode(1), z) << "A goes too: the search goes on to Z";
}

TEST_F(NodeUndoTest, UndoOfDeletingTwoLinkedNodesReinsertsThemWithTheirLinks)
{
    DrawNode* x = f.draw(layer, QStringLiteral("X"));
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    DrawNode* b = f.draw(layer, QStringLiteral("B"));
    DrawNode* y = f.draw(layer, QStringLiteral("Y"));
    ASSERT_TRUE(f.link(x, a));
    ASSERT_TRUE(f.link(a, b));
    ASSERT_TRUE(f.link(b, y));
    const QUuid idA = a->uniqueId();
    const QUuid idB = b->uniqueId();
    const int members = f.scene()->nodeCount();

    auto* record = new DeleteNodeUndo(QList<Node*>{a, b});
    f.undo.push(record);
    // Calling redo() carries out the deletion: the chain X, A, B, Y loses its two middle nodes.
    record->redo();
    EXPECT_EQ(f.scene()->nodeCount(), members - 2);
    EXPECT_EQ(f.byId(idA), nullptr);
    EXPECT_FALSE(record->data().isEmpty());

    f.undo.undo();
    Node* newA = f.byId(idA);
    Node* newB = f.byId(idB);
    ASSERT_TRUE(newA && newB);
    // With the nodes back in the scene the record lets go of its bytes, so the redo below has to
    // gather them again before it removes the nodes.
    EXPECT_TRUE(record->data().isNull());
    EXPECT_EQ(f.scene()->nodeCount(), members);
    // The links to X and Y, which stayed in the scene, must be restored as well as the one between
    // the two deleted nodes.
    EXPECT_TRUE(f.linked(x, newA));
    EXPECT_TRUE(f.linked(newA, newB));
    EXPECT_TRUE(f.linked(newB, y));
    EXPECT_EQ(newA->layer(), layer);

    f.undo.redo();
    EXPECT_EQ(f.byId(idA), nullptr);
    EXPECT_EQ(f.byId(idB), nullptr);
    // Removing a node heals the chain around it.
    EXPECT_TRUE(f.linked(x, y));
}

TEST_F(NodeUndoTest, DeletingABoltTakesItFromItsLayer)
{
    auto* bolt = made<CountingBolt>(BoltKind);
    layer->addBolt(bolt);
    // Counted with the bolt already in its layer. The number does not change on deletion because
    // bolts are held by the layer and not in the graph's member list, so the layer's own list is
    // what shows the removal.
    const int members = f.scene()->nodeCount();
    auto* record = new DeleteNodeUndo(bolt, false);
    f.undo.push(record);
    record->redo();
    EXPECT_TRUE(layer->bolts().isEmpty());
    EXPECT_EQ(f.scene()->nodeCount(), members);
}

TEST_F(NodeUndoTest, AParameterRecordFromBeforeTheDeletionStillApplies)
{
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    a->addParameter(new DoubleParameter(50, QVariant(1.0), 0));
    const QUuid id = a->uniqueId();
    // The capture around the change from 1.0 to 2.0 becomes a step of its own, below the deletion
    // in the stack.
    f.undo.startParameterCapture(a);
    a->setParameterValue(50, 2.0);
    f.undo.endCapture();
    auto* record = new DeleteNodeUndo(QList<Node*>{a});
    f.undo.push(record);
    record->redo();
    // The first undo brings the node back as a new object. The second reverts the parameter to 1.0
    // and has to find the node by its address, as the object it was recorded on no longer exists.
    f.undo.undo();
    ASSERT_TRUE(f.byId(id));
    f.undo.undo();
    EXPECT_EQ(f.byId(id)->parameterValue(50).toDouble(), 1.0);
}

TEST_F(NodeUndoTest, ProtectedNodesAreNeverRecordedForDeletion)
{
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    DrawNode* guard = f.draw(layer, QStringLiteral("Guard"));
    guard->setAttributes(Node::ProtectedNode, true);
    DeleteNodeUndo record(QList<Node*>{guard, a});
    // The protected node is first in the list but gets no entry, so the record names A alone.
    ASSERT_EQ(record.nodes().size(), 1);
    EXPECT_EQ(record.nodes().first(), a->address());
}

TEST_F(NodeUndoTest, RecordsReadBackHoldTheSameFieldsAndFindTheirGraph)
{
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    DrawNode* b = f.draw(layer, QStringLiteral("B"));
    ASSERT_TRUE(f.link(a, b));
    layer->setRenderNode(b, 2);
    f.selection.setSelection(a, SelectionReplace);

    // Neither record has been run when it is written. The creation record holds no node bytes,
    // while the deletion record has them from its constructor.
    CreateNodeUndo created(b, false);
    auto createdBack = readBack(created);
    ASSERT_TRUE(createdBack);
    EXPECT_EQ(createdBack->node(), created.node());
    EXPECT_EQ(createdBack->graph(), f.scene()->address());
    EXPECT_EQ(createdBack->selectionBefore(), created.selectionBefore());
    EXPECT_EQ(createdBack->channels(), 2u);
    EXPECT_EQ(createdBack->memoryUsage(), created.memoryUsage());

    DeleteNodeUndo deleted(QList<Node*>{a, b});
    auto deletedBack = readBack(deleted);
    ASSERT_TRUE(deletedBack);
    EXPECT_EQ(deletedBack->nodes(), deleted.nodes());
    EXPECT_EQ(deletedBack->data(), deleted.data());
    EXPECT_EQ(deletedBack->graph(), f.scene()->address());
    // One entry is enough: B renders channel 2 of the layer, and A has no render role.
    ASSERT_EQ(deletedBack->renderNodes().size(), 1);
    EXPECT_EQ(deletedBack->renderNodes().first().node, b->address());
    EXPECT_EQ(deletedBack->renderNodes().first().layer, layer->address());
    EXPECT_EQ(deletedBack->renderNodes().first().channels, 2u);
    EXPECT_EQ(deletedBack->memoryUsage(), deleted.memoryUsage());

    // A record read back acts like the one it was written from.
    deletedBack->redo();
    // Three members less the two deleted leaves the layer alone, and undo brings the count back to
    // three.
    EXPECT_EQ(f.scene()->nodeCount(), 1);
    deletedBack->undo();
    EXPECT_EQ(f.scene()->nodeCount(), 3);
}

TEST_F(NodeUndoTest, StreamFormsFollowTheRecordLayout)
{
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    layer->setRenderNode(a, 1);
    DeleteNodeUndo record(QList<Node*>{a});
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        record.writeToStream(out);
    }
    // Reads the body field by field: the text, the counted node addresses, the node bytes and a
    // counted list that is empty here, then the render entries with layer, channels, node and a
    // spare address. Moving a field would make old bytes unreadable.
    QDataStream in(bytes);
    QString name;
    qint32 count = 0;
    GraphAddress address;
    QByteArray data;
    qint32 ids = -1;
    in >> name >> count >> address >> data >> ids;
    EXPECT_EQ(name, QStringLiteral("Delete Node"));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(address, a->address());
    EXPECT_EQ(data, record.data());
    EXPECT_EQ(ids, 0);
    qint32 entries = 0, channels = 0;
    GraphAddress entryLayer, entryNode, spare;
    in >> entries >> entryLayer >> channels >> entryNode >> spare;
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(entryLayer, layer->address());
    EXPECT_EQ(channels, 1);
    EXPECT_TRUE(spare.isEmpty());
    // For a record that has not been run, the body ends here.
    EXPECT_TRUE(in.atEnd());

    // A null byte array is its count 0xFFFFFFFF alone.
    CreateNodeUndo created(a, false);
    QByteArray createdBytes;
    {
        QDataStream out(&createdBytes, QIODevice::WriteOnly);
        created.writeToStream(out);
    }
    QDataStream cin(createdBytes);
    // Read as a plain number, because a null array and an empty one look alike once loaded as
    // bytes. An empty array would be stored with count 0.
    quint32 dataCount = 0;
    cin >> name >> address >> dataCount;
    EXPECT_EQ(dataCount, 0xFFFFFFFFu);
}

// The last render node of a layer, with nothing feeding it in the layer,
// hands every channel bit to the node it feeds; undo takes that back and
// puts both nodes back in their places in the member list and the
// layer's list, also from a record read back from its bytes.
TEST_F(NodeUndoTest, UndoOfDeletionGivesTheSceneBackByteForByte)
{
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    DrawNode* b = f.draw(layer, QStringLiteral("B"));
    DrawNode* c = f.draw(layer, QStringLiteral("C"));
    krel::Layer* other = f.layer(QStringLiteral("M"));
    DrawNode* d = f.draw(other, QStringLiteral("D"));
    // A feeds C within the layer, and D feeds B from another layer. Nothing feeds A, so its
    // channel cannot move up the chain.
    ASSERT_TRUE(f.link(a, c));
    ASSERT_TRUE(f.link(d, b));
    layer->setRenderNode(a, 1);
    layer->setRenderNode(b, 2);
    // Render channels, links and member order are easily left slightly wrong by an undo, so the
    // comparison covers the scene's whole record and not chosen fields.
    const QByteArray start = normalisedRecord(f.scene());

    DeleteNodeUndo record(QList<Node*>{a});
    record.redo();
    EXPECT_NE(static_cast<SceneNode*>(c)->renderChannels(), 0u) << "the scene hands the role on";
    const QByteArray gone = normalisedRecord(f.scene());
    // Read back after the deletion was carried out, so the bytes include what the record learned
    // while running.
    auto back = readBack(record);
    ASSERT_TRUE(back);
    back->undo();
    EXPECT_EQ(normalisedRecord(f.scene()), start);
    back->redo();
    EXPECT_EQ(normalisedRecord(f.scene()), gone);
    // The first record still holds the bytes from its own redo, so it can undo the deletion that
    // its copy has just repeated.
    record.undo();
    EXPECT_EQ(normalisedRecord(f.scene()), start);
}

// A record that names some nodes more than once, in any order, deletes
// each once, in the order of their first naming: the scene it leaves is
// the one the same nodes named once leave, and undo gives back the start.
TEST_F(NodeUndoTest, ARecordNamingNodesTwiceDeletesEachOnce)
{
    krel::Layer* other = f.layer(QStringLiteral("M"));
    QList<Node*> made;
    // Even numbers go to L and odd ones to M. The link from N0 to N2 stays inside L, while the one
    // from N3 to N4 crosses between layers.
    for (int i = 0; i < 6; ++i)
        made.append(f.draw(i % 2 ? other : layer, QStringLiteral("N%1").arg(i)));
    ASSERT_TRUE(f.link(made.at(0), made.at(2)));
    ASSERT_TRUE(f.link(made.at(3), made.at(4)));
    layer->setRenderNode(static_cast<SceneNode*>(made.at(0)), 1);
    const QByteArray start = normalisedRecord(f.scene());
    // Undo makes the nodes again: each record names the nodes there are.
    auto named = [this](const QVector<int>& picks) {
        QList<Node*> out;
        for (int pick : picks)
            for (Node* n : f.scene()->nodes())
                if (n->name() == QStringLiteral("N%1").arg(pick))
                    out.append(n);
        return out;
    };
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        QVector<int> picks;
        QVector<int> once;
        // Nine picks from six nodes must contain at least three repeats, whatever the seed. The
        // generator gives the same sequence for a seed on each run, so a failure can be repeated.
        for (int k = 0; k < 9; ++k) {
            const int pick = int(random() % 6u);
            picks.append(pick);
            if (!once.contains(pick))
                once.append(pick);
        }
        // Deletes the same nodes named once to get the expected scene, then restores the start so
        // that both records work from equal scenes.
        DeleteNodeUndo single(named(once));
        single.redo();
        const QByteArray expected = normalisedRecord(f.scene());
        single.undo();
        ASSERT_EQ(normalisedRecord(f.scene()), start);

        DeleteNodeUndo twice(named(picks));
        // Confirms that the record keeps the repeated names. Without them both records would be
        // equal and the comparison would show nothing.
        ASSERT_GT(twice.nodes().size(), once.size());
        twice.redo();
        EXPECT_EQ(normalisedRecord(f.scene()), expected);
        twice.undo();
        EXPECT_EQ(normalisedRecord(f.scene()), start);
    }
}

// A body written before records kept places reads as before: the fields
// it has, status Ok, nothing read past its end.
TEST_F(NodeUndoTest, ABodyWithoutPlacesStillReads)
{
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    DrawNode* b = f.draw(layer, QStringLiteral("B"));
    ASSERT_TRUE(f.link(a, b));
    const QUuid aId = a->uniqueId();
    DeleteNodeUndo record(QList<Node*>{a});
    // Carried out before writing, so the record holds the node bytes and the places this test then
    // cuts off.
    record.redo();
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << static_cast<Undo*>(&record);
    }
    const QByteArray tag = QByteArray::fromHex("4b504c43");
    // Searches from the end, because the same four bytes could also turn up by chance in the node
    // data earlier in the record.
    const int at = bytes.lastIndexOf(tag);
    ASSERT_GT(at, 0);
    bytes.truncate(at);
    bytes.append(char(0x7f)); // whatever follows the record
    QDataStream in(bytes);
    Undo* read = nullptr;
    in >> read;
    std::unique_ptr<DeleteNodeUndo> old(dynamic_cast<DeleteNodeUndo*>(read));
    ASSERT_TRUE(old);
    EXPECT_EQ(in.status(), QDataStream::Ok);
    // The reader has to look past the body to find out whether places follow. The byte must still
    // be there afterwards, or whatever comes next in a longer stream would be misread.
    quint8 next = 0;
    in >> next;
    EXPECT_EQ(next, 0x7f);
    EXPECT_EQ(old->nodes(), record.nodes());
    old->undo();
    // The three members are the layer, B and the restored A, whose link to B must come back even
    // without recorded places.
    EXPECT_EQ(f.scene()->nodeCount(), 3);
    ASSERT_TRUE(f.byId(aId));
    EXPECT_TRUE(f.linked(f.byId(aId), b));
}

TEST_F(NodeUndoTest, UnresolvableAddressesWarnAndChangeNothing)
{
    // A newly made id matches no node in the scene, so the address cannot be resolved.
    GraphAddress missing(QUuid::createUuid(), GraphAddress::NodeType);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Written by hand in the creation record's field order, with a null byte array for the
        // node data.
        out << QStringLiteral("Create Node") << missing << QByteArray() << qint32(0) << false << qint32(0);
    }
    CreateNodeUndo created;
    {
        QDataStream in(bytes);
        created.readFromStream(in);
    }
    LogCapture log;
    created.undo();
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot resolve address for Undo")));
    created.redo();
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot resolve address for Redo")));

    DeleteNodeUndo deleted;
    deleted.undo();
    // The count is two because the log still holds the message from the creation record's redo;
    // the empty deletion record adds the second.
    EXPECT_EQ(log.messages().count(QStringLiteral("Cannot resolve address for Redo")), 2);
}

TEST_F(NodeUndoTest, RestoringIntoANodeThatIsNoGraphDeletesWhatWasRead)
{
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    // The temporary record is not run, so A stays in the scene and only its bytes are used.
    const QByteArray data = DeleteNodeUndo(QList<Node*>{a}).data();
    // The first node's address names a step below the layer, so its owner
    // is the layer, which holds no members.
    GraphAddress below = layer->address();
    below.append(GraphAddress::AddressNode{QUuid::createUuid(), GraphAddress::NodeType});
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Follows the layout of the deletion body: text, one address, node bytes, an empty list
        // and no render entries. The node bytes are sound, which leaves the address as the reason
        // the restore fails.
        out << QStringLiteral("Delete Node") << qint32(1) << below << data << qint32(0) << qint32(0);
    }
    DeleteNodeUndo record;
    {
        QDataStream in(bytes);
        record.readFromStream(in);
        ASSERT_EQ(in.status(), QDataStream::Ok);
    }
    const int members = f.scene()->nodeCount();
    LogCapture log;
    record.undo();
    EXPECT_TRUE(log.containsPart(QStringLiteral("[Parent is not a graph. ")));
    // A is still a member, so the number would rise by one if the node read from the bytes had
    // been inserted.
    EXPECT_EQ(f.scene()->nodeCount(), members);
}


// A deletion large enough that its record spans several compressed slices:
// undone and redone twice, the scene's record is each time exactly what it
// was on that side of the step, and the record keeps (and writes and reads
// back) the very bytes the node stream gives.
TEST_F(NodeUndoTest, UndoAndRedoOfALargeDeletionGiveTheSameSceneBytes)
{
    QList<krel::Layer*> layers{layer, f.layer(QStringLiteral("M")), f.layer(QStringLiteral("N"))};
    QList<DrawNode*> nodes;
    for (int i = 0; i < 1000; ++i) {
        nodes.append(f.draw(layers.at(i % 3), QStringLiteral("D%1").arg(i)));
        // Nodes i - 3 and i fall in the same layer, since layers repeat every three. One is even
        // and the other odd, and the even ones are deleted, so each link made here joins a named
        // node to an unnamed one.
        if (i >= 3 && i % 4 != 0) {
            ASSERT_TRUE(f.link(nodes.at(i - 3), nodes.at(i)));
        }
    }
    QList<Node*> doomed;
    for (int i = 0; i < nodes.size(); i += 2)
        doomed.append(nodes.at(i));
    // 167 of the 500 named nodes lie in this third layer (2, 8, 14 up to 998), so the record names
    // a layer together with some of its own nodes.
    doomed.append(layers.at(2));

    const QByteArray whole = normalisedRecord(f.scene());
    auto* record = new DeleteNodeUndo(doomed);
    EXPECT_EQ(record->data(), serializedNodeBytes(doomed));
    ASSERT_GT(record->data().size(), CompressedBytes::SliceSize) << "the record should span several slices";
    // Less than half the raw size shows that the record keeps its bytes compressed, although
    // data() returns them in full.
    EXPECT_LT(record->memoryUsage(), record->data().size() / 2);
    f.undo.push(record);
    record->redo();
    const QByteArray after = normalisedRecord(f.scene());
    // If the deletion changed nothing, the rounds below would pass without testing anything.
    ASSERT_NE(after, whole);

    for (int round = 0; round < 2; ++round) {
        f.undo.undo();
        EXPECT_EQ(normalisedRecord(f.scene()), whole) << "round " << round;
        // Redo in the second round works on nodes that undo has made again, so the record has to
        // find them by address and gather their bytes anew.
        f.undo.redo();
        EXPECT_EQ(normalisedRecord(f.scene()), after) << "round " << round;
    }

    // Written out and read back, the record holds the same bytes and gives
    // the same scene back.
    const QByteArray held = record->data();
    std::unique_ptr<DeleteNodeUndo> read = readBack(*record);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->data(), held);
    EXPECT_EQ(record->data(), held) << "writing the record out leaves it as it was";
}

} // namespace node_undo_test
} // namespace krel::test
