/*
 * Checks that layer and scene records read back in a controlled way when counts are too large,
 * bytes are cut off or overwritten, or ids match nothing, and that a changed layer parent survives
 * saving. Records are written to byte arrays with QDataStream, altered there where the test needs
 * it, and read into new nodes that the test must delete. Each test calls test::registerSceneKinds
 * before it builds or reads any node.
 */
#include "scene_test_kinds.h"

#include "studio/document/viewport_guide.h"

#include <gtest/gtest.h>

#include <memory>

namespace krel {
namespace layer_record_test {

using test::TestScene;

// A layer body whose list at position `which` (0 to 2: child, node and
// render-node ids; 3: bolts) claims far more entries than follow.
QByteArray hostileLayerBody(int which)
{
    std::unique_ptr<Layer> source(Layer::create());
    source->init();
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    // The real writer produces the base part, so only the layer's own fields are laid out by hand.
    source->Node::writeToStream(out, Node::WriteInfo());
    out << qint32(2);
    for (int i = 0; i < 3; ++i) {
        // The other id lists keep a count of 1 and one id, so the chosen count is the only damage
        // in the body.
        out << qint32(i == which ? 0x7fffffff : 1);
        out << QUuid::createUuid();
    }
    out << true << qint32(which == 3 ? 0x7fffffff : 0) << true;
    return body;
}

class HostileLayerBody : public ::testing::TestWithParam<int>
{
};

TEST_P(HostileLayerBody, HugeCountsEndAtTheDataWithEmptyLists)
{
    test::registerSceneKinds();
    std::unique_ptr<Layer> layer(Layer::create());
    QDataStream in(hostileLayerBody(GetParam()));
    Node::ReadInfo info;
    info.nodeVersion = 4;
    layer->readFromStream(in, info);
    EXPECT_NE(in.status(), QDataStream::Ok);
    const QVector<QVector<QUuid>> lists {layer->storedChildIds(), layer->storedNodeIds(),
                                         layer->storedRenderNodeIds()};
    // Case 3 concerns the bolts, which have no entry in lists, so at(3) would be out of range.
    if (GetParam() < 3) {
        EXPECT_TRUE(lists.at(GetParam()).isEmpty());
    }
    EXPECT_TRUE(layer->bolts().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Lists, HostileLayerBody, ::testing::Values(0, 1, 2, 3));

TEST(SceneRecord, EveryCutOfASceneRecordReadsSafelyAndLeavesTheNextRecord)
{
    test::registerSceneKinds();
    TestScene scene;
    scene.initGraph(32, 32, RGBA8);
    ViewportGuide guide(point_d(1, 2), 0);
    scene.addGuide(&guide);
    Layer* top = scene.createLayer(nullptr);
    Layer* child = scene.createLayer(nullptr);
    child->setParentLayer(top, 0);
    top->addBolt(test::made<test::CountingBolt>(test::BoltKind));
    auto* node = test::made<test::DrawNode>(test::DrawKind);
    scene.insertNode(node);
    node->setLayer(child);
    child->setRenderNode(node, 1);
    QByteArray record;
    {
        QDataStream out(&record, QIODevice::WriteOnly);
        out << static_cast<Node*>(&scene);
    }
    // The guide is a local declared after the scene and is destroyed before it, so it must leave
    // the scene first.
    scene.removeGuide(&guide);
    Node plain("krel.test.plain", 0);
    // Cuts fall at 0, 7, 14 and so on. Nothing is asserted: the loop passes if each read returns
    // and its result can be deleted. Starting from null keeps the delete valid when a read yields
    // no node.
    for (int cut = 0; cut < record.size(); cut += 7) {
        QDataStream in(record.left(cut));
        Node* read = nullptr;
        in >> read;
        delete read;
    }
    // Damage inside the scene's body stays inside it: the next record is
    // still read.
    const int bodyStart = record.size() - 40;
    QByteArray damaged = record;
    // Overwriting in place keeps the record's size and its opening bytes as written, so the
    // follower still starts where the first record ends.
    for (int i = bodyStart; i < damaged.size(); ++i)
        damaged[i] = char(0xFF);
    std::unique_ptr<Node> follower(test::made<test::DrawNode>(test::DrawKind));
    {
        QDataStream out(&damaged, QIODevice::Append);
        out << follower.get();
    }
    QDataStream in(damaged);
    Node* first = nullptr;
    in >> first;
    // Both results get an owner before the assertion below, which can leave the test early.
    std::unique_ptr<Node> ownedFirst(first);
    Node* second = nullptr;
    in >> second;
    std::unique_ptr<Node> ownedSecond(second);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->uniqueId(), follower->uniqueId());
}

TEST(SceneRecord, RootIdsThatNameNothingLeaveNoEntry)
{
    test::registerSceneKinds();
    TestScene scene;
    scene.initGraph(32, 32, RGBA8);
    Layer* kept = scene.createLayer(nullptr);
    Layer* renamed = scene.createLayer(nullptr);
    QByteArray record;
    {
        QDataStream out(&record, QIODevice::WriteOnly);
        out << static_cast<Node*>(&scene);
    }
    // The root list is the last place the id is written.
    const QByteArray id = renamed->uniqueId().toRfc4122();
    // Changing only the last occurrence leaves the layer's own record under its old id, so the
    // root list names an id that no layer has. Both ids are 16 bytes, so nothing after them moves.
    const int at = record.lastIndexOf(id);
    ASSERT_GT(at, 0);
    record.replace(at, id.size(), QUuid::createUuid().toRfc4122());
    QDataStream in(record);
    Node* read = nullptr;
    in >> read;
    std::unique_ptr<Node> owned(read);
    auto* copy = dynamic_cast<Scene*>(read);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->rootLayerCount(), 1);
    EXPECT_EQ(copy->rootLayerAtIndex(0)->uniqueId(), kept->uniqueId());
    // The unmatched id yields no root layer, yet the id list still counts 2.
    EXPECT_EQ(copy->rootLayerIds().size(), 2);
}

// Save, reopen, move a layer out of its group, save and reopen again: the
// second record must place it at the root, not under the group it was
// first read with.
TEST(SceneRecord, ALayerMovedOutOfItsGroupStaysOutAfterSaveAndReopen)
{
    test::registerSceneKinds();
    auto roundTrip = [](Node* scene) {
        QByteArray record;
        {
            QDataStream out(&record, QIODevice::WriteOnly);
            out << scene;
        }
        QDataStream in(record);
        Node* read = nullptr;
        in >> read;
        return std::unique_ptr<Node>(read);
    };
    TestScene scene;
    scene.initGraph(32, 32, RGBA8);
    Layer* group = scene.createLayer(nullptr);
    Layer* moved = scene.createLayer(nullptr);
    moved->setParentLayer(group, 0);

    std::unique_ptr<Node> first = roundTrip(&scene);
    auto* firstScene = dynamic_cast<Scene*>(first.get());
    ASSERT_NE(firstScene, nullptr);
    auto* firstMoved = dynamic_cast<Layer*>(firstScene->findNodeByUniqueId(moved->uniqueId()));
    ASSERT_NE(firstMoved, nullptr);
    // The reopened layer must start inside the group, or moving it out would prove nothing.
    ASSERT_NE(firstMoved->parentLayer(), nullptr);
    firstMoved->setParentLayer(nullptr, 0);
    ASSERT_EQ(firstMoved->parentLayer(), nullptr);

    // Saves the reopened scene rather than the original, so parent data left over from the first
    // read would show up here.
    std::unique_ptr<Node> second = roundTrip(first.get());
    auto* secondScene = dynamic_cast<Scene*>(second.get());
    ASSERT_NE(secondScene, nullptr);
    auto* secondMoved = dynamic_cast<Layer*>(secondScene->findNodeByUniqueId(moved->uniqueId()));
    auto* secondGroup = dynamic_cast<Layer*>(secondScene->findNodeByUniqueId(group->uniqueId()));
    ASSERT_NE(secondMoved, nullptr);
    ASSERT_NE(secondGroup, nullptr);
    EXPECT_EQ(secondMoved->parentLayer(), nullptr);
    EXPECT_EQ(secondGroup->childCount(), 0);
    // The group and the moved layer are now both at the root.
    EXPECT_EQ(secondScene->rootLayerCount(), 2);
}

} // namespace layer_record_test
} // namespace krel
