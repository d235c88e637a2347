#include "kernel/geometry/record_buffer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QTemporaryFile>

#include <functional>
#include <string>
#include <vector>

namespace record_buffer_test {

using namespace krel;

// A record as the byte-array form writes it: a head, the body gathered in a
// byte array of its own, a tail. Bodies nest: each level writes its
// children's records inside its own body.
struct Level {
    QByteArray head;
    std::vector<Level> children;
    QByteArray tail;
};

void writeGathered(QDataStream& out, const Level& level)
{
    out.writeRawData(level.head.constData(), level.head.size());
    QByteArray body;
    {
        QDataStream b(&body, QIODevice::WriteOnly);
        for (const Level& child : level.children)
            writeGathered(b, child);
        b.writeRawData(level.tail.constData(), level.tail.size());
    }
    out << body;
}

void writeWithBuffer(QDataStream& out, const Level& level)
{
    out.writeRawData(level.head.constData(), level.head.size());
    writeByteArrayRecord(out, [&level](QDataStream& b) {
        for (const Level& child : level.children)
            writeWithBuffer(b, child);
        b.writeRawData(level.tail.constData(), level.tail.size());
    });
}

QByteArray gathered(const Level& level)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    writeGathered(out, level);
    out << qint32(77);
    return bytes;
}

QByteArray withBuffer(const Level& level)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    writeWithBuffer(out, level);
    out << qint32(77);
    return bytes;
}

Level leaf(const QByteArray& head, const QByteArray& tail) { return Level{head, {}, tail}; }

struct Case {
    std::string name;
    Level level;
};

// Records of every shape: bodies that write nothing (a null byte array),
// bodies that hold nothing but empty children, deep and large ones.
std::vector<Case> recordCases()
{
    const QByteArray big(70000, 'x');
    return {
        {"empty body", leaf("h", "")},
        {"empty head and body", leaf("", "")},
        {"one level", leaf("head", "tail")},
        {"children with empty bodies", Level{"p", {leaf("a", ""), leaf("", ""), leaf("b", "")}, ""}},
        {"three levels", Level{"top", {Level{"mid", {leaf("low", "1"), leaf("low2", "22")}, "m"}, leaf("x", "y")}, "t"}},
        {"a large body among small ones", Level{"g", {leaf("s", "1"), leaf("b", big), leaf("s", "2")}, "end"}},
        {"deep chain", Level{"1", {Level{"2", {Level{"3", {Level{"4", {leaf("5", "")}, ""}}, "3"}}, ""}}, "1"}},
    };
}

// The same bytes as bodies gathered in byte arrays, at every depth.
TEST(RecordBuffer, NestedBodiesGiveTheBytesOfGatheredBodies)
{
    for (const Case& c : recordCases())
        EXPECT_EQ(withBuffer(c.level), gathered(c.level)) << c.name;
}

// A stream written through a buffer of its own and handed over as a byte
// array holds the bytes of the same stream over a byte array, also when
// the buffer grows many times over and when nothing was written.
TEST(RecordBuffer, StreamedBytesAreTheBytesOfAStreamOverAByteArray)
{
    std::vector<Case> cases = recordCases();
    Level many{"many", {}, "end"};
    for (int i = 0; i < 2000; ++i)
        many.children.push_back(leaf(QByteArray::number(i), QByteArray(i % 37, char('a' + i % 26))));
    cases.push_back({"two thousand records", many});
    for (const Case& c : cases) {
        const QByteArray streamed = streamedBytes([&c](QDataStream& out) {
            writeWithBuffer(out, c.level);
            out << qint32(77);
        });
        EXPECT_EQ(streamed, gathered(c.level)) << c.name;
    }
    EXPECT_TRUE(streamedBytes([](QDataStream&) {}).isEmpty());
}

// Room set aside before the writes changes no byte, whether the stream
// takes less (the room left over is given back), about as much, or more
// (the buffer grows from there); a stream that writes nothing is empty.
TEST(RecordBuffer, RoomSetAsideChangesNoByte)
{
    std::vector<Case> cases = recordCases();
    for (const Case& c : cases) {
        const QByteArray expected = gathered(c.level);
        for (const qint64 room : {qint64(0), qint64(1), qint64(expected.size() - 1), qint64(expected.size()),
                                  qint64(expected.size()) * 9, qint64(1) << 20}) {
            const QByteArray streamed = streamedBytes(
                [&c](QDataStream& out) {
                    writeWithBuffer(out, c.level);
                    out << qint32(77);
                },
                room);
            EXPECT_EQ(streamed, expected) << c.name << " room " << room;
            if (room > 0) {
                EXPECT_LE(streamed.capacity(), expected.size() + expected.size() / 8 + 64)
                    << c.name << " room " << room;
            }
        }
    }
    EXPECT_TRUE(streamedBytes([](QDataStream&) {}, 4096).isEmpty());
    // More than a byte array can hold is not set aside at all.
    EXPECT_EQ(streamedBytes([](QDataStream& out) { out << qint32(5); }, qint64(1) << 40),
              QByteArray::fromHex("00000005"));
}

// A record written into a file (a device other than the buffer) is gathered
// once and gives the same bytes.
TEST(RecordBuffer, RecordsWrittenIntoAFileAreTheGatheredRecords)
{
    const Level level{"top", {leaf("a", "1"), Level{"b", {leaf("c", "")}, "2"}}, "3"};
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    {
        QDataStream out(&file);
        writeWithBuffer(out, level);
        out << qint32(77);
        ASSERT_EQ(out.status(), QDataStream::Ok);
    }
    file.seek(0);
    EXPECT_EQ(file.readAll(), gathered(level));
}

// A body whose stream fails fails the record's stream, at any depth.
TEST(RecordBuffer, AFailedBodyFailsTheRecord)
{
    for (int depth = 0; depth < 3; ++depth) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        std::function<void(QDataStream&, int)> write = [&](QDataStream& s, int left) {
            writeByteArrayRecord(s, [&](QDataStream& b) {
                b << qint32(left);
                if (left == 0)
                    b.setStatus(QDataStream::WriteFailed);
                else
                    write(b, left - 1);
            });
        };
        write(out, depth);
        EXPECT_EQ(out.status(), QDataStream::WriteFailed) << depth;
    }
}

// A writer that seeks back to fill in a length of its own (as a cache
// record written in place does) gets the bytes a byte array's buffer gives.
TEST(RecordBuffer, WritesAfterASeekBackLandWhereTheDeviceStands)
{
    auto write = [](QIODevice& device) {
        QDataStream out(&device);
        out << qint32(1);
        const qint64 lengthAt = device.pos();
        out << quint32(0) << qint32(2) << qint32(3);
        const qint64 end = device.pos();
        device.seek(lengthAt);
        out << quint32(end - lengthAt - 4);
        device.seek(end);
        out << qint32(4);
        device.seek(2);
        out << qint16(-1) << qint64(5);
        device.seek(device.size());
        out << qint8(6);
    };
    QByteArray expected;
    {
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        write(buffer);
    }
    RecordBuffer buffer;
    write(buffer);
    EXPECT_EQ(QByteArray(buffer.constData(), int(buffer.size())), expected);
}

// Patching lengths never reaches past what was written.
TEST(RecordBuffer, PatchesOutsideTheBytesChangeNothing)
{
    RecordBuffer buffer;
    buffer.write("abcdef", 6);
    EXPECT_FALSE(buffer.patchLength(-1, 1));
    EXPECT_FALSE(buffer.patchLength(3, 1));
    EXPECT_FALSE(buffer.patchLength(6, 1));
    EXPECT_EQ(QByteArray(buffer.constData(), int(buffer.size())), QByteArray("abcdef"));
    EXPECT_TRUE(buffer.patchLength(2, 0x01020304u));
    EXPECT_EQ(QByteArray(buffer.constData(), int(buffer.size())), QByteArray("ab\x01\x02\x03\x04", 6));
}

} // namespace record_buffer_test
