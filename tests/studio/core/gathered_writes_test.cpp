// Writes gathered in front of a file: the same bytes as writing straight
// into it, seeks that fill in lengths, and every short write seen.

#include "studio/core/gathered_writes.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

namespace krel {
namespace gathered_writes_test {

// A record stream as a save writes one: many small values, a large block,
// and a body whose length is filled in after it (seek back, then on).
QDataStream::Status writeRecords(QIODevice& device, int smallValues, int largeBytes)
{
    QDataStream out(&device);
    out << qint32(7) << QStringLiteral("head");
    for (int i = 0; i < smallValues; ++i)
        out << qint32(i) << double(i) * 0.5 << bool(i % 2);
    const qint64 lengthAt = device.pos();
    out << quint32(0);
    const qint64 start = device.pos();
    out.writeRawData(QByteArray(largeBytes, 'L').constData(), largeBytes);
    for (int i = 0; i < smallValues / 10; ++i)
        out << qint16(i);
    const qint64 end = device.pos();
    device.seek(lengthAt);
    out << quint32(end - start);
    device.seek(end);
    out << QByteArray("tail");
    return out.status();
}

QByteArray direct(int smallValues, int largeBytes, const QByteArray& before)
{
    QByteArray bytes = before;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    buffer.seek(before.size());
    writeRecords(buffer, smallValues, largeBytes);
    return bytes;
}

// The same bytes as writing straight into the device, from where the device
// stood, for records smaller and larger than one gathered block.
TEST(GatheredWrites, GiveTheBytesOfWritesStraightIntoTheDevice)
{
    struct Case {
        std::string name;
        int smallValues;
        int largeBytes;
        QByteArray before;
    };
    const std::vector<Case> cases = {
        {"tiny", 1, 0, QByteArray()},
        {"small values over several blocks", 200000, 10, QByteArray()},
        {"a block larger than the buffer", 10, 3 * 1024 * 1024 + 5, QByteArray()},
        {"both, after bytes already in the device", 150000, 1024 * 1024, QByteArray("already")},
    };
    for (const Case& c : cases) {
        QByteArray bytes = c.before;
        QBuffer target(&bytes);
        target.open(QIODevice::WriteOnly);
        target.seek(c.before.size());
        {
            GatheredWrites gathered(&target);
            writeRecords(gathered, c.smallValues, c.largeBytes);
            EXPECT_TRUE(gathered.finish()) << c.name;
        }
        EXPECT_EQ(bytes, direct(c.smallValues, c.largeBytes, c.before)) << c.name;
    }
}

// Saved through a save file, as projects and scratch files are: a file
// smaller than the stretch whose disk writes are started early, and one
// larger, whose length is then filled in where the writes were started.
TEST(GatheredWrites, ASaveFileHoldsTheBytesWritten)
{
    const int largeBytes[] = {2 * 1024 * 1024, 20 * 1024 * 1024};
    for (int large : largeBytes) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("saved.bin"));
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        {
            GatheredWrites gathered(&file);
            writeRecords(gathered, 120000, large);
            ASSERT_TRUE(gathered.finish()) << large;
        }
        ASSERT_TRUE(file.commit()) << large;
        QFile back(path);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        EXPECT_TRUE(back.readAll() == direct(120000, large, QByteArray())) << large;
    }
}

// Bodies nested as node records nest them, written straight through: the
// bytes of bodies gathered in byte arrays, with lengths filled in among the
// gathered bytes, in bytes already handed over, and across the two.
void nestedGathered(QDataStream& out, int level, int leafBytes)
{
    out << qint32(level);
    QByteArray body;
    {
        QDataStream b(&body, QIODevice::WriteOnly);
        if (level == 0)
            b.writeRawData(QByteArray(leafBytes, char('a' + leafBytes % 26)).constData(), leafBytes);
        else
            for (int child = 0; child < 3; ++child)
                nestedGathered(b, level - 1, leafBytes + child * 1001);
        b << qint16(level);
    }
    out << body;
}

void nestedInPlace(QDataStream& out, int level, int leafBytes)
{
    out << qint32(level);
    writeByteArrayRecord(out, [&](QDataStream& b) {
        if (level == 0)
            b.writeRawData(QByteArray(leafBytes, char('a' + leafBytes % 26)).constData(), leafBytes);
        else
            for (int child = 0; child < 3; ++child)
                nestedInPlace(b, level - 1, leafBytes + child * 1001);
        b << qint16(level);
    });
}

TEST(GatheredWrites, NestedBodiesWrittenStraightThroughAreTheGatheredOnes)
{
    // Leaf sizes around the block size put lengths on every side of it.
    const int leafSizes[] = {0, 3, 40000, 349000, 1024 * 1024 - 9, 1024 * 1024 + 3};
    for (int leaf : leafSizes) {
        QByteArray expected("x");
        {
            QDataStream out(&expected, QIODevice::WriteOnly | QIODevice::Append);
            nestedGathered(out, 3, leaf);
            out << qint32(-1);
        }
        QByteArray bytes("x");
        QBuffer target(&bytes);
        target.open(QIODevice::WriteOnly);
        target.seek(1);
        {
            GatheredWrites gathered(&target);
            QDataStream out(&gathered);
            nestedInPlace(out, 3, leaf);
            out << qint32(-1);
            EXPECT_EQ(out.status(), QDataStream::Ok) << leaf;
            EXPECT_TRUE(gathered.finish()) << leaf;
        }
        EXPECT_EQ(bytes.size(), expected.size()) << leaf;
        EXPECT_TRUE(bytes == expected) << leaf;
    }
}

// A device that takes only so many bytes, and then answers a short count.
class ShortDevice : public QBuffer
{
public:
    explicit ShortDevice(qint64 limit) : m_limit(limit) { open(QIODevice::WriteOnly); }

protected:
    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 room = std::max<qint64>(0, m_limit - buffer().size());
        return QBuffer::writeData(data, std::min(size, room));
    }

private:
    qint64 m_limit;
};

// A short write of the device fails the stream, or the finish when it comes
// with the last bytes; nothing after it is taken. A device with room for
// everything takes it all.
TEST(GatheredWrites, AShortWriteOfTheDeviceIsAFailure)
{
    const QByteArray whole = direct(100000, 2 * 1024 * 1024, QByteArray());
    const qint64 limits[] = {0, 10, 1024 * 1024 - 1, 1024 * 1024 + 7, whole.size() - 1, whole.size()};
    for (qint64 limit : limits) {
        ShortDevice target(limit);
        GatheredWrites gathered(&target);
        const QDataStream::Status status = writeRecords(gathered, 100000, 2 * 1024 * 1024);
        const bool finished = gathered.finish();
        if (limit >= whole.size()) {
            EXPECT_EQ(status, QDataStream::Ok);
            EXPECT_TRUE(finished);
            EXPECT_EQ(target.buffer(), whole);
            continue;
        }
        EXPECT_TRUE(status != QDataStream::Ok || !finished) << limit;
        EXPECT_FALSE(gathered.finish()) << "a failure stays, " << limit;
        EXPECT_LE(target.buffer().size(), limit);
    }
}

} // namespace gathered_writes_test
} // namespace krel
