// The undo manager: captures, direct pushes, groups, creation records,
// following the active graph and the records it cannot keep.

#include "undo_test_support.h"

#include "studio/commands/create_node_undo.h"
#include "studio/commands/parameter_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/graph.h"
#include "studio/graph/undo_group.h"
#include "studio/graph/undo_stack.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace krel::test {
namespace undo_manager_test {

// Drives an UndoManager on the undo stack of a small scene and checks what reaches the stack, in
// what order it is undone and which signals go out. The fixture connects a selection manager and
// the undo manager to the scene, adds a node with one double parameter and logs signals in
// emitted, while TraceUndo records write their undo, redo and destruction to trace as u, r and ~
// plus their name. Captures are started before an edit and ended after it, as the record needs the
// values from both sides. Pushes and groups are checked through size, undoAtIndex and the two
// logs.
constexpr unsigned int kValueId = 40;

// Members are destroyed in reverse order of declaration, so the manager goes before the selection
// and the scene it works on.
class UndoManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        selection.activeGraphChanged(fixture.scene, nullptr);
        manager.init(nullptr, nullptr, &selection);
        manager.activeGraphChanged(fixture.scene, nullptr);
        node = fixture.addDrawNode();
        // 1.0 is the value that the drag tests return to and that undo has to restore.
        node->addParameter(new DoubleParameter(kValueId, QVariant(1.0), 0));
        // Connected last, so the signals from setting up the scene stay out of the log and each
        // test starts with emitted empty.
        QObject::connect(&manager, &UndoManager::changed, [this] { emitted.append("changed"); });
        QObject::connect(&manager, &UndoManager::addedToStack, [this](Undo*) { emitted.append("added"); });
        QObject::connect(&manager, &UndoManager::graphChanged, [this](Graph*) { emitted.append("graph"); });
    }
    // Runs while the members still exist: a TraceUndo freed here writes its ~ entry into trace.
    void TearDown() override { UndoStack::releaseDroppedRecords(); }

    // The trace outlives the scene, whose stack frees the records last.
    QStringList trace;
    SceneProject fixture;
    SelectionManager selection;
    UndoManager manager;
    DrawNode* node = nullptr;
    QList<QByteArray> emitted;
};

TEST_F(UndoManagerTest, AnActiveGraphThatGoesLeavesTheManagerWithoutAStack)
{
    auto graph = std::make_unique<Graph>("krel.test.undo_graph", Node::GraphAttribute);
    graph->init();
    auto other = std::make_unique<UndoManager>();
    other->activeGraphChanged(graph.get(), nullptr);
    ASSERT_EQ(other->currentStack(), graph->undoStack());
    // The graph is destroyed without activeGraphChanged being called, so the manager has to notice
    // by itself that its stack is gone.
    graph.reset();
    EXPECT_EQ(other->currentStack(), nullptr);
    EXPECT_EQ(other->size(), 0);
    EXPECT_FALSE(other->canUndo());
    // With no stack, undo has to return without doing anything.
    other->undo();
    // Going, the manager reaches no stack either.
    other.reset();
}

TEST_F(UndoManagerTest, DragBackToTheStartPushesNothing)
{
    manager.startParameterCapture(node);
    node->setParameterValue(kValueId, 3.0);
    // The value runs 1.0, 3.0, 1.0. The capture compares its two ends, so the step between leaves
    // no record and no signal.
    node->setParameterValue(kValueId, 1.0);
    manager.endCapture();
    EXPECT_EQ(manager.size(), 0);
    EXPECT_TRUE(emitted.isEmpty());
    EXPECT_EQ(manager.pendingCapture(), nullptr);
}

TEST_F(UndoManagerTest, DragPushesOneParameterChangeWithOnlyThatId)
{
    manager.startParameterCapture(node);
    node->setParameterValue(kValueId, 3.0);
    manager.endCapture();
    ASSERT_EQ(manager.size(), 1);
    // A finished capture emits only "changed"; a direct push emits "added" as well.
    EXPECT_EQ(emitted, QList<QByteArray>{"changed"});
    auto* record = dynamic_cast<ParameterUndo*>(manager.undoAtIndex(0));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name(), QStringLiteral("Parameter Change"));
    // The capture was started for the whole node, yet the record keeps just the parameter that
    // differs.
    EXPECT_EQ(record->before().keys(), QList<unsigned int>{kValueId});
    EXPECT_EQ(record->after().value(kValueId).toDouble(), 3.0);
    manager.undo();
    EXPECT_EQ(node->parameterValue(kValueId).toDouble(), 1.0);
    manager.redo();
    EXPECT_EQ(node->parameterValue(kValueId).toDouble(), 3.0);
}

TEST_F(UndoManagerTest, NodeCaptureHooksDriveTheManager)
{
    NodeServices services;
    services.beginUndoCapture = [this](Node* captured) { manager.startParameterCapture(captured); };
    services.endUndoCapture = [this] { manager.endCapture(); };
    Node::installServices(std::move(services));
    node->beginUndoCapture();
    node->setParameterValue(kValueId, 2.0);
    node->endUndoCapture();
    // Gizmos end captures on every release, also with nothing pending.
    node->endUndoCapture();
    // The services are installed for the Node class, not for one node, and the lambdas hold this.
    // Leaving them in place would let later tests call into a destroyed fixture.
    Node::installServices(NodeServices());
    EXPECT_EQ(manager.size(), 1);
}

TEST_F(UndoManagerTest, MaterialSetBackToItsStartPushesNothing)
{
    Layer* layer = fixture.scene->createLayer(nullptr);
    const QVariant start = layer->parameterValue(Layer::MaterialParameterId);
    ASSERT_TRUE(start.isValid());
    Material changed = start.value<Material>();
    changed.setFillColor(Color(0.1, 0.2, 0.3, 0.0, 1.0));
    manager.startParameterCapture(layer);
    layer->setParameterValue(Layer::MaterialParameterId, QVariant::fromValue(changed));
    // A fresh copy with separate storage, equal in value.
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << start.value<Material>();
    }
    Material back;
    QDataStream in(bytes);
    in >> back;
    layer->setParameterValue(Layer::MaterialParameterId, QVariant::fromValue(back));
    manager.endCapture();
    // A comparison by shared storage instead of by value would see a change here and push a
    // record.
    EXPECT_EQ(manager.size(), 0);
}

TEST_F(UndoManagerTest, EndCaptureWithNothingPendingIsHarmless)
{
    manager.endCapture();
    manager.cancelCapture();
    EXPECT_EQ(manager.size(), 0);
    EXPECT_TRUE(emitted.isEmpty());
}

TEST_F(UndoManagerTest, SecondCaptureReplacesTheFirst)
{
    manager.startCapture(new TraceUndo(QStringLiteral("a"), &trace));
    manager.startCapture(new TraceUndo(QStringLiteral("b"), &trace));
    // The first record is freed as soon as the second capture starts, before endCapture, and is
    // not pushed.
    EXPECT_EQ(trace, QStringList{"~a"});
    manager.endCapture();
    ASSERT_EQ(manager.size(), 1);
    EXPECT_EQ(manager.undoAtIndex(0)->name(), QStringLiteral("b"));
}

TEST_F(UndoManagerTest, DirectPushCarriesAndClearsTheStoredSelection)
{
    manager.startCapture(new TraceUndo(QStringLiteral("pending"), &trace));
    selection.setSelection(node, SelectionReplace);
    // Stored while the node is selected; clearing the selection afterwards plays the part of an
    // edit that loses it.
    manager.storeSelection();
    selection.clearSelection();
    auto* record = new TraceUndo(QStringLiteral("r"), &trace);
    manager.push(record);
    // A direct push also discards the capture that was pending.
    EXPECT_TRUE(trace.contains(QStringLiteral("~pending")));
    EXPECT_EQ(emitted, (QList<QByteArray>{"changed", "added"}));
    EXPECT_EQ(record->selection().nodes(), QList<QUuid>{node->uniqueId()});
    // The stored selection moves into the record and the store is emptied, so the next push does
    // not carry it again.
    EXPECT_EQ(manager.storedSelection().nodeCount(), 0);

    // Undoing it brings the selection from before the edit back.
    manager.undo();
    EXPECT_EQ(selection.currentNodeSelection(), QList<Node*>{node});
}

TEST_F(UndoManagerTest, AShortLivedManagerGoingAwayLeavesTheSelectionRestoredOnUndo)
{
    {
        SelectionManager other;
        UndoManager shortLived;
        shortLived.init(nullptr, nullptr, &other);
    }
    // shortLived was initialised with another selection manager and is gone by now. If current()
    // did not name the fixture's manager, the undo below could not be relied on to restore this
    // selection.
    EXPECT_EQ(UndoManager::current(), &manager);
    selection.setSelection(node, SelectionReplace);
    manager.storeSelection();
    selection.clearSelection();
    manager.push(new TraceUndo(QStringLiteral("r"), &trace));
    manager.undo();
    EXPECT_EQ(selection.currentNodeSelection(), QList<Node*>{node});
}

TEST_F(UndoManagerTest, PushOfCreatedNodesPutsLayersFirstInOneGroup)
{
    Layer* layer = fixture.scene->createLayer(nullptr);
    DrawNode* a = fixture.addDrawNode(layer);
    DrawNode* b = fixture.addDrawNode(layer);
    // The null is skipped, the layer moves to the front and a and b keep their order, which gives
    // three records. As a group undoes its newest record first, the layer's record is undone after
    // those of its nodes.
    manager.push(QList<Node*>{a, nullptr, layer, b}, QStringLiteral("Paste"));
    ASSERT_EQ(manager.size(), 1);
    auto* group = dynamic_cast<UndoGroup*>(manager.undoAtIndex(0));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->name(), QStringLiteral("Paste"));
    ASSERT_EQ(group->count(), 3);
    QList<GraphAddress> order;
    for (int i = 0; i < group->count(); ++i) {
        auto* created = dynamic_cast<CreateNodeUndo*>(group->at(i));
        ASSERT_TRUE(created);
        EXPECT_FALSE(created->withLayer());
        order.append(created->node());
    }
    EXPECT_EQ(order, (QList<GraphAddress>{layer->address(), a->address(), b->address()}));
    // The list push closes the group it opened, so later pushes stand alone.
    EXPECT_EQ(manager.openGroup(), nullptr);
}

TEST_F(UndoManagerTest, GroupUndoRunsNewestFirst)
{
    manager.startGroup(QStringLiteral("Group"));
    manager.push(new TraceUndo(QStringLiteral("a"), &trace));
    manager.push(new TraceUndo(QStringLiteral("b"), &trace));
    // Records wait in the open group and reach the stack only when it ends.
    EXPECT_EQ(manager.size(), 0);
    // Inside an open group, a list push joins that group and its own name goes unused. The count
    // of 3 is a, b and one creation record.
    manager.push(QList<Node*>{node}, QStringLiteral("ignored"));
    manager.endGroup();
    ASSERT_EQ(manager.size(), 1);
    EXPECT_EQ(manager.undoAtIndex(0)->name(), QStringLiteral("Group"));
    EXPECT_EQ(static_cast<UndoGroup*>(manager.undoAtIndex(0))->count(), 3);
    manager.undo();
    EXPECT_EQ(trace, (QStringList{"ub", "ua"}));
}

TEST_F(UndoManagerTest, EmptyGroupPushesNothing)
{
    manager.startGroup(QStringLiteral("Nothing"));
    manager.startCapture(new TraceUndo(QStringLiteral("empty"), &trace, true));
    manager.endCapture();
    manager.endGroup();
    // A group that gathered nothing is dropped, so the user gets no undo step without effect.
    EXPECT_EQ(manager.size(), 0);
    EXPECT_TRUE(emitted.isEmpty());
}

TEST_F(UndoManagerTest, SecondStartGroupKeepsTheFirstGroupsRecords)
{
    manager.startGroup(QStringLiteral("First"));
    manager.push(new TraceUndo(QStringLiteral("a"), &trace));
    // Groups do not nest: starting the second one closes the first and pushes it. A single
    // endGroup therefore leaves two entries.
    manager.startGroup(QStringLiteral("Second"));
    manager.push(new TraceUndo(QStringLiteral("b"), &trace));
    manager.endGroup();
    ASSERT_EQ(manager.size(), 2);
    EXPECT_EQ(manager.undoAtIndex(0)->name(), QStringLiteral("First"));
    EXPECT_EQ(manager.undoAtIndex(1)->name(), QStringLiteral("Second"));
    manager.setIndex(0);
    EXPECT_EQ(trace, (QStringList{"ub", "ua"}));
}

TEST_F(UndoManagerTest, GraphChangeClosesAnOpenGroupOntoThePreviousStack)
{
    UndoStack* first = manager.currentStack();
    manager.startGroup(QStringLiteral("Open"));
    manager.push(new TraceUndo(QStringLiteral("a"), &trace));
    TestScene other;
    other.initGraph(8, 8, RGBA8);
    emitted.clear();
    // The new graph comes first, the previous one second. The open group has to be closed before
    // the stack changes, or its record would land in the wrong graph's history.
    manager.activeGraphChanged(&other, fixture.scene);
    EXPECT_EQ(first->size(), 1);
    EXPECT_EQ(first->undoAtIndex(0)->name(), QStringLiteral("Open"));
    EXPECT_EQ(manager.currentStack(), other.undoStack());
    EXPECT_EQ(manager.size(), 0);
    // Only the last two signals are compared, since closing the group can emit signals of its own
    // before them.
    EXPECT_EQ(emitted.mid(emitted.size() - 2), (QList<QByteArray>{"graph", "changed"}));
    manager.activeGraphChanged(nullptr, &other);
    // An index of -1 marks the lack of a stack, whereas a stack with everything undone is at 0.
    EXPECT_EQ(manager.index(), -1);
    EXPECT_EQ(manager.size(), 0);
    EXPECT_FALSE(manager.canUndo());
    EXPECT_EQ(manager.undoAtIndex(0), nullptr);
    EXPECT_EQ(emitted.last(), "changed");
}

TEST_F(UndoManagerTest, RecordWithNoStackLivesForItsCreator)
{
    manager.activeGraphChanged(nullptr, fixture.scene);
    LogCapture log;
    auto* record = new TraceUndo(QStringLiteral("late"), &trace);
    manager.push(record);
    // Callers may push a record and then run its redo themselves, so push must not free a record
    // it could not place.
    record->redo();
    EXPECT_TRUE(log.containsPart(QStringLiteral("No stack to add to")));
    // The exact match also shows that no "~late" has been written yet.
    EXPECT_EQ(trace, QStringList{"rlate"});
    manager.startCapture(new TraceUndo(QStringLiteral("capture"), &trace));
    manager.endCapture();
    manager.startGroup(QStringLiteral("G"));
    manager.push(new TraceUndo(QStringLiteral("lost"), &trace));
    manager.endGroup();
    // Here the set-aside records are freed: the direct push, the capture and the one inside the
    // group.
    UndoStack::releaseDroppedRecords();
    EXPECT_TRUE(trace.contains(QStringLiteral("~late")));
    EXPECT_TRUE(trace.contains(QStringLiteral("~capture")));
    EXPECT_TRUE(trace.contains(QStringLiteral("~lost")));
}

TEST_F(UndoManagerTest, MaximumZeroPushThenRedoIsClean)
{
    manager.settingsChanged("krel.settings.undo.max_size", 0);
    EXPECT_EQ(manager.currentStack()->maxSize(), 0);
    Undo* seen = nullptr;
    QObject::connect(&manager, &UndoManager::addedToStack, [&seen](Undo* undo) { seen = undo; });
    auto* record = new TraceUndo(QStringLiteral("zero"), &trace);
    manager.push(record);
    // Even with a maximum of 0 the signal carries the record, though the stack keeps nothing.
    EXPECT_EQ(seen, record);
    EXPECT_EQ(manager.size(), 0);
    record->redo();
    // There is no "~zero" yet: the record outlives its removal from the stack, so the creator's
    // redo still has an object to run on.
    EXPECT_EQ(trace, QStringList{"rzero"});
}

TEST_F(UndoManagerTest, MaximumFollowsTheSettingOnGraphChange)
{
    manager.settingsChanged("krel.settings.undo.max_size", 3);
    // An unrelated key must be ignored; otherwise the maximum could become 1 instead of staying at
    // 3.
    manager.settingsChanged("krel.settings.other", 1);
    EXPECT_EQ(manager.currentStack()->maxSize(), 3);
    // Back to the setting (fallback 10) when the graph becomes active again.
    manager.activeGraphChanged(fixture.scene, nullptr);
    EXPECT_EQ(manager.currentStack()->maxSize(), 10);
}

TEST_F(UndoManagerTest, DeletingTheNodeDuringItsCaptureGivesNothing)
{
    manager.startParameterCapture(node);
    node->setParameterValue(kValueId, 9.0);
    // The node goes while its capture is pending, so endCapture has to find out that it no longer
    // exists instead of reading its values.
    fixture.scene->removeNode(node);
    delete node;
    node = nullptr;
    manager.endCapture();
    EXPECT_EQ(manager.size(), 0);

    DrawNode* second = fixture.addDrawNode();
    // The same case through the overload that takes a list of nodes, this time without a value
    // change.
    manager.startParameterCapture(QList<Node*>{second});
    fixture.scene->removeNode(second);
    delete second;
    manager.endCapture();
    EXPECT_EQ(manager.size(), 0);
}

TEST_F(UndoManagerTest, ClearEmitsChangedTwice)
{
    manager.push(new TraceUndo(QStringLiteral("a"), &trace));
    emitted.clear();
    manager.clear();
    EXPECT_EQ(emitted, (QList<QByteArray>{"changed", "changed"}));
    manager.activeGraphChanged(nullptr, fixture.scene);
    emitted.clear();
    manager.clear();
    // One signal without a stack against two with one: clear still announces itself when there is
    // nothing to empty.
    EXPECT_EQ(emitted, QList<QByteArray>{"changed"});
}

TEST_F(UndoManagerTest, PopAndIndexForwardToTheStack)
{
    manager.push(new TraceUndo(QStringLiteral("a"), &trace));
    manager.push(new TraceUndo(QStringLiteral("b"), &trace));
    EXPECT_TRUE(manager.canUndo());
    EXPECT_FALSE(manager.canRedo());
    // The index counts the records that are in effect: going from 2 to 1 undoes b and leaves it to
    // be redone.
    manager.setIndex(1);
    EXPECT_TRUE(manager.canRedo());
    manager.pop();
    EXPECT_EQ(manager.size(), 1);
    // After the pop the index equals the size again.
    EXPECT_EQ(manager.index(), 1);
}

} // namespace undo_manager_test
} // namespace krel::test
