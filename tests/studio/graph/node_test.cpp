/*
 * Checks how a node keeps its attribute bits, shortens long names and passes a modification on to
 * its parents. An EventLog attached to one or more nodes records events in order of arrival, so a
 * test can compare what was sent and by whom. Where a log is attached it must be removed before
 * the test ends, because it is declared after the nodes and is destroyed before them.
 */
#include "studio/graph/node.h"

#include "studio/parameters/event_code.h"

#include <gtest/gtest.h>

#include <vector>

namespace krel {
namespace node_test {
// Entry i of both vectors belongs to the same event; the two extra arguments are dropped.
struct EventLog : IEventListener
{
    void receiveEvent(int code, void* sender, void* a, void* b) override
    {
        Q_UNUSED(a)
        Q_UNUSED(b)
        codes.push_back(code);
        senders.push_back(sender);
    }
    std::vector<int> codes;
    std::vector<void*> senders;
};

TEST(Node, ConstructorAddsTheTypedAndRenderableBits)
{
    Node plain;
    EXPECT_EQ(plain.attributes(), 0);
    EXPECT_TRUE(plain.nodeType().isEmpty());
    Node typed("krel.test.node", 0);
    // Passing 0 with a type gives 0x400 | 0x2; the untyped node above has neither bit.
    EXPECT_EQ(typed.attributes(), 0x402);
    EXPECT_EQ(typed.nodeType(), QByteArray("krel.test.node"));
    EXPECT_EQ(typed.version(), 1u);
    Node scene("krel.test.scene_node", Node::SceneNodeAttribute);
    EXPECT_EQ(scene.attributes(), 0x502);
}

TEST(Node, SetAttributesSetsAndClearsOnlyTheGivenBits)
{
    Node node("krel.test.node", Node::LayerAttribute);
    node.setAttributes(0x400, false);
    EXPECT_EQ(node.attributes(), 0x202);
    // Clearing a bit that is already clear must leave it clear; a toggle would bring 0x602 back.
    node.setAttributes(0x400, false);
    EXPECT_EQ(node.attributes(), 0x202);
    // Two bits of which only one is set: exactly that one is cleared.
    node.setAttributes(0x200 | 0x1000, false);
    EXPECT_EQ(node.attributes(), 0x2);
    node.setAttributes(0x4 | 0x1, true);
    EXPECT_EQ(node.attributes(), 0x7);
}

TEST(Node, LongNamesAreShortenedAndRepeatsSendNothing)
{
    Node node("krel.test.node", 0);
    EventLog log;
    node.addEventListener(&log, "log");
    // 22 units is the longest name shown here to be kept whole. At 23 units, the first 20 are kept
    // and three dots added, so the stored name is again 23 long.
    const QString exact(22, QLatin1Char('a'));
    node.setName(exact);
    EXPECT_EQ(node.name(), exact);
    EXPECT_EQ(log.codes, (std::vector<int>{NameChanged, Modified}));

    log.codes.clear();
    node.setName(exact);
    EXPECT_TRUE(log.codes.empty());

    const QString longer = QStringLiteral("abcdefghijklmnopqrstuvw"); // 23 units
    node.setName(longer);
    EXPECT_EQ(node.name(), QStringLiteral("abcdefghijklmnopqrst..."));
    EXPECT_EQ(node.name().size(), 23);
    // The comparison is with the name passed in, so the same long name is
    // stored and announced again.
    log.codes.clear();
    node.setName(longer);
    EXPECT_EQ(log.codes, (std::vector<int>{NameChanged, Modified}));
    node.removeEventListener(&log);
}

TEST(Node, MarkModifiedRunsUpTheParentChainInnermostFirst)
{
    Node outer("krel.test.layer", Node::LayerAttribute);
    Node inner("krel.test.layer", Node::LayerAttribute);
    Node node("krel.test.node", 0);
    inner.setParent(&outer);
    node.setParent(&inner);
    EventLog log;
    outer.addEventListener(&log, "log");
    inner.addEventListener(&log, "log");
    node.addEventListener(&log, "log");
    node.markModified();
    EXPECT_EQ(log.codes, (std::vector<int>{Modified, Modified, Modified}));
    // The three codes are alike, so only the senders prove the order from node to outermost
    // parent.
    EXPECT_EQ(log.senders, (std::vector<void*>{&node, &inner, &outer}));
    EXPECT_TRUE(node.lastModified().isValid());
    EXPECT_TRUE(inner.lastModified().isValid());
    EXPECT_TRUE(outer.lastModified().isValid());
    outer.removeEventListener(&log);
    inner.removeEventListener(&log);
    node.removeEventListener(&log);
}

} // namespace node_test

} // namespace krel
