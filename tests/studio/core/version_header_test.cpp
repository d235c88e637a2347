// Version numbers as record heads write them: the bytes of Qt's own form,
// whatever version was written before.

#include "studio/core/version_header.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDataStream>
#include <QVersionNumber>

#include <vector>

namespace krel {
namespace version_header_test {

QByteArray written(const QVersionNumber& version, QDataStream::ByteOrder order, bool kept)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(order);
    out << qint8(1);
    if (kept)
        writeVersionNumber(out, version);
    else
        out << version;
    out << qint8(2);
    return bytes;
}

// Versions taking turns (equal by comparison but of other lengths, long
// ones kept outside the number, negative parts, none), in both byte orders.
TEST(VersionHeader, WrittenVersionsAreQtsOwnBytes)
{
    const std::vector<QVersionNumber> versions = {
        QVersionNumber(1, 2, 25), QVersionNumber(1, 2, 25), QVersionNumber(1, 2), QVersionNumber(1, 2, 0),
        QVersionNumber(), QVersionNumber({1, 2, 3, 4, 5, 6, 7, 8, 9}), QVersionNumber({1, 2, 3, 4, 5, 6, 7, 8, 10}),
        QVersionNumber(-3), QVersionNumber(1, 2, 25)};
    for (QDataStream::ByteOrder order : {QDataStream::BigEndian, QDataStream::LittleEndian}) {
        for (const QVersionNumber& version : versions)
            EXPECT_EQ(written(version, order, true), written(version, order, false))
                << version.toString().toStdString() << " order " << order;
    }
}

} // namespace version_header_test
} // namespace krel
