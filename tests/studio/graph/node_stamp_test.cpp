// A node's modification stamp is shown in local time. The converted value
// is kept between changes of the stamp; what is shown and what records
// write must be exactly what a fresh conversion of the instant gives.

#include "studio/graph/node.h"

#include <QDataStream>
#include <QDateTime>

#include <gtest/gtest.h>

namespace krel {
namespace node_stamp_test {

QByteArray bytesOf(const QDateTime& stamp)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << stamp;
    return bytes;
}

// What the stamp was before it was kept: the instant converted anew.
QDateTime fresh(const Node& node)
{
    return node.lastModified().toUTC().toLocalTime();
}

TEST(NodeStamp, ShownStampIsTheInstantInLocalTime)
{
    Node a("krel.test.stamp", 0);
    Node b("krel.test.stamp", 0);
    b.setParent(&a);
    for (int round = 0; round < 3; ++round) {
        b.markModified();
        for (const Node* n : {&a, &b}) {
            const QDateTime shown = n->lastModified();
            EXPECT_EQ(shown.timeSpec(), Qt::LocalTime);
            EXPECT_EQ(shown, fresh(*n));
            EXPECT_EQ(bytesOf(shown), bytesOf(fresh(*n)));
            EXPECT_EQ(n->lastModified(), shown) << "asking twice gives the same stamp";
        }
        EXPECT_EQ(a.lastModified(), b.lastModified()) << "one edit stamps the parents with its instant";
    }
    b.setParent(nullptr);
}

TEST(NodeStamp, ANewStampReplacesTheKeptOne)
{
    Node n("krel.test.stamp", 0);
    n.markModified();
    const QDateTime first = n.lastModified();
    // Wait for the clock to move so the instants differ.
    QDateTime later = QDateTime::currentDateTimeUtc();
    while (later.toMSecsSinceEpoch() <= first.toMSecsSinceEpoch())
        later = QDateTime::currentDateTimeUtc();
    n.markModified();
    EXPECT_GT(n.lastModified(), first);
    EXPECT_EQ(bytesOf(n.lastModified()), bytesOf(fresh(n)));

    // A copy takes the source's stamp and is then marked modified: its stamp
    // is the instant of the copy (the same millisecond as the source's only
    // when the clock has not moved), shown as a fresh conversion gives it.
    Node copy("krel.test.stamp", 0);
    copy.copyFrom(n);
    EXPECT_GE(copy.lastModified(), n.lastModified());
    EXPECT_EQ(bytesOf(copy.lastModified()), bytesOf(fresh(copy)));
}

} // namespace node_stamp_test
} // namespace krel
