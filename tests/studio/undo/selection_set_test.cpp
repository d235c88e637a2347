// Selection sets: construction, kinds, entries and the stream form.

#include "undo_test_support.h"

#include "studio/graph/selection_set.h"

#include <gtest/gtest.h>

#include <QDataStream>

namespace krel::test {
namespace selection_set_test {

// Checks SelectionSet through its constructors, its entry edits and its QDataStream form. Tests
// build sets over the fixture's two nodes, fill them mostly with masks from maskOf, and look
// entries up by node id. The stream tests write or assemble bytes in the order version, kind,
// count, entries, then read them into another set and check both the stream status and what the
// set holds.
GraphicMask maskOf(Component kind, std::vector<unsigned int> indices)
{
    GraphicMask mask(kind);
    ComponentMask entry(indices);
    // Two calls with the same indices still give entries with different random ids.
    entry.graphicId = GraphicId(QUuid::createUuid());
    mask.appendMask(entry);
    return mask;
}

class SelectionSetTest : public ::testing::Test
{
protected:
    void SetUp() override { registerSceneKinds(); }
    DrawNode a;
    DrawNode b;
};

TEST_F(SelectionSetTest, NodeListGivesEmptyMasksOfTheKind)
{
    // The list names a twice; entries are keyed by node, so three items give a count of 2.
    SelectionSet set(QList<Node*>{&a, &b, &a}, SegmentComponent);
    EXPECT_EQ(set.type(), SegmentComponent);
    EXPECT_EQ(set.nodeCount(), 2);
    for (const GraphicMask& mask : set.maskHash()) {
        EXPECT_EQ(mask.component, SegmentComponent);
        EXPECT_TRUE(mask.masks.empty());
    }
    EXPECT_TRUE(set.contains(&a));
    EXPECT_TRUE(set.contains(b.uniqueId()));
}

TEST_F(SelectionSetTest, NodeAndMaskTakeTheMasksKind)
{
    const GraphicMask mask = maskOf(SpanComponent, {2});
    SelectionSet set(&a, mask);
    EXPECT_EQ(set.type(), SpanComponent);
    EXPECT_TRUE(set.contains(&a));
    EXPECT_FALSE(set.contains(&b));
    // The lookup gives a default mask for an absent id, so comparing with the whole mask also
    // shows the entry was found.
    EXPECT_EQ(set.maskHash().value(a.uniqueId()), mask);
    EXPECT_EQ(set.firstNode(), a.uniqueId());
}

TEST_F(SelectionSetTest, SetTypeRewritesEveryMasksKindAndKeepsIndices)
{
    SelectionSet set(PointComponent);
    set.insertMask(&a, maskOf(PointComponent, {1, 4}));
    set.insertMask(&b, maskOf(PointComponent, {7}));
    set.setType(PathComponent);
    EXPECT_EQ(set.type(), PathComponent);
    for (const GraphicMask& mask : set.maskHash()) {
        EXPECT_EQ(mask.component, PathComponent);
        // Asserted rather than expected, because masks[0] is indexed after the loop.
        ASSERT_EQ(mask.masks.size(), 1u);
    }
    EXPECT_EQ(set.maskHash().value(a.uniqueId()).masks[0].selectionCount(), 2u);
    EXPECT_EQ(set.maskHash().value(b.uniqueId()).masks[0].selectionCount(), 1u);
}

TEST_F(SelectionSetTest, AddNodeResetsAPresentMask)
{
    SelectionSet set(PointComponent);
    set.insertMask(&a, maskOf(PointComponent, {1}));
    // Adding a node that is already present swaps its mask for an empty one and makes no second
    // entry.
    set.addNode(&a);
    EXPECT_TRUE(set.maskHash().value(a.uniqueId()).masks.empty());
    EXPECT_EQ(set.nodeCount(), 1);
}

TEST_F(SelectionSetTest, RemovingAndClearing)
{
    SelectionSet set(QList<Node*>{&a}, PointComponent);
    EXPECT_FALSE(set.removeNode(&b));
    EXPECT_EQ(set.nodeCount(), 1);
    set.insertMask(a.uniqueId(), maskOf(PointComponent, {3}));
    // clearMasks empties the masks but keeps the nodes; clear, further down, drops the nodes but
    // keeps the kind.
    set.clearMasks();
    EXPECT_EQ(set.nodeCount(), 1);
    EXPECT_TRUE(set.maskHash().value(a.uniqueId()).masks.empty());
    EXPECT_TRUE(set.removeNode(&a));
    // With no entries left, firstNode answers with a null id.
    EXPECT_EQ(set.firstNode(), QUuid());
    EXPECT_TRUE(set.nodes().isEmpty());
    set.insertMask(&b, GraphicMask(PointComponent));
    set.clear();
    EXPECT_EQ(set.nodeCount(), 0);
    EXPECT_EQ(set.type(), PointComponent);
}

TEST_F(SelectionSetTest, StreamStartsWithVersionAndReadsBackEqual)
{
    SelectionSet set(GraphicComponent);
    set.insertMask(&a, maskOf(GraphicComponent, {0, 5}));
    set.insertMask(&b, maskOf(GraphicComponent, {}));
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << set;
    }
    QDataStream head(bytes);
    qint16 version = 0;
    qint32 type = 0;
    quint32 count = 0;
    QUuid last;
    // The variable types fix the widths read: 2 + 4 + 4 bytes of header, then the first entry's
    // id.
    head >> version >> type >> count >> last;
    EXPECT_EQ(version, 1);
    // GraphicComponent is stored as this number, so renumbering the kinds would change the meaning
    // of saved streams.
    EXPECT_EQ(type, 16);
    EXPECT_EQ(count, 2u);
    // Entries go last first.
    EXPECT_EQ(last, set.nodes().last());

    QDataStream in(bytes);
    SelectionSet read;
    in >> read;
    EXPECT_EQ(in.status(), QDataStream::Ok);
    EXPECT_EQ(read, set);
}

TEST_F(SelectionSetTest, DamagedEntriesLeaveTheKindAndNoEntries)
{
    SelectionSet set(SpanComponent);
    set.insertMask(&a, maskOf(SpanComponent, {1}));
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << set;
    }
    // Six bytes cover the version (2) and the kind (4), so at each cut the kind is readable while
    // the count or the entry is incomplete.
    for (int cut = 6; cut < bytes.size(); ++cut) {
        SelectionSet read(PointComponent);
        // The target starts with another kind and an entry of its own, so anything left over from
        // before the read would show.
        read.insertMask(&b, GraphicMask(PointComponent));
        QDataStream in(bytes.left(cut));
        in >> read;
        EXPECT_NE(in.status(), QDataStream::Ok) << cut;
        EXPECT_EQ(read.nodeCount(), 0) << cut;
        EXPECT_EQ(read.type(), SpanComponent) << cut;
    }
    // A hostile count costs no allocation and ends where the data ends.
    QByteArray hostile;
    {
        QDataStream out(&hostile, QIODevice::WriteOnly);
        // Ten bytes in all: a header announcing 4294967295 entries with none following.
        out << qint16(1) << qint32(1) << quint32(0xFFFFFFFF);
    }
    SelectionSet read;
    QDataStream in(hostile);
    in >> read;
    EXPECT_NE(in.status(), QDataStream::Ok);
    EXPECT_EQ(read.nodeCount(), 0);
}

TEST_F(SelectionSetTest, RepeatedIdsInAStreamKeepOneEntry)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint16(1) << qint32(1) << quint32(2);
        // Both entries carry a's id. The count of 2 is honoured while reading, the second entry
        // falls on the first, and the status stays Ok.
        out << a.uniqueId() << GraphicMask(PointComponent) << a.uniqueId() << GraphicMask(PointComponent);
    }
    QDataStream in(bytes);
    SelectionSet read;
    in >> read;
    EXPECT_EQ(in.status(), QDataStream::Ok);
    EXPECT_EQ(read.nodeCount(), 1);
}

} // namespace selection_set_test
} // namespace krel::test
