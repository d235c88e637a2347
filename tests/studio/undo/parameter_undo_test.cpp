// Parameter records: what a capture keeps, how it finds its nodes again,
// and a long run of random edits undone and redone against the scene
// record.

#include "undo_test_support.h"

#include "studio/commands/parameter_undo.h"
#include "studio/graph/undo_stack.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/point_d_parameter.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace krel::test {
namespace parameter_undo_test {

// Counts the value sets an undo hands it.
class CountingNode : public DrawNode
{
public:
    // The count goes up once per call, however many values the hash holds, so an empty hash counts
    // too. The base call then applies the values as usual.
    void setParameterValues(const QHash<unsigned int, QVariant>& values) override
    {
        ++sets;
        DrawNode::setParameterValues(values);
    }
    int sets = 0;
};

// GoogleTest builds a new object of this class for each test, so no test sees the nodes another
// one added.
class ParameterUndoTest : public ::testing::Test
{
protected:
    // TearDown runs before the fixture member is destroyed, so dropped records are released while
    // the scene still exists.
    void TearDown() override { UndoStack::releaseDroppedRecords(); }
    SceneProject fixture;
};

TEST_F(ParameterUndoTest, CaptureKeepsOnlyChangedParameters)
{
    DrawNode* node = fixture.addDrawNode();
    // Each parameter starts at its own id as a double, so an old value shows which parameter it
    // came from: 103 must come back as 103.0.
    for (unsigned int id = 100; id < 120; ++id)
        node->addParameter(new DoubleParameter(id, QVariant(double(id)), 0));
    // The parameters have to exist before the record is built, because the old values are those
    // held at this point. The new ones are those held at endCapture().
    ParameterUndo record(node);
    EXPECT_EQ(record.type(), Undo::Parameter);
    EXPECT_EQ(record.name(), QStringLiteral("Parameter Change"));
    node->setParameterValue(103, 1.5);
    node->setParameterValue(117, -2.0);
    record.endCapture();
    const QSet<unsigned int> changed{103, 117};
    // The keys are compared as sets because QHash gives no fixed key order.
    EXPECT_EQ(QSet<unsigned int>(record.before().keyBegin(), record.before().keyEnd()), changed);
    EXPECT_EQ(QSet<unsigned int>(record.after().keyBegin(), record.after().keyEnd()), changed);
    EXPECT_EQ(record.before().value(103).toDouble(), 103.0);
    EXPECT_EQ(record.after().value(117).toDouble(), -2.0);
    // Both sides of both changed parameters count, so four values are summed here. The expected
    // total adds the node's address and a fixed 56; the 18 untouched parameters must add nothing.
    int values = 0;
    for (unsigned int id : changed)
        values += int(node->parameter(id)->valueMemoryUsage(record.before().value(id)))
                  + int(node->parameter(id)->valueMemoryUsage(record.after().value(id)));
    EXPECT_EQ(record.memoryUsage(), 56 + int(node->address().memoryUsage()) + values);
    EXPECT_FALSE(record.isEmpty());
    // A second end changes nothing.
    record.endCapture();
    EXPECT_EQ(record.before().size(), 2);
}

TEST_F(ParameterUndoTest, ParameterAddedDuringTheCaptureHasAnInvalidOldValue)
{
    DrawNode* node = fixture.addDrawNode();
    ParameterUndo record(node);
    // The parameter is added after the record was built, so no old value was there to read.
    node->addParameter(new DoubleParameter(300, QVariant(4.0), 0));
    record.endCapture();
    // The key has to be checked first: value() on a missing key also returns an invalid QVariant,
    // so the next check alone would pass even if nothing had been recorded.
    ASSERT_TRUE(record.before().contains(300));
    EXPECT_FALSE(record.before().value(300).isValid());
    EXPECT_EQ(record.after().value(300).toDouble(), 4.0);
}

TEST_F(ParameterUndoTest, UndoReachesANodeRestoredWithItsId)
{
    DrawNode* node = fixture.addDrawNode();
    node->addParameter(new DoubleParameter(60, QVariant(1.0), 0));
    ParameterUndo record(node);
    node->setParameterValue(60, 8.0);
    record.endCapture();
    const QUuid id = node->uniqueId();
    fixture.scene->removeNode(node);
    delete node;
    // The node is gone from the scene and deleted, so this undo has no target. It has to return
    // without touching the old pointer.
    record.undo();

    // A different object takes over the id and starts at 8.0, the value after the edit. Only a
    // record that looks its node up again by id can bring it to 1.0.
    auto* restored = new DrawNode;
    restored->setUniqueId(id);
    restored->addParameter(new DoubleParameter(60, QVariant(8.0), 0));
    fixture.scene->insertNode(restored);
    record.undo();
    EXPECT_EQ(restored->parameterValue(60).toDouble(), 1.0);
    record.redo();
    EXPECT_EQ(restored->parameterValue(60).toDouble(), 8.0);
}

TEST_F(ParameterUndoTest, MultiOverThreeLayersOfWhichOneMoved)
{
    QList<Node*> layers;
    for (int i = 0; i < 3; ++i)
        layers.append(fixture.scene->createLayer(nullptr));
    ParameterUndoMulti record(layers);
    EXPECT_EQ(record.type(), Undo::ParameterMulti);
    // Reading the start after the record is built is fine, as the layer has not been edited yet.
    const QVariant start = layers[1]->parameterValue(Layer::PositionParameter);
    layers[1]->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(12, 7)));
    record.endCapture();
    EXPECT_FALSE(record.isEmpty());
    // All three addresses stay in the record, though only the middle layer has values to restore.
    // before() is keyed by node id, and an unmoved layer yields an empty set of values.
    EXPECT_EQ(record.addresses().size(), 3);
    EXPECT_TRUE(record.before().value(layers[0]->uniqueId()).isEmpty());
    EXPECT_TRUE(record.before().value(layers[1]->uniqueId()).contains(Layer::PositionParameter));
    record.undo();
    EXPECT_EQ(layers[1]->parameterValue(Layer::PositionParameter), start);
    record.redo();
    EXPECT_EQ(layers[1]->parameterValue(Layer::PositionParameter).value<point_d>(), point_d(12, 7));
}

TEST_F(ParameterUndoTest, MultiUndoTouchesEveryNodeInOrder)
{
    QList<Node*> nodes;
    for (int i = 0; i < 3; ++i) {
        auto* node = new CountingNode;
        node->addParameter(new DoubleParameter(70, QVariant(0.0), 0));
        fixture.scene->insertNode(node);
        nodes.append(node);
    }
    ParameterUndoMulti record(nodes);
    // The edit uses the setter for a single value, which must not reach the counting override;
    // otherwise this node would stand at 2 after the undo.
    nodes[2]->setParameterValue(70, 3.0);
    record.endCapture();
    record.undo();
    // The first two nodes changed nothing, yet undo still makes one call on each of them. The redo
    // below brings every count to 2.
    for (Node* node : nodes)
        EXPECT_EQ(static_cast<CountingNode*>(node)->sets, 1);
    EXPECT_EQ(nodes[2]->parameterValue(70).toDouble(), 0.0);
    record.redo();
    for (Node* node : nodes)
        EXPECT_EQ(static_cast<CountingNode*>(node)->sets, 2);
}

TEST_F(ParameterUndoTest, MultiWithNothingChangedIsEmpty)
{
    QList<Node*> nodes{fixture.addDrawNode(), fixture.addDrawNode()};
    ParameterUndoMulti record(nodes);
    record.endCapture();
    EXPECT_TRUE(record.isEmpty());
    // With no values kept, only a fixed 40 and the two addresses remain. The size of the first
    // address stands for both, so the two nodes must sit at addresses of equal size.
    EXPECT_EQ(record.memoryUsage(), 40 + int(nodes[0]->address().memoryUsage()) * 2);
    ParameterUndoMulti none;
    EXPECT_TRUE(none.isEmpty());
}

// ---- long runs ----

constexpr unsigned int kNumber = 80;
constexpr unsigned int kPoint = 81;
constexpr unsigned int kColour = 82;
constexpr unsigned int kMask = 83;

// The scene record with every node's modification stamp blanked: undo and
// redo stamp the nodes they touch.
QByteArray recordWithoutStamps(TestScene* scene)
{
    QByteArray bytes;
    {
        // The inner scope ends the stream before the bytes are edited below.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << static_cast<Node*>(scene);
    }
    // The list grows while it is walked: each graph appends its children, which are visited later
    // in the same loop. The index and the fresh size() on each pass matter, as appending could
    // invalidate iterators.
    QList<Node*> all{scene};
    for (int i = 0; i < all.size(); ++i)
        if (auto* graph = dynamic_cast<Graph*>(all[i]))
            all.append(graph->nodes());
    for (Node* node : all) {
        // The stamp is written through the same kind of stream as the scene, so its bytes can be
        // found in the record. Zeros of the same length replace them, which leaves everything else
        // at its offset.
        QByteArray stamp;
        QDataStream out(&stamp, QIODevice::WriteOnly);
        out << node->lastModified();
        bytes.replace(stamp, QByteArray(stamp.size(), '\0'));
    }
    return bytes;
}

// The id selects the kind of value, which must suit the parameter that receives it. An id outside
// the four constants yields a Material; the long run passes 0 for layers to get there.
QVariant randomValue(QRandomGenerator& random, unsigned int id)
{
    switch (id) {
    // Steps of one eighth from 0 to 124.875 are exact in binary, so no rounding enters the values.
    case kNumber: return QVariant(double(random.bounded(1000)) / 8.0);
    case kPoint: return QVariant::fromValue(point_d(random.bounded(100), random.bounded(100)));
    case kColour:
        return QVariant::fromValue(Color(random.bounded(255) / 255.0, random.bounded(255) / 255.0,
                                         random.bounded(255) / 255.0, 0.0, 1.0));
    case kMask: {
        GraphicMask mask(PointComponent);
        // The first index lies in 0 to 19 and the second in 20 to 39, so they are always distinct
        // and ascending.
        ComponentMask entry(std::vector<unsigned int>{random.bounded(20u), 20u + random.bounded(20u)});
        mask.appendMask(entry);
        return QVariant::fromValue(mask);
    }
    default: {
        Material material;
        material.setFillColor(Color(random.bounded(255) / 255.0, 0.5, 0.5, 0.0, 1.0));
        return QVariant::fromValue(material);
    }
    }
}

TEST_F(ParameterUndoTest, RandomEditsUndoToTheSameRecordAndRedoToTheEdited)
{
    UndoManager manager;
    manager.activeGraphChanged(fixture.scene, nullptr);
    // Going back to index 0 must reach the first edit, so the limit has to be large enough that no
    // record is discarded on the way.
    manager.settingsChanged("krel.settings.undo.max_size", 1000);
    QList<Node*> targets;
    for (int i = 0; i < 2; ++i)
        targets.append(fixture.scene->createLayer(nullptr));
    for (int i = 0; i < 3; ++i) {
        // The two layers take turns as parent: draw nodes 0 and 2 go into the first, node 1 into
        // the second. New nodes are appended behind the layers, so targets[0] and targets[1]
        // remain layers and the cast holds.
        DrawNode* node = fixture.addDrawNode(static_cast<Layer*>(targets[i % 2]));
        node->addParameter(new DoubleParameter(kNumber, QVariant(0.0), 0));
        node->addParameter(new PointDParameter(kPoint, point_d(0, 0), 0));
        node->addParameter(new ColorParameter(kColour, Color(0, 0, 0, 0, 1.0), 0));
        node->addParameter(new MaskParameter(kMask, 0, PointComponent, 0));
        targets.append(node);
    }
    const QByteArray start = recordWithoutStamps(fixture.scene);
    // A fixed seed repeats the same run, so a failure can be reproduced.
    QRandomGenerator random(20261214);
    int recorded = 0;
    for (int edit = 0; edit < 200; ++edit) {
        Node* node = targets[int(random.bounded(targets.size()))];
        const bool layer = node->attributes() & Node::LayerAttribute;
        const unsigned int ids[] = {kNumber, kPoint, kColour, kMask};
        // The four added parameters exist only on the draw nodes, so a layer gets its material
        // changed instead.
        const unsigned int id = layer ? unsigned(Layer::MaterialParameterId) : ids[random.bounded(4)];
        const bool several = random.bounded(4) == 0;
        // About one edit in four uses the record for several nodes. When the chosen node is
        // targets[0], the list names it twice, so duplicates are covered as well.
        if (several)
            manager.startParameterCapture(QList<Node*>{targets[0], node});
        else
            manager.startParameterCapture(node);
        node->setParameterValue(id, randomValue(random, layer ? 0 : id));
        // A layer edit changes two parameters inside one capture, and one undo step has to restore
        // both.
        if (layer)
            node->setParameterValue(Layer::PositionParameter,
                                    QVariant::fromValue(point_d(random.bounded(50), random.bounded(50))));
        // A capture need not add a record, so the growth in size is counted. More than 150 of the
        // 200 edits must have left one, or the run would prove little.
        const int before = manager.size();
        manager.endCapture();
        recorded += manager.size() - before;
    }
    EXPECT_GT(recorded, 150);
    const QByteArray edited = recordWithoutStamps(fixture.scene);
    ASSERT_NE(edited, start);
    // One jump undoes every record, and the jump to size() below redoes them all.
    manager.setIndex(0);
    EXPECT_EQ(recordWithoutStamps(fixture.scene), start);
    manager.setIndex(manager.size());
    EXPECT_EQ(recordWithoutStamps(fixture.scene), edited);
    manager.activeGraphChanged(nullptr, fixture.scene);
}

// A decimal parameter may hold a whole number as an integer (as the
// defaults of many kinds are written); the edit stores doubles. Undo puts
// back the integer, not the equal double, so the record is the same bytes,
// and redo the double it had after the edit. Both record kinds.
TEST_F(ParameterUndoTest, WholeNumbersHeldAsIntegersComeBackAsIntegers)
{
    // Both passes share one scene, so the second starts with the first pass's nodes still in it.
    // Each has its own manager and takes its start record after adding its nodes.
    for (const bool several : {false, true}) {
        SCOPED_TRACE(several ? "several nodes" : "one node");
        UndoManager manager;
        manager.activeGraphChanged(fixture.scene, nullptr);
        DrawNode* node = fixture.addDrawNode();
        node->addParameter(new DoubleParameter(kNumber, QVariant(50), 0));
        // This one starts as a double, to show that undo does not turn every whole number into an
        // integer.
        node->addParameter(new DoubleParameter(kNumber + 10, QVariant(2.0), 0));
        node->addParameter(new DoubleParameter(kNumber + 11, QVariant(-7), 0));
        DrawNode* other = fixture.addDrawNode();
        const QByteArray start = recordWithoutStamps(fixture.scene);
        if (several)
            manager.startParameterCapture(QList<Node*>{node, other});
        else
            manager.startParameterCapture(node);
        // Three sets fall inside one capture, so a single undo goes from 61.0 straight back to 50,
        // not to 57.25.
        for (double v : {50.5, 57.25, 61.0})
            node->setParameterValue(kNumber, v);
        node->setParameterValue(kNumber + 10, 3.0);
        node->setParameterValue(kNumber + 11, 0.5);
        manager.endCapture();
        const QByteArray edited = recordWithoutStamps(fixture.scene);
        ASSERT_NE(edited, start);
        // The edit must really have changed the type, or finding an integer after the undo would
        // prove nothing.
        EXPECT_EQ(node->parameterValue(kNumber).userType(), int(QMetaType::Double));

        manager.undo();
        EXPECT_EQ(node->parameterValue(kNumber).userType(), int(QMetaType::Int));
        EXPECT_EQ(node->parameterValue(kNumber).toInt(), 50);
        EXPECT_EQ(node->parameterValue(kNumber + 10).userType(), int(QMetaType::Double));
        EXPECT_EQ(recordWithoutStamps(fixture.scene), start);
        manager.redo();
        EXPECT_EQ(node->parameterValue(kNumber).userType(), int(QMetaType::Double));
        EXPECT_EQ(recordWithoutStamps(fixture.scene), edited);
        // The second undo shows that the redo has not cost the record its integer.
        manager.undo();
        EXPECT_EQ(recordWithoutStamps(fixture.scene), start);
        manager.activeGraphChanged(nullptr, fixture.scene);
    }
}

// Only an equal number takes the captured type back: a different value, a
// value of another kind, or a locked parameter keep what they hold.
TEST_F(ParameterUndoTest, RestoringANumberTypeTakesOnlyAnEqualNumber)
{
    DoubleParameter parameter(kNumber, QVariant(4.0), 0);
    EXPECT_FALSE(parameter.restoreNumberType(QVariant(5)));
    // The text would convert to 4, but it is not a number and is refused.
    EXPECT_FALSE(parameter.restoreNumberType(QVariant(QStringLiteral("4"))));
    // The value is equal but already a double, so there is no type to restore and the call reports
    // false.
    EXPECT_FALSE(parameter.restoreNumberType(QVariant(4.0)));
    EXPECT_EQ(parameter.value().userType(), int(QMetaType::Double));
    // The same call succeeds once the lock is off, so the lock alone causes this refusal.
    parameter.setIsLocked(true);
    EXPECT_FALSE(parameter.restoreNumberType(QVariant(4)));
    parameter.setIsLocked(false);
    EXPECT_TRUE(parameter.restoreNumberType(QVariant(4)));
    EXPECT_EQ(parameter.value().userType(), int(QMetaType::Int));
    EXPECT_EQ(parameter.value().toInt(), 4);
}

} // namespace parameter_undo_test
} // namespace krel::test
