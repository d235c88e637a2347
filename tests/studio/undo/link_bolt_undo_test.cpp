// Connection and bolt records: a port's links swapped between before and
// the latest undo, bolts that leave as bytes and come back in their place.

#include "node_records_support.h"

#include "studio/commands/create_bolt_undo.h"
#include "studio/commands/delete_bolt_undo.h"
#include "studio/commands/port_undo.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace krel::test {
namespace link_bolt_undo_test {

// Runs the undo records for port links and for bolts against a real scene. Each test puts nodes or
// bolts on a layer, makes a record, and drives undo and redo on the record itself or through the
// fixture's stack. When a test makes the change itself, a link or deletion record has to exist
// before that change, while a creation record is made once the bolt is on its layer. Some tests
// also send a record through bytes and compare the copy with the original, which shows that a
// record depends on addresses and ids rather than on live pointers.
template <class Record>
std::unique_ptr<Record> readBack(Record& record)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Written through the base pointer so that it matches the read into an Undo pointer below,
        // where the stream itself tells which class to build.
        out << static_cast<Undo*>(&record);
    }
    QDataStream in(bytes);
    Undo* read = nullptr;
    in >> read;
    EXPECT_EQ(in.status(), QDataStream::Ok);
    // Leftover bytes would mean that the reader takes fewer fields than the writer puts out.
    EXPECT_TRUE(in.atEnd());
    // A record of another class turns into null here, so callers assert on the result before using
    // it.
    return std::unique_ptr<Record>(dynamic_cast<Record*>(read));
}

class LinkBoltUndoTest : public ::testing::Test
{
protected:
    void SetUp() override { layer = f.layer(QStringLiteral("L")); }

    // Lists the nodes at the far ends of the output's links in connection order, so comparing two
    // lists also checks the order of the links.
    QList<Node*> fedBy(Node* node) const
    {
        QList<Node*> out;
        for (Port* far : f.out(node)->connections())
            out.append(far->node());
        return out;
    }
    // Parameter 5 serves as a label: boltValues reads it back, so a test can recognise a bolt even
    // after it has been rebuilt as a new object.
    CountingBolt* bolt(krel::Layer* on, double value)
    {
        auto* made = krel::test::made<CountingBolt>(BoltKind);
        made->setParameterValue(5, value);
        on->addBolt(made);
        return made;
    }
    QList<double> boltValues(krel::Layer* on) const
    {
        QList<double> out;
        for (Bolt* b : on->bolts())
            out.append(b->parameterValue(5).toDouble());
        return out;
    }

    RecordFixture f;
    krel::Layer* layer = nullptr;
};

TEST_F(LinkBoltUndoTest, AnInputWithoutLinksLosesTheNewOneOnUndo)
{
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    DrawNode* b = f.draw(layer, QStringLiteral("B"));
    auto* record = new PortUndo(b, f.in(b));
    // Pushing does not apply the record. The link is made afterwards, and undo has to note it
    // before removing it, or redo would have nothing to restore.
    f.undo.push(record);
    ASSERT_TRUE(f.link(a, b));
    f.undo.undo();
    EXPECT_FALSE(f.in(b)->isConnected());
    f.undo.redo();
    EXPECT_TRUE(f.linked(a, b));
}

TEST_F(LinkBoltUndoTest, AnOutputWithThreeLinksGetsAllBackInOrderEveryTime)
{
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    DrawNode* x = f.draw(layer, QStringLiteral("X"));
    DrawNode* y = f.draw(layer, QStringLiteral("Y"));
    DrawNode* z = f.draw(layer, QStringLiteral("Z"));
    DrawNode* w = f.draw(layer, QStringLiteral("W"));
    // Linked in the order Y, Z, X, unlike the order of creation, so links restored by node order
    // would fail the comparison.
    for (DrawNode* to : {y, z, x})
        ASSERT_TRUE(f.link(a, to));
    auto* record = new PortUndo(a, f.out(a));
    f.undo.push(record);
    f.scene()->disconnectPort(f.out(a));
    ASSERT_TRUE(f.link(a, w));

    const QList<Node*> three{y, z, x};
    f.undo.undo();
    EXPECT_EQ(fedBy(a), three);
    f.undo.redo();
    EXPECT_EQ(fedBy(a), QList<Node*>{w});
    f.undo.undo();
    EXPECT_EQ(fedBy(a), three) << "the second undo takes after afresh and restores before again";
    f.undo.redo();
    EXPECT_EQ(fedBy(a), QList<Node*>{w});

    // The connection list: int32 count, then four QUuids and a false flag.
    QDataStream list(record->before());
    qint32 count = 0;
    list >> count;
    ASSERT_EQ(count, 3);
    QUuid outNode, outPort, inNode, inPort;
    // Starts as true so that the false expected below can only come from the stream.
    bool flag = true;
    list >> outNode >> outPort >> inNode >> inPort >> flag;
    EXPECT_EQ(outNode, a->uniqueId());
    EXPECT_EQ(outPort, f.out(a)->uniqueId());
    EXPECT_EQ(inNode, y->uniqueId());
    EXPECT_EQ(inPort, f.in(y)->uniqueId());
    EXPECT_FALSE(flag);
}

TEST_F(LinkBoltUndoTest, ARecordReadBackBeforeAnyUndoRedoesToNoLinks)
{
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    DrawNode* b = f.draw(layer, QStringLiteral("B"));
    ASSERT_TRUE(f.link(a, b));
    PortUndo record(a, f.out(a));
    auto back = readBack(record);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->node(), a->address());
    EXPECT_EQ(back->portId(), f.out(a)->uniqueId());
    EXPECT_EQ(back->before(), record.before());
    EXPECT_TRUE(back->after().isNull());
    EXPECT_EQ(back->memoryUsage(), record.memoryUsage());
    // No undo has filled the after side yet, and redo takes that null as no links, so the link
    // from A to B goes.
    back->redo();
    EXPECT_FALSE(f.out(a)->isConnected());
    back->undo();
    EXPECT_TRUE(f.linked(a, b));
}

TEST_F(LinkBoltUndoTest, AMissingNodeOrPortDoesNothing)
{
    DrawNode* a = f.draw(layer, QStringLiteral("A"));
    DrawNode* b = f.draw(layer, QStringLiteral("B"));
    PortUndo record(b, f.in(b));
    ASSERT_TRUE(f.link(a, b));
    f.scene()->removeNode(a);
    a->destroy();
    delete a;
    DrawNode* c = f.draw(layer, QStringLiteral("C"));
    ASSERT_TRUE(f.link(c, b));
    // The port is gone from under the record: a copy of b has other ports.
    PortUndo orphan;
    orphan.undo();
    orphan.redo();
    // The before side is empty, so undo removes the link from C, although C did not exist when the
    // record was made, and keeps it for redo.
    record.undo();
    EXPECT_FALSE(f.in(b)->isConnected());
    record.redo();
    EXPECT_TRUE(f.linked(c, b));
}

TEST_F(LinkBoltUndoTest, BoltCreationUndoneAndRedoneComesBackAtTheEnd)
{
    bolt(layer, 1.0);
    CountingBolt* made = bolt(layer, 2.0);
    bolt(layer, 3.0);
    // Made while the bolts stand 1, 2, 3, so the recorded index is 1. Redo does not use it as the
    // place to insert: the bolt goes to the end, giving 1, 3, 2.
    auto* record = new CreateBoltUndo(made);
    EXPECT_EQ(record->index(), 1);
    f.undo.push(record);
    f.undo.undo();
    EXPECT_EQ(boltValues(layer), (QList<double>{1.0, 3.0}));
    EXPECT_FALSE(record->bolt().isEmpty());
    f.undo.redo();
    ASSERT_EQ(layer->bolts().size(), 3);
    EXPECT_EQ(layer->bolts().last()->nodeType(), BoltKind);
    EXPECT_EQ(boltValues(layer), (QList<double>{1.0, 3.0, 2.0}));
    EXPECT_TRUE(record->bolt().isEmpty());

    auto back = readBack(*record);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->layer(), layer->address());
    EXPECT_EQ(back->index(), 1);
    EXPECT_EQ(back->memoryUsage(), record->memoryUsage());
}

TEST_F(LinkBoltUndoTest, DeletingXThenUndoAndRedoLeavesYAlone)
{
    CountingBolt* x = bolt(layer, 1.0);
    CountingBolt* y = bolt(layer, 2.0);
    const QUuid idY = y->uniqueId();
    auto* record = new DeleteBoltUndo(x);
    f.undo.push(record);
    // The record must already hold X's bytes at this point, because the object is deleted by hand
    // before the first undo.
    layer->removeBolt(x);
    x->destroy();
    delete x;
    ASSERT_EQ(boltValues(layer), QList<double>{2.0});

    f.undo.undo();
    EXPECT_EQ(boltValues(layer), (QList<double>{1.0, 2.0})) << "X comes back in front of Y";
    EXPECT_TRUE(record->bolts().isNull());
    f.undo.redo();
    ASSERT_EQ(layer->bolts().size(), 1);
    // X is a new object after the undo, so redo has to find it without the old pointer; the id
    // proves that Y was not taken instead.
    EXPECT_EQ(layer->bolts().first()->uniqueId(), idY);
    EXPECT_FALSE(record->bolts().isEmpty());
    f.undo.undo();
    EXPECT_EQ(boltValues(layer), (QList<double>{1.0, 2.0}));
}

TEST_F(LinkBoltUndoTest, TwoBoltsOnTwoLayersAndTwoOnOneKeepTheirPlaces)
{
    krel::Layer* other = f.layer(QStringLiteral("Other"));
    CountingBolt* p = bolt(layer, 1.0);
    bolt(layer, 2.0);
    CountingBolt* r = bolt(layer, 3.0);
    CountingBolt* s = bolt(other, 4.0);
    // Deliberately out of order and across layers. R has index 2, but its layer holds one bolt
    // after redo, so that index exists again only once P is back at 0.
    DeleteBoltUndo record(QList<Bolt*>{r, s, p});
    record.redo();
    EXPECT_EQ(boltValues(layer), QList<double>{2.0});
    EXPECT_TRUE(other->bolts().isEmpty());
    record.undo();
    EXPECT_EQ(boltValues(layer), (QList<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(boltValues(other), QList<double>{4.0});
    EXPECT_TRUE(record.bolts().isNull());
    record.redo();
    EXPECT_EQ(boltValues(layer), QList<double>{2.0});

    auto back = readBack(record);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->layers(), record.layers());
    // These are the places from before any removal, in the order the bolts were given: R at 2, S
    // at 0 on the other layer, P at 0.
    EXPECT_EQ(back->indexes(), (QVector<qint32>{2, 0, 0}));
    EXPECT_EQ(back->bolts(), record.bolts());
    EXPECT_EQ(back->memoryUsage(), record.memoryUsage());
}

TEST_F(LinkBoltUndoTest, AnUnresolvableLayerWarnsAndKeepsEveryBoltPaired)
{
    krel::Layer* other = f.layer(QStringLiteral("Other"));
    CountingBolt* x = bolt(other, 1.0);
    CountingBolt* y = bolt(layer, 2.0);
    DeleteBoltUndo record(QList<Bolt*>{x, y});
    // The other layer goes away while its bolt is still there: redo skips
    // it, so only Y is stored.
    f.scene()->destroyLayer(other);
    LogCapture log;
    record.redo();
    EXPECT_TRUE(layer->bolts().isEmpty());
    // The record names two layers but now stores one bolt, so pairing the two lists by position
    // would hand Y to the lost layer.
    record.undo();
    EXPECT_EQ(boltValues(layer), QList<double>{2.0}) << "Y pairs with its own layer, not the lost one";

    CreateBoltUndo lost;
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Fields in the order readFromStream takes them: name, layer address, index, bolt bytes.
        // The fresh id belongs to no layer, so both undo and redo must log a warning and return.
        out << QStringLiteral("Create Bolt") << GraphAddress(QUuid::createUuid(), GraphAddress::NodeType)
            << qint32(0) << QByteArray();
    }
    QDataStream in(bytes);
    lost.readFromStream(in);
    lost.undo();
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot resolve address for Undo")));
    lost.redo();
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot resolve address for Redo")));
}

} // namespace link_bolt_undo_test
} // namespace krel::test
