// The diagram's block placement record: which variables it keeps, the side
// of the step each mode acts on, its stream and its reader on damaged
// bytes. The gestures that push it are tried in diagram_tool_test.cpp.

#include "tests/plugins/standard/diagram_viewer_fixture.h"

#include "plugins/standard/diagram/block_placement_undo.h"
#include "studio/commands/undo_manager.h"

#include <QCursor>
#include <QPixmap>

namespace krel::test {
using namespace krel::standard;
namespace block_placement_undo_test {

QByteArray bodyOf(BlockPlacementUndo& record)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    record.writeToStream(out);
    return bytes;
}

class BlockPlacementRecord : public DiagramViewerTest
{
protected:
    void SetUp() override
    {
        DiagramViewerTest::SetUp();
        openDiagram(true);
        layer = addLayer(QStringLiteral("L"), {QStringLiteral("A"), QStringLiteral("B")});
        a = nodeNamed(layer, QStringLiteral("A"));
        b = nodeNamed(layer, QStringLiteral("B"));
        a->setVariable(Block::NodePosition, QPoint(170, 60));
        a->setVariable(Block::NodeIsDocked, true);
        b->setVariable(Block::NodeIsDocked, false);
    }
    Layer* layer = nullptr;
    Node* a = nullptr;
    Node* b = nullptr;
};

TEST_F(BlockPlacementRecord, BeforeActsOnUndoAfterOnRedo)
{
    const QByteArray start = viewerGraphRecord(m_graph);
    BlockPlacementUndo before({a, b}, BlockPlacementUndo::Before);
    a->setVariable(Block::NodePosition, QPoint(0, 0));
    a->setVariable(Block::NodeIsCustomLayout, true);
    b->removeVariable(Block::NodeIsDocked);
    b->setVariable(Block::NodePosition, QPoint(340, 0));
    BlockPlacementUndo after({a, b}, BlockPlacementUndo::After);
    const QByteArray end = viewerGraphRecord(m_graph);
    ASSERT_NE(start, end);

    // Each acts on its own side only.
    after.undo();
    EXPECT_TRUE(sameRecord(viewerGraphRecord(m_graph), end));
    before.undo();
    EXPECT_TRUE(sameRecord(viewerGraphRecord(m_graph), start));
    // A variable the step added goes again.
    EXPECT_FALSE(a->hasVariable(Block::NodeIsCustomLayout));
    EXPECT_FALSE(b->hasVariable(Block::NodePosition));
    before.redo();
    EXPECT_TRUE(sameRecord(viewerGraphRecord(m_graph), start));
    after.redo();
    EXPECT_TRUE(sameRecord(viewerGraphRecord(m_graph), end));
}

TEST_F(BlockPlacementRecord, LayersNullsAndRepeatsAreLeftOut)
{
    const BlockPlacementUndo record({a, layer, nullptr, a, b}, BlockPlacementUndo::Before);
    ASSERT_EQ(record.entries().size(), 2);
    EXPECT_EQ(record.entries().at(0).node.toNode(), a);
    EXPECT_EQ(record.entries().at(1).node.toNode(), b);
    EXPECT_EQ(record.type(), Undo::BlockPlacement);
    EXPECT_FALSE(record.isEmpty());
    EXPECT_TRUE(BlockPlacementUndo({layer}, BlockPlacementUndo::After).isEmpty());
}

TEST_F(BlockPlacementRecord, ItsBodyReadsBackAndItsEnvelopeDoesNotRead)
{
    BlockPlacementUndo record({a, b}, BlockPlacementUndo::After);
    const QByteArray body = bodyOf(record);
    {
        QDataStream in(body);
        BlockPlacementUndo read;
        read.readFromStream(in);
        ASSERT_EQ(in.status(), QDataStream::Ok);
        EXPECT_TRUE(in.atEnd());
        EXPECT_EQ(read.mode(), BlockPlacementUndo::After);
        EXPECT_EQ(read.name(), record.name());
        ASSERT_EQ(read.entries().size(), 2);
        EXPECT_EQ(read.entries().at(0).values, record.entries().at(0).values);
        EXPECT_EQ(read.entries().at(1).present, record.entries().at(1).present);
        EXPECT_EQ(bodyOf(read), body);
    }
    // The framework makes no record of this type: the envelope fails as
    // damaged rather than being read as another record.
    EXPECT_EQ(UndoManager::createUndo(Undo::BlockPlacement), nullptr);
    QByteArray envelope;
    {
        QDataStream out(&envelope, QIODevice::WriteOnly);
        out << static_cast<Undo*>(&record);
    }
    QDataStream in(envelope);
    Undo* read = nullptr;
    in >> read;
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(in.status(), QDataStream::ReadCorruptData);
    delete read;
}

TEST_F(BlockPlacementRecord, DamagedBodiesLeaveTheRecordAsItWas)
{
    BlockPlacementUndo source({a, b}, BlockPlacementUndo::Before);
    const QByteArray body = bodyOf(source);
    // The mode and the count are the last fields of a record without
    // entries: 8 and 4 bytes before its end.
    const int emptySize = bodyOf(*std::make_unique<BlockPlacementUndo>()).size();
    auto withField = [&](int fromEnd, quint32 value) {
        QByteArray bytes = body;
        QByteArray field;
        QDataStream out(&field, QIODevice::WriteOnly);
        out << value;
        bytes.replace(emptySize - fromEnd, 4, field);
        return bytes;
    };
    // The first flag follows the count and the first address.
    QByteArray badFlag = body;
    {
        QByteArray address;
        QDataStream out(&address, QIODevice::WriteOnly);
        out << a->address();
        badFlag[emptySize + address.size()] = 2;
    }
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    std::vector<Case> cases = {{"a mode of neither side", withField(8, 7)},
                               {"a count beyond the bytes", withField(4, 0xffffffffu)},
                               {"a presence flag of 2", badFlag}};
    for (int length = 0; length < body.size(); length += 3)
        cases.push_back({"cut short", body.left(length)});
    for (const Case& each : cases) {
        BlockPlacementUndo target({a}, BlockPlacementUndo::After);
        QDataStream in(each.bytes);
        target.readFromStream(in);
        EXPECT_NE(in.status(), QDataStream::Ok) << each.name << " (" << each.bytes.size() << " bytes)";
        // The name is the base's; the rest stays as it was.
        EXPECT_EQ(target.mode(), BlockPlacementUndo::After) << each.name;
        EXPECT_EQ(target.entries().size(), 1) << each.name;
    }
}

// A recorded variable holds one of the values a block's placement stores;
// any other type (an image, a cursor, a polygon that claims every byte) is
// refused before it is built.
TEST_F(BlockPlacementRecord, ValuesOfOtherTypesAreRefused)
{
    BlockPlacementUndo source({a}, BlockPlacementUndo::Before);
    const QByteArray body = bodyOf(source);
    auto variantBytes = [](const QVariant& value) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << value;
        return bytes;
    };
    const QByteArray position = variantBytes(QVariant(QPoint(170, 60)));
    const int at = body.indexOf(position);
    ASSERT_GE(at, 0);
    QByteArray hugePolygon;
    {
        QDataStream out(&hugePolygon, QIODevice::WriteOnly);
        out << quint32(QMetaType::QPolygonF) << qint8(0) << quint32(0x7fffffff) << 1.0 << 2.0;
    }
    QPixmap pixmap(2, 2);
    pixmap.fill(Qt::blue);
    const struct
    {
        const char* name;
        QByteArray value;
    } cases[] = {{"pixmap", variantBytes(QVariant(pixmap))},
                 {"cursor", variantBytes(QVariant::fromValue(QCursor(Qt::CrossCursor)))},
                 {"huge polygon", hugePolygon}};
    for (const auto& c : cases) {
        QByteArray bytes = body;
        bytes.replace(at, position.size(), c.value);
        BlockPlacementUndo target({b}, BlockPlacementUndo::After);
        QDataStream in(bytes);
        target.readFromStream(in);
        EXPECT_EQ(in.status(), QDataStream::ReadCorruptData) << c.name;
        EXPECT_EQ(target.mode(), BlockPlacementUndo::After) << c.name;
        ASSERT_EQ(target.entries().size(), 1) << c.name;
        EXPECT_EQ(target.entries().first().node, b->address()) << c.name;
    }
}

} // namespace block_placement_undo_test
} // namespace krel::test
