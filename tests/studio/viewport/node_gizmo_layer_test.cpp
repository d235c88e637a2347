// The node gizmo layer bound to a node's cache: it follows the cache and
// the layer cache alike, counter-rotates with the node, leaves and deletes
// itself with the cache, and turns a drag into one undo record with the
// node's layer kept out of snapping.

#include "viewport_test_support.h"

#include "tests/studio/undo/undo_test_support.h"

#include "studio/commands/undo_manager.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/scene_node.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/tools/viewport_mouse_event.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/node_gizmo_layer.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <cmath>

namespace krel {
namespace node_gizmo_layer_test {

class HandleNode : public SceneNode
{
public:
    // Parameters 1 and 2 take the x and y of a drag, so one movement changes two values.
    HandleNode() : SceneNode(QByteArrayLiteral("krel.test.handle_node"), 0)
    {
        addParameter(new DoubleParameter(1, 0.0, 130, 1, DataDecimal, QByteArray()));
        addParameter(new DoubleParameter(2, 0.0, 130, 1, DataDecimal, QByteArray()));
    }
};

// One square handle at the node's origin; a drag writes both parameters.
class HandleLayer : public NodeGizmoLayer
{
public:
    // The handle reaches 10 units from the origin in both directions, so a press at (2, 2) hits it
    // and one at (300, 300) does not.
    explicit HandleLayer(SceneNodeCache* cache) : NodeGizmoLayer(cache)
    {
        handle = new RectangleGizmo;
        handle->setRect(bounds_d(-10, -10, 10, 10));
        addGizmo(handle);
    }
    void layoutGizmos() override { ++layouts; }
    // Writes on moves alone, so press and release change no parameter. The snap state is read here
    // because the block ends with the release and could not be seen afterwards.
    void gizmoModified(GizmoMouseEvent* event) override
    {
        if (!node() || event->type() != QEvent::MouseMove)
            return;
        node()->setParameterValue(1, event->scenePosition().x);
        node()->setParameterValue(2, event->scenePosition().y);
        snapBlockedDuringDrag = layerOfNode && !layerOfNode->canSnap();
    }
    RectangleGizmo* handle = nullptr;
    int layouts = 0;
    Layer* layerOfNode = nullptr;
    bool snapBlockedDuringDrag = false;
};

class NodeGizmoLayerTest : public ::testing::Test
{
protected:
    // The node joins the scene before it is given its layer. The node's cache is then linked to
    // the layer's cache, which lets gizmos built on it follow both.
    void SetUp() override
    {
        layer = shown.scene.createLayer(nullptr);
        node = new HandleNode;
        shown.scene.insertNode(node);
        node->setLayer(layer);
        layerCache = std::make_unique<LayerCache>(layer, nullptr);
        cache = std::make_unique<SceneNodeCache>(node, nullptr);
        cache->setLayer(layerCache.get());
    }
    // A layer that deletes itself later is still queued when the test ends. Deferred deletes are
    // sent here by hand, as no event loop is running to do it, and while the scene and caches
    // still exist.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Declared first, so the caches below are destroyed before the scene that their node and layer
    // live in.
    test::ShownScene shown;
    Layer* layer = nullptr;
    HandleNode* node = nullptr;
    std::unique_ptr<LayerCache> layerCache;
    std::unique_ptr<SceneNodeCache> cache;
};

TEST_F(NodeGizmoLayerTest, ACleanEventFromEitherCacheRelayoutsAndARotatedNodeCounterRotates)
{
    cache->setLocalTransform(trans_affine::rotation(30.0 * 3.141592653589793 / 180.0));
    HandleLayer gizmos(cache.get());
    EXPECT_EQ(gizmos.layerId(), QByteArray("krel.core.layer.node_gizmo_layer"));
    EXPECT_EQ(gizmos.node(), node);
    // The layer turns against its node: 30 degrees one way gives -30 degrees, or about -0.5236 in
    // radians.
    EXPECT_NEAR(gizmos.invertedRotation(), -0.5235987755982988, 1e-15);

    cache->setLocalTransform(trans_affine::translation(5, 0));
    // Counted after the transform is changed, so a relayout caused by that change itself is left
    // out.
    const int before = gizmos.layouts;
    layerCache->dispatchEvent(CacheClean, nullptr, nullptr);
    const int fromLayer = gizmos.layouts - before;
    EXPECT_GT(fromLayer, 0);
    EXPECT_NEAR(gizmos.invertedRotation(), 0.0, 1e-15);
    cache->dispatchEvent(CacheClean, nullptr, nullptr);
    // The number of relayouts for one event is not fixed here, only that it is the same for both
    // caches.
    EXPECT_EQ(gizmos.layouts - before, 2 * fromLayer) << "both caches are followed alike";
}

TEST_F(NodeGizmoLayerTest, DestroyingTheCacheRemovesTheLayerAndDeletesItLater)
{
    ViewportController c(nullptr);
    test::resizeViewport(c, 800, 600);
    c.setCache(shown.cache(), GraphAddress());
    // The pointer clears itself when the layer is deleted, so the test can tell removed from
    // deleted.
    QPointer<HandleLayer> gizmos = new HandleLayer(cache.get());
    c.addLayer(gizmos, ViewportController::BelowCategory);
    ASSERT_EQ(c.findLayerByType(NodeGizmoLayer::LayerId), gizmos.data());

    cache->destroy();
    // Removal has two steps. The layer drops its cache and leaves the controller at once, but the
    // object lives until the deferred delete is handled, so code still running in it can finish.
    ASSERT_TRUE(gizmos);
    EXPECT_EQ(gizmos->cache(), nullptr);
    EXPECT_EQ(c.findLayerByType(NodeGizmoLayer::LayerId), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gizmos.isNull());
    // Nothing listens any more: these reach no deleted layer (ASan).
    cache->dispatchEvent(CacheClean, nullptr, nullptr);
    layerCache->dispatchEvent(CacheClean, nullptr, nullptr);
}

TEST(NodeGizmoLayerUndo, ADragChangingTwoParametersIsOneUndoRecordWithSnappingBlocked)
{
    // A scene in a project, so that its graph has an undo stack.
    test::SceneProject project;
    SelectionManager selection;
    UndoManager undo;
    // The selection learns of the graph before the undo manager is given the selection and told of
    // the same graph.
    selection.activeGraphChanged(project.scene, nullptr);
    undo.init(nullptr, nullptr, &selection);
    undo.activeGraphChanged(project.scene, nullptr);
    Layer* layer = project.scene->createLayer(nullptr);
    auto* node = new HandleNode;
    project.scene->insertNode(node);
    node->setLayer(layer);
    LayerCache layerCache(layer, nullptr);
    SceneNodeCache nodeCache(node, nullptr);
    nodeCache.setLayer(&layerCache);
    // Read after the setup, so records made by inserting the node or setting its layer do not
    // count.
    const int before = undo.size();

    HandleLayer gizmos(&nodeCache);
    gizmos.layerOfNode = layer;
    ViewportMouseEvent press(QEvent::MouseButtonPress, point_i(2, 2), Qt::LeftButton, Qt::LeftButton, {});
    // The gizmo layer answers 1 for a press that hits a handle and 0 for one that misses. From
    // this press until the release the node's layer is kept out of snapping, so the node cannot
    // snap to itself.
    ASSERT_EQ(gizmos.mousePressEvent(&press), 1);
    EXPECT_FALSE(layer->canSnap());
    ViewportMouseEvent move(QEvent::MouseMove, point_i(40, 30), Qt::NoButton, Qt::LeftButton, {});
    gizmos.mouseMoveEvent(&move);
    ViewportMouseEvent release(QEvent::MouseButtonRelease, point_i(40, 30), Qt::LeftButton, Qt::NoButton, {});
    EXPECT_EQ(gizmos.mouseReleaseEvent(&release), 2);
    EXPECT_TRUE(gizmos.snapBlockedDuringDrag);
    EXPECT_TRUE(layer->canSnap());
    // The gizmo layer is in no controller and has no view transform applied, so the view position
    // (40, 30) arrives as the same scene position.
    EXPECT_EQ(node->parameterValue(1).toDouble(), 40.0);
    EXPECT_EQ(node->parameterValue(2).toDouble(), 30.0);
    // The move wrote two parameters, yet the stack grows by one, so a single undo takes back the
    // whole drag.
    EXPECT_EQ(undo.size(), before + 1);

    // A press that hits nothing opens no capture; its release still closes.
    ViewportMouseEvent miss(QEvent::MouseButtonPress, point_i(300, 300), Qt::LeftButton, Qt::LeftButton, {});
    EXPECT_EQ(gizmos.mousePressEvent(&miss), 0);
    // A release without a captured handle must leave the undo stack as it was.
    gizmos.mouseReleaseEvent(&release);
    EXPECT_EQ(undo.size(), before + 1);
}

TEST(NodeGizmoLayerAlone, ANullCacheListensToNothingAndKeepsRotationZero)
{
    // Without a cache there is no node either, so the rotation stays at its initial 0.
    NodeGizmoLayer layer(nullptr);
    EXPECT_EQ(layer.cache(), nullptr);
    EXPECT_EQ(layer.node(), nullptr);
    EXPECT_EQ(layer.invertedRotation(), 0.0);
    EXPECT_EQ(layer.transformSpace(), ViewportLayer::HierarchyTransformSpace);
}

} // namespace node_gizmo_layer_test
} // namespace krel
