#include "kernel/geometry/compressed_bytes.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDataStream>

#include <algorithm>
#include <random>

namespace compressed_bytes_test {

using namespace krel;

// Bytes that repeat themselves as node records do, with noise between.
QByteArray sample(std::mt19937& random, qint64 length)
{
    QByteArray out;
    out.reserve(int(length));
    const QByteArray phrase("parameter 0000 ?\xf0\x00\x00");
    while (out.size() < length) {
        if (random() % 3 == 0)
            out.append(char(random()));
        else
            out.append(phrase.left(int(random() % phrase.size()) + 1));
    }
    out.truncate(int(length));
    return out;
}

// Lengths around the slice edges, written in pieces of random lengths.
TEST(CompressedBytesTest, ReadsBackWhatWasWrittenInPieces)
{
    std::mt19937 random(20261220);
    const qint64 slice = CompressedBytes::SliceSize;
    for (qint64 length : {qint64(0), qint64(1), slice - 1, slice, slice + 1, 3 * slice + 77}) {
        const QByteArray bytes = sample(random, length);
        CompressedBytesWriter writer;
        for (qint64 at = 0; at < length;) {
            const qint64 piece = std::min<qint64>(length - at, qint64(random() % 5000) + 1);
            ASSERT_EQ(writer.write(bytes.constData() + at, piece), piece);
            at += piece;
        }
        const CompressedBytes compressed = writer.finish();
        EXPECT_FALSE(compressed.isNull());
        EXPECT_EQ(compressed.size(), length);
        EXPECT_EQ(compressed.expanded(), bytes) << length;
        EXPECT_EQ(CompressedBytes::of(bytes).expanded(), bytes) << length;
        if (length > slice) {
            EXPECT_LT(compressed.compressedSize(), length / 2);
        }

        // Read back through the device in random pieces with seeks back
        // and forth, as a reader stepping over a record does.
        CompressedBytesReader reader(compressed);
        EXPECT_EQ(reader.size(), length);
        for (int k = 0; k < 20 && length > 0; ++k) {
            const qint64 at = qint64(random() % quint64(length));
            const qint64 want = std::min<qint64>(length - at, qint64(random() % (2 * slice)) + 1);
            ASSERT_TRUE(reader.seek(at));
            EXPECT_EQ(reader.read(want), bytes.mid(int(at), int(want))) << length << " at " << at;
        }
        ASSERT_TRUE(reader.seek(0));
        EXPECT_EQ(reader.readAll(), bytes);
        EXPECT_TRUE(reader.atEnd());
    }
}

// Written as a byte array is: a null array as null, an empty one as empty,
// bytes with their length; and read back by a byte array's reader.
TEST(CompressedBytesTest, WritesTheBytesAByteArrayWrites)
{
    std::mt19937 random(7);
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray(""), sample(random, 10), sample(random, 2 * CompressedBytes::SliceSize + 5)}) {
        QByteArray expected;
        {
            QDataStream out(&expected, QIODevice::WriteOnly);
            out << bytes;
        }
        const CompressedBytes compressed = CompressedBytes::of(bytes);
        EXPECT_EQ(compressed.isNull(), bytes.isNull());
        QByteArray written;
        {
            QDataStream out(&written, QIODevice::WriteOnly);
            compressed.writeTo(out);
        }
        EXPECT_EQ(written, expected) << bytes.size();
        EXPECT_EQ(compressed.expanded().isNull(), bytes.isNull());
    }
}

// Copies share their slices, and clearing or replacing one leaves the
// other as it was.
TEST(CompressedBytesTest, ACopyKeepsItsBytesWhenTheOtherChanges)
{
    std::mt19937 random(11);
    const QByteArray first = sample(random, CompressedBytes::SliceSize + 100);
    const QByteArray second = sample(random, 300);
    CompressedBytes a = CompressedBytes::of(first);
    CompressedBytes b = a;
    a.clear();
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(b.expanded(), first);
    a = b;
    b = CompressedBytes::of(second);
    EXPECT_EQ(a.expanded(), first);
    EXPECT_EQ(b.expanded(), second);
}

// A finished writer hands everything over and starts afresh.
TEST(CompressedBytesTest, AFinishedWriterStartsAfresh)
{
    CompressedBytesWriter writer;
    writer.write(QByteArray(1000, 'x'));
    const CompressedBytes done = writer.finish();
    EXPECT_EQ(done.expanded(), QByteArray(1000, 'x'));
    writer.write(QByteArray(10, 'y'));
    EXPECT_EQ(writer.finish().expanded(), QByteArray(10, 'y'));
    EXPECT_EQ(done.expanded(), QByteArray(1000, 'x'));
}

// Slices are compressed on pool threads while the writer goes on: each
// comes out as the writer's own compression at its level made it, and a
// value dropped, copied or read while slices still wait gives the same
// bytes.
TEST(CompressedBytesTest, SlicesCompressedAheadMatchCompressingInPlace)
{
    std::mt19937 random(4451);
    const qint64 slice = CompressedBytes::SliceSize;
    for (qint64 length : {slice / 3, 2 * slice, 9 * slice + 5, 17 * slice - 1}) {
        const QByteArray bytes = sample(random, length);
        qint64 expectedSize = 0;
        for (qint64 at = 0; at < length; at += slice)
            expectedSize += qCompress(bytes.mid(int(at), int(std::min(slice, length - at))), 1).size();

        CompressedBytesWriter writer;
        for (qint64 at = 0; at < length;) {
            const qint64 piece = std::min<qint64>(length - at, qint64(random() % 70000) + 1);
            ASSERT_EQ(writer.write(bytes.constData() + at, piece), piece);
            at += piece;
        }
        CompressedBytes compressed = writer.finish();
        const CompressedBytes copy = compressed;
        // Read first, while the last slices may still wait.
        CompressedBytesReader reader(copy);
        EXPECT_EQ(reader.readAll(), bytes) << length;
        EXPECT_EQ(compressed.compressedSize(), expectedSize) << length;
        compressed.clear();
        EXPECT_EQ(copy.expanded(), bytes) << length;

        // A writer dropped unfinished leaves nothing behind for its pool
        // work to touch.
        {
            CompressedBytesWriter dropped;
            dropped.write(bytes);
        }
    }
}

} // namespace compressed_bytes_test
