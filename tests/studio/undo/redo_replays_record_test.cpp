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

const QByteArray TwoInputKind = QByteArrayLiteral("krel.test.undo.two_inputs");

// Input 0 takes one link, input 2 several; output 1.
class TwoInputNode : public SceneNode
{
public:
    TwoInputNode() : SceneNode(TwoInputKind, 0)
    {
        addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("A"), InputDirection));
        addDataPort(new Port(nullptr, DataRaster, 1, QStringLiteral("Out"), OutputDirection));
        auto* b = new Port(nullptr, DataRaster, 2, QStringLiteral("B"), InputDirection);
        b->setAllowMultiple(true);
        addDataPort(b);
    }
};

// A step that makes two nodes in one group, the second placed between an
// existing node and the first (as a boolean of two layers puts a
// transform in front of its second input): undone and redone, the first
// node's inputs are those the step made, not the link the undo of the
// second left behind when it closed the chain around it.
TEST_F(RedoReplaysRecord, RedoingNodesMadeTogetherGivesTheLinksTheStepMade)
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        NodeInformation info([] { return new TwoInputNode; });
        info.id = TwoInputKind;
        info.title = QStringLiteral("Two inputs");
        PluginFactory::current()->registerPluginNode(info);
    }
    DrawNode* second = f.draw(layer, QStringLiteral("Second"));
    f.scene()->sortForDependencies();
    const QByteArray before = normalisedRecord(f.scene());

    auto* merge = made<TwoInputNode>(TwoInputKind);
    merge->setName(QStringLiteral("Merge"));
    f.scene()->insertNode(merge);
    merge->setLayer(layer);
    ASSERT_TRUE(f.scene()->connectPorts(f.out(source), merge->dataPort(0)));
    DrawNode* transform = made<DrawNode>(DrawKind);
    transform->setName(QStringLiteral("Transform"));
    f.scene()->insertNode(transform);
    transform->setLayer(layer);
    ASSERT_TRUE(f.link(second, transform));
    ASSERT_TRUE(f.scene()->connectPorts(f.out(transform), merge->dataPort(2)));
    f.undo.startGroup(QStringLiteral("Merge"));
    f.undo.push(QList<Node*>{merge, transform}, QStringLiteral("Merge"));
    f.undo.endGroup();
    const QUuid mergeId = merge->uniqueId();
    const QUuid transformId = transform->uniqueId();
    const QByteArray after = normalisedRecord(f.scene());

    for (int round = 0; round < 2; ++round) {
        f.undo.undo();
        EXPECT_TRUE(sameRecord(before, normalisedRecord(f.scene()))) << round;
        f.undo.redo();
        Node* back = f.byId(mergeId);
        ASSERT_NE(back, nullptr);
        QVector<Node*> feeding;
        for (Port* far : back->dataPort(2)->connections())
            feeding.append(far->node());
        EXPECT_EQ(feeding, QVector<Node*>{f.byId(transformId)}) << round;
        EXPECT_TRUE(sameRecord(after, normalisedRecord(f.scene()))) << round;
    }
}

} // namespace redo_replays_record_test
} // namespace krel::test
