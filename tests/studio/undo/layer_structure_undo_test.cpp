// Layer structure records: where layers sit in the tree with their
// transform, which layer scene nodes belong to, render channels, and the
// pass-through to nodes with their own history.

#include "node_records_support.h"

#include "studio/commands/delete_node_undo.h"
#include "studio/commands/layer_order_undo.h"
#include "studio/commands/layer_undo.h"
#include "studio/commands/node_passthrough_undo.h"
#include "studio/commands/node_undo_streams.h"
#include "studio/commands/render_node_undo.h"

#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/parameters/event_code.h"

#include <gtest/gtest.h>

#include <QHash>

#include <functional>
#include <memory>
#include <random>
#include <tuple>

namespace krel::test {
namespace layer_structure_undo_test {

template <class Record>
std::unique_ptr<Record> readBack(Record& record)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << static_cast<Undo*>(&record);
    }
    QDataStream in(bytes);
    Undo* read = nullptr;
    in >> read;
    EXPECT_EQ(in.status(), QDataStream::Ok);
    EXPECT_TRUE(in.atEnd());
    return std::unique_ptr<Record>(dynamic_cast<Record*>(read));
}

class LayerStructureUndoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createLayer puts each new layer at the front: C, B, A.
        a = f.layer(QStringLiteral("A"));
        b = f.layer(QStringLiteral("B"));
        c = f.layer(QStringLiteral("C"));
    }
    QList<krel::Layer*> roots() const
    {
        QList<krel::Layer*> out;
        for (krel::Layer* l : f.scene()->rootLayers())
            out.append(l);
        return out;
    }
    void setTransform(krel::Layer* layer, double seed)
    {
        layer->setParameterValue(krel::Layer::PositionParameter, QVariant::fromValue(point_d(seed, seed + 1)));
        layer->setParameterValue(krel::Layer::ScaleParameter, QVariant::fromValue(point_d(seed * 10, seed * 20)));
        layer->setParameterValue(krel::Layer::AnchorParameter, QVariant::fromValue(point_d(-seed, seed / 2)));
        layer->setParameterValue(krel::Layer::RotationParameter, seed * 3);
    }
    point_d pointOf(krel::Layer* layer, unsigned int id) { return layer->parameterValue(id).value<point_d>(); }

    RecordFixture f;
    krel::Layer* a = nullptr;
    krel::Layer* b = nullptr;
    krel::Layer* c = nullptr;
};

TEST_F(LayerStructureUndoTest, ReorderingKeepsOnlyTheLayersThatMoved)
{
    ASSERT_EQ(roots(), (QList<krel::Layer*>{c, b, a}));
    setTransform(c, 1);
    setTransform(a, 2);
    auto* record = new LayerOrderUndo(QList<krel::Layer*>{a, b, c});
    f.undo.startCapture(record);
    // Swap the outer two: B keeps index 1.
    f.scene()->moveLayerToIndex(a, 0);
    f.scene()->moveLayerToIndex(c, 2);
    f.undo.endCapture();
    ASSERT_EQ(roots(), (QList<krel::Layer*>{a, b, c}));
    ASSERT_EQ(f.undo.size(), 1);
    EXPECT_EQ(record->before().keys().size(), 2);
    EXPECT_FALSE(record->before().contains(b->uniqueId()));
    EXPECT_TRUE(record->after().contains(a->uniqueId()));
    EXPECT_TRUE(record->after().contains(c->uniqueId()));
    EXPECT_EQ(record->after().value(a->uniqueId()).index, 0);
    EXPECT_EQ(record->after().value(a->uniqueId()).rotation, 0.0);
    EXPECT_TRUE(record->layers().isEmpty());

    setTransform(a, 7);
    setTransform(c, 8);
    f.undo.undo();
    EXPECT_EQ(roots(), (QList<krel::Layer*>{c, b, a}));
    EXPECT_EQ(pointOf(c, krel::Layer::PositionParameter), point_d(1, 2));
    EXPECT_EQ(pointOf(c, krel::Layer::ScaleParameter), point_d(10, 20));
    EXPECT_EQ(pointOf(a, krel::Layer::AnchorParameter), point_d(-2, 1));
    EXPECT_EQ(a->parameterValue(krel::Layer::RotationParameter).toDouble(), 6.0);

    f.undo.redo();
    EXPECT_EQ(roots(), (QList<krel::Layer*>{a, b, c}));
    // Redo leaves the transform as it is.
    EXPECT_EQ(pointOf(c, krel::Layer::PositionParameter), point_d(1, 2));
}

TEST_F(LayerStructureUndoTest, ACaptureWithoutChangeIsEmptyAndNotPushed)
{
    auto* record = new LayerOrderUndo(QList<krel::Layer*>{a, b});
    f.undo.startCapture(record);
    f.undo.endCapture();
    EXPECT_EQ(f.undo.size(), 0);

    LayerOrderUndo direct(QList<krel::Layer*>{a, b});
    direct.endCapture();
    EXPECT_TRUE(direct.isEmpty());
}

TEST_F(LayerStructureUndoTest, UndoUnderTheSameParentMovesAmongSiblings)
{
    krel::Layer* parent = f.layer(QStringLiteral("P"));
    a->setParentLayer(parent, 0);
    b->setParentLayer(parent, 1);
    ASSERT_EQ(parent->children(), (QVector<krel::Layer*>{a, b}));
    LayerOrderUndo record(QList<krel::Layer*>{a});
    f.scene()->moveLayerToIndex(a, 1);
    record.endCapture();
    ASSERT_FALSE(record.isEmpty());
    record.undo();
    EXPECT_EQ(parent->children(), (QVector<krel::Layer*>{a, b}));
    EXPECT_EQ(a->parentLayer(), parent);
    record.redo();
    EXPECT_EQ(parent->children(), (QVector<krel::Layer*>{b, a}));
}

// Captures whose moves leave some captured layer on its own index while
// the layers around it changed places, or that swap a parent and its child:
// undo ends on the tree before and redo on the tree after, each time.
TEST_F(LayerStructureUndoTest, MixedMovesComeBackToTheExactTree)
{
    struct Case
    {
        const char* name;
        // Parents to set up before the capture (child, parent, index).
        QVector<std::tuple<int, int, int>> setup;
        QVector<int> captured;
        std::function<void(Scene*, const QVector<krel::Layer*>&)> moves;
    };
    // Indexes 0..3 stand for A, B, C and D; -1 for the root.
    const Case cases[] = {
        // The roots stand D, C, B, A: B ends on its index behind A.
        {"a root back on its index among swapped siblings",
         {},
         {3, 1},
         [](Scene* scene, const QVector<krel::Layer*>& l) {
             scene->moveLayerToIndex(l[3], -1);
             scene->moveLayerToIndex(l[1], 2);
         }},
        // D holds A, B, C: B ends on its index behind C.
        {"a child back on its index while another leaves to the root",
         {{0, 3, 0}, {1, 3, 1}, {2, 3, 2}},
         {0, 1},
         [](Scene* scene, const QVector<krel::Layer*>& l) {
             l[0]->setParentLayer(nullptr, 0);
             scene->moveLayerToIndex(l[1], 1);
         }},
        {"a child moved up to the root and its parent under it",
         {{1, 0, 0}},
         {1, 0},
         [](Scene*, const QVector<krel::Layer*>& l) {
             l[1]->setParentLayer(nullptr, 0);
             l[0]->setParentLayer(l[1], 0);
         }},
        {"a parent moved under its child's sibling, the child to the root",
         {{1, 0, 0}, {2, 0, 1}},
         {0, 1, 2},
         [](Scene* scene, const QVector<krel::Layer*>& l) {
             l[2]->setParentLayer(nullptr, -1);
             l[1]->setParentLayer(nullptr, 0);
             l[0]->setParentLayer(l[2], 0);
             scene->moveLayerToIndex(l[1], -1);
         }},
    };
    for (const Case& test : cases) {
        RecordFixture g;
        QVector<krel::Layer*> l;
        for (const char* name : {"A", "B", "C", "D"})
            l.append(g.layer(QString::fromLatin1(name)));
        for (const auto& [child, parent, index] : test.setup)
            l[child]->setParentLayer(parent < 0 ? nullptr : l[parent], index);
        auto tree = [&] {
            QStringList out;
            for (krel::Layer* layer : qAsConst(l))
                out << QStringLiteral("%1 under %2 at %3")
                           .arg(layer->name(), layer->parentLayer() ? layer->parentLayer()->name() : QStringLiteral("-"))
                           .arg(layer->index());
            QStringList roots;
            for (krel::Layer* root : g.scene()->rootLayers())
                roots << root->name();
            out << roots.join(QLatin1Char(','));
            return out.join(QLatin1Char('\n')).toStdString();
        };
        const std::string before = tree();
        QList<krel::Layer*> captured;
        for (int i : test.captured)
            captured.append(l[i]);
        LayerOrderUndo record(captured);
        test.moves(g.scene(), l);
        record.endCapture();
        const std::string after = tree();
        ASSERT_NE(before, after) << test.name;
        ASSERT_FALSE(record.isEmpty()) << test.name;
        auto back = readBack(record);
        ASSERT_TRUE(back) << test.name;
        for (int k = 0; k < 2; ++k) {
            record.undo();
            EXPECT_EQ(tree(), before) << test.name;
            record.redo();
            EXPECT_EQ(tree(), after) << test.name;
        }
        // The record read back from its bytes does the same.
        back->undo();
        EXPECT_EQ(tree(), before) << test.name << " (read back)";
        back->redo();
        EXPECT_EQ(tree(), after) << test.name << " (read back)";
    }
}

TEST_F(LayerStructureUndoTest, ReparentingIsUndoneAndRedone)
{
    Port* parentPort = a->parameterPort(krel::Layer::ParentParameter, InputDirection);
    ASSERT_NE(parentPort, nullptr);
    ASSERT_TRUE(parentPort->neverConnected());
    LayerOrderUndo record(QList<krel::Layer*>{a});
    a->setParentLayer(c, 0);
    record.endCapture();
    ASSERT_EQ(a->parentLayer(), c);
    EXPECT_FALSE(parentPort->neverConnected());
    record.undo();
    EXPECT_EQ(a->parentLayer(), nullptr);
    EXPECT_EQ(roots().indexOf(a), 2);
    EXPECT_TRUE(parentPort->neverConnected()) << "undone, the layer was never parented";
    record.redo();
    EXPECT_EQ(a->parentLayer(), c);
    EXPECT_FALSE(parentPort->neverConnected());

    auto back = readBack(record);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->addresses(), record.addresses());
    EXPECT_EQ(back->before().keys(), record.before().keys());
    EXPECT_EQ(back->after().value(a->uniqueId()).parent, c->address());
    EXPECT_EQ(back->memoryUsage(), record.memoryUsage());
    back->undo();
    EXPECT_EQ(a->parentLayer(), nullptr);
}

// Each member by name with its sort index: the member order a layer order
// record gives back.
QStringList memberOrder(Graph* graph)
{
    QStringList out;
    for (Node* n : graph->nodes())
        out << QStringLiteral("%1@%2").arg(n->name()).arg(n->sortIndex());
    return out;
}

// Seeded moves of a few layers at a time under others, in a scene of
// layers that draw linked nodes. Each move's record, written and read back,
// and the same record in the form written before records kept only the
// changed stretch of the member list (the whole list in the placement, no
// stretch), both undo to the member order, indices and structure from
// before the move; the record with the stretch redoes to those from after
// it, however its layers were moved.
TEST_F(LayerStructureUndoTest, RecordsOfEitherFormUndoAndRedoMovesAlike)
{
    std::mt19937 rng(7);
    QList<krel::Layer*> layers{a, b, c};
    QList<Node*> drawn;
    for (int i = 0; i < 12; ++i) {
        krel::Layer* layer = f.layer(QStringLiteral("L%1").arg(i));
        layers.append(layer);
        drawn.append(f.draw(layer, QStringLiteral("N%1").arg(i)));
        if (i > 0 && rng() % 2 == 0)
            f.link(drawn.at(int(rng() % unsigned(i))), drawn.last());
    }
    // Every layer linked to a parent once: a record read back cannot tell
    // which inputs had never been linked, and a first link sets its node
    // up anew.
    for (krel::Layer* layer : qAsConst(layers)) {
        krel::Layer* other = layer == a ? b : a;
        layer->setParentLayer(other, 0);
        layer->setParentLayer(nullptr, 0);
    }
    f.scene()->sortForDependencies();
    for (int round = 0; round < 24; ++round) {
        QList<krel::Layer*> moving;
        const int take = 1 + int(rng() % 3);
        for (int k = 0; k < take; ++k) {
            krel::Layer* layer = layers.at(int(rng() % unsigned(layers.size())));
            if (!moving.contains(layer))
                moving.append(layer);
        }
        krel::Layer* parent = rng() % 4 == 0 ? nullptr : layers.at(int(rng() % unsigned(layers.size())));
        const QStringList orderBefore = memberOrder(f.scene());
        const QByteArray structureBefore = structureOf(f.scene());
        const GraphPlacement whole = GraphPlacement::of(f.scene());
        LayerOrderUndo record(QList<krel::Layer*>(moving) << parent);
        for (krel::Layer* layer : qAsConst(moving))
            if (parent != layer && (!parent || !parent->hasParentLayer(layer)))
                layer->setParentLayer(parent, int(rng() % 3));
        record.endCapture();
        if (record.isEmpty())
            continue;
        const QStringList orderAfter = memberOrder(f.scene());
        const QByteArray structureAfter = structureOf(f.scene());

        QByteArray older;
        {
            QDataStream out(&older, QIODevice::WriteOnly);
            out << qint32(Undo::LayerOrder) << record.name();
            writeCountedList<quint32>(out, record.addresses());
            out << record.before() << record.after();
            writePlacement(out, whole);
        }
        QDataStream in(older);
        Undo* read = nullptr;
        in >> read;
        ASSERT_EQ(in.status(), QDataStream::Ok) << round;
        ASSERT_TRUE(in.atEnd()) << round;
        std::unique_ptr<LayerOrderUndo> old(dynamic_cast<LayerOrderUndo*>(read));
        ASSERT_TRUE(old) << round;
        auto back = readBack(record);
        ASSERT_TRUE(back) << round;
        const auto expectBefore = [&](const char* what) {
            EXPECT_EQ(memberOrder(f.scene()), orderBefore) << what << ", round " << round;
            EXPECT_EQ(structureOf(f.scene()), structureBefore) << what << ", round " << round;
        };
        const auto expectAfter = [&](const char* what) {
            EXPECT_EQ(memberOrder(f.scene()), orderAfter) << what << ", round " << round;
            EXPECT_EQ(structureOf(f.scene()), structureAfter) << what << ", round " << round;
        };
        back->undo();
        expectBefore("stretch, undo");
        back->redo();
        expectAfter("stretch, redo");
        // The whole list puts the members back from wherever they stand;
        // without a stretch of the side after, redo leaves the members where
        // placing the links puts them.
        old->undo();
        expectBefore("whole list, undo");
        old->redo();
        EXPECT_EQ(structureOf(f.scene()), structureAfter) << "whole list, redo, round " << round;
        old->undo();
        expectBefore("whole list, undone again");
        back->redo();
        expectAfter("stretch, redone from there");
    }
}

// A layer brought back from the delete record and then moved back out to
// the root must not keep writing the parent it was read with.
TEST_F(LayerStructureUndoTest, UndoingAMoveAfterADeleteLeavesNoStaleParentInTheRecord)
{
    const QByteArray start = normalisedRecord(f.scene());
    f.undo.startCapture(new LayerOrderUndo(QList<krel::Layer*>{a}));
    a->setParentLayer(c, 0);
    f.undo.endCapture();
    const QUuid id = a->uniqueId();
    auto* record = new DeleteNodeUndo(QList<Node*>{a});
    f.undo.push(record);
    record->redo();
    ASSERT_EQ(f.byId(id), nullptr);
    f.undo.undo();
    f.undo.undo();
    auto* back = dynamic_cast<krel::Layer*>(f.byId(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->parentLayer(), nullptr);
    EXPECT_EQ(back->storedParentId(), QUuid());
    EXPECT_EQ(normalisedRecord(f.scene()), start);
}

TEST_F(LayerStructureUndoTest, LayerRecordMovesNodesAndRestoresRenderNodes)
{
    DrawNode* x = f.draw(a, QStringLiteral("X"));
    DrawNode* y = f.draw(a, QStringLiteral("Y"));
    a->setRenderNode(y, 1);
    auto* record = new LayerUndo(a, b, QList<Node*>{x, y});
    EXPECT_EQ(record->renderNodes().size(), f.scene()->channels().size());
    f.undo.push(record);
    record->redo();
    EXPECT_EQ(x->layer(), b);
    EXPECT_EQ(y->layer(), b);
    f.undo.undo();
    EXPECT_EQ(x->layer(), a);
    EXPECT_EQ(y->layer(), a);
    EXPECT_EQ(a->renderNode(1), y);

    auto back = readBack(*record);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->nodes(), record->nodes());
    EXPECT_EQ(back->renderNodes(), record->renderNodes());
    EXPECT_EQ(back->sourceLayer(), a->address());
    EXPECT_EQ(back->targetLayer(), b->address());
    EXPECT_EQ(back->memoryUsage(), record->memoryUsage());
}

// Views keep state in a node's variables (the graph editor writes where a
// moved node's block stands in its new layer's lane): a node moved back
// has the variables it had before the move, no more and no others.
TEST_F(LayerStructureUndoTest, ANodeMovedBackHasTheVariablesItHadBefore)
{
    DrawNode* x = f.draw(a, QStringLiteral("X"));
    x->setVariable("krel.test.kept", 1);
    x->setVariable("krel.test.changed", 2);
    f.scene()->sortForDependencies();
    const QByteArray before = normalisedRecord(f.scene());
    auto* record = new LayerUndo(a, b, QList<Node*>{x});
    f.undo.push(record);
    x->setLayer(b);
    x->setVariable("krel.test.changed", 20);
    x->setVariable("krel.test.added", 3);
    f.undo.undo();
    EXPECT_EQ(x->layer(), a);
    EXPECT_EQ(x->variable("krel.test.kept"), QVariant(1));
    EXPECT_EQ(x->variable("krel.test.changed"), QVariant(2));
    EXPECT_FALSE(x->hasVariable("krel.test.added"));
    EXPECT_EQ(normalisedRecord(f.scene()), before);
    f.undo.redo();
    EXPECT_EQ(x->layer(), b);
}

TEST_F(LayerStructureUndoTest, RedoStopsAtAMissingNodeWhileUndoGoesOn)
{
    DrawNode* x = f.draw(a, QStringLiteral("X"));
    DrawNode* gone = f.draw(a, QStringLiteral("Gone"));
    DrawNode* z = f.draw(a, QStringLiteral("Z"));
    LayerUndo record(a, b, QList<Node*>{x, gone, z});
    f.scene()->removeNode(gone);
    gone->destroy();
    delete gone;
    record.redo();
    EXPECT_EQ(x->layer(), b);
    EXPECT_EQ(z->layer(), a) << "redo stops at the node it cannot find";
    z->setLayer(b);
    record.undo();
    EXPECT_EQ(x->layer(), a);
    EXPECT_EQ(z->layer(), a) << "undo skips it and goes on";
}

TEST_F(LayerStructureUndoTest, RenderNodeRecordsActOnTheirSideOnly)
{
    DrawNode* x = f.draw(a, QStringLiteral("X"));
    DrawNode* y = f.draw(a, QStringLiteral("Y"));
    a->setRenderNode(x, 1);
    RenderNodeUndo before(x, RenderNodeUndo::Before);
    a->setRenderNode(y, 1);
    RenderNodeUndo after(y, RenderNodeUndo::After);
    EXPECT_EQ(before.channels(), 1u);

    before.redo();
    EXPECT_EQ(a->renderNode(1), y);
    before.undo();
    EXPECT_EQ(a->renderNode(1), x);
    after.undo();
    EXPECT_EQ(a->renderNode(1), x);
    after.redo();
    EXPECT_EQ(a->renderNode(1), y);

    RenderNodeUndo plain(a, RenderNodeUndo::Before);
    EXPECT_FALSE(plain.node().isEmpty()) << "a layer is a scene node";
    Node notScene("krel.test.plain", 0);
    RenderNodeUndo none(&notScene, RenderNodeUndo::Before);
    EXPECT_TRUE(none.node().isEmpty());
    EXPECT_EQ(none.channels(), 0u);
    none.undo();

    auto back = readBack(after);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->node(), after.node());
    EXPECT_EQ(back->channels(), after.channels());
    EXPECT_EQ(back->mode(), RenderNodeUndo::After);
    // The record also keeps where the members of the layer's graph stood.
    EXPECT_EQ(back->memoryUsage(), after.memoryUsage());
    EXPECT_GT(back->memoryUsage(), 32 + int(after.node().memoryUsage()));
}

class HistoryNode : public DrawNode, public IPassthroughUndo
{
public:
    void undo() override { trace.append(QStringLiteral("u")); }
    void redo() override { trace.append(QStringLiteral("r")); }
    QStringList trace;
};

TEST_F(LayerStructureUndoTest, PassThroughReachesNodesWithTheirOwnHistory)
{
    auto* own = new HistoryNode;
    f.scene()->insertNode(own);
    DrawNode* plain = f.draw(a, QStringLiteral("Plain"));
    NodePassthroughUndo record(QStringLiteral("Brush"), QList<Node*>{plain, own});
    EXPECT_EQ(record.name(), QStringLiteral("Brush"));
    EXPECT_FALSE(record.isEmpty());
    record.undo();
    record.redo();
    EXPECT_EQ(own->trace, (QStringList{QStringLiteral("u"), QStringLiteral("r")}));
    EXPECT_TRUE(NodePassthroughUndo(QStringLiteral("Empty")).isEmpty());
    auto back = readBack(record);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->nodes(), record.nodes());
}

// Keeps a row list per parent (null: the roots) from the layer events
// alone, as the layer panel does: a move takes the row from the layer's
// index before the move to the one announced, a layer coming in takes the
// row of its index, one going gives up the row of its index.
class RowMirror : public IEventListener
{
public:
    explicit RowMirror(Scene* scene) : m_scene(scene)
    {
        m_rows[nullptr] = scene->rootLayers();
        for (krel::Layer* root : scene->rootLayers())
            take(root);
        scene->addEventListener(this, QByteArrayLiteral("row mirror"));
    }
    ~RowMirror() override { m_scene->removeEventListener(this); }
    RowMirror(const RowMirror&) = delete;
    RowMirror& operator=(const RowMirror&) = delete;

    void receiveEvent(int code, void*, void* a, void* b) override
    {
        switch (code) {
        case LayerWillMove: {
            auto* layer = static_cast<krel::Layer*>(a);
            m_moving = {layer->parentLayer(), layer->index(), *static_cast<qint32*>(b)};
            break;
        }
        case LayerMoved: {
            QVector<krel::Layer*>& rows = m_rows[m_moving.parent];
            rows.move(m_moving.from, m_moving.to);
            break;
        }
        case ChildRelationshipAdded: {
            auto* layer = static_cast<krel::Layer*>(b);
            m_rows[static_cast<krel::Layer*>(a)].insert(layer->index(), layer);
            break;
        }
        case ChildRelationshipWillBeRemoved: {
            auto* layer = static_cast<krel::Layer*>(b);
            m_rows[static_cast<krel::Layer*>(a)].remove(layer->index());
            break;
        }
        default:
            break;
        }
    }
    // Every parent's rows as the scene lists its children.
    bool showsTheScene() const
    {
        for (auto it = m_rows.constBegin(); it != m_rows.constEnd(); ++it)
            if (it.value() != (it.key() ? it.key()->children() : m_scene->rootLayers()))
                return false;
        return true;
    }

private:
    void take(krel::Layer* layer)
    {
        m_rows[layer] = layer->children();
        for (krel::Layer* child : layer->children())
            take(child);
    }
    struct Move
    {
        krel::Layer* parent = nullptr;
        int from = 0;
        int to = 0;
    };
    Scene* m_scene;
    QHash<krel::Layer*, QVector<krel::Layer*>> m_rows;
    Move m_moving;
};

// Seeded trees whose layers are moved under a capture (many of one parent
// into another, as grouping does, or a few here and there), then undone and
// redone over and over: each time a row list kept from the layer events
// alone shows the tree, and the scene's caches list the same children and
// roots; each undo ends on the tree before and each redo on the tree after.
class LayerOrderRounds : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(LayerOrderRounds, ListenersEndShowingTheTree)
{
    std::mt19937 rng(GetParam());
    for (int round = 0; round < 8; ++round) {
        RecordFixture f;
        QList<krel::Layer*> layers;
        const int count = 6 + int(rng() % 30);
        for (int i = 0; i < count; ++i) {
            krel::Layer* layer = f.layer(QStringLiteral("L%1").arg(i));
            if (i > 0 && rng() % 2 == 0) {
                krel::Layer* parent = layers.at(int(rng() % unsigned(i)));
                layer->setParentLayer(parent, int(rng() % unsigned(parent->childCount() + 1)));
            }
            layers.append(layer);
        }
        std::unique_ptr<SceneCache> cache(static_cast<SceneCache*>(f.scene()->createCache(nullptr)));
        RowMirror rows(f.scene());
        auto tree = [&] {
            QStringList out;
            for (krel::Layer* layer : qAsConst(layers)) {
                QStringList children;
                for (krel::Layer* child : layer->children())
                    children << child->name();
                out << QStringLiteral("%1 under %2 at %3: %4")
                           .arg(layer->name(), layer->parentLayer() ? layer->parentLayer()->name() : QStringLiteral("-"))
                           .arg(layer->index())
                           .arg(children.join(QLatin1Char(',')));
            }
            QStringList roots;
            for (krel::Layer* root : f.scene()->rootLayers())
                roots << root->name();
            out << roots.join(QLatin1Char(','));
            return out.join(QLatin1Char('\n')).toStdString();
        };
        auto expectShown = [&](const QString& when) {
            EXPECT_TRUE(rows.showsTheScene()) << when.toStdString();
            QVector<LayerCache*> roots;
            for (krel::Layer* root : f.scene()->rootLayers())
                roots.append(cache->cacheForLayer(root));
            EXPECT_EQ(cache->rootLayers(), roots) << when.toStdString();
            for (krel::Layer* layer : qAsConst(layers)) {
                QVector<LayerCache*> children;
                for (krel::Layer* child : layer->children())
                    children.append(cache->cacheForLayer(child));
                ASSERT_NE(cache->cacheForLayer(layer), nullptr);
                EXPECT_EQ(cache->cacheForLayer(layer)->children(), children) << when.toStdString();
            }
        };

        const std::string before = tree();
        QList<krel::Layer*> captured;
        krel::Layer* target = layers.at(int(rng() % unsigned(count)));
        if (rng() % 2 == 0) {
            // Every child of one parent (or every root) into another layer,
            // in their order, as grouping takes them.
            krel::Layer* from = rng() % 3 == 0 ? nullptr : layers.at(int(rng() % unsigned(count)));
            for (krel::Layer* layer : from ? from->children() : f.scene()->rootLayers())
                if (layer != target && !target->hasParentLayer(layer))
                    captured.append(layer);
            LayerOrderUndo record(captured);
            for (int i = 0; i < captured.size(); ++i)
                captured.at(i)->setParentLayer(target, target->childCount());
            record.endCapture();
            const std::string after = tree();
            expectShown(QStringLiteral("moved"));
            for (int k = 0; k < 3; ++k) {
                record.undo();
                ASSERT_EQ(tree(), before) << "round " << round;
                expectShown(QStringLiteral("undone"));
                record.redo();
                ASSERT_EQ(tree(), after) << "round " << round;
                expectShown(QStringLiteral("redone"));
            }
        } else {
            for (krel::Layer* layer : qAsConst(layers))
                if (rng() % 3 == 0)
                    captured.append(layer);
            LayerOrderUndo record(captured);
            for (krel::Layer* layer : qAsConst(captured)) {
                const int r = int(rng() % 3);
                krel::Layer* parent = layer->parentLayer();
                const int siblings = parent ? parent->childCount() : f.scene()->rootLayerCount();
                if (r == 0)
                    f.scene()->moveLayerToIndex(layer, int(rng() % unsigned(siblings + 1)) - 1);
                else if (r == 1 && layer != target && !target->hasParentLayer(layer))
                    layer->setParentLayer(target, int(rng() % unsigned(target->childCount() + 1)));
                else
                    layer->setParentLayer(nullptr, int(rng() % unsigned(f.scene()->rootLayerCount() + 1)));
            }
            record.endCapture();
            const std::string after = tree();
            expectShown(QStringLiteral("moved"));
            for (int k = 0; k < 3; ++k) {
                record.undo();
                ASSERT_EQ(tree(), before) << "round " << round;
                expectShown(QStringLiteral("undone"));
                record.redo();
                ASSERT_EQ(tree(), after) << "round " << round;
                expectShown(QStringLiteral("redone"));
            }
        }
        cache->destroy();
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LayerOrderRounds, ::testing::Values(1u, 2u, 3u, 6u, 17u, 22u, 61u));

} // namespace layer_structure_undo_test
} // namespace krel::test
