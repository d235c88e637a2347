// Duplicating, grouping, moving and deleting nodes and finding related
// layers: which nodes are copied or removed and in what order, links that
// the copies keep, the group's place in the tree, bolts in a deletion, and
// each recorded step undone and redone byte for byte.

#include "tests/studio/commands/graph_edit_fixture.h"

#include "studio/commands/create_node_undo.h"
#include "studio/commands/delete_bolt_undo.h"
#include "studio/commands/delete_node_undo.h"
#include "studio/commands/layer_order_undo.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/graph/undo_stack.h"

#include <QSet>

#include <algorithm>
#include <memory>
#include <random>

namespace krel::test {
namespace graph_edit_structure_test {

class Structure : public ::testing::Test
{
protected:
    Scene* scene() const { return f.scene(); }
    QList<Node*> members() const { return f.scene()->nodes(); }
    static QVector<GraphAddress> addresses(const QList<Node*>& nodes)
    {
        QVector<GraphAddress> out;
        for (Node* n : nodes)
            out.append(n->address());
        return out;
    }
    Undo* top() const { return f.undo.index() > 0 ? f.undo.undoAtIndex(f.undo.index() - 1) : nullptr; }

    EditFixture f;
};

// L holds A and B and a child layer C holding X.
struct Family
{
    explicit Family(EditFixture& f)
    {
        l = f.layer(QStringLiteral("L"));
        a = f.draw(l, QStringLiteral("A"));
        b = f.draw(l, QStringLiteral("B"));
        c = f.layer(QStringLiteral("C"));
        c->setParentLayer(l, 0);
        x = f.draw(c, QStringLiteral("X"));
    }
    krel::Layer* l;
    krel::Layer* c;
    Node* a;
    Node* b;
    Node* x;
};

TEST_F(Structure, DeletingALayerAndOneOfItsNodesRecordsTheFamilyChildrenFirst)
{
    Family fam(f);
    Node* outside = f.draw(f.layer(QStringLiteral("Other")), QStringLiteral("Outside"));
    const QByteArray before = f.settledRecord();
    const QVector<GraphAddress> expected = addresses({fam.c, fam.x, fam.l, fam.b, fam.a});

    GraphUtils::deleteNodes({fam.b, fam.l});
    auto* record = dynamic_cast<DeleteNodeUndo*>(top());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->nodes(), expected) << "C, X, L, B, A; B once";
    EXPECT_EQ(members().size(), 2) << "the other layer and its node stay";
    EXPECT_TRUE(members().contains(outside));
    f.expectRoundTrip(before, f.record());
}

TEST_F(Structure, LayersAreDeletedInTreeOrderWhateverTheListOrder)
{
    krel::Layer* first = f.layer(QStringLiteral("First"));
    krel::Layer* second = f.layer(QStringLiteral("Second"));
    krel::Layer* inner = f.layer(QStringLiteral("Inner"));
    inner->setParentLayer(second, 0);
    // The list runs against the tree; the tree decides: each root's family
    // in root order, reversed.
    QList<Node*> order = {inner, first, second};
    std::sort(order.begin(), order.end(), [](Node* x, Node* y) { return x->name() > y->name(); });
    QList<Node*> expected;
    krel::Layer* roots[2] = {scene()->rootLayerAtIndex(0), scene()->rootLayerAtIndex(1)};
    for (krel::Layer* root : roots)
        krel::Layer::layerFamilyWithNodes(root, expected);
    std::reverse(expected.begin(), expected.end());
    const QVector<GraphAddress> want = addresses(expected);
    const QByteArray before = f.settledRecord();
    GraphUtils::deleteNodes(order);
    auto* record = dynamic_cast<DeleteNodeUndo*>(top());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->nodes(), want);
    EXPECT_TRUE(members().isEmpty());
    f.expectRoundTrip(before, f.record());
}

TEST_F(Structure, BoltsInTheListGetTheirOwnRecordAfterTheNodes)
{
    krel::Layer* keep = f.layer(QStringLiteral("Keep"));
    krel::Layer* gone = f.layer(QStringLiteral("Gone"));
    Node* node = f.draw(keep, QStringLiteral("Node"));
    const QList<Bolt*> kept = GraphUtils::addBoltToScene(EditBoltKind, {keep});
    const QList<Bolt*> dropped = GraphUtils::addBoltToScene(EditBoltKind, {gone});
    ASSERT_EQ(kept.size(), 1);
    ASSERT_EQ(dropped.size(), 1);
    const QByteArray before = f.settledRecord();
    const int stack = f.undo.size();
    // The listed layer's family, then the listed node, reversed.
    const QVector<GraphAddress> deletedNodes = addresses({node, gone});

    f.undo.startGroup(QStringLiteral("Delete"));
    GraphUtils::deleteNodes({kept.first(), node, gone, dropped.first()});
    f.undo.endGroup();
    ASSERT_EQ(f.undo.size(), stack + 1);
    auto* group = dynamic_cast<UndoGroup*>(top());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->count(), 2);
    auto* nodes = dynamic_cast<DeleteNodeUndo*>(group->at(0));
    auto* bolts = dynamic_cast<DeleteBoltUndo*>(group->at(1));
    ASSERT_NE(nodes, nullptr);
    ASSERT_NE(bolts, nullptr) << "the bolt record follows the node record";
    EXPECT_EQ(nodes->nodes(), deletedNodes) << "no bolt among the nodes";
    EXPECT_EQ(bolts->layers(), QVector<GraphAddress>{keep->address()})
        << "the bolt of a deleted layer goes with its layer";
    EXPECT_TRUE(keep->bolts().isEmpty());
    EXPECT_EQ(members(), QList<Node*>{keep});
    f.expectRoundTrip(before, f.record());
}

TEST_F(Structure, ABoltAloneIsTakenOffWithABoltRecordOnly)
{
    krel::Layer* keep = f.layer(QStringLiteral("Keep"));
    const QList<Bolt*> bolts = GraphUtils::addBoltToScene(EditBoltKind, {keep});
    const QByteArray before = f.settledRecord();
    GraphUtils::deleteNodes({bolts.first()});
    EXPECT_NE(dynamic_cast<DeleteBoltUndo*>(top()), nullptr);
    EXPECT_TRUE(keep->bolts().isEmpty());
    f.expectRoundTrip(before, f.record());
}

TEST_F(Structure, DeletingNothingRecordsNothing)
{
    GraphUtils::deleteNodes({});
    EXPECT_EQ(f.undo.size(), 0);
}

TEST_F(Structure, GroupingThreeLayersOneNestedGroupsTheTwoOuterOnes)
{
    krel::Layer* a = f.layer(QStringLiteral("A"));
    krel::Layer* b = f.layer(QStringLiteral("B"));
    krel::Layer* inner = f.layer(QStringLiteral("Inner"));
    inner->setParentLayer(a, 0);
    Node* nodeOfB = f.draw(b, QStringLiteral("NodeOfB"));
    // B was made after A, so it stands in front of A among the roots.
    ASSERT_LT(b->index(), a->index());
    const QByteArray before = f.settledRecord();

    krel::Layer* group = GraphUtils::groupNodes({inner, nodeOfB, a});
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->name(), QStringLiteral("Group"));
    EXPECT_EQ(group->parentLayer(), nullptr);
    EXPECT_EQ(group->children(), (QVector<krel::Layer*>{b, a})) << "by their former index";
    EXPECT_EQ(inner->parentLayer(), a);
    EXPECT_EQ(scene()->rootLayers(), QVector<krel::Layer*>{group});
    auto* step = dynamic_cast<UndoGroup*>(top());
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->name(), QStringLiteral("Group"));
    ASSERT_EQ(step->count(), 2);
    EXPECT_NE(dynamic_cast<CreateNodeUndo*>(step->at(0)), nullptr);
    EXPECT_NE(dynamic_cast<LayerOrderUndo*>(step->at(1)), nullptr);
    f.expectRoundTrip(before, f.record());
    f.undo.undo();
    EXPECT_EQ(a->parentLayer(), nullptr);
    EXPECT_EQ(scene()->rootLayers(), (QVector<krel::Layer*>{b, a})) << "back under their old parents";
}

TEST_F(Structure, GroupingTheSelectionAndGroupingNothing)
{
    krel::Layer* a = f.layer(QStringLiteral("A"));
    f.select({a});
    krel::Layer* group = GraphUtils::groupNodes();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(a->parentLayer(), group);

    const QByteArray before = f.record();
    krel::Layer* empty = GraphUtils::groupNodes({});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->childCount(), 0);
    EXPECT_EQ(top()->name(), QStringLiteral("Group"));
    f.expectRoundTrip(before, f.record());
}

TEST_F(Structure, WithoutAnActiveSceneGroupingMakesNothing)
{
    krel::Layer* a = f.layer(QStringLiteral("A"));
    f.sessions.projectWillCloseSlot(f.project.project.get());
    const int count = members().size();
    EXPECT_EQ(GraphUtils::groupNodes({a}), nullptr);
    EXPECT_EQ(members().size(), count);
    EXPECT_EQ(f.undo.size(), 0);
}

// Grouping many layers against linking them to a group one at a time, on
// seeded trees of layers, some holding drawn nodes linked across layers:
// the same member order, sort indices and layer tree, and undo and redo
// give the records back byte for byte.
class GroupingMany : public ::testing::TestWithParam<unsigned>
{
};

// Each member by name with its sort index, then each layer's parent, index
// and children, then the root layers.
QStringList sceneState(Scene* scene)
{
    QStringList out;
    for (Node* n : scene->nodes())
        out << QStringLiteral("%1@%2").arg(n->name()).arg(n->sortIndex());
    for (Node* n : scene->nodes()) {
        auto* layer = dynamic_cast<krel::Layer*>(n);
        if (!layer)
            continue;
        QStringList children;
        for (krel::Layer* child : layer->children())
            children << child->name();
        out << QStringLiteral("%1 under %2 at %3: %4")
                   .arg(layer->name(), layer->parentLayer() ? layer->parentLayer()->name() : QStringLiteral("-"))
                   .arg(layer->index())
                   .arg(children.join(QLatin1Char(',')));
    }
    QStringList roots;
    for (krel::Layer* root : scene->rootLayers())
        roots << root->name();
    out << roots.join(QLatin1Char(','));
    return out;
}

// An id as a record holds it.
QByteArray idBytes(const QUuid& id)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << id;
    return bytes;
}

// The ids of a node's ports as a record holds them.
QList<QByteArray> portIds(Node* node)
{
    QList<QByteArray> out;
    for (const QVector<Port*>& ports : {node->dataPorts(), node->parameterPorts()})
        for (Port* port : ports)
            out.append(idBytes(port->uniqueId()));
    return out;
}

// A scene of `count` layers, one in `nestOdds` put under an earlier one at
// a random place, about half of them drawing a node, the drawn nodes linked
// at random.
struct RandomLayers
{
    QList<krel::Layer*> layers;
    QList<Node*> drawn;
};

RandomLayers randomLayers(EditFixture& f, std::mt19937& rng, int count, unsigned nestOdds)
{
    RandomLayers out;
    for (int i = 0; i < count; ++i) {
        krel::Layer* layer = f.layer(QStringLiteral("L%1").arg(i));
        if (i > 0 && rng() % nestOdds == 0) {
            krel::Layer* parent = out.layers.at(int(rng() % unsigned(i)));
            layer->setParentLayer(parent, int(rng() % unsigned(parent->childCount() + 1)));
        }
        out.layers.append(layer);
        if (rng() % 2 == 0)
            out.drawn.append(f.draw(layer, QStringLiteral("N%1").arg(i)));
    }
    const QList<Node*>& drawn = out.drawn;
    for (int k = 0; drawn.size() > 1 && k < drawn.size(); ++k)
        f.link(drawn.at(int(rng() % unsigned(drawn.size()))), drawn.at(int(rng() % unsigned(drawn.size()))));
    return out;
}

// `take` random picks of the layers, each layer kept once.
QList<Node*> chooseLayers(std::mt19937& rng, const QList<krel::Layer*>& layers, int take)
{
    QList<Node*> chosen;
    for (int k = 0; k < take; ++k) {
        krel::Layer* layer = layers.at(int(rng() % unsigned(layers.size())));
        if (!chosen.contains(layer))
            chosen.append(layer);
    }
    return chosen;
}

TEST_P(GroupingMany, EndsAsLinkingOneAtATime)
{
    std::mt19937 rng(GetParam());
    for (int round = 0; round < 6; ++round) {
        EditFixture f;
        const int count = 8 + int(rng() % 40);
        const QList<krel::Layer*> layers = randomLayers(f, rng, count, 3).layers;
        QList<Node*> chosen;
        for (krel::Layer* layer : qAsConst(layers))
            if (rng() % 3 != 0)
                chosen.append(layer);
        if (chosen.isEmpty())
            chosen.append(layers.first());
        // The outermost chosen layers, which grouping takes.
        QList<krel::Layer*> outer;
        for (Node* n : qAsConst(chosen)) {
            auto* layer = static_cast<krel::Layer*>(n);
            const bool nested = std::any_of(chosen.begin(), chosen.end(), [layer](Node* other) {
                return other != layer && layer->hasParentLayer(static_cast<krel::Layer*>(other));
            });
            if (!nested)
                outer.append(layer);
        }

        const QByteArray before = f.settledRecord();
        krel::Layer* grouping = GraphUtils::groupNodes(chosen);
        ASSERT_NE(grouping, nullptr);
        const QUuid groupId = grouping->uniqueId();
        const QList<QByteArray> groupPorts = portIds(grouping);
        const QStringList grouped = sceneState(f.scene());
        const QByteArray groupedRecord = f.record();
        f.expectRoundTrip(before, groupedRecord);
        ASSERT_EQ(sceneState(f.scene()), grouped) << "round " << round;
        f.undo.undo();
        ASSERT_EQ(f.record(), before) << "round " << round;
        // Redone and undone again: the layers step behind their siblings
        // and back, and end as they did the first time.
        f.undo.redo();
        ASSERT_EQ(sceneState(f.scene()), grouped) << "round " << round << ", redone";
        ASSERT_EQ(f.record(), groupedRecord) << "round " << round << ", redone";
        f.undo.undo();
        ASSERT_EQ(f.record(), before) << "round " << round << ", undone again";

        // The same group, its layers linked to it one at a time in the
        // order of their indices once the group stands among the roots.
        krel::Layer* group = f.scene()->createLayer(nullptr);
        const QUuid madeId = group->uniqueId();
        group->setUniqueId(groupId);
        group->setName(QStringLiteral("Group"));
        std::stable_sort(outer.begin(), outer.end(),
                         [](const krel::Layer* a, const krel::Layer* b) { return a->index() < b->index(); });
        for (int i = 0; i < outer.size(); ++i)
            outer.at(i)->setParentLayer(group, i);
        EXPECT_EQ(sceneState(f.scene()), grouped) << "round " << round;
        // Byte for byte, but for the ids the new group was made with (its
        // own and its ports'), which its values still name.
        QByteArray record = f.record();
        const QList<QByteArray> ports = portIds(group);
        ASSERT_EQ(ports.size(), groupPorts.size());
        for (int i = 0; i < ports.size(); ++i)
            record.replace(ports.at(i), groupPorts.at(i));
        record.replace(idBytes(madeId), idBytes(groupId));
        EXPECT_EQ(record, groupedRecord) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GroupingMany, ::testing::Values(1u, 2u, 3u, 61u));

// Whether the scene's root list reads as `expected` through every way in:
// the list, the count, each place and each root layer's index.
::testing::AssertionResult rootsRead(Scene* scene, const QVector<krel::Layer*>& expected)
{
    if (scene->rootLayerCount() != expected.size())
        return ::testing::AssertionFailure() << scene->rootLayerCount() << " root layers, not " << expected.size();
    for (int i = 0; i < expected.size(); ++i) {
        if (scene->rootLayerAtIndex(i) != expected.at(i))
            return ::testing::AssertionFailure() << "another layer at root place " << i;
        if (expected.at(i)->index() != i)
            return ::testing::AssertionFailure() << "root layer " << i << " has index " << expected.at(i)->index();
    }
    if (scene->rootLayerAtIndex(expected.size()) || scene->rootLayerAtIndex(-1))
        return ::testing::AssertionFailure() << "a layer past the ends";
    if (scene->rootLayers() != expected)
        return ::testing::AssertionFailure() << "the list differs";
    return ::testing::AssertionSuccess();
}

// Groupings in turn of many root layers in a long root list (more than are
// taken out before the list closes up), some runs from its front or its
// end, some picks at random among layers grouped before and layers under
// others: each ends as linking the layers to the group one at a time with
// the root list read between the links, the root list as the list before
// with the grouped roots taken out and the group in front, undo gives the
// step before back and redo the step.
TEST_P(GroupingMany, ManyRootLayersEndAsLinkingOneAtATime)
{
    std::mt19937 rng(GetParam() + 300);
    EditFixture f;
    QList<krel::Layer*> layers = randomLayers(f, rng, 150 + int(rng() % 100), 7).layers;
    for (int step = 0; step < 8; ++step) {
        const QVector<krel::Layer*> roots = f.scene()->rootLayers();
        QList<Node*> chosen;
        const int take = 18 + int(rng() % 30);
        switch (step % 4) {
        case 0: // from the front
            for (int i = 0; i < take && i < roots.size(); ++i)
                chosen.append(roots.at(i));
            break;
        case 1: // at the end
            for (int i = std::max(0, int(roots.size()) - take); i < roots.size(); ++i)
                chosen.append(roots.at(i));
            break;
        case 2: // every other one from the middle, with the group made last
            for (int i = int(roots.size()) / 3; i < roots.size() && chosen.size() < take; i += 2)
                chosen.append(roots.at(i));
            chosen.append(roots.first());
            break;
        default: // anywhere, nested layers and groups among them
            chosen = chooseLayers(rng, layers, take);
            break;
        }
        QList<krel::Layer*> outer;
        for (Node* n : qAsConst(chosen)) {
            auto* layer = static_cast<krel::Layer*>(n);
            const bool nested = std::any_of(chosen.begin(), chosen.end(), [layer](Node* other) {
                return other != layer && layer->hasParentLayer(static_cast<krel::Layer*>(other));
            });
            if (!nested && !outer.contains(layer))
                outer.append(layer);
        }
        QVector<krel::Layer*> expected;
        for (krel::Layer* root : roots)
            if (!outer.contains(root))
                expected.append(root);

        const QByteArray before = f.settledRecord();
        const QStringList stateBefore = sceneState(f.scene());
        krel::Layer* grouping = GraphUtils::groupNodes(chosen);
        ASSERT_NE(grouping, nullptr) << "step " << step;
        expected.prepend(grouping);
        ASSERT_TRUE(rootsRead(f.scene(), expected)) << "step " << step;
        const QUuid groupId = grouping->uniqueId();
        const QStringList grouped = sceneState(f.scene());
        const QByteArray groupedRecord = f.record();
        f.undo.undo();
        ASSERT_TRUE(rootsRead(f.scene(), roots)) << "step " << step << ", undone";
        ASSERT_EQ(sceneState(f.scene()), stateBefore) << "step " << step << ", undone";
        ASSERT_EQ(f.record(), before) << "step " << step << ", undone";
        f.undo.redo();
        ASSERT_EQ(sceneState(f.scene()), grouped) << "step " << step << ", redone";
        ASSERT_EQ(f.record(), groupedRecord) << "step " << step << ", redone";
        f.undo.undo();
        ASSERT_EQ(f.record(), before) << "step " << step << ", undone again";

        // One at a time, the root list read through after each link.
        krel::Layer* group = f.scene()->createLayer(nullptr);
        group->setUniqueId(groupId);
        group->setName(QStringLiteral("Group"));
        std::stable_sort(outer.begin(), outer.end(),
                         [](const krel::Layer* a, const krel::Layer* b) { return a->index() < b->index(); });
        for (int i = 0; i < outer.size(); ++i) {
            outer.at(i)->setParentLayer(group, i);
            for (krel::Layer* root : f.scene()->rootLayers())
                ASSERT_EQ(f.scene()->rootLayerAtIndex(root->index()), root) << "step " << step << ", link " << i;
        }
        expected.first() = group;
        ASSERT_TRUE(rootsRead(f.scene(), expected)) << "step " << step << ", one at a time";
        ASSERT_EQ(sceneState(f.scene()), grouped) << "step " << step << ", one at a time";
        layers.append(group);
    }
}

// Many groupings one after another on a seeded tree, each of layers far
// apart in the member list, some of them groups made before or layers
// under others: undoing them one by one gives each record and state from
// before its step, and redoing them one by one each from after it.
TEST_P(GroupingMany, StepsUndoneAndRedoneOneByOne)
{
    std::mt19937 rng(GetParam());
    EditFixture f;
    const int count = 60 + int(rng() % 60);
    QList<krel::Layer*> layers = randomLayers(f, rng, count, 5).layers;

    const int steps = 12;
    f.undo.currentStack()->setMaxSize(steps + 4);
    QVector<QByteArray> records{f.settledRecord()};
    QVector<QStringList> states{sceneState(f.scene())};
    for (int step = 0; step < steps; ++step) {
        const int take = 1 + int(rng() % 12);
        const QList<Node*> chosen = chooseLayers(rng, layers, take);
        krel::Layer* group = GraphUtils::groupNodes(chosen);
        ASSERT_NE(group, nullptr) << "step " << step;
        layers.append(group);
        records.append(f.record());
        states.append(sceneState(f.scene()));
        ASSERT_NE(records.at(step + 1), records.at(step)) << "step " << step;
    }
    ASSERT_EQ(f.undo.index(), steps);
    for (int round = 0; round < 2; ++round) {
        for (int step = steps; step-- > 0;) {
            f.undo.undo();
            ASSERT_EQ(states.at(step), sceneState(f.scene())) << "undo of step " << step << ", round " << round;
            ASSERT_EQ(records.at(step), f.record()) << "undo of step " << step << ", round " << round;
        }
        for (int step = 0; step < steps; ++step) {
            f.undo.redo();
            ASSERT_EQ(states.at(step + 1), sceneState(f.scene())) << "redo of step " << step << ", round " << round;
            ASSERT_EQ(records.at(step + 1), f.record()) << "redo of step " << step << ", round " << round;
        }
    }
}

// The scene cache's members, each its node's cache, in the order of the
// nodes' indices, each member of the scene once: what evaluation follows.
::testing::AssertionResult cacheInOrder(EditFixture& f)
{
    auto* cache = dynamic_cast<GraphCache*>(f.caches.cacheForNode(f.scene(), false, true));
    if (!cache)
        return ::testing::AssertionFailure() << "no scene cache";
    const QVector<NodeCache*>& children = cache->nodes();
    QSet<Node*> listed;
    for (int i = 0; i < children.size(); ++i) {
        Node* node = children.at(i)->node();
        if (!node || listed.contains(node))
            return ::testing::AssertionFailure() << "member " << i << " is no node or listed twice";
        listed.insert(node);
        if (i > 0 && children.at(i - 1)->node()->sortIndex() >= node->sortIndex())
            return ::testing::AssertionFailure() << "members " << i - 1 << " and " << i << " out of order";
    }
    const QList<Node*> members = f.scene()->nodes();
    if (listed != QSet<Node*>(members.begin(), members.end()))
        return ::testing::AssertionFailure() << "the cache lists other members than the scene";
    return ::testing::AssertionSuccess();
}

Undo* readBackRecord(Undo* record)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << record;
    }
    QDataStream in(bytes);
    Undo* read = nullptr;
    in >> read;
    EXPECT_EQ(in.status(), QDataStream::Ok);
    EXPECT_TRUE(in.atEnd());
    return read;
}

// Groupings of layers far apart in a long member list, after one another:
// each step's records, written and read back, undo and redo the steps one
// by one to the member order, indices and tree the records made give (a
// record read back does not know which inputs had never been linked, so
// the whole record is compared where the records made undo), and the
// scene's cache keeps its members in the order of their indices through
// the groupings and redos, which place links.
TEST_P(GroupingMany, StepsReadBackUndoAndRedoAsMade)
{
    std::mt19937 rng(GetParam() + 100);
    EditFixture f;
    QList<krel::Layer*> layers = randomLayers(f, rng, 40 + int(rng() % 20), 6).layers;
    const int steps = 5;
    f.undo.currentStack()->setMaxSize(steps + 4);
    QVector<QByteArray> records{f.settledRecord()};
    QVector<QStringList> states{sceneState(f.scene())};
    QVector<QByteArray> structures{structureOf(f.scene())};
    ASSERT_TRUE(cacheInOrder(f));
    for (int step = 0; step < steps; ++step) {
        const int take = 1 + int(rng() % 15);
        const QList<Node*> chosen = chooseLayers(rng, layers, take);
        krel::Layer* group = GraphUtils::groupNodes(chosen);
        ASSERT_NE(group, nullptr) << "step " << step;
        layers.append(group);
        records.append(f.record());
        states.append(sceneState(f.scene()));
        structures.append(structureOf(f.scene()));
        ASSERT_TRUE(cacheInOrder(f)) << "step " << step;
    }
    ASSERT_EQ(f.undo.index(), steps);
    std::vector<std::unique_ptr<Undo>> read;
    for (int step = 0; step < steps; ++step) {
        read.emplace_back(readBackRecord(f.undo.undoAtIndex(step)));
        ASSERT_TRUE(read.back()) << "step " << step;
    }
    for (int round = 0; round < 2; ++round) {
        for (int step = steps; step-- > 0;) {
            read.at(std::size_t(step))->undo();
            ASSERT_EQ(states.at(step), sceneState(f.scene())) << "undo of step " << step << ", round " << round;
            ASSERT_EQ(structures.at(step), structureOf(f.scene())) << "undo of step " << step << ", round " << round;
        }
        for (int step = 0; step < steps; ++step) {
            read.at(std::size_t(step))->redo();
            ASSERT_EQ(states.at(step + 1), sceneState(f.scene())) << "redo of step " << step << ", round " << round;
            ASSERT_EQ(structures.at(step + 1), structureOf(f.scene())) << "redo of step " << step << ", round " << round;
            ASSERT_TRUE(cacheInOrder(f)) << "redo of step " << step << ", round " << round;
        }
    }
    for (int step = steps; step-- > 0;) {
        f.undo.undo();
        ASSERT_EQ(records.at(step), f.record()) << "stack undo of step " << step;
    }
}

// Groupings and their redos while the scene's cache is in a pass: the
// cache holds what the graph tells until the pass ends and then lists its
// members in the order of their indices, as it does after each undo, which
// puts the members' order back.
TEST_P(GroupingMany, StepsMadeDuringAPassLeaveTheCacheInOrder)
{
    std::mt19937 rng(GetParam() + 200);
    EditFixture f;
    QList<krel::Layer*> layers = randomLayers(f, rng, 30 + int(rng() % 20), 6).layers;
    auto* cache = dynamic_cast<GraphCache*>(f.caches.cacheForNode(f.scene(), false, true));
    ASSERT_NE(cache, nullptr);
    const int steps = 4;
    f.undo.currentStack()->setMaxSize(steps + 4);
    for (int step = 0; step < steps; ++step) {
        const int take = 2 + int(rng() % 12);
        const QList<Node*> chosen = chooseLayers(rng, layers, take);
        cache->setIsEvaluating(true);
        krel::Layer* group = GraphUtils::groupNodes(chosen);
        cache->setIsEvaluating(false);
        ASSERT_NE(group, nullptr) << "step " << step;
        layers.append(group);
        ASSERT_TRUE(cacheInOrder(f)) << "step " << step;
    }
    for (int step = steps; step-- > 0;) {
        f.undo.undo();
        ASSERT_TRUE(cacheInOrder(f)) << "undo of step " << step;
    }
    for (int step = 0; step < steps; ++step) {
        cache->setIsEvaluating(true);
        f.undo.redo();
        cache->setIsEvaluating(false);
        ASSERT_TRUE(cacheInOrder(f)) << "redo of step " << step;
    }
}

// One link at a time, each placed on its own: layers made, drawn nodes
// added and linked forward and back, layers moved under others far before
// or after them and back to the root. After each link the scene's cache
// lists its members in the order of their indices, which it works out from
// what the graph says it moved instead of reading every member's index.
class SingleLinks : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(SingleLinks, EachLinkLeavesTheCacheInOrder)
{
    std::mt19937 rng(GetParam());
    EditFixture f;
    QList<krel::Layer*> layers{f.layer(QStringLiteral("L0"))};
    QList<Node*> drawn;
    int checked = 0;
    const auto pick = [&rng](const auto& list) { return list.at(int(rng() % unsigned(list.size()))); };
    for (int step = 0; step < 160; ++step) {
        switch (rng() % 5) {
        case 0:
            layers.append(f.layer(QStringLiteral("L%1").arg(step)));
            break;
        case 1:
            drawn.append(f.draw(pick(layers), QStringLiteral("N%1").arg(step)));
            break;
        case 2:
            if (drawn.size() > 1)
                f.link(pick(drawn), pick(drawn));
            break;
        case 3:
            pick(layers)->setParentLayer(pick(layers), 0);
            break;
        default:
            if (rng() % 2 == 0)
                pick(layers)->setParentLayer(nullptr, 0);
            else
                layers.last()->setParentLayer(layers.first(), 0);
            break;
        }
        // Members made and not linked yet carry the indices they were
        // inserted with until a link numbers them.
        if (f.scene()->numberedMembers() == f.members().size() && f.scene()->numberedMembersTrusted()) {
            ASSERT_TRUE(cacheInOrder(f)) << "step " << step;
            ++checked;
        }
    }
    EXPECT_GT(checked, 40);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SingleLinks, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

TEST_F(Structure, DuplicatingALayerCopiesItsFamilyUnderFreshIds)
{
    Family fam(f);
    const int count = members().size();
    const QByteArray before = f.settledRecord();
    QHash<QUuid, QUuid> ids;
    // A together with its own layer comes once, through the family.
    const QList<Node*> copies = GraphUtils::duplicateNodes({fam.a, fam.l}, &ids, nullptr);
    ASSERT_EQ(copies.size(), 5);
    EXPECT_EQ(members().size(), count + 5);
    EXPECT_EQ(ids.size(), 5);
    QSet<QUuid> fresh;
    for (Node* copy : copies) {
        EXPECT_FALSE(ids.contains(copy->uniqueId()));
        fresh.insert(copy->uniqueId());
    }
    for (Node* original : {static_cast<Node*>(fam.l), static_cast<Node*>(fam.c), fam.a, fam.b, fam.x})
        EXPECT_TRUE(fresh.contains(ids.value(original->uniqueId())));
    auto* copyL = dynamic_cast<krel::Layer*>(f.byId(ids.value(fam.l->uniqueId())));
    auto* copyC = dynamic_cast<krel::Layer*>(f.byId(ids.value(fam.c->uniqueId())));
    ASSERT_NE(copyL, nullptr);
    ASSERT_NE(copyC, nullptr);
    EXPECT_EQ(copyC->parentLayer(), copyL);
    EXPECT_EQ(f.byId(ids.value(fam.x->uniqueId()))->layer(), copyC);
    EXPECT_EQ(f.undo.size(), 0) << "the callers record";
    EXPECT_NE(f.record(), before);
}

TEST_F(Structure, ADuplicateTakesOverTheInputItsOriginalFed)
{
    krel::Layer* layer = f.layer(QStringLiteral("L"));
    Node* source = f.draw(layer, QStringLiteral("Source"));
    Node* sink = f.draw(layer, QStringLiteral("Sink"));
    ASSERT_TRUE(f.link(source, sink));
    f.select({sink});
    QHash<QUuid, QUuid> ids;
    const QList<Node*> copies = GraphUtils::duplicateNodes({source}, &ids, layer);
    ASSERT_EQ(copies.size(), 1);
    Node* copy = copies.first();
    EXPECT_EQ(copy->layer(), layer);
    EXPECT_TRUE(f.linked(copy, sink)) << "the copy keeps the link of its output";
    EXPECT_FALSE(f.linked(source, sink)) << "an input of one link takes the copy instead";
    EXPECT_EQ(f.selected(), QList<Node*>{sink}) << "the selection is not changed";
}

TEST_F(Structure, DuplicatingPlainNodesWithoutALayerMakesOneNewLayer)
{
    krel::Layer* layer = f.layer(QStringLiteral("L"));
    Node* a = f.draw(layer, QStringLiteral("A"));
    Node* b = f.draw(layer, QStringLiteral("B"));
    ASSERT_TRUE(f.link(a, b));
    f.select({a, b});
    const int roots = scene()->rootLayerCount();
    const QList<Node*> copies = GraphUtils::duplicateNodes(nullptr);
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(scene()->rootLayerCount(), roots + 1);
    krel::Layer* made = copies.first()->layer();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name(), QStringLiteral("Layer"));
    EXPECT_EQ(copies.at(1)->layer(), made);
    EXPECT_TRUE(f.linked(copies.at(0), copies.at(1)) || f.linked(copies.at(1), copies.at(0)));
    EXPECT_TRUE(GraphUtils::duplicateNodes({}, nullptr, nullptr).isEmpty());
}

TEST_F(Structure, MovingLeavesCopiesInTheTargetAndOneDeletionRecord)
{
    krel::Layer* layer = f.layer(QStringLiteral("L"));
    Node* a = f.draw(layer, QStringLiteral("A"));
    Node* b = f.draw(layer, QStringLiteral("B"));
    ASSERT_TRUE(f.link(a, b));
    const QUuid idA = a->uniqueId();
    const QUuid idB = b->uniqueId();
    auto* target = new TestScene;
    target->initGraph(32, 32, RGBA8);
    f.project.project->library()->addItem(new NodeLibraryItem(target, NodeLibraryItem::TypeId, QString()),
                                          f.project.project->library()->rootFolder());
    f.select({a, b});
    const QByteArray before = f.settledRecord();
    const int stack = f.undo.size();

    QHash<QUuid, QUuid> ids;
    GraphUtils::moveToGraph(target, {a, b}, &ids);
    EXPECT_TRUE(f.selected().isEmpty());
    EXPECT_EQ(f.undo.size(), stack + 1);
    EXPECT_NE(dynamic_cast<DeleteNodeUndo*>(top()), nullptr);
    EXPECT_EQ(f.byId(idA), nullptr);
    EXPECT_EQ(f.byId(idB), nullptr);
    ASSERT_EQ(ids.size(), 2);
    Node* movedA = target->findNodeByUniqueId(ids.value(idA));
    Node* movedB = target->findNodeByUniqueId(ids.value(idB));
    ASSERT_NE(movedA, nullptr);
    ASSERT_NE(movedB, nullptr);
    EXPECT_NE(movedA->uniqueId(), idA);
    EXPECT_TRUE(movedA->dataPort(1)->connections().contains(movedB->dataPort(0)));
    f.expectRoundTrip(before, f.record());

    GraphUtils::moveToGraph(nullptr, {}, &ids);
    GraphUtils::moveToGraph(target, {}, &ids);
    EXPECT_EQ(ids.size(), 2);
}

TEST_F(Structure, RelativesReachEveryLinkedLayer)
{
    krel::Layer* one = f.layer(QStringLiteral("One"));
    krel::Layer* two = f.layer(QStringLiteral("Two"));
    krel::Layer* three = f.layer(QStringLiteral("Three"));
    f.layer(QStringLiteral("Alone"));
    Node* a = f.draw(one, QStringLiteral("A"));
    Node* b = f.draw(two, QStringLiteral("B"));
    Node* b2 = f.draw(two, QStringLiteral("B2"));
    Node* c = f.draw(three, QStringLiteral("C"));
    ASSERT_TRUE(f.link(a, b));
    ASSERT_TRUE(f.link(b2, c));
    const QList<krel::Layer*> found = GraphUtils::layersAndRelatives({a});
    EXPECT_EQ(QSet<krel::Layer*>(found.begin(), found.end()), (QSet<krel::Layer*>{one, two, three}));
    EXPECT_EQ(found.size(), 3);
    EXPECT_TRUE(GraphUtils::layersAndRelatives({}).isEmpty());
}

} // namespace graph_edit_structure_test
} // namespace krel::test
