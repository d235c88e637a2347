// A long seeded run of structural edits on a scene (nodes added, deleted,
// moved between layers and linked; layers added, deleted with their
// families, reordered, re-parented and grouped; render roles and bolts),
// each pushed as the record its caller makes. Undoing all of them gives back the scene's
// record from before the run and redoing all of them the record from its
// end, byte for byte (modification times aside): every member in its
// place with its sort index, every layer's lists, every render role,
// including the one the scene hands on when a render node goes. The
// structure as text says where a failing run first parts.

#include "node_records_support.h"

#include "studio/commands/create_bolt_undo.h"
#include "studio/commands/create_node_undo.h"
#include "studio/commands/delete_bolt_undo.h"
#include "studio/commands/delete_node_undo.h"
#include "studio/commands/layer_order_undo.h"
#include "studio/commands/layer_undo.h"
#include "studio/commands/port_undo.h"
#include "studio/commands/render_node_undo.h"
#include "studio/commands/graph_utils.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <random>

namespace krel::test {
namespace structural_edits_property_test {

constexpr int kEdits = 500;
constexpr int kKinds = 13;

class StructuralEditsTest : public ::testing::TestWithParam<unsigned int>
{
protected:
    void SetUp() override
    {
        f.undo.activeGraphChanged(f.scene(), nullptr);
        f.undo.currentStack()->setMaxSize(kEdits + 10);
        for (int i = 0; i < 3; ++i) {
            krel::Layer* layer = f.layer(QStringLiteral("L%1").arg(i));
            DrawNode* first = f.draw(layer, QStringLiteral("N%1a").arg(i));
            DrawNode* second = f.draw(layer, QStringLiteral("N%1b").arg(i));
            f.link(first, second);
            layer->setRenderNode(second, 1);
        }
    }

    int pick(int size) { return std::uniform_int_distribution<int>(0, size - 1)(random); }

    QList<krel::Layer*> layers() const
    {
        QList<krel::Layer*> out;
        for (Node* n : f.scene()->nodes())
            if (auto* layer = dynamic_cast<krel::Layer*>(n))
                out.append(layer);
        return out;
    }
    QList<DrawNode*> draws() const
    {
        QList<DrawNode*> out;
        for (Node* n : f.scene()->nodes())
            if (auto* draw = dynamic_cast<DrawNode*>(n))
                out.append(draw);
        return out;
    }
    QList<Bolt*> bolts() const
    {
        QList<Bolt*> out;
        for (krel::Layer* layer : layers())
            out += layer->bolts();
        return out;
    }

    // One edit, done the way its caller does it; false when the scene
    // offers nothing to do it on.
    bool edit(int kind)
    {
        const QList<krel::Layer*> allLayers = layers();
        const QList<DrawNode*> nodes = draws();
        // Deleting layers may leave none: then only adding one applies.
        if (allLayers.isEmpty() && kind != 10)
            return false;
        switch (kind) {
        case 0: { // create
            DrawNode* node = f.draw(allLayers.at(pick(allLayers.size())), QStringLiteral("C%1").arg(++made));
            f.undo.push(new CreateNodeUndo(node, false));
            return true;
        }
        case 1: { // delete one or two nodes
            if (nodes.size() < 3)
                return false;
            QList<Node*> doomed{nodes.at(pick(nodes.size()))};
            Node* second = nodes.at(pick(nodes.size()));
            if (!doomed.contains(second) && pick(2))
                doomed.append(second);
            auto* record = new DeleteNodeUndo(doomed);
            f.undo.push(record);
            record->redo();
            return true;
        }
        case 2: { // move to another layer
            if (nodes.isEmpty() || allLayers.size() < 2)
                return false;
            DrawNode* node = nodes.at(pick(nodes.size()));
            krel::Layer* target = allLayers.at(pick(allLayers.size()));
            if (!node->layer() || target == node->layer())
                return false;
            f.undo.push(new LayerUndo(node->layer(), target, QList<Node*>{node}));
            node->setLayer(target);
            return true;
        }
        case 3: { // reorder among siblings
            krel::Layer* layer = allLayers.at(pick(allLayers.size()));
            const int siblings = layer->parentLayer() ? layer->parentLayer()->childCount() : f.scene()->rootLayerCount();
            f.undo.startCapture(new LayerOrderUndo(QList<krel::Layer*>{layer}));
            f.scene()->moveLayerToIndex(layer, pick(siblings));
            f.undo.endCapture();
            return true;
        }
        case 4: { // re-parent
            krel::Layer* layer = allLayers.at(pick(allLayers.size()));
            krel::Layer* parent = pick(3) == 0 ? nullptr : allLayers.at(pick(allLayers.size()));
            if (parent == layer || (parent && parent->hasParentLayer(layer)) || parent == layer->parentLayer())
                return false;
            const int siblings = parent ? parent->childCount() : f.scene()->rootLayerCount();
            f.undo.startCapture(new LayerOrderUndo(QList<krel::Layer*>{layer}));
            layer->setParentLayer(parent, pick(siblings + 1));
            f.undo.endCapture();
            return true;
        }
        case 5: { // render node of channel 1
            if (nodes.isEmpty())
                return false;
            DrawNode* node = nullptr;
            SceneNode* current = nullptr;
            const int first = pick(nodes.size());
            for (int k = 0; k < nodes.size() && !node; ++k) {
                DrawNode* candidate = nodes.at((first + k) % nodes.size());
                krel::Layer* own = candidate->layer();
                current = own ? own->renderNode(1) : nullptr;
                if (current && current != candidate && candidate->renderChannels() == 0)
                    node = candidate;
            }
            if (!node)
                return false;
            krel::Layer* layer = node->layer();
            f.undo.startGroup(QStringLiteral("Render Node"));
            f.undo.push(new RenderNodeUndo(current, RenderNodeUndo::Before));
            layer->setRenderNode(node, 1);
            f.undo.push(new RenderNodeUndo(node, RenderNodeUndo::After));
            f.undo.endGroup();
            return true;
        }
        case 6: { // connect into a free input
            if (nodes.size() < 2)
                return false;
            DrawNode* from = nodes.at(pick(nodes.size()));
            DrawNode* to = nodes.at(pick(nodes.size()));
            if (from == to || f.in(to)->isConnected() || !GraphUtils::checkForFinite(to, from))
                return false;
            f.undo.push(new PortUndo(from, f.out(from)));
            f.link(from, to);
            return true;
        }
        case 7: { // disconnect one link
            QList<DrawNode*> feeding;
            for (DrawNode* n : nodes)
                if (f.out(n)->isConnected())
                    feeding.append(n);
            if (feeding.isEmpty())
                return false;
            DrawNode* from = feeding.at(pick(feeding.size()));
            const QVector<Port*> links = f.out(from)->connections();
            f.undo.push(new PortUndo(from, f.out(from)));
            f.scene()->disconnectPorts(f.out(from), links.at(pick(links.size())));
            return true;
        }
        case 8: { // add a bolt
            auto* bolt = krel::test::made<CountingBolt>(BoltKind);
            bolt->setParameterValue(5, double(++made));
            allLayers.at(pick(allLayers.size()))->addBolt(bolt);
            f.undo.push(new CreateBoltUndo(bolt));
            return true;
        }
        case 10: { // add a layer
            krel::Layer* layer = f.scene()->createLayer(nullptr);
            layer->setName(QStringLiteral("A%1").arg(++made));
            f.undo.push(new CreateNodeUndo(layer, false));
            return true;
        }
        case 11: { // delete a layer with its children and members
            if (allLayers.size() < 3)
                return false;
            GraphUtils::deleteNodes(QList<Node*>{allLayers.at(pick(allLayers.size()))});
            return true;
        }
        case 12: { // group one or two layers under a new one
            QList<krel::Layer*> outer{allLayers.at(pick(allLayers.size()))};
            krel::Layer* second = allLayers.at(pick(allLayers.size()));
            if (!outer.contains(second) && !second->hasParentLayer(outer.first())
                && !outer.first()->hasParentLayer(second))
                outer.append(second);
            krel::Layer* group = f.scene()->createLayer(nullptr);
            group->setName(QStringLiteral("G%1").arg(++made));
            f.undo.startGroup(QStringLiteral("Group"));
            f.undo.push(new CreateNodeUndo(group, false));
            f.undo.startCapture(new LayerOrderUndo(QList<krel::Layer*>(outer) << group));
            for (int i = 0; i < outer.size(); ++i)
                outer.at(i)->setParentLayer(group, i);
            f.undo.endCapture();
            f.undo.endGroup();
            return true;
        }
        default: { // delete a bolt
            const QList<Bolt*> all = bolts();
            if (all.isEmpty())
                return false;
            Bolt* bolt = all.at(pick(all.size()));
            f.undo.push(new DeleteBoltUndo(bolt));
            f.selection.clearSelection();
            bolt->layer()->removeBolt(bolt);
            bolt->destroy();
            delete bolt;
            return true;
        }
        }
    }

    RecordFixture f;
    std::mt19937 random;
    int made = 0;
};

// Where two records first part, for a readable failure.
::testing::AssertionResult sameRecord(const QByteArray& expected, const QByteArray& actual)
{
    if (expected == actual)
        return ::testing::AssertionSuccess();
    int at = 0;
    while (at < expected.size() && at < actual.size() && expected.at(at) == actual.at(at))
        ++at;
    return ::testing::AssertionFailure() << "records of " << expected.size() << " and " << actual.size()
                                         << " bytes part at byte " << at << "\n expected: "
                                         << expected.mid(std::max(0, at - 24), 64).toHex().toStdString()
                                         << "\n actual:   " << actual.mid(std::max(0, at - 24), 64).toHex().toStdString();
}

// The first lines where two structures differ.
::testing::AssertionResult sameStructure(const QByteArray& expected, const QByteArray& actual)
{
    if (expected == actual)
        return ::testing::AssertionSuccess();
    const QList<QByteArray> a = expected.split('\n');
    const QList<QByteArray> b = actual.split('\n');
    int at = 0;
    while (at < a.size() && at < b.size() && a.at(at) == b.at(at))
        ++at;
    return ::testing::AssertionFailure() << "line " << at << "\n expected: " << a.value(at).toStdString()
                                         << "\n actual:   " << b.value(at).toStdString();
}

TEST_P(StructuralEditsTest, UndoAllGivesTheStartAndRedoAllTheEnd)
{
    random.seed(GetParam());
    LogCapture quiet;
    const QByteArray start = structureOf(f.scene());
    const QByteArray startRecord = normalisedRecord(f.scene());
    int pushed = 0;
    int kinds[kKinds] = {};
    // An edit that changes nothing (a layer moved to its own place) pushes
    // no record and does not count.
    while (pushed < kEdits) {
        const int kind = pick(kKinds);
        if (!edit(kind) || f.undo.size() == pushed)
            continue;
        ++kinds[kind];
        pushed = f.undo.size();
    }
    for (int kind = 0; kind < kKinds; ++kind)
        EXPECT_GT(kinds[kind], 0) << "edit kind " << kind << " never ran";
    ASSERT_EQ(f.undo.size(), kEdits);
    const QByteArray end = structureOf(f.scene());
    const QByteArray endRecord = normalisedRecord(f.scene());
    ASSERT_NE(start, end);

    for (int round = 0; round < 2; ++round) {
        f.undo.setIndex(0);
        EXPECT_TRUE(sameRecord(startRecord, normalisedRecord(f.scene()))) << round;
        EXPECT_TRUE(sameStructure(start, structureOf(f.scene()))) << round;
        f.undo.setIndex(kEdits);
        EXPECT_TRUE(sameRecord(endRecord, normalisedRecord(f.scene()))) << round;
        EXPECT_TRUE(sameStructure(end, structureOf(f.scene()))) << round;
    }
}

// Step by step: every undo gives the record from before its edit and every
// redo the one from after it; the first step that parts names its edit.
TEST_P(StructuralEditsTest, EachStepGivesTheRecordOfItsSide)
{
    random.seed(GetParam());
    LogCapture quiet;
    QVector<QByteArray> records{normalisedRecord(f.scene())};
    QVector<int> kinds{-1};
    while (records.size() <= kEdits) {
        const int kind = pick(kKinds);
        const int before = f.undo.size();
        if (!edit(kind) || f.undo.size() == before)
            continue;
        records.append(normalisedRecord(f.scene()));
        kinds.append(kind);
    }
    for (int i = kEdits; i > 0; --i) {
        f.undo.setIndex(i - 1);
        ASSERT_TRUE(sameRecord(records.at(i - 1), normalisedRecord(f.scene())))
            << "undo of edit " << i << " of kind " << kinds.at(i);
    }
    for (int i = 1; i <= kEdits; ++i) {
        f.undo.setIndex(i);
        ASSERT_TRUE(sameRecord(records.at(i), normalisedRecord(f.scene())))
            << "redo of edit " << i << " of kind " << kinds.at(i);
    }
}

// Edits that add and take away nodes and bolts and move layers, without
// links: a narrower run, where a fault shows apart from the link records.
TEST_P(StructuralEditsTest, PositionKeepingEditsGiveTheStartRecordBackByteForByte)
{
    random.seed(GetParam());
    LogCapture quiet;
    const QByteArray start = normalisedRecord(f.scene());
    int pushed = 0;
    const int kinds[] = {0, 3, 8, 9};
    while (pushed < kEdits) {
        if (!edit(kinds[pick(4)]) || f.undo.size() == pushed)
            continue;
        pushed = f.undo.size();
    }
    const QByteArray end = normalisedRecord(f.scene());
    f.undo.setIndex(0);
    EXPECT_TRUE(sameRecord(start, normalisedRecord(f.scene())));
    f.undo.setIndex(kEdits);
    EXPECT_TRUE(sameRecord(end, normalisedRecord(f.scene())));
}

// Each of many layers moved into the one made before it, as one record
// each, with seeded other edits between: every undo gives the record from
// before its step and every redo the one from after it, sort indices and
// all. Each such move takes the newer layer past the older one and moves
// every member between by one place.
TEST_P(StructuralEditsTest, NestingEachLayerIntoTheOneBeforeGivesEachRecordBack)
{
    random.seed(GetParam());
    LogCapture quiet;
    QSet<krel::Layer*> made;
    for (int i = 0; i < 40; ++i)
        made.insert(f.layer(QStringLiteral("Nest%1").arg(i)));
    // In the order of the root layers, as a person takes them from the top
    // of the layer list.
    std::vector<krel::Layer*> nested;
    for (krel::Layer* root : f.scene()->rootLayers())
        if (made.contains(root))
            nested.push_back(root);
    QVector<QByteArray> records{normalisedRecord(f.scene())};
    QVector<int> kinds{-1};
    auto stillThere = [this](krel::Layer* layer) { return layers().contains(layer); };
    for (std::size_t i = 1; i < nested.size(); ++i) {
        krel::Layer* parent = nested[i - 1];
        krel::Layer* layer = nested[i];
        if (stillThere(parent) && stillThere(layer) && !parent->hasParentLayer(layer)
            && layer->parentLayer() != parent) {
            const int before = f.undo.size();
            f.undo.startCapture(new LayerOrderUndo(QList<krel::Layer*>{layer}));
            layer->setParentLayer(parent, 0);
            f.undo.endCapture();
            if (f.undo.size() != before) {
                records.append(normalisedRecord(f.scene()));
                kinds.append(-2);
            }
        }
        // Now and then another edit between.
        if (pick(4) == 0) {
            const int kind = pick(kKinds);
            const int before = f.undo.size();
            if (edit(kind) && f.undo.size() != before) {
                records.append(normalisedRecord(f.scene()));
                kinds.append(kind);
            }
        }
    }
    const int steps = records.size() - 1;
    ASSERT_GT(steps, 20);
    for (int i = steps; i > 0; --i) {
        f.undo.setIndex(i - 1);
        ASSERT_TRUE(sameRecord(records.at(i - 1), normalisedRecord(f.scene())))
            << "undo of step " << i << " of kind " << kinds.at(i);
    }
    for (int i = 1; i <= steps; ++i) {
        f.undo.setIndex(i);
        ASSERT_TRUE(sameRecord(records.at(i), normalisedRecord(f.scene())))
            << "redo of step " << i << " of kind " << kinds.at(i);
    }
}

// Every deletion undone at once, as a person takes back what the Delete key
// just did, and done and undone again. Some deletions take many nodes at
// once. Each undo gives the record from before
// the deletion, each redo the one after it, sort indices and all, and the
// run's seeded edits go on from there.
TEST_P(StructuralEditsTest, DeletionsUndoneAtOnceGiveTheirRecordsBack)
{
    random.seed(GetParam());
    LogCapture quiet;
    // Enough nodes for deletions of more than a few dozen at once.
    const QList<krel::Layer*> start = layers();
    for (int i = 0; i < 200; ++i)
        f.draw(start.at(pick(start.size())), QStringLiteral("M%1").arg(i));
    int deletions = 0;
    int many = 0;
    for (int step = 0; step < kEdits; ++step) {
        const QByteArray before = normalisedRecord(f.scene());
        const int pushed = f.undo.size();
        const QList<DrawNode*> nodes = draws();
        bool made = false;
        int kind = pick(kKinds + 1);
        if (kind == kKinds) {
            // Half of the nodes, in no order; undone again after the
            // check, so that the scene stays large.
            if (nodes.size() < 40)
                continue;
            QList<Node*> doomed;
            for (DrawNode* n : nodes)
                if (pick(2))
                    doomed.append(n);
            std::shuffle(doomed.begin(), doomed.end(), random);
            auto* record = new DeleteNodeUndo(doomed);
            f.undo.push(record);
            record->redo();
            made = true;
            ++many;
        } else {
            made = edit(kind);
        }
        if (!made || f.undo.size() == pushed)
            continue;
        if (kind != 1 && kind != 11 && kind != kKinds)
            continue;
        ++deletions;
        const QByteArray after = normalisedRecord(f.scene());
        for (int round = 0; round < 2; ++round) {
            f.undo.undo();
            ASSERT_TRUE(sameRecord(before, normalisedRecord(f.scene())))
                << "undo of deletion " << deletions << " of kind " << kind << ", round " << round;
            f.undo.redo();
            ASSERT_TRUE(sameRecord(after, normalisedRecord(f.scene())))
                << "redo of deletion " << deletions << " of kind " << kind << ", round " << round;
        }
        if (kind == kKinds)
            f.undo.undo();
    }
    EXPECT_GT(deletions, 30);
    EXPECT_GE(many, 3);
}

INSTANTIATE_TEST_SUITE_P(Seeds, StructuralEditsTest, ::testing::Values(1u, 2u, 3u, 4u, 5u));

} // namespace structural_edits_property_test
} // namespace krel::test
