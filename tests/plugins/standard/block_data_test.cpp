// The block data record: what it takes from a node, its stream format and
// its reader's behaviour on damaged input.

#include "tests/plugins/standard/block_fixture.h"

#include "plugins/standard/diagram/block_data.h"
#include "studio/core/core.h"

#include <QBuffer>

namespace krel::test {
using namespace krel::standard;
namespace block_data_test {

// Streams block records into a byte array and back, and compares the result with the record, the
// node and the application settings it came from. The tests go from construction, with and without
// a node, to a full round trip, then to cut and altered bytes, and end with a docked block. Both
// helpers leave the stream version at its default, so the two directions agree and the byte
// offsets in the tests hold for both. A null record may be written too.
QByteArray writeRecord(BlockData* data)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << data;
    return bytes;
}

// The pointer starts null and `>>` sets it, so the caller's check for a record shows whether the
// reader made one, even on damaged bytes. The returned pointer owns the record. The status is
// copied out because the stream ends with this function.
std::unique_ptr<BlockData> readRecord(const QByteArray& bytes, QDataStream::Status* status = nullptr)
{
    QDataStream in(bytes);
    BlockData* read = nullptr;
    in >> read;
    if (status)
        *status = in.status();
    return std::unique_ptr<BlockData>(read);
}

using BlockDataRecord = BlockTest;

TEST_F(BlockDataRecord, ARecordWithoutNodeHasTheStartValues)
{
    const BlockData data;
    EXPECT_EQ(data.node(), nullptr);
    EXPECT_EQ(data.block(), nullptr);
    EXPECT_TRUE(data.uniqueId().isNull());
    EXPECT_FALSE(data.color().isValid());
    EXPECT_FALSE(data.showParameters());
    EXPECT_EQ(data.position(), QPoint(0, 0));
    EXPECT_FALSE(data.isDockable());
    EXPECT_FALSE(data.isDocked());
    EXPECT_TRUE(data.name().isEmpty());
}

TEST_F(BlockDataRecord, ARecordTakesColourAndDockingFromItsNode)
{
    struct Case
    {
        const char* name;
        int attributes;
        int inputs;
        // A reference, not a copy: the key it is bound to must outlive the table.
        const QByteArray& setting;
        bool showParameters;
        bool dockable;
    };
    // Each row differs from the first in one input value: the attributes or the number of inputs.
    // A second data input and the NotNestable bit both turn docking off but leave the default
    // colour.
    const std::vector<Case> cases = {
        {"an ordinary node", 0, 1, BlockData::DefaultColorSetting, false, true},
        {"a layer node", Node::LayerAttribute, 1, BlockData::LayerColorSetting, false, true},
        {"a parameter node", Node::ParameterNodeAttribute, 1, BlockData::ParameterColorSetting, true, true},
        {"two data inputs", 0, 2, BlockData::DefaultColorSetting, false, false},
        {"the null node bit", Node::NotNestable, 1, BlockData::DefaultColorSetting, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Node* n = add(QStringLiteral("N"), k.inputs, 1, k.attributes);
        const BlockData data(n);
        EXPECT_EQ(data.node(), n);
        EXPECT_EQ(data.uniqueId(), n->uniqueId());
        EXPECT_EQ(data.name(), QStringLiteral("N"));
        // Checked first, because a missing setting would give an invalid colour on both sides of
        // the next comparison and let it pass.
        ASSERT_TRUE(data.color().isValid());
        EXPECT_EQ(data.color(), applicationSetting(k.setting).value<QColor>());
        EXPECT_EQ(data.showParameters(), k.showParameters);
        EXPECT_EQ(data.isDockable(), k.dockable);
        // A parameter node's record is never docked, its flag
        // notwithstanding.
        EXPECT_EQ(data.isDocked(), k.dockable && !k.showParameters);
    }
    // The three settings differ, so the case table tells them apart.
    EXPECT_NE(applicationSetting(BlockData::LayerColorSetting), applicationSetting(BlockData::DefaultColorSetting));
    EXPECT_NE(applicationSetting(BlockData::ParameterColorSetting),
              applicationSetting(BlockData::DefaultColorSetting));
}

TEST_F(BlockDataRecord, ASettingThatIsNoColourLeavesTheColourInvalid)
{
    // The setting is shared by the whole application, so it is kept here and put back before the
    // check. The record takes its colour when it is built, so restoring the setting does not
    // change the result.
    const QVariant previous = applicationSetting(BlockData::DefaultColorSetting);
    setApplicationSetting(BlockData::DefaultColorSetting, QVariantList {1, 2});
    const BlockData data(add(QStringLiteral("N"), 1, 1));
    setApplicationSetting(BlockData::DefaultColorSetting, previous);
    EXPECT_FALSE(data.color().isValid());
}

TEST_F(BlockDataRecord, ARecordReadsBackWithoutNodeOrBlock)
{
    // A parameter node gives a record with its parameters shown, so a reader that skipped that
    // flag would be noticed.
    Node* n = add(QStringLiteral("N"), 1, 1, Node::ParameterNodeAttribute);
    BlockData data(n);
    // A negative number and one too large for a single byte show that sign and width survive.
    data.setPosition(QPoint(-70, 12345));
    // With a block set here, the null block after reading shows that the stream leaves it out.
    data.setBlock(block(n));
    const QByteArray bytes = writeRecord(&data);
    // Id, colour, five flags and a point: nothing more.
    EXPECT_EQ(bytes.size(), 16 + 11 + 1 + 8 + 4);

    QDataStream::Status status = QDataStream::Ok;
    std::unique_ptr<BlockData> back = readRecord(bytes, &status);
    ASSERT_TRUE(back);
    EXPECT_EQ(status, QDataStream::Ok);
    EXPECT_EQ(back->node(), nullptr);
    EXPECT_EQ(back->block(), nullptr);
    EXPECT_EQ(back->uniqueId(), n->uniqueId());
    EXPECT_EQ(back->color(), data.color());
    EXPECT_EQ(back->showParameters(), true);
    EXPECT_EQ(back->position(), QPoint(-70, 12345));
    EXPECT_EQ(back->isDockable(), data.isDockable());
    EXPECT_FALSE(back->isDocked());
    // Writing the copy again also covers stored bytes that no getter above compares.
    EXPECT_EQ(writeRecord(back.get()), bytes);

    // A null record writes the start values.
    BlockData empty;
    EXPECT_EQ(writeRecord(nullptr), writeRecord(&empty));
}

TEST_F(BlockDataRecord, TheReaderStopsAtTheFirstErrorAndKeepsWhatItRead)
{
    Node* n = add(QStringLiteral("N"), 1, 1);
    BlockData data(n);
    // These values differ from the start values, so a field that was read can be told from one
    // that was not.
    data.setShowParameters(true);
    data.setPosition(QPoint(3, 4));
    const QByteArray bytes = writeRecord(&data);
    const BlockData fresh;
    // Tries each proper prefix, from 0 to 39 bytes. The full 40 are left out, since they would
    // read without an error.
    for (int cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        QDataStream::Status status = QDataStream::Ok;
        std::unique_ptr<BlockData> back = readRecord(bytes.left(cut), &status);
        ASSERT_TRUE(back);
        EXPECT_NE(status, QDataStream::Ok);
        EXPECT_EQ(back->node(), nullptr);
        // The limits are running sums of the field sizes: id 16, colour 16 + 11 = 27, first flag
        // 28, point 36. A cut at 20 therefore keeps the id and leaves the rest at its start
        // values.
        EXPECT_EQ(back->uniqueId(), cut >= 16 ? n->uniqueId() : QUuid());
        EXPECT_EQ(back->color(), cut >= 27 ? data.color() : fresh.color());
        EXPECT_EQ(back->showParameters(), cut >= 28);
        // At a cut of 32 the x is complete but the y is missing. The record must then keep (0, 0)
        // and not take (3, 0).
        EXPECT_EQ(back->position(), cut >= 36 ? QPoint(3, 4) : QPoint());
        // Fields after the break keep their start values.
        EXPECT_EQ(back->isDockable(), cut >= 39 ? data.isDockable() : fresh.isDockable());
    }

    // A colour naming no colour model is corrupt: nothing after it is read.
    QByteArray corrupt = bytes;
    // Offset 16 is the first byte after the id, where the colour names its model. The length is
    // unchanged, so the status must report corrupt data and not a read past the end.
    corrupt[16] = char(9);
    QDataStream::Status status = QDataStream::Ok;
    std::unique_ptr<BlockData> back = readRecord(corrupt, &status);
    ASSERT_TRUE(back);
    EXPECT_EQ(status, QDataStream::ReadCorruptData);
    EXPECT_EQ(back->uniqueId(), n->uniqueId());
    EXPECT_FALSE(back->color().isValid());
    EXPECT_FALSE(back->showParameters());
}

TEST_F(BlockDataRecord, DockingARecordRestacksItsBlock)
{
    Layer* l = layer();
    Node* u = add(QStringLiteral("U"), 0, 1);
    Node* n = add(QStringLiteral("N"), 1, 1);
    Node* m = add(QStringLiteral("M"), 1, 1);
    for (Node* x : {u, n, m})
        x->setLayer(l);
    ASSERT_TRUE(link(u, n) && link(n, m));
    Block* nb = block(n);
    Block* mb = block(m);
    chain(nb, mb);
    ASSERT_EQ(nb->dockType(), 2);
    // Moving the lower block into another lane leaves the upper one's
    // stack stale until something restacks it: the record does.
    LayerLane otherLane(l);
    // The lane lives on the stack while the blocks last until TearDown, so the block has to leave
    // it again before the test ends.
    mb->setLane(&otherLane);
    ASSERT_EQ(nb->dockType(), 2);
    BlockData data(n);
    // The block is set before the docking flag changes, since the record reaches the stack through
    // it.
    data.setBlock(nb);
    data.setIsDocked(false);
    EXPECT_FALSE(data.isDocked());
    EXPECT_EQ(nb->dockType(), 0);
    mb->setLane(nullptr);
}

} // namespace block_data_test
} // namespace krel::test
