#include "studio/graph/node_drag.h"

#include "studio/graph/node.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>

#include <memory>
#include <new>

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
    EXPECT_EQ(payload.size(), 8 + 4 + 2 * 16);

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
        out << qint64(QCoreApplication::applicationPid() + 1) << qint32(1) << a.uniqueId();
    }
    EXPECT_TRUE(NodeDrag::decode(foreign, true, {&a}).isEmpty());
    QByteArray huge;
    {
        QDataStream out(&huge, QIODevice::WriteOnly);
        out << qint64(QCoreApplication::applicationPid()) << qint32(0x7FFFFFFF) << a.uniqueId();
    }
    EXPECT_TRUE(NodeDrag::decode(huge, true, {&a}).isEmpty());
    EXPECT_TRUE(NodeDrag::decode(QByteArray("xy"), true, {&a}).isEmpty());
}

// A node deleted while its drag was under way can leave its memory to a new
// node; the payload names the node that went, never the newcomer.
TEST(NodeDrag, NewNodeAtTheDraggedNodesAddressIsNotNamed)
{
    alignas(Node) unsigned char place[sizeof(Node)];
    Node* dragged = new (place) Node("krel.test.a", 0);
    const QByteArray payload = NodeDrag::encode({dragged});
    dragged->~Node();
    Node* newcomer = new (place) Node("krel.test.a", 0);
    ASSERT_EQ(static_cast<void*>(newcomer), static_cast<void*>(dragged));
    EXPECT_TRUE(NodeDrag::decode(payload, true, {newcomer}).isEmpty());
    // The newcomer's own drag still names it.
    EXPECT_EQ(NodeDrag::decode(NodeDrag::encode({newcomer}), true, {newcomer}), QList<Node*>{newcomer});
    newcomer->~Node();
}

} // namespace node_drag_test

} // namespace krel
