// A key record is read in one piece; this keeps the reader that took it a
// field at a time and checks both agree on every outcome: the key read, the
// stream status and the bytes consumed, for random records in both byte
// orders, every truncation, single-precision streams and failed streams.

#include "kernel/geometry/spline.h"

#include <QByteArray>
#include <QDataStream>

#include <gtest/gtest.h>

#include <random>

namespace krel {
namespace spline_point_record_test {

// A record is a version, read but compared with nothing, then six floating-point numbers, three
// bools, two types as 32-bit integers and a last bool. The key is gathered in k and handed over
// only while the stream is still Ok, so a short or already failed stream leaves p as the caller
// had it, even though bytes were consumed.
QDataStream& referenceRead(QDataStream& s, SplinePoint& p)
{
    qint16 version = 0;
    qint32 inType = 0;
    qint32 outType = 0;
    SplinePoint k;
    s >> version;
    s >> k.x >> k.y >> k.in.x >> k.in.y >> k.out.x >> k.out.y;
    s >> k.xLocked >> k.yLocked >> k.tangentsLinked;
    s >> inType >> outType;
    s >> k.autoTangents;
    k.inType = SplinePoint::SplineType(inType);
    k.outType = SplinePoint::SplineType(outType);
    if (s.status() == QDataStream::Ok)
        p = k;
    return s;
}

struct Outcome {
    SplinePoint key;
    QDataStream::Status status;
    bool atEnd;
    qint64 position;
};

// Gives each reader a stream of its own over the same bytes, set up alike, so that no run moves
// the position or status another one sees.
template <typename Reader>
Outcome readWith(const QByteArray& bytes, QDataStream::ByteOrder order, QDataStream::FloatingPointPrecision precision,
                 bool failedBefore, Reader read)
{
    QDataStream in(bytes);
    in.setByteOrder(order);
    in.setFloatingPointPrecision(precision);
    if (failedBefore)
        in.setStatus(QDataStream::ReadCorruptData);
    Outcome o;
    // A recognisable starting key shows whether a failed read left the caller's key alone.
    o.key = SplinePoint(-7.0, 9.0, SplinePoint::Step);
    read(in, o.key);
    o.status = in.status();
    o.atEnd = in.atEnd();
    o.position = in.device()->pos();
    return o;
}

// The 48 bytes compared first are x, y, in and out, six doubles of eight bytes. This holds only
// while SplinePoint keeps them side by side from x on.
void expectSame(const Outcome& a, const Outcome& b, const char* what, int round)
{
    // Bit for bit: NaNs in the random records compare by their bytes.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&a.key.x), 48),
              QByteArray(reinterpret_cast<const char*>(&b.key.x), 48)) << what << round;
    EXPECT_EQ(a.key.inType, b.key.inType) << what << round;
    EXPECT_EQ(a.key.outType, b.key.outType) << what << round;
    EXPECT_EQ(a.key.xLocked, b.key.xLocked) << what << round;
    EXPECT_EQ(a.key.yLocked, b.key.yLocked) << what << round;
    EXPECT_EQ(a.key.tangentsLinked, b.key.tangentsLinked) << what << round;
    EXPECT_EQ(a.key.autoTangents, b.key.autoTangents) << what << round;
    EXPECT_EQ(a.status, b.status) << what << round;
    EXPECT_EQ(a.atEnd, b.atEnd) << what << round;
    EXPECT_EQ(a.position, b.position) << what << round;
}

TEST(SplinePointRecord, ReadsAsFieldByField)
{
    static_assert(sizeof(double) == 8, "doubles are stored in eight bytes");
    std::mt19937 rng(61);
    for (int round = 0; round < 300; ++round) {
        // In double precision a record takes 2 + 48 + 3 + 8 + 1 = 62 bytes, which puts the bools
        // at offsets 50, 51, 52 and 61. The other 8 of the 70 are spare, so a reader that takes
        // too much shows in the position.
        QByteArray bytes(70, '\0');
        for (char& c : bytes)
            c = char(rng() & 0xff);
        // Bools stored as 0, 1 or any other byte.
        for (int at : {50, 51, 52, 61})
            bytes[at] = char(rng() % 3 == 0 ? 0 : (rng() % 2 ? 1 : int(rng() & 0xff)));
        // The first 100 rounds cut anywhere from 0 to 70 bytes; the later ones keep 62 to 70,
        // enough for a whole record in either precision.
        const int length = round < 100 ? int(rng() % 71) : 62 + int(rng() % 9);
        const QByteArray record = bytes.left(length);
        for (const auto order : {QDataStream::BigEndian, QDataStream::LittleEndian}) {
            for (const auto precision : {QDataStream::DoublePrecision, QDataStream::SinglePrecision}) {
                for (const bool failed : {false, true}) {
                    const Outcome fast = readWith(record, order, precision, failed,
                                                  [](QDataStream& s, SplinePoint& p) { s >> p; });
                    const Outcome reference = readWith(record, order, precision, failed, referenceRead);
                    expectSame(fast, reference, "round ", round);
                }
            }
        }
    }
}

TEST(SplinePointRecord, WrittenKeysReadBack)
{
    SplinePoint key(1.5, -2.25, SplinePoint::Linear);
    key.in = point_d(-0.5, 0.125);
    key.out = point_d(0.75, -1.0);
    key.xLocked = true;
    key.autoTangents = true;
    for (const auto order : {QDataStream::BigEndian, QDataStream::LittleEndian}) {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setByteOrder(order);
            // Two records in a row: a reader that consumed a wrong number of bytes for the first
            // would spoil the second.
            out << key << key;
        }
        QDataStream in(bytes);
        in.setByteOrder(order);
        SplinePoint a;
        SplinePoint b;
        in >> a >> b;
        EXPECT_EQ(in.status(), QDataStream::Ok);
        EXPECT_TRUE(in.atEnd());
        EXPECT_EQ(a, key);
        EXPECT_EQ(b, key);
    }
}

} // namespace spline_point_record_test
} // namespace krel
