// The selection manager: modes, commits, stored component masks, graph
// switches, temporary selections and nodes or graphs going away.

#include "undo_test_support.h"

#include "studio/document/selection_manager.h"
#include "studio/parameters/event_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>

namespace krel::test {
namespace selection_manager_test {

// Builds a mask with a single entry whose graphic id is new on each call, so two calls with the
// same indices still describe different graphics. A test that has to name the same graphic twice,
// for instance to remove points and add them back, must keep the returned mask and reuse it.
GraphicMask selectedPoints(std::vector<unsigned int> indices, Component kind = PointComponent)
{
    GraphicMask mask(kind);
    ComponentMask entry(indices);
    entry.graphicId = GraphicId(QUuid::createUuid());
    mask.appendMask(entry);
    return mask;
}

// The manager starts in point mode on g1, which holds four nodes and no selection, while g2 is an
// empty second scene for graph switches. Tests drive the manager or the scenes and then read what
// reached the two recording lists.
class SelectionManagerTest : public ::testing::Test
{
protected:
    // The mode and the active graph are set before the signals are connected, so whatever these
    // two calls announce is not recorded and each test starts with empty lists.
    void SetUp() override
    {
        registerSceneKinds();
        registerValueTypes();
        g1 = std::make_unique<TestScene>();
        g1->initGraph(32, 32, RGBA8);
        g2 = std::make_unique<TestScene>();
        g2->initGraph(32, 32, RGBA8);
        for (int i = 0; i < 4; ++i) {
            nodes.append(new DrawNode);
            // The scene takes the raw pointer and goes on holding it until removeNode. A test that
            // takes a node out deletes it itself, and the pointer left in this list must not be
            // used after that.
            g1->insertNode(nodes.last());
        }
        a = nodes[0];
        b = nodes[1];
        c = nodes[2];
        manager = std::make_unique<SelectionManager>();
        manager->setSelectionMode(PointComponent);
        manager->activeGraphChanged(g1.get(), nullptr);
        QObject::connect(manager.get(), &SelectionManager::nodeSelectionChanged,
                         [this](const SelectionManager::SelectionData& data) { reports.append(data); });
        QObject::connect(manager.get(), &SelectionManager::selectionChanged, [this] { emitted.append("changed"); });
        QObject::connect(manager.get(), &SelectionManager::selectionCleared, [this] { emitted.append("cleared"); });
        // The kind's number becomes part of the text, so a switch to SpanComponent is recorded as
        // "mode2" and a change of point components as "components1".
        QObject::connect(manager.get(), &SelectionManager::selectionModeChanged,
                         [this](Component mode) { emitted.append("mode" + QByteArray::number(mode)); });
        QObject::connect(manager.get(), &SelectionManager::componentSelectionChanged,
                         [this](Component kind) { emitted.append("components" + QByteArray::number(kind)); });
    }
    // The manager goes first, while the scenes it follows and the lists its signals write to still
    // exist. Resetting g1 again is harmless when a test has already destroyed it.
    void TearDown() override
    {
        manager.reset();
        g1.reset();
        g2.reset();
    }
    // Drops only what was recorded so far and leaves the selection alone. Called after the
    // preparation of a test, it makes the later expectations cover just the step under test.
    void forget()
    {
        reports.clear();
        emitted.clear();
    }
    // A point selection on one node. The graphic id is new each time, as in selectedPoints, so
    // keep the returned set when it has to be compared or applied again.
    SelectionSet pointsOn(Node* node, std::vector<unsigned int> indices)
    {
        return SelectionSet(node, selectedPoints(indices));
    }

    std::unique_ptr<TestScene> g1;
    std::unique_ptr<TestScene> g2;
    QList<Node*> nodes;
    // Short names for the first three entries of nodes; the fourth is reached as nodes[3]. They
    // are not cleared when a test deletes the node they point to.
    Node* a = nullptr;
    Node* b = nullptr;
    Node* c = nullptr;
    std::unique_ptr<SelectionManager> manager;
    // Node reports are kept apart from the other signals, so the order between an entry here and
    // one in emitted is not recorded.
    QList<SelectionManager::SelectionData> reports;
    QList<QByteArray> emitted;
};

TEST_F(SelectionManagerTest, AddModeAppendsOnlyNewNodes)
{
    manager->setSelection(QList<Node*>{a, b}, SelectionReplace);
    forget();
    // b is in both lists and must not be added twice: {a, b} plus {b, c} gives {a, b, c}, with the
    // nodes already selected first and c at the end.
    manager->setSelection(QList<Node*>{b, c}, SelectionAdd);
    EXPECT_EQ(manager->currentNodeSelection(), (QList<Node*>{a, b, c}));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].added, QList<Node*>{c});
    // Compared as sets, since the order of the unchanged nodes is not part of what is expected,
    // unlike that of the selection itself.
    EXPECT_EQ(QSet<Node*>(reports[0].unchanged.begin(), reports[0].unchanged.end()), (QSet<Node*>{a, b}));
    EXPECT_TRUE(reports[0].removed.isEmpty());
    EXPECT_EQ(emitted, QList<QByteArray>{"changed"});
    EXPECT_TRUE(a->isSelected() && b->isSelected() && c->isSelected());
    EXPECT_EQ(manager->firstNode(), a);
}

TEST_F(SelectionManagerTest, RequestsThatChangeNothingEmitNothing)
{
    manager->setSelection(QList<Node*>{a, b}, SelectionReplace);
    forget();
    manager->setSelection(QList<Node*>{a, b}, SelectionReplace);
    // Neither node is selected, so there is nothing to remove. The request after it adds a node
    // that is already there, and the last one sets the mode already in force.
    manager->setSelection(QList<Node*>{c, nodes[3]}, SelectionRemove);
    manager->setSelection(QList<Node*>{a}, SelectionAdd);
    manager->setSelectionMode(PointComponent);
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(emitted.isEmpty());
    // The first clear does empty the selection, so what it emits is forgotten; only the second, on
    // an empty selection, has to stay silent.
    manager->clearSelection();
    forget();
    manager->clearSelection();
    EXPECT_TRUE(emitted.isEmpty());
}

TEST_F(SelectionManagerTest, ToggleSwapsStatesInOneCommit)
{
    manager->setSelection(a, SelectionReplace);
    forget();
    // Each node is switched by its own state: a was selected and goes, b was not and comes. Both
    // must arrive in one report, not as a removal followed by an addition.
    manager->setSelection(QList<Node*>{a, b}, SelectionToggle);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].added, QList<Node*>{b});
    EXPECT_EQ(reports[0].removed, QList<Node*>{a});
    EXPECT_EQ(manager->currentNodeSelection(), QList<Node*>{b});
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
}

TEST_F(SelectionManagerTest, NodeLeavingTheGraphIsReportedRemoved)
{
    manager->setSelection(QList<Node*>{a, b}, SelectionReplace);
    forget();
    // Nothing is asked of the manager here: it has to learn of the removal from the scene it
    // follows.
    g1->removeNode(b);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].removed, QList<Node*>{b});
    EXPECT_EQ(manager->currentNodeSelection(), QList<Node*>{a});
    // Once removed, the node is the test's to delete. It is kept until the report naming it has
    // been checked.
    delete b;
}

TEST_F(SelectionManagerTest, IdsThatResolveToNothingAreSkipped)
{
    // The random id belongs to no node and drops out, while the valid id beside it still takes
    // effect.
    manager->setSelection(QList<QUuid>{QUuid::createUuid(), c->uniqueId()}, SelectionReplace);
    EXPECT_EQ(manager->currentNodeSelection(), QList<Node*>{c});
    // With no active graph there is nowhere to look an id up, so even the id of an existing node
    // selects nothing.
    manager->activeGraphChanged(nullptr, g1.get());
    manager->setSelection(QList<QUuid>{c->uniqueId()}, SelectionReplace);
    EXPECT_TRUE(manager->currentNodeSelection().isEmpty());
}

TEST_F(SelectionManagerTest, ComponentMaskSurvivesDeselectionAndReturns)
{
    const SelectionSet picked = pointsOn(a, {2, 3});
    manager->setComponentSelection(picked, SelectionReplace);
    EXPECT_EQ(manager->currentSelection().maskHash().value(a->uniqueId()), picked.maskHash().value(a->uniqueId()));
    // Replacing the selection makes a leave it, and that is when its mask is stored. The mask is
    // then read back twice: from the store while a is not selected, and from the selection once a
    // plain node request has selected a again.
    manager->setSelection(b, SelectionReplace);
    EXPECT_EQ(manager->retrieveComponentSelection(a, PointComponent), picked.maskHash().value(a->uniqueId()));
    manager->setSelection(a, SelectionReplace);
    EXPECT_EQ(manager->currentSelection().maskHash().value(a->uniqueId()), picked.maskHash().value(a->uniqueId()));
}

TEST_F(SelectionManagerTest, OptionOneDoesNotStoreTheLeavingMask)
{
    const SelectionSet first = pointsOn(a, {1});
    manager->setComponentSelection(first, SelectionReplace);
    manager->setSelection(b, SelectionReplace);
    // From here a carries {5, 6} in the selection while the store still holds {1} from its first
    // departure. Leaving with DoNotStoreComponents drops {5, 6}, so selecting a again brings {1}
    // back.
    manager->setComponentSelection(pointsOn(a, {5, 6}), SelectionReplace);
    manager->setSelection(b, SelectionReplace, SelectionManager::DoNotStoreComponents);
    // Only what was stored before comes back.
    manager->setSelection(a, SelectionReplace);
    EXPECT_EQ(manager->currentSelection().maskHash().value(a->uniqueId()), first.maskHash().value(a->uniqueId()));
}

TEST_F(SelectionManagerTest, ComponentSelectionOfAnotherKindSwitchesTheMode)
{
    manager->setSelection(a, SelectionReplace);
    forget();
    // The mask is of span kind while the manager is in point mode, and it is for a node not yet
    // selected. One request therefore has to change the mode, replace a by b and keep the given
    // spans.
    const SelectionSet spans(b, selectedPoints({0}, SpanComponent));
    manager->setComponentSelection(spans, SelectionReplace);
    EXPECT_EQ(manager->selectionMode(), SpanComponent);
    EXPECT_EQ(manager->currentSelection().type(), SpanComponent);
    EXPECT_EQ(manager->currentSelection().nodes(), QList<QUuid>{b->uniqueId()});
    // The new node keeps the spans it was given.
    EXPECT_EQ(manager->currentSelection(), spans);
    EXPECT_TRUE(emitted.contains("mode2"));
    EXPECT_EQ(emitted.indexOf("components2"), emitted.indexOf("mode2") - 1);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].removed, QList<Node*>{a});
}

TEST_F(SelectionManagerTest, ComponentMergeModes)
{
    manager->setComponentSelection(pointsOn(a, {1, 2}), SelectionReplace);
    const GraphicMask before = manager->currentSelection().maskHash().value(a->uniqueId());
    // Removing what is there and adding it back gives the same selection count.
    GraphicMask removal = before;
    manager->setComponentSelection(SelectionSet(a, removal), SelectionRemove);
    // Removing all the points leaves the entry in place with a count of 0. The counts then go from
    // 0 to 2 on adding and back to 0 on toggling, as both points are selected by then.
    EXPECT_EQ(manager->currentSelection().maskHash().value(a->uniqueId()).masks.at(0).selectionCount(), 0u);
    manager->setComponentSelection(SelectionSet(a, removal), SelectionAdd);
    EXPECT_EQ(manager->currentSelection().maskHash().value(a->uniqueId()).masks.at(0).selectionCount(), 2u);
    manager->setComponentSelection(SelectionSet(a, removal), SelectionToggle);
    EXPECT_EQ(manager->currentSelection().maskHash().value(a->uniqueId()).masks.at(0).selectionCount(), 0u);
}

TEST_F(SelectionManagerTest, MaskOnlyChangeReportsNoNodes)
{
    manager->setComponentSelection(pointsOn(a, {1}), SelectionReplace);
    forget();
    // The node is already selected, so only its mask grows. The selection and component signals
    // are sent, in that order, but there is no node report.
    manager->setComponentSelection(pointsOn(a, {4}), SelectionAdd);
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(emitted, (QList<QByteArray>{"changed", "components1"}));
    EXPECT_EQ(manager->currentNodeSelection(), QList<Node*>{a});
}

TEST_F(SelectionManagerTest, StoringTakesTheModeForAMaskWithoutKindAndKeepsOnlyComponentKinds)
{
    QList<Component> stored;
    QObject::connect(manager.get(), &SelectionManager::componentStored,
                     [&stored](Node*, Component kind) { stored.append(kind); });
    GraphicMask untyped = selectedPoints({2});
    // With the kind set to 0 the manager has to supply its own mode, here PointComponent, both in
    // the signal and as the kind the mask is stored under.
    untyped.component = Component(0);
    manager->storeComponentSelection(c, untyped);
    GraphicMask layers = selectedPoints({2}, LayerComponent);
    manager->storeComponentSelection(c, layers);
    // Both calls are announced, the layer one too, although the layer mask cannot be retrieved
    // afterwards. The signal alone is thus no sign that a mask was kept.
    EXPECT_EQ(stored, (QList<Component>{PointComponent, LayerComponent}));
    EXPECT_EQ(manager->retrieveComponentSelection(c, PointComponent).masks.size(), 1u);
    // Layer selections are not remembered per node.
    EXPECT_TRUE(manager->retrieveComponentSelection(c, LayerComponent).masks.empty());
}

TEST_F(SelectionManagerTest, ClearComponentSelectionKeepsTheNodes)
{
    manager->setComponentSelection(pointsOn(a, {1}), SelectionReplace);
    forget();
    manager->clearComponentSelection();
    EXPECT_EQ(manager->currentNodeSelection(), QList<Node*>{a});
    // Looking up a missing key gives a default mask, so this holds whether the node's entry is
    // gone or merely empty.
    EXPECT_TRUE(manager->currentSelection().maskHash().value(a->uniqueId()).masks.empty());
    EXPECT_EQ(emitted, (QList<QByteArray>{"changed", "components1"}));
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(SelectionManagerTest, StoringAMaskUpdatesTheSelectedNode)
{
    manager->setSelection(a, SelectionReplace);
    QList<Component> stored;
    QObject::connect(manager.get(), &SelectionManager::componentStored,
                     [&stored](Node*, Component kind) { stored.append(kind); });
    forget();
    const GraphicMask mask = selectedPoints({4});
    manager->storeComponentSelection(a, mask);
    EXPECT_EQ(stored, QList<Component>{PointComponent});
    EXPECT_EQ(manager->currentSelection().maskHash().value(a->uniqueId()), mask);
    // Storing a mask for a selected node changes the current selection, yet only the component
    // signal is expected, without "changed". Storing the equal mask again sends neither.
    EXPECT_EQ(emitted, QList<QByteArray>{"components1"});
    forget();
    manager->storeComponentSelection(a, mask);
    EXPECT_TRUE(emitted.isEmpty());
    // When nothing is stored, the answer is an empty mask that already carries the kind asked for,
    // so a caller can rely on its component field.
    EXPECT_EQ(manager->retrieveComponentSelection(b, SegmentComponent).component, SegmentComponent);
    EXPECT_TRUE(manager->retrieveComponentSelection(b, SegmentComponent).masks.empty());
    // Kind 0 asks for the current mode, so this finds the point mask stored above.
    EXPECT_EQ(manager->retrieveComponentSelection(a, Component(0)), mask);
}

// A node stores what it produced after each evaluation; evaluating again
// with the same result must not take back a selection the user made since,
// while a new result still replaces it.
TEST_F(SelectionManagerTest, ANodeStoringTheSameMaskAgainLeavesTheUsersSelection)
{
    manager->setSelection(a, SelectionReplace);
    const GraphicMask produced = selectedPoints({4});
    manager->storeComponentSelection(a, produced);
    manager->setComponentSelection(pointsOn(a, {1}), SelectionReplace);
    // While a is selected, this gives the user's mask {1} and not the stored result {4}. The
    // assertion that the two differ keeps the checks below from passing for no reason.
    const GraphicMask chosen = manager->retrieveComponentSelection(a, PointComponent);
    ASSERT_NE(chosen, produced);

    // The mask {4} differs from the current {1} and must still be ignored. What counts is whether
    // it equals the node's previous result, not whether it equals the present selection.
    manager->storeComponentSelection(a, produced);
    EXPECT_EQ(manager->retrieveComponentSelection(a, PointComponent), chosen);
    EXPECT_EQ(manager->currentSelection().maskHash().value(a->uniqueId()), chosen);

    // {2} is not what the node produced last time, so it replaces the user's {1} in both places.
    const GraphicMask changed = selectedPoints({2});
    manager->storeComponentSelection(a, changed);
    EXPECT_EQ(manager->retrieveComponentSelection(a, PointComponent), changed);
    EXPECT_EQ(manager->currentSelection().maskHash().value(a->uniqueId()), changed);
}

TEST_F(SelectionManagerTest, SwitchingGraphsRestoresTheSelection)
{
    manager->setComponentSelection(pointsOn(a, {3}), SelectionReplace);
    // The selection now holds one node with a mask and one added without, so the comparison after
    // the return covers both kinds of entry.
    manager->setSelection(b, SelectionAdd);
    const SelectionSet before = manager->currentSelection();
    auto* other = new DrawNode;
    g2->insertNode(other);
    // The graph switched to comes first and the one being left second. The selection of g1 is set
    // aside and its nodes lose their selected state.
    manager->activeGraphChanged(g2.get(), g1.get());
    EXPECT_TRUE(manager->currentNodeSelection().isEmpty());
    EXPECT_FALSE(a->isSelected());
    // Gives g2 a selection of its own, so that the return to g1 has something to replace and not
    // just an empty set to fill.
    manager->setSelection(other, SelectionReplace);
    forget();
    manager->activeGraphChanged(g1.get(), g2.get());
    EXPECT_EQ(manager->currentSelection(), before);
    ASSERT_FALSE(reports.isEmpty());
    // Only the last report is read, since the switch may report the departure of the other graph's
    // node before it.
    const SelectionManager::SelectionData& restored = reports.last();
    EXPECT_EQ(QSet<Node*>(restored.added.begin(), restored.added.end()), (QSet<Node*>{a, b}));
    EXPECT_EQ(emitted.mid(emitted.size() - 2), (QList<QByteArray>{"changed", "components1"}));
    EXPECT_TRUE(a->isSelected());
}

TEST_F(SelectionManagerTest, NodeBornWhereADeletedOneLivedGetsNoStaleMask)
{
    manager->setComponentSelection(pointsOn(nodes[3], {1, 2, 3}), SelectionReplace);
    // Deselecting the node puts its mask into the store, which is the entry that must not outlive
    // the node.
    manager->setSelection(b, SelectionReplace);
    Node* gone = nodes[3];
    g1->removeNode(gone);
    delete gone;
    // The allocator is free to hand out the same address again; whatever it
    // gives, nothing stored for the old node may show.
    for (int i = 0; i < 8; ++i) {
        auto* fresh = new DrawNode;
        g1->insertNode(fresh);
        EXPECT_TRUE(manager->retrieveComponentSelection(fresh, PointComponent).masks.empty());
    }
}

TEST_F(SelectionManagerTest, DestroyedGraphLeavesNoSavedSet)
{
    manager->setSelection(a, SelectionReplace);
    // Leaving g1 saves its selection, and g1 is then destroyed while it is not active, so the
    // saved set has to go without a further switch.
    manager->activeGraphChanged(g2.get(), g1.get());
    g1.reset();
    // A new scene may reuse the address; it must not inherit the set.
    for (int i = 0; i < 4; ++i) {
        auto fresh = std::make_unique<TestScene>();
        fresh->initGraph(8, 8, RGBA8);
        manager->activeGraphChanged(fresh.get(), g2.get());
        EXPECT_EQ(manager->currentSelection().nodeCount(), 0);
        // The manager leaves the scene before the end of the round destroys it. The next round may
        // then be given the same address, which is the case under test.
        manager->activeGraphChanged(g2.get(), fresh.get());
    }
}

TEST_F(SelectionManagerTest, TemporarySelectionEndsWithTheEarlierOneBack)
{
    manager->setComponentSelection(pointsOn(a, {1}), SelectionReplace);
    const SelectionSet earlier = manager->currentSelection();
    QList<QByteArray> phases;
    QObject::connect(manager.get(), &SelectionManager::temporarySelectionWillBegin, [&] { phases.append("will"); });
    QObject::connect(manager.get(), &SelectionManager::temporarySelectionDidBegin, [&] { phases.append("did"); });
    QObject::connect(manager.get(), &SelectionManager::temporarySelectionDidEnd, [&] { phases.append("end"); });
    QObject::connect(manager.get(), &SelectionManager::temporarySelectionDidCancel, [&] { phases.append("cancel"); });
    const SelectionSet temporary = pointsOn(b, {7});
    manager->beginTemporarySelection(temporary);
    EXPECT_TRUE(manager->temporarySelectionActive());
    EXPECT_EQ(manager->currentSelection(), temporary);
    // The call answers with the temporary set and puts the earlier selection back, so the caller
    // must keep the answer to know what was picked.
    const SelectionSet answer = manager->endTemporarySelection();
    EXPECT_EQ(answer, temporary);
    EXPECT_EQ(manager->currentSelection(), earlier);
    EXPECT_EQ(phases, (QList<QByteArray>{"will", "did", "end"}));
    // Without a temporary selection there is nothing to return, and type 0 is how a caller can
    // tell.
    EXPECT_EQ(manager->endTemporarySelection().type(), 0);

    // Any node request cancels a temporary selection first.
    manager->beginTemporarySelection(temporary);
    // The cancel comes before the request is applied, so c is added to the earlier {a} and not to
    // the temporary {b}.
    manager->setSelection(c, SelectionAdd);
    EXPECT_FALSE(manager->temporarySelectionActive());
    EXPECT_TRUE(phases.endsWith("cancel"));
    EXPECT_TRUE(manager->currentSelection().contains(a));
    EXPECT_TRUE(manager->currentSelection().contains(c));
}

// The selection given back after a temporary one, ended or cancelled,
// lists its nodes in their order of before: the set it is kept in has no
// order of its own.
TEST_F(SelectionManagerTest, TheSelectionBackAfterATemporaryOneKeepsItsOrder)
{
    // Makes 28 nodes in all, enough that a container without order is unlikely to give them back
    // in the right order by chance.
    for (int i = 0; i < 24; ++i) {
        nodes.append(new DrawNode);
        g1->insertNode(nodes.last());
    }
    QList<Node*> order = nodes;
    std::reverse(order.begin(), order.end());
    // With two entries swapped, the list is neither the order of insertion nor its exact reverse,
    // so restoring either of those would fail.
    std::swap(order[3], order[17]);
    for (bool cancel : {false, true}) {
        manager->setSelection(order, SelectionReplace);
        ASSERT_EQ(manager->currentNodeSelection(), order);
        // The temporary node also belongs to the earlier selection, and it must come back at its
        // old place there, not at the front or the end.
        manager->beginTemporarySelection(pointsOn(nodes[5], {1}));
        if (cancel)
            manager->cancelTemporarySelection();
        else
            manager->endTemporarySelection();
        EXPECT_EQ(manager->currentNodeSelection(), order) << (cancel ? "cancelled" : "ended");
    }
}

// Whether the manager lists a node answers as a search of its node list,
// through requests of every mode, temporary selections, graph switches and
// nodes leaving the graph.
TEST_F(SelectionManagerTest, ListsNodeAnswersAsTheListDoes)
{
    for (int i = 0; i < 12; ++i) {
        nodes.append(new DrawNode);
        g1->insertNode(nodes.last());
    }
    auto* other = new DrawNode;
    g2->insertNode(other);
    // The fixed seed repeats the same sequence on every run, so a failing step number can be
    // reached again.
    std::mt19937 random(7);
    // Gives zero to four nodes, and the same one may come twice, so empty requests and duplicates
    // are covered as well.
    auto pickSome = [&] {
        QList<Node*> some;
        const int count = int(random() % 5);
        for (int i = 0; i < count && !nodes.isEmpty(); ++i)
            some.append(nodes.at(int(random() % unsigned(nodes.size()))));
        return some;
    };
    // Asks about each remaining node, one of the other graph and null. Deleted nodes have left the
    // list and are never passed. A failed assertion leaves only this lambda, so the steps after it
    // still run.
    auto check = [&](int step) {
        QList<Node*> asked = nodes;
        asked << other << nullptr;
        for (Node* n : asked)
            ASSERT_EQ(manager->listsNode(n), manager->currentNodeSelection().contains(n)) << "step " << step;
    };
    const SelectionMode modes[] = {SelectionReplace, SelectionAdd, SelectionRemove, SelectionToggle};
    Graph* active = g1.get();
    for (int step = 0; step < 300; ++step) {
        // Of the twelve values, 0 to 6 make a node request, 7 clears, 8 begins a temporary
        // selection, 9 switches graphs and 10 or 11 removes a node.
        const unsigned what = random() % 12;
        if (what < 7) {
            manager->setSelection(pickSome(), modes[random() % 4]);
        } else if (what < 8) {
            manager->clearSelection();
        } else if (what < 9 && !nodes.isEmpty()) {
            manager->beginTemporarySelection(pointsOn(nodes.at(int(random() % unsigned(nodes.size()))), {1}));
            // In about half of the cases the temporary selection is left open, so that the next
            // step, whatever it is, meets it still active.
            if (random() % 2)
                manager->endTemporarySelection();
        } else if (what < 10) {
            Graph* next = active == g1.get() ? static_cast<Graph*>(g2.get()) : static_cast<Graph*>(g1.get());
            manager->activeGraphChanged(next, active);
            // Has to follow each switch, because the next one passes it as the graph being left.
            active = next;
        } else if (nodes.size() > 4) {
            // Taken from the list before it is deleted, so that neither pickSome nor check can
            // meet it again. The node leaves g1 even while g2 is active, and removals stop at four
            // nodes so that there is always something to pick.
            Node* gone = nodes.takeAt(int(random() % unsigned(nodes.size())));
            g1->removeNode(gone);
            delete gone;
        }
        check(step);
        manager->listsNode(nullptr); // asked again with no change between
        check(step);
    }
}

TEST_F(SelectionManagerTest, PixelSelectionEventIsForwarded)
{
    int raster = 0;
    QObject::connect(manager.get(), &SelectionManager::rasterSelectionChanged, [&raster] { ++raster; });
    // One event from the active scene gives both the raster signal and the general "changed", with
    // no node touched.
    g1->dispatchEvent(PixelSelectionChanged, nullptr, nullptr);
    EXPECT_EQ(raster, 1);
    EXPECT_EQ(emitted, QList<QByteArray>{"changed"});
    // The same event from a scene that is not active must not be passed on, so the count stays at
    // 1.
    g2->dispatchEvent(PixelSelectionChanged, nullptr, nullptr);
    EXPECT_EQ(raster, 1);
}

TEST_F(SelectionManagerTest, NoActiveGraphCommitsNothing)
{
    manager->activeGraphChanged(nullptr, g1.get());
    forget();
    manager->setSelection(a, SelectionReplace);
    // Unlike a request that changes nothing in an active graph, this one does send a report, but
    // with no node added.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].added.isEmpty());
    EXPECT_TRUE(manager->currentNodeSelection().isEmpty());
}

// A node leaving the graph changes the selection only when it was
// selected; either way a temporary selection ends, as any node request
// ends it.
struct RemovalCase {
    // Whether the node taken out is one of the selected ones (c) or not (b).
    bool selected;
    // Whether a temporary selection is open when the node is taken out.
    bool temporary;
};

class SelectionRemovalTest : public SelectionManagerTest, public ::testing::WithParamInterface<RemovalCase>
{
};

TEST_P(SelectionRemovalTest, OnlyASelectedNodeChangesTheSelection)
{
    manager->setSelection(QList<Node*>{a, c}, SelectionReplace);
    Node* gone = GetParam().selected ? c : b;
    // The temporary set holds a fourth node, which is neither the one removed nor part of the
    // earlier selection. The list expected at the end can therefore only come from the earlier
    // one.
    if (GetParam().temporary)
        manager->beginTemporarySelection(pointsOn(nodes[3], {2}));
    forget();
    g1->removeNode(gone);
    EXPECT_FALSE(manager->temporarySelectionActive());
    // With a temporary selection open, {a, c} has to come back before the removal is applied.
    // Removing c then leaves {a}, and removing b leaves both.
    const QList<Node*> left = GetParam().selected ? QList<Node*>{a} : QList<Node*>{a, c};
    EXPECT_EQ(manager->currentNodeSelection(), left);
    if (GetParam().selected) {
        ASSERT_FALSE(reports.isEmpty());
        // The last report is the one to read, as the end of a temporary selection can send its own
        // before it.
        EXPECT_EQ(reports.last().removed, QList<Node*>{gone});
    } else if (!GetParam().temporary) {
        EXPECT_TRUE(reports.isEmpty());
        EXPECT_TRUE(emitted.isEmpty());
    }
    delete gone;
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectionRemovalTest,
                         ::testing::Values(RemovalCase{true, false}, RemovalCase{false, false},
                                           RemovalCase{true, true}, RemovalCase{false, true}));

} // namespace selection_manager_test
} // namespace krel::test
