// Redo puts back what the step did, from its record: a node whose first
// link sets it up (as a masked modifier takes the selection of what feeds
// it) is not set up again when its creation or its link is redone, and a
// second link later is no first link. Undo gives back the state before the
// step, byte for byte, the input's never-linked state included.

#include "node_records_support.h"

#include "studio/commands/create_node_undo.h"
#include "studio/commands/port_undo.h"

#include <gtest/gtest.h>

namespace krel::test {
namespace redo_replays_record_test {

const QByteArray FirstLinkKind = QByteArrayLiteral("krel.test.undo.first_link");
constexpr unsigned int kTakenId = 5;

// What the gesture would read when the node takes its first link (the
// current selection, for a masked modifier).
double gestureValue = 0;
int setUps = 0;

// Where two records first part, for a readable failure.
::testing::AssertionResult sameRecord(const QByteArray& expected, const QByteArray& actual)
{
    if (expected == actual)
        return ::testing::AssertionSuccess();
    int at = 0;
    while (at < expected.size() && at < actual.size() && expected.at(at) == actual.at(at))
        ++at;
    return ::testing::AssertionFailure() << "records of " << expected.size() << " and " << actual.size()
                                         << " bytes part at byte " << at << "\n expected: "
                                         << expected.mid(std::max(0, at - 24), 64).toHex().toStdString()
                                         << "\n actual:   " << actual.mid(std::max(0, at - 24), 64).toHex().toStdString();
}

class FirstLinkNode : public DrawNode
{
public:
    void init() override
    {
        DrawNode::init();
        addParameter(new DoubleParameter(kTakenId, 0.0, 0x2, 1, DataDecimal));
    }
    void initialConnect(Port* port) override
    {
        DrawNode::initialConnect(port);
        ++setUps;
        setParameterValue(kTakenId, gestureValue);
    }
};

class RedoReplaysRecord : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static bool registered = false;
        if (!registered) {
            registered = true;
            NodeInformation info([] { return new FirstLinkNode; });
            info.id = FirstLinkKind;
            info.title = QStringLiteral("First link");
            PluginFactory::current()->registerPluginNode(info);
        }
        gestureValue = 7;
        setUps = 0;
        layer = f.layer(QStringLiteral("L"));
        source = f.draw(layer, QStringLiteral("Source"));
    }

    FirstLinkNode* addFirstLinkNode()
    {
        auto* node = made<FirstLinkNode>(FirstLinkKind);
        node->setName(QStringLiteral("Taker"));
        f.scene()->insertNode(node);
        node->setLayer(layer);
        return node;
    }
    double taken(const QUuid& id) const
    {
        Node* node = f.byId(id);
        return node ? node->parameterValue(kTakenId).toDouble() : -1;
    }

    RecordFixture f;
    krel::Layer* layer = nullptr;
    DrawNode* source = nullptr;
};

TEST_F(RedoReplaysRecord, RedoingACreationDoesNotSetTheNodeUpAgain)
{
    // Members placed by hand carry the indices they were inserted with;
    // sorting numbers them as any linking edit would.
    f.scene()->sortForDependencies();
    const QByteArray before = normalisedRecord(f.scene());
    FirstLinkNode* node = addFirstLinkNode();
    ASSERT_TRUE(f.link(source, node));
    ASSERT_EQ(setUps, 1);
    ASSERT_EQ(node->parameterValue(kTakenId).toDouble(), 7.0);
    f.undo.push(new CreateNodeUndo(node, false));
    const QUuid id = node->uniqueId();
    const QByteArray after = normalisedRecord(f.scene());
    // The selection the gesture read is gone by the time of the redo.
    gestureValue = 0;
    for (int round = 0; round < 2; ++round) {
        f.undo.undo();
        EXPECT_TRUE(sameRecord(before, normalisedRecord(f.scene()))) << round;
        f.undo.redo();
        EXPECT_EQ(taken(id), 7.0) << round;
        EXPECT_TRUE(sameRecord(after, normalisedRecord(f.scene()))) << round;
    }
    EXPECT_EQ(setUps, 1);
}

TEST_F(RedoReplaysRecord, OnlyTheFirstLinkOfAnInputSetsTheNodeUp)
{
    FirstLinkNode* node = addFirstLinkNode();
    ASSERT_TRUE(f.link(source, node));
    EXPECT_EQ(setUps, 1);
    f.scene()->disconnectPorts(f.out(source), f.in(node));
    gestureValue = 3;
    DrawNode* other = f.draw(layer, QStringLiteral("Other"));
    ASSERT_TRUE(f.link(other, node));
    EXPECT_EQ(setUps, 1) << "a later link keeps what the first one set";
    EXPECT_EQ(node->parameterValue(kTakenId).toDouble(), 7.0);
    EXPECT_FALSE(f.in(node)->neverConnected());
}

TEST_F(RedoReplaysRecord, ALinkUndoneAndRedoneIsSetUpOnceAndUndoneWhole)
{
    FirstLinkNode* node = addFirstLinkNode();
    // The value the set-up gives, beforehand: a parameter change is a
    // record of its own, which the link's record does not carry.
    node->setParameterValue(kTakenId, 7.0);
    f.scene()->sortForDependencies();
    const QByteArray before = normalisedRecord(f.scene());
    ASSERT_TRUE(f.in(node)->neverConnected());
    f.undo.push(new PortUndo(source, f.out(source)));
    ASSERT_TRUE(f.link(source, node));
    ASSERT_EQ(setUps, 1);
    const QByteArray after = normalisedRecord(f.scene());
    gestureValue = 0;
    for (int round = 0; round < 2; ++round) {
        f.undo.undo();
        EXPECT_TRUE(f.in(node)->neverConnected()) << round;
        EXPECT_TRUE(sameRecord(before, normalisedRecord(f.scene()))) << round;
        f.undo.redo();
        EXPECT_TRUE(sameRecord(after, normalisedRecord(f.scene()))) << round;
    }
    EXPECT_EQ(setUps, 1);
    EXPECT_EQ(node->parameterValue(kTakenId).toDouble(), 7.0);
    // Undone, the input is as it was before its first link: linking it
    // again is a first link.
    f.undo.undo();
    gestureValue = 5;
    ASSERT_TRUE(f.link(source, node));
    EXPECT_EQ(setUps, 2);
    EXPECT_EQ(node->parameterValue(kTakenId).toDouble(), 5.0);
}

} // namespace redo_replays_record_test
} // namespace krel::test
