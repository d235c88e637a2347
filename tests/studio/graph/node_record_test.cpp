/*
 * Pins down the binary stream form of a node: the order of its fields, what a round trip keeps,
 * and how reading ends on old, damaged or oversized input. The fixture registers the test kinds
 * first, because make() creates nodes through the plugin factory and a stored record names its
 * kind. write() turns a node into bytes and read() turns bytes into an owned node, with failure
 * showing as a null pointer and a stream status other than Ok. Several tests take the bytes apart
 * field by field, or compose them by hand, so that one field can be varied at a time. Nested
 * graphs are checked against a depth limit that holds for reading and writing alike.
 */
#include "studio/graph/node.h"

#include "studio/gui/krel_core.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/graph/graph.h"
#include "studio/graph/port.h"
#include "studio/parameters/track.h"
#include "tests/studio/graph/record_test_kinds.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QVersionNumber>

#include <memory>
#include <string>

namespace krel {
namespace node_record_test {
class NodeRecord : public ::testing::Test
{
protected:
    // Runs before each test, so the registration has to bear being repeated within one process.
    void SetUp() override { test::registerRecordKinds(); }

    static std::unique_ptr<Node> make(const QByteArray& kind)
    {
        // The factory returns a raw pointer that the caller owns. The cast to the kind's real
        // class is left to the test, which knows what it asked for.
        return std::unique_ptr<Node>(PluginFactory::current()->createNode(kind, false));
    }
    // Streams through the Node pointer operator, so a null node and a whole graph go the same way.
    // The stream status is not returned; tests that need it open their own stream.
    static QByteArray write(Node* node)
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << node;
        return bytes;
    }
    // Reads one record and ignores bytes after it. The status is copied out because the stream
    // ends with this call.
    static std::unique_ptr<Node> read(const QByteArray& bytes, QDataStream::Status* status = nullptr)
    {
        QDataStream in(bytes);
        Node* node = nullptr;
        in >> node;
        if (status)
            *status = in.status();
        return std::unique_ptr<Node>(node);
    }
};

TEST_F(NodeRecord, BareNodeLayout)
{
    auto node = make(test::PlainKind);
    // Names the node so that the name field below has known content; the remaining fields show
    // what an otherwise untouched node writes.
    node->setName("Bare");
    const QByteArray bytes = write(node.get());

    QDataStream in(bytes);
    QVersionNumber version;
    QByteArray type;
    qint32 nodeVersion = 0;
    in >> version >> type >> nodeVersion;
    EXPECT_EQ(version, KrelCore::currentVersion());
    EXPECT_EQ(type, test::PlainKind);
    EXPECT_EQ(nodeVersion, 1);
    QUuid id;
    QString name;
    in >> id >> name;
    EXPECT_EQ(id, node->uniqueId());
    EXPECT_EQ(name, QStringLiteral("Bare"));
    // The starting values differ from the expected zeros, so a variable that was never assigned
    // cannot pass by luck.
    quint32 inputs = 9, outputs = 9, parameterPorts = 9;
    in >> inputs >> outputs >> parameterPorts;
    EXPECT_EQ(inputs, 0u);
    EXPECT_EQ(outputs, 0u);
    EXPECT_EQ(parameterPorts, 0u);
    qint32 sortIndex = -1, attributes = 0;
    bool enabled = false;
    QDateTime modified;
    in >> sortIndex >> attributes >> enabled >> modified;
    EXPECT_EQ(sortIndex, 0);
    EXPECT_EQ(attributes, node->attributes());
    EXPECT_TRUE(enabled);
    // No parent: 16 zero bytes, then the counts, then no layer: 16 zero bytes.
    QByteArray parent(16, '\1');
    // 16 bytes is the streamed size of a QUuid: 4 + 2 + 2 + 8. They are read raw, over a filler of
    // ones, to check the bytes themselves and not just a null id.
    in.readRawData(parent.data(), 16);
    EXPECT_EQ(parent, QByteArray(16, '\0'));
    quint32 prerequisites = 9, variables = 9;
    in >> prerequisites >> variables;
    EXPECT_EQ(prerequisites, 0u);
    EXPECT_EQ(variables, 0u);
    QByteArray layer(16, '\1');
    in.readRawData(layer.data(), 16);
    EXPECT_EQ(layer, QByteArray(16, '\0'));
    quint32 tracks = 9;
    // The body is streamed as a byte array and so carries its own length, which lets a reader find
    // the end of the record without understanding the content.
    QByteArray body;
    in >> tracks >> body;
    EXPECT_EQ(tracks, 0u);
    // 12 bytes are three 32-bit counts of zero.
    EXPECT_EQ(body, QByteArray(12, '\0'));
    EXPECT_EQ(in.status(), QDataStream::Ok);
    // Proves that the fields listed above are the whole record. A field appended to the format
    // fails here.
    EXPECT_TRUE(in.atEnd());
}

TEST_F(NodeRecord, RoundTripKeepsEverythingButTheLinks)
{
    auto node = make(test::PlainKind);
    node->setName("Round trip");
    node->setIsEnabled(false);
    node->setSortIndex(4);
    node->setAttributes(Node::TimeDependent, true);
    node->addDataPort(new Port(nullptr, DataRaster, 0, "Input", InputDirection));
    node->addDataPort(new Port(nullptr, DataGraphic, 1, "Output", OutputDirection));
    node->addParameter(new DoubleParameter(2, 1.5, 0));
    node->addParameter(new BoolParameter(3, true, 0));
    // The constructor gave 1.5, so reading back 2.75 shows that the current value was stored.
    node->setParameterValue(2, 2.75);
    node->exposeParameter(2u);
    auto* user = new DoubleParameter(0, 8.0, 0);
    // The id is chosen by the node, so it is kept for finding the same parameter in the node read
    // back.
    const unsigned int userId = node->addUserParameter(user);
    node->setVariable("krel.test.variable", QVariant(QStringLiteral("value")));
    node->addPrerequisite(GraphAddress(QUuid::createUuid(), GraphAddress::LibraryItemType));
    Track* track = node->createParameterTrack(2);
    ASSERT_NE(track, nullptr);
    // The value comes first, then the frame: 1.0 at frame 0 and 5.0 at frame 10.
    track->insertKeyAtFrame(1.0, 0.0, SplinePoint::Linear);
    track->insertKeyAtFrame(5.0, 10.0, SplinePoint::Linear);

    QDataStream::Status status;
    auto back = read(write(node.get()), &status);
    ASSERT_EQ(status, QDataStream::Ok);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->uniqueId(), node->uniqueId());
    EXPECT_EQ(back->name(), node->name());
    EXPECT_EQ(back->attributes(), node->attributes());
    EXPECT_FALSE(back->isEnabled());
    EXPECT_EQ(back->sortIndex(), 4);
    // Rebuilding ports, parameters and tracks must not stamp a new modification time on the node.
    EXPECT_EQ(back->lastModified(), node->lastModified());
    EXPECT_EQ(back->variable("krel.test.variable").toString(), QStringLiteral("value"));
    EXPECT_EQ(back->prerequisites(), node->prerequisites());
    EXPECT_EQ(back->parameterValue(2).toDouble(), 2.75);
    EXPECT_EQ(back->parameterValue(3).toBool(), true);
    EXPECT_EQ(back->userParameterCount(), 1);
    EXPECT_EQ(back->parameterValue(userId).toDouble(), 8.0);
    ASSERT_EQ(back->exposedParameters().size(), 1);
    EXPECT_EQ(back->exposedParameters().first(), back->parameter(2));
    ASSERT_EQ(back->dataInputCount(), 1);
    ASSERT_EQ(back->dataOutputCount(), 1);
    EXPECT_EQ(back->defaultInputPort()->uniqueId(), node->defaultInputPort()->uniqueId());
    // Ports carry their stored ids, but their owner has to be the new node, as their data has to
    // be the new node's parameter below.
    EXPECT_EQ(back->defaultInputPort()->node(), back.get());
    EXPECT_EQ(back->parameterPortCount(), node->parameterPortCount());
    for (Port* p : back->parameterPorts())
        EXPECT_EQ(p->data(), back->parameter(2));
    ASSERT_TRUE(back->parameterHasTrack(2));
    // Second stage of loading, run before the track is evaluated. It takes the graph in which
    // stored links are looked up; here there is none.
    back->restore(nullptr);
    // Frame 10 holds the second key, so the result is that key's value, 5.0.
    EXPECT_DOUBLE_EQ(back->parameterTrack(2)->valueAtFrame(10.0).toDouble(), 5.0);
    EXPECT_EQ(back->graph(), nullptr);
    EXPECT_EQ(back->parent(), nullptr);
}

// A device that cannot go back: the record's body is gathered first there.
class OneWay : public QIODevice
{
public:
    // The target array belongs to the caller and must outlive the device. Opening it here makes
    // the device ready for a stream as soon as it exists.
    explicit OneWay(QByteArray* bytes) : m_bytes(bytes) { open(WriteOnly); }
    // This makes the device one that cannot go back: QIODevice refuses to seek on a sequential
    // device.
    bool isSequential() const override { return true; }
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        m_bytes->append(data, int(size));
        // Reports everything as written, so the stream never sees a short write and its status
        // stays Ok.
        return size;
    }

private:
    QByteArray* m_bytes;
};

// A graph's record written straight into a device that can go back (its
// length set after its body) is the record a device that cannot go back
// gets, byte for byte, wherever it starts, and what follows it stays in
// place.
TEST_F(NodeRecord, ARecordWrittenInPlaceIsTheGatheredRecord)
{
    auto top = make(test::GraphKind);
    auto* graph = static_cast<Graph*>(top.get());
    // Three members, of which the middle one is a graph with a member of its own, so lengths are
    // set at more than one level.
    for (int i = 0; i < 3; ++i) {
        auto member = make(i == 1 ? test::GraphKind : test::PlainKind);
        member->setName(QStringLiteral("Member %1").arg(i));
        if (i == 1)
            static_cast<Graph*>(member.get())->insertNode(make(test::PlainKind).release());
        graph->insertNode(member.release());
    }
    // Four bytes ahead of the record. A length written at an offset counted from the record
    // instead of from the device would land in them.
    QByteArray gathered("lead");
    {
        OneWay device(&gathered);
        QDataStream out(&device);
        // The trailing number shows whether the writer is back at the end of the record once the
        // length has been filled in.
        out << top.get() << qint32(7);
        ASSERT_EQ(out.status(), QDataStream::Ok);
    }
    QByteArray inPlace("lead");
    {
        QBuffer device(&inPlace);
        ASSERT_TRUE(device.open(QIODevice::ReadWrite));
        // Steps past "lead", since a newly opened buffer starts at position 0 and would overwrite
        // it.
        ASSERT_TRUE(device.seek(4));
        QDataStream out(&device);
        // The very same tree is written a second time, so ids and modification times agree and the
        // arrays can be compared whole.
        out << top.get() << qint32(7);
        ASSERT_EQ(out.status(), QDataStream::Ok);
    }
    EXPECT_EQ(inPlace, gathered);
    QDataStream in(inPlace.mid(4));
    Node* read = nullptr;
    qint32 after = 0;
    in >> read >> after;
    // Ownership is taken before the ASSERT, which could otherwise leave the function with the node
    // unfreed.
    std::unique_ptr<Node> back(read);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<Graph*>(back.get())->nodeCount(), 3);
    EXPECT_EQ(after, 7);
}

TEST_F(NodeRecord, LongNamesAreReadWhole)
{
    auto node = make(test::PlainKind);
    QByteArray bytes = write(node.get());
    // Rewrite the record with a long stored name.
    const QString longName(40, QLatin1Char('n'));
    QByteArray patched;
    {
        QDataStream in(bytes);
        QDataStream out(&patched, QIODevice::WriteOnly);
        QVersionNumber v;
        QByteArray type;
        qint32 version;
        QUuid id;
        QString name;
        in >> v >> type >> version >> id >> name;
        out << v << type << version << id << longName;
        // After the name has been read, the device position marks where the untouched remainder
        // starts. That part is copied raw and needs no correction, because the name carries its
        // own length.
        const int rest = int(bytes.size() - in.device()->pos());
        out.writeRawData(bytes.constData() + in.device()->pos(), rest);
    }
    auto back = read(patched);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name(), longName);
}

// A record of the given application version, written field by field.
QByteArray handMadeRecord(const QVersionNumber& version, bool withDate, const QUuid& parent)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Follows the field order that BareNodeLayout reads. The date is the one optional field, and
    // callers must choose withDate to fit the version: without it for 1.1.6, with it for 1.1.7.
    out << version << test::PlainKind << qint32(1);
    out << QUuid::createUuid() << QStringLiteral("Old") << quint32(0) << quint32(0) << quint32(0);
    out << qint32(2) << qint32(0x402) << true;
    if (withDate)
        out << QDateTime(QDate(2020, 5, 1), QTime(12, 0));
    // An empty QHash streams as a 32-bit count of zero and a null QUuid as 16 zero bytes, the same
    // bytes a bare node writes for its variables and its layer.
    out << parent << quint32(0) << QHash<QByteArray, QVariant>() << QUuid() << quint32(0);
    QByteArray body;
    {
        QDataStream b(&body, QIODevice::WriteOnly);
        // Three zero counts give the 12-byte body of a plain node.
        b << quint32(0) << quint32(0) << quint32(0);
    }
    // Streaming the array puts its length in front of the content; writing it raw would lose that
    // length.
    out << body;
    return bytes;
}

// Variables set in different orders, with a different history of the
// table, still write the same record; reading gives every variable back.
TEST_F(NodeRecord, VariablesAreWrittenInKeyOrder)
{
    auto forward = make(test::PlainKind);
    auto backward = make(test::PlainKind);
    ASSERT_TRUE(forward && backward);
    // Equal ids leave no difference between the nodes beyond the order of insertion and their
    // modification times.
    backward->setUniqueId(forward->uniqueId());
    for (int i = 0; i < 40; ++i)
        forward->setVariable("v" + QByteArray::number(i), QVariant(i));
    // The spare entries go in first and the others follow backwards, so this table grows along
    // another path than the one in forward.
    for (int i = 0; i < 200; ++i)
        backward->setVariable("spare" + QByteArray::number(i), QVariant(i));
    for (int i = 39; i >= 0; --i)
        backward->setVariable("v" + QByteArray::number(i), QVariant(i));
    auto read = NodeRecord::read(write(backward.get()));
    ASSERT_TRUE(read);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(read->variable("spare" + QByteArray::number(i)).toInt(), i);
    // A new node for the comparison proper; the first one served to show that variables survive
    // the reading.
    backward = make(test::PlainKind);
    backward->setUniqueId(forward->uniqueId());
    for (int i = 0; i < 200; ++i)
        backward->setVariable("spare" + QByteArray::number(i), QVariant(i));
    for (int i = 39; i >= 0; --i)
        backward->setVariable("v" + QByteArray::number(i), QVariant(i));
    // Adds spare199 down to spare160, and the next loop adds spare0 to spare159. Both nodes then
    // hold the same 240 variables, inserted in different orders.
    for (int i = 0; i < 40; ++i)
        forward->setVariable("spare" + QByteArray::number(199 - i), QVariant(199 - i));
    for (int i = 0; i < 160; ++i)
        forward->setVariable("spare" + QByteArray::number(i), QVariant(i));
    // Names of equal length keep the fields before the variables at the same offsets in both
    // records.
    forward->setName(QStringLiteral("n"));
    backward->setName(QStringLiteral("n"));
    const QByteArray a = write(forward.get());
    const QByteArray b = write(backward.get());
    // The records differ only where the nodes do: their modification time.
    auto fromA = NodeRecord::read(a);
    ASSERT_TRUE(fromA);
    EXPECT_EQ(fromA->variable("v7").toInt(), 7);
    EXPECT_EQ(fromA->variable("spare150").toInt(), 150);
    // 0xf0 is 240, that is 40 + 200, the variable count as a big-endian 32-bit number. The
    // explicit length 4 is needed because the pattern contains zero bytes.
    const int start = a.indexOf(QByteArray("\0\0\0\xf0", 4));
    ASSERT_GT(start, 0);
    // Comparing from the count onwards skips the modification time, which lies earlier in the
    // record. The offset found in a serves for b as well.
    EXPECT_EQ(a.mid(start, a.size() - start), b.mid(start, b.size() - start));
}

TEST_F(NodeRecord, OlderRecordsHaveNoDate)
{
    const QUuid parent = QUuid::createUuid();
    QDataStream::Status status;
    auto old = read(handMadeRecord(QVersionNumber(1, 1, 6), false, parent), &status);
    ASSERT_EQ(status, QDataStream::Ok);
    ASSERT_TRUE(old);
    // The reader goes by the version stored in the record: for 1.1.6 it must not expect a date, or
    // each later field would be read from the wrong place. The sort index and the name check that
    // the neighbours stayed aligned.
    EXPECT_TRUE(old->lastModified().isNull());
    EXPECT_EQ(old->sortIndex(), 2);
    EXPECT_EQ(old->name(), QStringLiteral("Old"));

    auto dated = read(handMadeRecord(QVersionNumber(1, 1, 7), true, parent), &status);
    ASSERT_EQ(status, QDataStream::Ok);
    ASSERT_TRUE(dated);
    EXPECT_EQ(dated->lastModified(), QDateTime(QDate(2020, 5, 1), QTime(12, 0)));

    // The stored parent id is resolved by restore.
    Graph graph("krel.test.graph", 0);
    auto* parentNode = new Node("krel.test.node", 0);
    parentNode->setUniqueId(parent);
    // The parent has to be in the graph before the child is restored, because until then the child
    // knows it only by its id.
    graph.insertNode(parentNode);
    Node* child = old.release();
    graph.insertNode(child);
    child->restore(&graph);
    EXPECT_EQ(child->parent(), parentNode);
}

TEST_F(NodeRecord, UnknownTypeGivesNullAndAFailedStream)
{
    QByteArray bytes = handMadeRecord(QVersionNumber(1, 2, 25), true, QUuid());
    // Swaps the stored type for a kind that is not registered.
    bytes.replace(test::PlainKind, QByteArray("krel.test.record.nope!!"));
    QDataStream::Status status;
    auto node = read(bytes, &status);
    EXPECT_FALSE(node);
    // Null alone would not be enough of an answer, since a null node is also a valid record. The
    // status is what marks this one as failed.
    EXPECT_NE(status, QDataStream::Ok);
}

TEST_F(NodeRecord, TruncatedRecordsNeverCrash)
{
    auto node = make(test::PlainKind);
    node->addDataPort(new Port(nullptr, DataRaster, 0, "Input", InputDirection));
    node->addParameter(new DoubleParameter(2, 1.5, 0));
    node->createParameterTrack(2)->insertKeyAtFrame(1.0, 0.0, SplinePoint::Linear);
    const QByteArray bytes = write(node.get());
    // Tries each proper prefix, from no bytes at all up to one byte short. None may give a node or
    // an Ok status, and the empty input must not pass for a null node. The cut length is printed
    // on failure.
    for (int cut = 0; cut < bytes.size(); ++cut) {
        QDataStream::Status status;
        auto back = read(bytes.left(cut), &status);
        EXPECT_NE(status, QDataStream::Ok) << cut;
        EXPECT_FALSE(back) << cut;
    }
}

TEST_F(NodeRecord, HugeCountsEndWithTheData)
{
    QByteArray bytes = handMadeRecord(QVersionNumber(1, 2, 25), true, QUuid());
    // The data input count, right after the name.
    QByteArray huge;
    {
        QDataStream out(&huge, QIODevice::WriteOnly);
        // 0xFFFFFFF0 announces 4294967280 ports. The reader has to stop when the bytes run out and
        // not work through, or reserve room for, the announced number.
        out << quint32(0xFFFFFFF0);
    }
    // The pattern is the name "Old" as QString streams it: a 32-bit length of 6 bytes, then three
    // big-endian 16-bit characters, 10 bytes in all. Adding 10 gives the position right behind the
    // name.
    const int at = bytes.indexOf(QByteArray("\0\0\0\6\0O\0l\0d", 10)) + 10;
    // Replaces four bytes with four, so the later fields keep their places and only the count is
    // wrong.
    bytes.replace(at, 4, huge);
    QDataStream::Status status;
    auto back = read(bytes, &status);
    EXPECT_NE(status, QDataStream::Ok);
    EXPECT_FALSE(back);
}

TEST_F(NodeRecord, ShortBodyReaderLeavesTheStreamAtTheNextRecord)
{
    auto first = make(test::ExtraKind);
    auto second = make(test::PlainKind);
    second->setName("Second");
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << first.get() << second.get();
    }
    QDataStream in(bytes);
    Node* a = nullptr;
    Node* b = nullptr;
    in >> a >> b;
    std::unique_ptr<Node> ownA(a), ownB(b);
    ASSERT_EQ(in.status(), QDataStream::Ok);
    ASSERT_TRUE(a && b);
    // The second record is found through the stored length of the first body, not through how far
    // the reader of the first kind got.
    EXPECT_EQ(b->name(), QStringLiteral("Second"));
    EXPECT_TRUE(in.atEnd());
}

// A null node among records keeps its place: it reads back as null and
// the record after it reads whole.
TEST_F(NodeRecord, ANullNodeReadsBackAsNullAndLeavesTheNextRecordInPlace)
{
    auto after = make(test::PlainKind);
    after->setName("After");
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << static_cast<Node*>(nullptr) << after.get();
        ASSERT_EQ(out.status(), QDataStream::Ok);
    }
    ASSERT_FALSE(bytes.isEmpty()) << "a null node takes a place in the stream";
    QDataStream in(bytes);
    // A non-null start value, so that null afterwards proves the reader assigned it. The pointer
    // is only compared, never followed.
    Node* a = reinterpret_cast<Node*>(&in);
    Node* b = nullptr;
    in >> a;
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(in.status(), QDataStream::Ok);
    in >> b;
    std::unique_ptr<Node> ownB(b);
    ASSERT_EQ(in.status(), QDataStream::Ok);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->name(), QStringLiteral("After"));
    EXPECT_TRUE(in.atEnd());
}

// A graph whose single member record is given as bytes, so that trees
// deeper than the writer allows can be made.
class RawMemberGraph : public Graph
{
public:
    RawMemberGraph() : Graph(test::GraphKind, 0) {}
    // Calls Node's writer and not Graph's, so the raw bytes take the place that real members would
    // have. The single member goes between its count and a closing zero.
    void writeToStream(QDataStream& stream, const WriteInfo& info) override
    {
        Node::writeToStream(stream, info);
        stream << qint32(1);
        stream.writeRawData(member.constData(), member.size());
        stream << qint32(0);
    }
    // Has to be one complete record, such as write() returns.
    QByteArray member;
};

struct DepthCase
{
    int depth; // records nested, the outermost included
    bool accepted;
};

class NodeRecordDepth : public NodeRecord, public ::testing::WithParamInterface<DepthCase>
{
};

TEST_P(NodeRecordDepth, ReaderAndWriterShareOneLimit)
{
    const DepthCase c = GetParam();
    auto leaf = make(test::PlainKind);
    QByteArray bytes = write(leaf.get());
    // Each round wraps the bytes so far in one more graph; depth 64 means 63 wraps around the
    // leaf. A single write here nests only one real level, so the writer's own limit does not get
    // in the way.
    for (int level = 1; level < c.depth; ++level) {
        RawMemberGraph outer;
        outer.member = bytes;
        bytes = write(&outer);
    }
    QDataStream::Status status;
    auto back = read(bytes, &status);
    EXPECT_EQ(status == QDataStream::Ok, c.accepted);
    EXPECT_EQ(back != nullptr, c.accepted);

    // The same tree made of real graphs.
    std::unique_ptr<Node> top = make(c.depth > 1 ? test::GraphKind : test::PlainKind);
    Node* innermost = top.get();
    // Builds from the outside in. Every node but the last is a graph, which is what makes the
    // static_cast valid: for depth 3, level 1 adds a graph and level 2 the plain leaf.
    for (int level = 1; level < c.depth; ++level) {
        Node* member = make(level + 1 < c.depth ? test::GraphKind : test::PlainKind).release();
        static_cast<Graph*>(innermost)->insertNode(member);
        innermost = member;
    }
    QByteArray written;
    QDataStream out(&written, QIODevice::WriteOnly);
    out << top.get();
    // Too deep a tree shows in the stream status on writing, at the same depth at which the reader
    // refuses it.
    EXPECT_EQ(out.status() == QDataStream::Ok, c.accepted);
    if (c.accepted) {
        auto again = read(written, &status);
        EXPECT_EQ(status, QDataStream::Ok);
        ASSERT_TRUE(again);
    }

    // Whatever the outcome, the next tree reads from a clean start.
    auto plain = read(write(leaf.get()), &status);
    EXPECT_EQ(status, QDataStream::Ok);
}

// 64 is the deepest tree accepted and 65 the first refused, so the pair fixes the limit exactly. 1
// is a node without nesting and 200 lies far beyond.
INSTANTIATE_TEST_SUITE_P(Depths, NodeRecordDepth,
                         ::testing::Values(DepthCase{1, true}, DepthCase{64, true}, DepthCase{65, false},
                                           DepthCase{200, false}),
                         [](const ::testing::TestParamInfo<DepthCase>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names.
                             return "depth_" + std::to_string(info.param.depth);
                         });

TEST_F(NodeRecord, ReadingSendsOnlyTheUniqueIdEvent)
{
    // The registry's naming happens before the header is read; what the
    // header reader does is what a listener on a prepared node sees.
    auto source = make(test::PlainKind);
    source->addParameter(new DoubleParameter(2, 1.5, 0));
    QByteArray header;
    {
        QDataStream out(&header, QIODevice::WriteOnly);
        // Writes only the shared header, without the version and type that precede it in a full
        // record.
        source->writeBoilerplateToStream(out, Node::WriteInfo());
    }
    auto target = make(test::PlainKind);
    struct Log : IEventListener
    {
        void receiveEvent(int code, void*, void*, void*) override { codes.push_back(code); }
        std::vector<int> codes;
    } log;
    target->addEventListener(&log, "log");
    QDataStream in(header);
    Node::ReadInfo info;
    // With no version in these bytes it must be supplied by hand. It decides, for example, whether
    // a modification date is expected.
    info.applicationVersion = KrelCore::currentVersion();
    target->readBoilerplateFromStream(in, info);
    // The log is declared after target and so destroyed before it, hence the detach first.
    target->removeEventListener(&log);
    EXPECT_EQ(log.codes, std::vector<int>{UniqueIdChanged});
}

TEST_F(NodeRecord, UserParameterEntryLayout)
{
    UserParameterEntry e;
    e.id = 1001;
    e.name = "Size";
    // Negative on purpose: the port mode has to survive as a signed number.
    e.portMode = -1;
    e.channelKind = 3;
    e.userInt = 9;
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << e;
    }
    QDataStream in(bytes);
    qint32 id, portMode, channelKind, userInt;
    QString name, tooltip;
    // Read to move the stream along; their values are not checked.
    bool animatable, locked, flag, readOnly;
    in >> id >> name >> animatable >> portMode >> tooltip >> locked >> flag >> readOnly >> channelKind >> userInt;
    EXPECT_EQ(id, 1001);
    EXPECT_EQ(portMode, -1);
    EXPECT_EQ(channelKind, 3);
    EXPECT_EQ(userInt, 9);
    // Nothing may follow the ten fields read above.
    EXPECT_TRUE(in.atEnd());
    UserParameterEntry back;
    QDataStream again(bytes);
    again >> back;
    EXPECT_EQ(back.portMode, -1);
    EXPECT_EQ(back.name, QStringLiteral("Size"));
}

TEST_F(NodeRecord, NodeMimeType)
{
    // Stored or dragged data is matched by this exact string, so a change would stop it from being
    // recognised.
    EXPECT_EQ(Node::NodeMime, QByteArray("application/x-krelnode"));
}

} // namespace node_record_test

} // namespace krel
