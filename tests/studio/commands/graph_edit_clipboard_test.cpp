// The node clipboard: what goes on the application clipboard, pastes that
// give fresh ids each time and record one "Paste" step, where pasted nodes
// land, and clipboards that hold no node stream, or a damaged one.

#include "tests/studio/commands/graph_edit_fixture.h"

#include "studio/graph/serialized_node.h"
#include "studio/parameters/graph_address_parameter.h"
#include "support/log_capture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>

#include <random>
#include <tuple>

namespace krel::test {
namespace graph_edit_clipboard_test {

class Clipboard : public ::testing::Test
{
protected:
    Clipboard() { QGuiApplication::clipboard()->clear(QClipboard::Clipboard); }
    ~Clipboard() override { QGuiApplication::clipboard()->clear(QClipboard::Clipboard); }

    static QString format() { return QString::fromLatin1(SerializedNode::SerializedNodeMime); }
    static const QMimeData* held() { return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard); }
    static void putOnClipboard(const QByteArray& bytes)
    {
        auto* mime = new QMimeData;
        mime->setData(format(), bytes);
        QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    }
    Scene* scene() const { return f.scene(); }
    Node* upstreamOf(Node* node) const
    {
        Port* in = f.in(node);
        return in && in->isConnected() ? in->firstConnection()->node() : nullptr;
    }

    EditFixture f;
};

TEST_F(Clipboard, PastingTwoLinkedNodesTwiceGivesFourDistinctNodesAndAStepEach)
{
    krel::Layer* layer = f.layer(QStringLiteral("L"));
    Node* a = f.draw(layer, QStringLiteral("A"));
    Node* b = f.draw(layer, QStringLiteral("B"));
    ASSERT_TRUE(f.link(a, b));
    const QByteArray originals = structureOf(scene());
    GraphUtils::copyNodes({a, b});
    ASSERT_NE(held(), nullptr);
    EXPECT_EQ(held()->formats(), QStringList{format()}) << "the node stream and nothing else";
    EXPECT_EQ(structureOf(scene()), originals) << "copying changes nothing";

    QSet<QUuid> ids{a->uniqueId(), b->uniqueId()};
    for (int round = 0; round < 2; ++round) {
        const QByteArray before = f.settledRecord();
        const int stack = f.undo.size();
        const QList<Node*> pasted = GraphUtils::pasteNodes(layer, nullptr);
        ASSERT_EQ(pasted.size(), 2);
        for (Node* n : pasted)
            ids.insert(n->uniqueId());
        Node* pastedA = pasted.at(0)->name() == QStringLiteral("A") ? pasted.at(0) : pasted.at(1);
        Node* pastedB = pastedA == pasted.at(0) ? pasted.at(1) : pasted.at(0);
        EXPECT_EQ(upstreamOf(pastedB), pastedA) << "linked like the copied nodes";
        EXPECT_EQ(pastedA->layer(), layer);
        EXPECT_EQ(f.undo.size(), stack + 1);
        EXPECT_EQ(f.newestStep().value(0), QStringLiteral("Paste"));
        // A creation record per node and the members' order after the
        // paste; from the second paste on, the end of the pasted chain
        // takes the layer's render node over, which the step records too.
        EXPECT_EQ(f.newestStep().size(), round == 0 ? 4 : 5);
        f.expectRoundTrip(before, f.record());
    }
    EXPECT_EQ(ids.size(), 6) << "two originals and four distinct pasted nodes";
    EXPECT_EQ(upstreamOf(b), a) << "the copied nodes stay as they were";
}

// Pasting and duplicating a sixth of the layers while every layer is
// selected, as a person does with a large scene: each is one step whose
// undo gives the scene back byte for byte with the whole selection, and
// whose redo gives the copies back with their ids, links and layers and
// the selection of after the step, round after round. (A paste also
// records the members' order of after it; a duplicate pushed as a plain
// list of creations comes back layers first.)
class ManyLayers : public Clipboard, public ::testing::WithParamInterface<bool>
{};

TEST_P(ManyLayers, PasteAndDuplicateRoundTripWithTheSelection)
{
    QList<Node*> layers;
    for (int i = 0; i < 36; ++i) {
        krel::Layer* layer = f.layer(QStringLiteral("L%1").arg(i));
        f.draw(layer, QStringLiteral("D%1").arg(i));
        layers.append(layer);
    }
    f.select(layers);
    const QSet<Node*> all(layers.begin(), layers.end());
    const QList<Node*> sixth = layers.mid(0, 6);
    const QByteArray before = f.settledRecord();

    QList<Node*> copies;
    if (GetParam()) {
        GraphUtils::copyNodes(sixth);
        copies = GraphUtils::pasteNodes(nullptr, nullptr);
    } else {
        f.undo.storeSelection();
        QList<Node*> family;
        for (Node* layer : sixth)
            krel::Layer::layerFamilyWithNodes(static_cast<krel::Layer*>(layer), family);
        copies = GraphUtils::duplicateNodes(family, nullptr, nullptr);
        f.undo.push(copies, QStringLiteral("Duplicate"));
    }
    ASSERT_EQ(copies.size(), 12);
    EXPECT_EQ(scene()->rootLayerCount(), 42);
    QSet<QUuid> ids;
    for (Node* n : copies)
        ids.insert(n->uniqueId());
    // The copies selected after the step: two of them and two originals.
    const QList<Node*> after{copies.at(0), layers.at(20), copies.at(7), layers.at(3)};
    QSet<QUuid> afterIds;
    for (Node* n : after)
        afterIds.insert(n->uniqueId());
    f.select(after);
    const QByteArray made = f.record();
    const QByteArray madeStructure = structureOf(scene());

    for (int round = 0; round < 2; ++round) {
        f.undo.undo();
        EXPECT_EQ(f.record(), before) << round;
        const QList<Node*> restored = f.selected();
        EXPECT_EQ(QSet<Node*>(restored.begin(), restored.end()), all) << round;
        f.undo.redo();
        if (GetParam()) {
            EXPECT_EQ(f.record(), made) << round;
        }
        EXPECT_EQ(structureOf(scene()).toStdString(), madeStructure.toStdString()) << round;
        for (const QUuid& id : ids)
            EXPECT_NE(f.byId(id), nullptr) << round;
        QSet<QUuid> selectedIds;
        for (Node* n : f.selected())
            selectedIds.insert(n->uniqueId());
        EXPECT_EQ(selectedIds, afterIds) << round;
    }
}

INSTANTIATE_TEST_SUITE_P(PasteOrDuplicate, ManyLayers, ::testing::Bool());

// Every root layer of a scene of groups and links selected, as Select All
// leaves it, and pasted or duplicated whole, on scenes made from several
// seeds. Undo gives the scene back byte for byte in its member order with
// the whole selection; redo gives the copies back with the selection of
// after the step, which changes once, however many records the step has,
// round after round.
class WholeScene : public Clipboard, public ::testing::WithParamInterface<std::tuple<bool, unsigned>>
{
protected:
    // Root layers, some of them groups of a few layers, each layer drawing
    // one or two nodes; some drawings feed a drawing of a later layer.
    QList<Node*> build(unsigned seed)
    {
        std::mt19937 random(seed);
        auto pick = [&random](int n) { return int(random() % unsigned(n)); };
        QList<Node*> roots;
        QList<Node*> drawings;
        for (int i = 0; i < 24; ++i) {
            krel::Layer* root = f.layer(QStringLiteral("R%1").arg(i));
            roots.append(root);
            QList<krel::Layer*> family{root};
            if (pick(3) == 0)
                for (int c = 0, children = 1 + pick(3); c < children; ++c) {
                    krel::Layer* child = f.layer(QStringLiteral("R%1.%2").arg(i).arg(c));
                    child->setParentLayer(root, c);
                    family.append(child);
                }
            for (krel::Layer* layer : family)
                for (int d = 0, count = 1 + pick(2); d < count; ++d) {
                    Node* drawing = f.draw(layer, layer->name() + QStringLiteral("/D%1").arg(d));
                    if (!drawings.isEmpty() && pick(3) == 0)
                        f.link(drawings.at(pick(drawings.size())), drawing);
                    drawings.append(drawing);
                }
        }
        return roots;
    }
};

TEST_P(WholeScene, EveryLayerPastedOrDuplicatedRoundTripsWithTheSelection)
{
    const bool paste = std::get<0>(GetParam());
    const QList<Node*> roots = build(std::get<1>(GetParam()));
    f.select(roots);
    const QByteArray before = f.settledRecord();
    const QList<Node*> membersBefore = f.members();
    const QSet<Node*> all(roots.begin(), roots.end());
    const int rootsBefore = scene()->rootLayerCount();

    QList<Node*> copies;
    f.undo.storeSelection();
    if (paste) {
        GraphUtils::copyNodes(roots);
        copies = GraphUtils::pasteNodes(nullptr, nullptr);
    } else {
        QList<Node*> family;
        for (Node* layer : roots)
            krel::Layer::layerFamilyWithNodes(static_cast<krel::Layer*>(layer), family);
        copies = GraphUtils::duplicateNodes(family, nullptr, nullptr);
        f.undo.push(copies, QStringLiteral("Duplicate"));
    }
    ASSERT_EQ(scene()->rootLayerCount(), 2 * rootsBefore);
    // The copies' root layers become the selection, as the commands leave
    // it.
    QList<Node*> copiedRoots;
    for (Node* n : copies)
        if ((n->attributes() & Node::LayerAttribute) && !static_cast<krel::Layer*>(n)->parentLayer())
            copiedRoots.append(n);
    ASSERT_EQ(copiedRoots.size(), rootsBefore);
    f.select(copiedRoots);
    QSet<QUuid> afterIds;
    for (Node* n : copiedRoots)
        afterIds.insert(n->uniqueId());
    const QByteArray made = f.record();
    const QByteArray madeStructure = structureOf(scene());

    int changes = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&f.selection, &SelectionManager::selectionChanged, [&changes] { ++changes; });
    for (int round = 0; round < 2; ++round) {
        f.undo.undo();
        EXPECT_EQ(f.record(), before) << round;
        EXPECT_EQ(f.members(), membersBefore) << round;
        const QList<Node*> restored = f.selected();
        EXPECT_EQ(QSet<Node*>(restored.begin(), restored.end()), all) << round;
        changes = 0;
        f.undo.redo();
        EXPECT_EQ(changes, 1) << round;
        if (paste) {
            EXPECT_EQ(f.record(), made) << round;
        }
        EXPECT_EQ(structureOf(scene()).toStdString(), madeStructure.toStdString()) << round;
        QSet<QUuid> selectedIds;
        for (Node* n : f.selected())
            selectedIds.insert(n->uniqueId());
        EXPECT_EQ(selectedIds, afterIds) << round;
    }
    QObject::disconnect(counting);
}

INSTANTIATE_TEST_SUITE_P(Seeds, WholeScene, ::testing::Combine(::testing::Bool(), ::testing::Values(1u, 7u, 2024u)));

TEST_F(Clipboard, AnEmptyListCopiesTheSelectionAndCutCopiesOnly)
{
    krel::Layer* layer = f.layer(QStringLiteral("L"));
    Node* a = f.draw(layer, QStringLiteral("A"));
    f.draw(layer, QStringLiteral("Other"));
    f.select({a});
    GraphUtils::copyNodes({});
    QList<Node*> pasted = GraphUtils::pasteNodes(layer, nullptr);
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted.first()->name(), QStringLiteral("A"));

    const int count = scene()->nodeCount();
    GraphUtils::cutNodes({a});
    EXPECT_EQ(scene()->nodeCount(), count) << "removing is the caller's part";
    pasted = GraphUtils::pasteNodes(layer, nullptr);
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted.first()->name(), QStringLiteral("A"));
}

TEST_F(Clipboard, PlainNodesGoIntoOneNewLayerOrTheGivenOne)
{
    krel::Layer* layer = f.layer(QStringLiteral("L"));
    Node* a = f.draw(layer, QStringLiteral("A"));
    Node* b = f.draw(layer, QStringLiteral("B"));
    GraphUtils::copyNodes({a, b});
    const int roots = scene()->rootLayerCount();
    const QList<Node*> loose = GraphUtils::pasteNodes(nullptr, scene());
    ASSERT_EQ(loose.size(), 2);
    EXPECT_EQ(scene()->rootLayerCount(), roots + 1);
    krel::Layer* made = loose.at(0)->layer();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name(), QStringLiteral("Layer"));
    EXPECT_EQ(loose.at(1)->layer(), made);
    // The new layer is part of the step: undo takes it away with the nodes.
    f.undo.undo();
    EXPECT_EQ(scene()->rootLayerCount(), roots);

    krel::Layer* target = f.layer(QStringLiteral("Target"));
    const QList<Node*> placed = GraphUtils::pasteNodes(target, scene());
    ASSERT_EQ(placed.size(), 2);
    for (Node* n : placed)
        EXPECT_EQ(n->layer(), target);
}

TEST_F(Clipboard, AnInputFedFromOutsideReconnectsOnlyInTheSameGraph)
{
    krel::Layer* layer = f.layer(QStringLiteral("L"));
    Node* feeder = f.draw(layer, QStringLiteral("Feeder"));
    Node* fed = f.draw(layer, QStringLiteral("Fed"));
    ASSERT_TRUE(f.link(feeder, fed));
    GraphUtils::copyNodes({fed});
    const QList<Node*> here = GraphUtils::pasteNodes(layer, nullptr);
    ASSERT_EQ(here.size(), 1);
    EXPECT_EQ(upstreamOf(here.first()), feeder);

    RecordFixture elsewhere;
    const QList<Node*> there = GraphUtils::pasteNodes(nullptr, elsewhere.scene());
    ASSERT_EQ(there.size(), 1);
    EXPECT_FALSE(elsewhere.in(there.first())->isConnected());
}

TEST_F(Clipboard, ClipboardsWithoutANodeStreamPasteNothing)
{
    krel::Layer* layer = f.layer(QStringLiteral("L"));
    const QByteArray before = f.settledRecord();
    {
        LogCapture log;
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        EXPECT_TRUE(GraphUtils::pasteNodes(layer, nullptr).isEmpty());
        EXPECT_TRUE(log.contains(QStringLiteral("Error reading clipboard data.")));
    }
    {
        LogCapture log;
        QGuiApplication::clipboard()->setMimeData(new QMimeData, QClipboard::Clipboard);
        EXPECT_TRUE(GraphUtils::pasteNodes(layer, nullptr).isEmpty());
        EXPECT_TRUE(log.contains(QStringLiteral("Error reading clipboard data.")))
            << "data without any format is an empty clipboard";
    }
    {
        LogCapture log;
        QGuiApplication::clipboard()->setText(QStringLiteral("two nodes"), QClipboard::Clipboard);
        EXPECT_TRUE(GraphUtils::pasteNodes(layer, nullptr).isEmpty());
        EXPECT_TRUE(log.contains(QStringLiteral("Wrong MIME type.")));
    }
    EXPECT_EQ(f.undo.size(), 0);
    EXPECT_EQ(f.record(), before);
}

TEST_F(Clipboard, EveryTruncationOfAStreamPastesNothingAndRecordsNothing)
{
    krel::Layer* layer = f.layer(QStringLiteral("L"));
    Node* a = f.draw(layer, QStringLiteral("A"));
    Node* b = f.draw(layer, QStringLiteral("B"));
    ASSERT_TRUE(f.link(a, b));
    GraphUtils::copyNodes({a, b});
    const QByteArray whole = held()->data(format());
    ASSERT_FALSE(whole.isEmpty());
    const QByteArray before = f.settledRecord();
    // Every cut within the first records and a spread over the rest.
    const int step = std::max(1, whole.size() / 300);
    for (int size = 0; size < whole.size(); size += (size < 64 ? 1 : step)) {
        putOnClipboard(whole.left(size));
        EXPECT_TRUE(GraphUtils::pasteNodes(layer, nullptr).isEmpty()) << size;
    }
    EXPECT_EQ(f.undo.size(), 0);
    EXPECT_EQ(f.record(), before);
    // An empty list of entries is read whole and records nothing either.
    QByteArray none;
    QDataStream(&none, QIODevice::WriteOnly) << qint32(0);
    putOnClipboard(none);
    EXPECT_TRUE(GraphUtils::pasteNodes(layer, nullptr).isEmpty());
    EXPECT_EQ(f.undo.size(), 0);
}

// Every copy names itself in its own references: its self parameter (value
// and root) and, for a layer at the root, its parent reference. None of
// them may name the node it was copied from.
TEST_F(Clipboard, PastedAndDuplicatedNodesNameThemselvesInTheirOwnReferences)
{
    krel::Layer* top = f.layer(QStringLiteral("Top"));
    krel::Layer* child = f.layer(QStringLiteral("Child"));
    child->setParentLayer(top, 0);
    f.draw(child, QStringLiteral("A"));
    QSet<QUuid> originals;
    for (Node* n : scene()->nodes())
        originals.insert(n->uniqueId());

    auto check = [&](const QList<Node*>& copies, const char* how) {
        ASSERT_EQ(copies.size(), 3) << how;
        for (Node* copy : copies) {
            auto* self = dynamic_cast<GraphAddressParameter*>(copy->parameter(Node::SelfParameter));
            ASSERT_NE(self, nullptr) << how;
            const GraphAddress value = addressFromVariant(copy->parameterValue(Node::SelfParameter));
            ASSERT_FALSE(self->rootAddress().isEmpty()) << how;
            EXPECT_EQ(self->rootAddress().nodes().last().id, copy->uniqueId())
                << how << " " << copy->name().toStdString();
            for (const GraphAddress& a : {value, self->rootAddress()})
                for (const GraphAddress::AddressNode& step : a.nodes())
                    EXPECT_FALSE(originals.contains(step.id)) << how << " " << copy->name().toStdString();
        }
        for (Node* copy : copies) {
            auto* layer = dynamic_cast<krel::Layer*>(copy);
            if (!layer || layer->parentLayer())
                continue;
            auto* parent = dynamic_cast<GraphAddressParameter*>(copy->parameter(krel::Layer::ParentParameter));
            ASSERT_NE(parent, nullptr);
            QVector<GraphAddress> named = parent->blockList();
            named << parent->rootAddress() << addressFromVariant(copy->parameterValue(krel::Layer::ParentParameter));
            for (const GraphAddress& a : named)
                for (const GraphAddress::AddressNode& step : a.nodes())
                    EXPECT_FALSE(originals.contains(step.id)) << how << " root layer " << copy->name().toStdString();
        }
    };
    GraphUtils::copyNodes({top});
    check(GraphUtils::pasteNodes(nullptr, scene()), "pasted");
    check(GraphUtils::duplicateNodes({top}, nullptr, nullptr), "duplicated");
}

TEST_F(Clipboard, PastingWithoutAnActiveGraphPastesNothing)
{
    krel::Layer* layer = f.layer(QStringLiteral("L"));
    GraphUtils::copyNodes({f.draw(layer, QStringLiteral("A"))});
    f.sessions.projectWillCloseSlot(f.project.project.get());
    EXPECT_TRUE(GraphUtils::pasteNodes(nullptr, nullptr).isEmpty());
}

} // namespace graph_edit_clipboard_test
} // namespace krel::test
