// Node streams: what the clipboard carries and what the node records keep.
// The byte layout, fresh ids on every reading, links inside and into the
// stream, masks keyed by node ids, placement into layers, and streams that
// are damaged or name kinds the registry does not know.

#include "node_records_support.h"

#include "kernel/graphic/graphic_mask.h"
#include "studio/commands/graph_utils.h"
#include "support/log_capture.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace krel::test {
namespace node_stream_test {

// Writes scene nodes to byte streams through GraphUtils and checks both the bytes and the nodes
// that come back. The helpers split the work: one writes a list, one feeds bytes to the reader,
// and one walks the bytes field by field without the reader, so that a layout change made on both
// sides still shows. The tests read into the scene the nodes came from, where fresh ids must keep
// copies apart from the originals, or into a second fixture, where links to nodes left behind have
// nothing to attach to. Reading inserts the nodes into the target graph, so member counts taken
// beforehand tell whether a read changed it.
QByteArray streamOf(const QList<Node*>& nodes)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    GraphUtils::saveNodesToStream(nodes, out);
    return bytes;
}

// Returns the read nodes in stream order. When a map is passed it comes back filled with written
// id to new id, which is how a test finds the copy of a given node.
QList<Node*> load(const QByteArray& bytes, Graph* graph, QHash<QUuid, QUuid>* ids = nullptr,
                  krel::Layer* layer = nullptr)
{
    QDataStream in(bytes);
    return GraphUtils::loadNodesFromStream(in, graph, ids, layer);
}

// The members follow one entry in stream order: type and id come out of the node record, then the
// counted links, then the id of the parent layer, which is null unless the entry is a nested
// layer.
struct ParsedEntry
{
    QByteArray type;
    QUuid id;
    QVector<SerializedConnection> connections;
    QUuid parentLayer;
};

// Reads the stream by its documented layout, independently of the reader.
QVector<ParsedEntry> parse(const QByteArray& bytes, bool* clean)
{
    // The clean flag is set at the end and needs both conditions: a short read fails the stream
    // status, and leftover bytes fail atEnd(). It therefore means that the layout accounts for the
    // whole stream.
    QVector<ParsedEntry> out;
    QDataStream in(bytes);
    // A failed read leaves the count at zero, so the loop is skipped and the status is what
    // reports it.
    qint32 count = 0;
    in >> count;
    for (qint32 i = 0; i < count; ++i) {
        Node* node = nullptr;
        in >> node;
        // A null node leaves type and id empty, but the links and the layer id that follow must
        // still be read, or the next entry would start at the wrong byte.
        ParsedEntry e;
        if (node) {
            e.type = node->nodeType();
            e.id = node->uniqueId();
        }
        // The stream operator allocates the node and the parser owns it. Type and id are already
        // copied out, and deleting null does nothing.
        delete node;
        qint32 links = 0;
        in >> links;
        for (qint32 k = 0; k < links; ++k) {
            SerializedConnection c;
            in >> c.outputNode >> c.outputPort >> c.inputNode >> c.inputPort >> c.recordedFromInput;
            e.connections.append(c);
        }
        in >> e.parentLayer;
        out.append(e);
    }
    *clean = in.status() == QDataStream::Ok && in.atEnd();
    return out;
}

// Starts a test with a project that holds one layer, L. The scene counts layers among its members,
// so node counts include it, and the tests compare differences.
class NodeStreamTest : public ::testing::Test
{
protected:
    void SetUp() override { layer = f.layer(QStringLiteral("L")); }

    RecordFixture f;
    krel::Layer* layer = nullptr;
};

// The chain is X, A, B, Y and the list is A and B. A link inside the list is recorded from both of
// its ends, a link coming in from X once from the input, and the link out to Y not at all.
TEST_F(NodeStreamTest, LayoutKeepsLinksIntoTheListAndDropsOutputsLeavingIt)
{
    DrawNode* x = f.draw(layer, QStringLiteral("X"));
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    DrawNode* b = f.draw(layer, QStringLiteral("B"));
    DrawNode* y = f.draw(layer, QStringLiteral("Y"));
    ASSERT_TRUE(f.link(x, a));
    ASSERT_TRUE(f.link(a, b));
    ASSERT_TRUE(f.link(b, y));

    bool clean = false;
    const QVector<ParsedEntry> entries = parse(streamOf({a, b}), &clean);
    ASSERT_TRUE(clean);
    ASSERT_EQ(entries.size(), 2);
    // The collected list is reversed before the entries are made.
    EXPECT_EQ(entries.at(0).id, b->uniqueId());
    EXPECT_EQ(entries.at(1).id, a->uniqueId());

    const ParsedEntry& eb = entries.at(0);
    ASSERT_EQ(eb.connections.size(), 1) << "B's link to Y leaves the list";
    EXPECT_TRUE(eb.connections.at(0).recordedFromInput);
    EXPECT_EQ(eb.connections.at(0).outputNode, a->uniqueId());
    EXPECT_EQ(eb.connections.at(0).inputPort, f.in(b)->uniqueId());

    const ParsedEntry& ea = entries.at(1);
    // Input links come before output links: X to A first, then A to B, which B's entry has already
    // recorded from the other side.
    ASSERT_EQ(ea.connections.size(), 2);
    EXPECT_TRUE(ea.connections.at(0).recordedFromInput);
    EXPECT_EQ(ea.connections.at(0).outputNode, x->uniqueId()) << "an input fed from outside is kept";
    EXPECT_FALSE(ea.connections.at(1).recordedFromInput);
    EXPECT_EQ(ea.connections.at(1).inputNode, b->uniqueId());
    EXPECT_EQ(ea.connections.at(1).outputPort, f.out(a)->uniqueId());
    // The layer the nodes sit in did not come along, and their entries do not name it.
    for (const ParsedEntry& e : entries)
        EXPECT_TRUE(e.parentLayer.isNull());
}

// Two named nodes become six entries. With a layer in the list, A brings its own layer L, which
// brings B, and Other brings Child with C.
TEST_F(NodeStreamTest, ALayerInTheListWritesTheWholeFamiliesLayersFirst)
{
    krel::Layer* other = f.layer(QStringLiteral("Other"));
    krel::Layer* child = f.layer(QStringLiteral("Child"));
    child->setParentLayer(other, 0);
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    DrawNode* b = f.draw(layer, QStringLiteral("B"));
    DrawNode* c = f.draw(child, QStringLiteral("C"));
    Q_UNUSED(b)
    Q_UNUSED(c)

    bool clean = false;
    const QVector<ParsedEntry> entries = parse(streamOf({a, other}), &clean);
    ASSERT_TRUE(clean);
    ASSERT_EQ(entries.size(), 6) << "L with A and B, Other, Child with C";
    QSet<QUuid> ids;
    for (int i = 0; i < entries.size(); ++i) {
        ids.insert(entries.at(i).id);
        // Indexes 0 to 2 must be the three layers and 3 to 5 the nodes, so a node's layer has been
        // read by the time the node itself is.
        EXPECT_EQ(entries.at(i).type == Layer::TypeName, i < 3) << i;
    }
    for (Node* n : QList<Node*>{layer, other, child, a, b, c})
        EXPECT_TRUE(ids.contains(n->uniqueId())) << n->name().toStdString();
    // Child alone has a parent to name; L and Other are root layers and write a null id.
    for (const ParsedEntry& e : entries)
        EXPECT_EQ(e.parentLayer, e.id == child->uniqueId() ? other->uniqueId() : QUuid());
}

TEST_F(NodeStreamTest, ReadingTwiceGivesFourNodesWithFreshIdsAndTheirLink)
{
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    DrawNode* b = f.draw(layer, QStringLiteral("B"));
    ASSERT_TRUE(f.link(a, b));
    const QUuid idA = a->uniqueId();
    const QUuid idB = b->uniqueId();
    const QByteArray bytes = streamOf({a, b});
    // Taken after the originals are in place, so the two reads of two nodes must raise it by
    // exactly four.
    const int before = f.scene()->nodeCount();

    QHash<QUuid, QUuid> firstIds;
    const QList<Node*> first = load(bytes, f.scene(), &firstIds, layer);
    const QList<Node*> second = load(bytes, f.scene(), nullptr, layer);
    ASSERT_EQ(first.size(), 2);
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(f.scene()->nodeCount(), before + 4);

    // Starts with the two written ids, and a copy's id is checked against the set before it joins
    // it. An id used twice within one read or across both reads is caught, and the final size is 2
    // + 4 = 6.
    QSet<QUuid> ids{idA, idB};
    for (Node* n : first + second) {
        EXPECT_FALSE(ids.contains(n->uniqueId()));
        ids.insert(n->uniqueId());
        EXPECT_EQ(n->graph(), f.scene());
        EXPECT_EQ(n->layer(), layer);
    }
    EXPECT_EQ(ids.size(), 6);
    EXPECT_EQ(firstIds.size(), 2);
    for (const QList<Node*>& pair : {first, second}) {
        // Stream order is B, A: the written list is reversed.
        EXPECT_EQ(pair.at(0)->name(), QStringLiteral("B"));
        EXPECT_TRUE(f.linked(pair.at(1), pair.at(0)));
    }
    // A is second in the stream, so its written id must lead to the node at index 1, and B's to
    // the one at index 0.
    EXPECT_EQ(firstIds.value(idA), first.at(1)->uniqueId());
    EXPECT_EQ(firstIds.value(idB), first.at(0)->uniqueId());
    EXPECT_EQ(a->uniqueId(), idA);
    EXPECT_EQ(b->uniqueId(), idB);
    EXPECT_TRUE(f.linked(a, b));
    EXPECT_EQ(f.out(a)->connections().size(), 1) << "the written nodes are untouched";
}

// A chain long enough to be linked as one set keeps every link among the
// read nodes under their new ids and none to the written ones.
TEST_F(NodeStreamTest, AReadChainLinksItsOwnNodesUnderNewIds)
{
    QList<Node*> chain;
    // Makes 24 nodes and 23 links, each node feeding the next.
    for (int i = 0; i < 24; ++i) {
        chain.append(f.draw(layer, QStringLiteral("C%1").arg(i)));
        if (i > 0) {
            ASSERT_TRUE(f.link(chain.at(i - 1), chain.at(i)));
        }
    }
    QHash<QUuid, QUuid> ids;
    const QList<Node*> read = load(streamOf(chain), f.scene(), &ids, layer);
    ASSERT_EQ(read.size(), chain.size());
    // The read list is not in chain order, so the copies are found by going from the written id
    // through the map to the new id.
    QHash<QUuid, Node*> byNewId;
    for (Node* n : read)
        byNewId.insert(n->uniqueId(), n);
    for (int i = 1; i < chain.size(); ++i) {
        Node* from = byNewId.value(ids.value(chain.at(i - 1)->uniqueId()));
        Node* to = byNewId.value(ids.value(chain.at(i)->uniqueId()));
        ASSERT_TRUE(from && to) << i;
        EXPECT_TRUE(f.linked(from, to)) << i;
        // Exactly one link per feeding copy: a second would mean that a copy also feeds a written
        // node.
        EXPECT_EQ(f.out(from)->connections().size(), 1) << i;
    }
    // The last written node fed nothing before the read and must not feed a copy after it.
    EXPECT_EQ(f.out(chain.last())->connections().size(), 0);
    for (Node* n : chain.mid(0, chain.size() - 1))
        EXPECT_EQ(f.out(n)->connections().size(), 1) << "the written nodes are untouched";
}

// X feeds A and A feeds Y, but A alone is written. Its input link names X by id and can be made
// again wherever that id is found, while its output link is not in the stream.
TEST_F(NodeStreamTest, InputFedFromOutsideReconnectsOnlyWhereTheFeederIs)
{
    DrawNode* x = f.draw(layer, QStringLiteral("X"));
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    DrawNode* y = f.draw(layer, QStringLiteral("Y"));
    ASSERT_TRUE(f.link(x, a));
    ASSERT_TRUE(f.link(a, y));
    const QByteArray bytes = streamOf({a});

    const QList<Node*> same = load(bytes, f.scene(), nullptr, layer);
    ASSERT_EQ(same.size(), 1);
    // X now feeds both A and the copy. Y stays with A, so the copy's output is free.
    EXPECT_TRUE(f.linked(x, same.first()));
    EXPECT_TRUE(f.out(same.first())->connections().isEmpty());

    // No node here has X's id. The link is dropped, yet the node itself still comes in.
    RecordFixture elsewhere;
    LogCapture log;
    const QList<Node*> other = load(bytes, elsewhere.scene());
    ASSERT_EQ(other.size(), 1);
    EXPECT_FALSE(elsewhere.in(other.first())->isConnected());
}

TEST_F(NodeStreamTest, MaskSelectionMovesFromAWrittenNodesIdToItsNewId)
{
    auto* masked = made<MaskedNode>(MaskedKind);
    ASSERT_TRUE(masked);
    f.scene()->insertNode(masked);
    masked->setLayer(layer);
    DrawNode* outsider = f.draw(layer, QStringLiteral("Outsider"));
    GraphicMask mask;
    // The mask has two keys with different indexes, 2 for the node itself and 1 for Outsider, so
    // the checks below can tell the entries apart.
    mask.maskForGraphicId(GraphicId(masked->uniqueId())).setIndex(2, true);
    mask.maskForGraphicId(GraphicId(outsider->uniqueId())).setIndex(1, true);
    ASSERT_TRUE(masked->setParameterValue(kMaskParameterId, QVariant::fromValue(mask)));

    QHash<QUuid, QUuid> ids;
    const QList<Node*> read = load(streamOf({masked}), f.scene(), &ids, layer);
    ASSERT_EQ(read.size(), 1);
    const GraphicMask moved = read.first()->parameterValue(kMaskParameterId).value<GraphicMask>();
    ComponentMask found;
    // The entry has to move, not be copied: the written node's id must be gone as a key, and index
    // 2 must be found under the new id.
    EXPECT_FALSE(moved.hasMaskForGraphicId(GraphicId(masked->uniqueId()), &found));
    ASSERT_TRUE(moved.hasMaskForGraphicId(GraphicId(ids.value(masked->uniqueId())), &found));
    EXPECT_TRUE(found[2]);
    // Outsider was not in the stream and has no new id, so its key stays as it was.
    ASSERT_TRUE(moved.hasMaskForGraphicId(GraphicId(outsider->uniqueId()), &found));
    EXPECT_TRUE(found[1]);
}

TEST_F(NodeStreamTest, PlainNodesWithoutALayerArgumentLandInOneNewLayer)
{
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    DrawNode* b = f.draw(layer, QStringLiteral("B"));
    DrawNode* c = f.draw(layer, QStringLiteral("C"));
    ASSERT_TRUE(f.link(a, b));
    ASSERT_TRUE(f.link(b, c));
    const QByteArray bytes = streamOf({a, b, c});

    RecordFixture target;
    const int layersBefore = target.scene()->rootLayerCount();
    // There is neither a layer argument nor a layer in the stream, so the reader makes one root
    // layer for the three nodes instead of one per node.
    const QList<Node*> read = load(bytes, target.scene());
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(target.scene()->rootLayerCount(), layersBefore + 1);
    krel::Layer* made = read.first()->layer();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name(), QStringLiteral("Layer"));
    for (Node* n : read)
        EXPECT_EQ(n->layer(), made);
    // The chain of first downstream nodes from the last scene node of the
    // layer ends at the copy of C.
    Node* end = read.first()->name() == QStringLiteral("C") ? read.first() : nullptr;
    // The written list is reversed, so C comes first. Any other order leaves the pointer null and
    // stops the test here.
    ASSERT_TRUE(end);
    EXPECT_EQ(made->renderNode(0), end);
}

TEST_F(NodeStreamTest, ALayerArgumentTakesNodesWhoseLayerDidNotComeAlong)
{
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    krel::Layer* target = f.layer(QStringLiteral("Target"));
    // The count must stay the same, since a given layer makes a new one unnecessary.
    const int layers = f.scene()->rootLayerCount();
    const QList<Node*> read = load(streamOf({a}), f.scene(), nullptr, target);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.first()->layer(), target);
    EXPECT_EQ(f.scene()->rootLayerCount(), layers);
}

TEST_F(NodeStreamTest, PastedLayersKeepTheirNodesAndTreeUnderNewIds)
{
    krel::Layer* child = f.layer(QStringLiteral("Child"));
    child->setParentLayer(layer, 0);
    DrawNode* a = f.draw(child, QStringLiteral("A"));
    QHash<QUuid, QUuid> ids;
    const QList<Node*> read = load(streamOf({layer}), f.scene(), &ids);
    // Naming L alone writes three entries: L, its child layer and the node inside that child.
    ASSERT_EQ(read.size(), 3);
    auto* newChild = dynamic_cast<krel::Layer*>(f.byId(ids.value(child->uniqueId())));
    auto* newParent = dynamic_cast<krel::Layer*>(f.byId(ids.value(layer->uniqueId())));
    Node* newA = f.byId(ids.value(a->uniqueId()));
    ASSERT_TRUE(newChild && newParent && newA);
    EXPECT_EQ(newChild->parentLayer(), newParent);
    EXPECT_EQ(newA->layer(), newChild);
    // The originals must keep their own layer and parent, which shows that the copies were joined
    // to each other and not to the nodes they came from.
    EXPECT_EQ(a->layer(), child);
    EXPECT_EQ(child->parentLayer(), layer);
}

TEST_F(NodeStreamTest, EveryTruncationInsertsNothing)
{
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    DrawNode* b = f.draw(layer, QStringLiteral("B"));
    ASSERT_TRUE(f.link(a, b));
    // The layer is written too, so that a layer left behind by a failed read would show in the
    // root layer count.
    const QByteArray bytes = streamOf({a, b, layer});
    const int members = f.scene()->nodeCount();
    const int layers = f.scene()->rootLayerCount();
    LogCapture log;
    // Seven shares no factor with field sizes of 4, 8 or 16 bytes, so the cuts wander through the
    // fields instead of meeting them at the same offset. The full size is left out because it
    // would read properly.
    for (int size = 0; size < bytes.size(); size += 7) {
        EXPECT_TRUE(load(bytes.left(size), f.scene()).isEmpty()) << size;
        EXPECT_EQ(f.scene()->nodeCount(), members) << size;
        EXPECT_EQ(f.scene()->rootLayerCount(), layers) << size;
    }
}

TEST_F(NodeStreamTest, HostileCountsFailWithoutAllocating)
{
    // One count is negative and the other is 2147483647, and no entry follows either of them.
    for (qint32 count : {-1, std::numeric_limits<qint32>::max()}) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << count;
        EXPECT_TRUE(load(bytes, f.scene()).isEmpty());
    }
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    QByteArray bytes = streamOf({a});
    // The entry's connection count sits right after its node record.
    QByteArray tail;
    // An unlinked node's entry ends in a zero link count of 4 bytes and a null layer id of 16, so
    // the tail is 20 bytes long. The assertion below keeps this in step with the writer before the
    // bytes are cut.
    QDataStream(&tail, QIODevice::WriteOnly) << qint32(0) << QUuid();
    ASSERT_TRUE(bytes.endsWith(tail));
    bytes.chop(tail.size());
    // The entry now claims 2147483647 links and the stream ends there, so the node record before
    // it reads properly and the failure comes in the links.
    QDataStream(&bytes, QIODevice::Append) << qint32(0x7fffffff);
    const int members = f.scene()->nodeCount();
    EXPECT_TRUE(load(bytes, f.scene()).isEmpty());
    EXPECT_EQ(f.scene()->nodeCount(), members);
}

TEST_F(NodeStreamTest, AnEntryOfAnUnregisteredKindIsSkippedWithItsLinks)
{
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    // Built directly, so the scene can hold a node whose kind the registry cannot make when the
    // stream is read.
    auto* stranger = new SceneNode(UnknownKind, 0);
    // Port 0 is the input and port 1 the output, the same positions the fixture's helpers rely on.
    stranger->addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("In"), InputDirection));
    stranger->addDataPort(new Port(nullptr, DataRaster, 1, QStringLiteral("Out"), OutputDirection));
    f.scene()->insertNode(stranger);
    stranger->setLayer(layer);
    DrawNode* b = f.draw(layer, QStringLiteral("B"));
    ASSERT_TRUE(f.scene()->connectPorts(f.out(a), stranger->dataPort(0)));
    ASSERT_TRUE(f.scene()->connectPorts(stranger->dataPort(1), f.in(b)));
    const QByteArray bytes = streamOf({a, stranger, b});

    for (bool sequential : {false, true}) {
        // Counted anew in each pass, because the first one adds two copies to the scene.
        const int members = f.scene()->nodeCount();
        QList<Node*> read;
        if (sequential) {
            // A device that cannot seek back cannot step over the record:
            // the stream fails and nothing is inserted.
            QByteArray copy = bytes;
            QBuffer buffer(&copy);
            buffer.open(QIODevice::ReadOnly);
            class Sequential : public QIODevice
            {
            public:
                // QIODevice refuses reads until it is open, so the constructor opens it. The inner
                // buffer is not owned and must outlive this device, which its earlier declaration
                // ensures.
                explicit Sequential(QIODevice* inner) : m_inner(inner) { open(ReadOnly); }
                bool isSequential() const override { return true; }
                qint64 readData(char* data, qint64 max) override { return m_inner->read(data, max); }
                qint64 writeData(const char*, qint64) override { return -1; }
                // The base class count covers bytes QIODevice has already buffered; without it the
                // stream could seem to end early.
                qint64 bytesAvailable() const override { return m_inner->bytesAvailable() + QIODevice::bytesAvailable(); }

            private:
                QIODevice* m_inner;
            } device(&buffer);
            QDataStream in(&device);
            read = GraphUtils::loadNodesFromStream(in, f.scene(), nullptr, layer);
            EXPECT_TRUE(read.isEmpty());
            EXPECT_EQ(f.scene()->nodeCount(), members);
            continue;
        }
        LogCapture log;
        read = load(bytes, f.scene(), nullptr, layer);
        ASSERT_EQ(read.size(), 2);
        EXPECT_EQ(f.scene()->nodeCount(), members + 2);
        for (Node* n : read)
            EXPECT_EQ(n->nodeType(), DrawKind);
        // The copy of A lost its link to the stranger; the copy of B is
        // still fed by the stranger that stayed in the scene.
        Node* copyA = read.at(0)->name() == QStringLiteral("A") ? read.at(0) : read.at(1);
        Node* copyB = copyA == read.at(0) ? read.at(1) : read.at(0);
        EXPECT_FALSE(f.out(copyA)->isConnected());
        ASSERT_TRUE(f.in(copyB)->isConnected());
        EXPECT_EQ(f.in(copyB)->firstConnection()->node(), stranger);
    }
    // Into another scene nothing of the stranger's links is left.
    RecordFixture elsewhere;
    LogCapture log;
    const QList<Node*> read = load(bytes, elsewhere.scene());
    ASSERT_EQ(read.size(), 2);
    for (Node* n : read) {
        // Both links are gone for different reasons: A's led to an entry that was skipped, and B's
        // names an id this scene does not have.
        EXPECT_FALSE(elsewhere.in(n)->isConnected());
        EXPECT_FALSE(elsewhere.out(n)->isConnected());
    }
}

TEST_F(NodeStreamTest, NoGraphAndNoActiveSessionReadsNothing)
{
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    const QByteArray bytes = streamOf({a});
    QDataStream in(bytes);
    EXPECT_TRUE(GraphUtils::loadNodesFromStream(in, nullptr, nullptr, nullptr).isEmpty());
    // Position zero shows that the reader gave up before taking even the count, so the stream is
    // still whole.
    EXPECT_EQ(in.device()->pos(), 0);
}

TEST_F(NodeStreamTest, ProtectedNodesAreNotWritten)
{
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    DrawNode* kept = f.draw(layer, QStringLiteral("Kept"));
    a->setAttributes(Node::ProtectedNode, true);
    bool clean = false;
    // The count in front must be 1, not 2. Otherwise the parser would look for a second entry past
    // the end and the stream would not be clean.
    const QVector<ParsedEntry> entries = parse(streamOf({a, kept}), &clean);
    ASSERT_TRUE(clean);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().id, kept->uniqueId());
}

} // namespace node_stream_test
} // namespace krel::test
