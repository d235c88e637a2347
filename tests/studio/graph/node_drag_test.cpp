#include "studio/graph/node_drag.h"

#include "studio/graph/node.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>

#include <memory>

namespace krel {
namespace node_drag_test {
TEST(NodeDrag, PayloadLayoutAndLiveResolution)
{
    Node a("krel.test.a", 0);
    Node b("krel.test.b", 0);
    const QByteArray payload = NodeDrag::encode({&b, &a, &b});
    QDataStream in(payload);
    qint64 pid = 0;
    qint32 count = 0;
    in >> pid >> count;
    EXPECT_EQ(pid, QCoreApplication::applicationPid());
    EXPECT_EQ(count, 2);
    EXPECT_EQ(payload.size(), 8 + 4 + 2 * 8);

    EXPECT_EQ(NodeDrag::decode(payload, true, {&a, &b}), (QList<Node*>{&b, &a}));
    // Only live candidates come back; a drop from elsewhere gives nothing.
    EXPECT_EQ(NodeDrag::decode(payload, true, {&a}), QList<Node*>{&a});
    EXPECT_TRUE(NodeDrag::decode(payload, false, {&a, &b}).isEmpty());
    EXPECT_TRUE(NodeDrag::decode(NodeDrag::encode({}), true, {&a, &b}).isEmpty());
}

TEST(NodeDrag, ForeignOrDamagedPayloadsGiveNothing)
{
    Node a("krel.test.a", 0);
    QByteArray foreign;
    {
        QDataStream out(&foreign, QIODevice::WriteOnly);
        out << qint64(QCoreApplication::applicationPid() + 1) << qint32(1)
            << qint64(reinterpret_cast<quintptr>(&a));
    }
    EXPECT_TRUE(NodeDrag::decode(foreign, true, {&a}).isEmpty());
    QByteArray huge;
    {
        QDataStream out(&huge, QIODevice::WriteOnly);
        out << qint64(QCoreApplication::applicationPid()) << qint32(0x7FFFFFFF)
            << qint64(reinterpret_cast<quintptr>(&a));
    }
    EXPECT_TRUE(NodeDrag::decode(huge, true, {&a}).isEmpty());
    EXPECT_TRUE(NodeDrag::decode(QByteArray("xy"), true, {&a}).isEmpty());
}

} // namespace node_drag_test

} // namespace krel
