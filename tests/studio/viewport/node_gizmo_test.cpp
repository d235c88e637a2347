// The gizmo layer of the single selected node, and the scene events the
// controller answers.

#include "viewport_test_support.h"

#include "studio/document/selection_manager.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/scene_channel.h"
#include "studio/graph/scene_node.h"
#include "studio/parameters/event_code.h"
#include "studio/viewport/node_gizmo_layer.h"

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace krel {
namespace node_gizmo_test {

// A node whose gizmo factory remembers the layer it handed out, so a test can tell from the node
// alone whether the controller asked for one, and which.
class GizmoNode : public SceneNode
{
public:
    GizmoNode() : SceneNode(QByteArrayLiteral("krel.test.gizmo_node"), 0) {}
    NodeGizmoLayer* createGizmoLayer(SceneNodeCache* cache) override
    {
        auto* layer = new NodeGizmoLayer(cache);
        made = layer;
        return layer;
    }
    // A guarded pointer: it turns null when the layer is deleted, so a null means either that no
    // layer was made or that it has gone, and a test can look without touching a freed layer.
    QPointer<NodeGizmoLayer> made;
};

class NodeGizmos : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both nodes enter the scene before its cache is created. The nodes that have to wait for
        // a cache are inserted later, inside the test that marks the cache as evaluating.
        first = new GizmoNode;
        second = new GizmoNode;
        shown.scene.insertNode(first);
        shown.scene.insertNode(second);
        shown.cacheOwner.reset(shown.scene.createCache(nullptr));
        // The selection manager is installed for the whole class, not for one controller, so it is
        // set before the controller is built. TearDown runs the other way round: the controller
        // goes first, then the installed pointer is cleared.
        ViewportController::installSelectionManager(&selection);
        c = std::make_unique<ViewportController>(nullptr);
        test::resizeViewport(*c, 800, 600);
        c->setCache(shown.cache(), GraphAddress());
    }
    void TearDown() override
    {
        c.reset();
        ViewportController::installSelectionManager(nullptr);
    }
    // Emits the manager's signal directly with the nodes added and removed, so a test describes
    // one change and not the resulting selection. The manager's own selection is not edited here.
    void select(QList<Node*> added, QList<Node*> removed = {})
    {
        SelectionManager::SelectionData data;
        data.added = added;
        data.removed = removed;
        emit selection.nodeSelectionChanged(data);
    }

    test::ShownScene shown;
    GizmoNode* first = nullptr;
    GizmoNode* second = nullptr;
    SelectionManager selection;
    std::unique_ptr<ViewportController> c;
};

TEST_F(NodeGizmos, OneSelectedNodeGetsAGizmoLayerDisabledUntilGizmosAreShown)
{
    select({first});
    ASSERT_TRUE(first->made);
    NodeGizmoLayer* layer = first->made;
    EXPECT_EQ(c->findLayerByType(NodeGizmoLayer::LayerId), layer);
    EXPECT_EQ(layer->node(), first);
    EXPECT_EQ(layer->cache(), shown.cache()->cacheForNode(first, true));
    EXPECT_EQ(layer->transformSpace(), ViewportLayer::HierarchyTransformSpace);
    EXPECT_FALSE(layer->isEnabled());

    c->setGizmoLayerIsVisible(true);
    EXPECT_TRUE(layer->isEnabled());
    // Showing and allowing are separate switches. Taking the permission away disables the layer,
    // and giving it back enables it again without a second call to show it, so the shown state
    // must survive in between.
    c->toggleAllowGizmo(false);
    EXPECT_FALSE(layer->isEnabled());
    c->toggleAllowGizmo(true);
    EXPECT_TRUE(layer->isEnabled());
}

// A node inserted while the scene evaluates gets its cache when the pass
// ends; selected before that, it gets its gizmo layer once the cache comes,
// unless the selection has moved on.
TEST_F(NodeGizmos, ANodeSelectedBeforeItsCacheIsMadeGetsItsGizmoLayerWhenTheCacheComes)
{
    // While the cache counts as evaluating, a node inserted now has no cache of its own, which the
    // assertion below confirms before the selection is made.
    shown.cache()->setIsEvaluating(true);
    auto* late = new GizmoNode;
    shown.scene.insertNode(late);
    ASSERT_EQ(shown.cache()->cacheForNode(late, true), nullptr);
    // A gizmo layer is built on the node's cache, so the factory cannot be called yet; the
    // controller has to remember the node.
    select({late});
    EXPECT_FALSE(late->made);
    // Ending the pass makes the cache and the waiting layer within this call: the checks follow
    // with no event loop in between.
    shown.cache()->setIsEvaluating(false);
    ASSERT_NE(shown.cache()->cacheForNode(late, true), nullptr);
    ASSERT_TRUE(late->made);
    EXPECT_EQ(c->findLayerByType(NodeGizmoLayer::LayerId), late->made.data());
    EXPECT_EQ(late->made->cache(), shown.cache()->cacheForNode(late, true));
    EXPECT_FALSE(late->made->isEnabled()) << "disabled until gizmos are shown, as any";

    // Selected, then left before the cache comes: no gizmo layer.
    select({}, {late});
    shown.cache()->setIsEvaluating(true);
    auto* later = new GizmoNode;
    shown.scene.insertNode(later);
    select({later});
    // Deselecting has to cancel the wait as well, otherwise the cache made on the next line would
    // bring a layer for a node that is no longer selected.
    select({}, {later});
    shown.cache()->setIsEvaluating(false);
    ASSERT_NE(shown.cache()->cacheForNode(later, true), nullptr);
    EXPECT_FALSE(later->made);
    EXPECT_EQ(c->findLayerByType(NodeGizmoLayer::LayerId), nullptr);

    // Waiting when the viewport leaves the scene: nothing comes after.
    shown.cache()->setIsEvaluating(true);
    auto* gone = new GizmoNode;
    shown.scene.insertNode(gone);
    select({gone});
    // The controller lets go of the scene while the node still waits, yet the scene cache lives on
    // and ends its pass afterwards.
    c->setCache(nullptr, GraphAddress());
    shown.cache()->setIsEvaluating(false);
    EXPECT_FALSE(gone->made);
}

TEST_F(NodeGizmos, AddingTwoNodesRemovesTheGizmoLayerAndMakesNone)
{
    select({first});
    // A guard of its own on this very layer: the node's pointer would be overwritten if the
    // factory ran a second time.
    QPointer<NodeGizmoLayer> layer = first->made;
    ASSERT_TRUE(layer);
    select({first, second});
    EXPECT_TRUE(layer.isNull());
    EXPECT_FALSE(second->made);
    EXPECT_EQ(c->findLayerByType(NodeGizmoLayer::LayerId), nullptr);
}

TEST_F(NodeGizmos, TheNodeLeavingTheSelectionTakesItsGizmoLayer)
{
    select({first});
    QPointer<NodeGizmoLayer> layer = first->made;
    // Removing some other node must leave the layer alone; only the removal of the node it belongs
    // to deletes it.
    select({}, {second});
    EXPECT_FALSE(layer.isNull());
    select({}, {first});
    EXPECT_TRUE(layer.isNull());
}

TEST_F(NodeGizmos, APressNobodyTakesShowsTheGizmoLayerWhenAllowed)
{
    c->init();
    select({first});
    QPointer<NodeGizmoLayer> layer = first->made;
    c->setGizmoLayerIsVisible(true);
    // Switched off by hand while gizmos stay shown and allowed, so that only the press can account
    // for the layer being enabled again.
    layer->setEnabled(false);
    ViewportMouseEvent press = test::mouseAt(QEvent::MouseButtonPress, 5, 5, Qt::LeftButton);
    c->mousePressEvent(&press);
    EXPECT_TRUE(layer->isEnabled());
}

TEST_F(NodeGizmos, LeavingTheSceneDeletesTheGizmoLayer)
{
    select({first});
    QPointer<NodeGizmoLayer> layer = first->made;
    c->setCache(nullptr, GraphAddress());
    EXPECT_TRUE(layer.isNull());
    // Without a scene a selection makes nothing.
    select({second});
    EXPECT_FALSE(second->made);
}

TEST(ControllerEvents, TheRootScenesDpiAndRemovedChannelsReachTheController)
{
    test::ShownScene shown;
    ViewportController c(nullptr);
    c.setCache(shown.cache(), GraphAddress());
    // The spy starts after the scene is attached, so what attaching may emit is not counted.
    QSignalSpy dpis(&c, &ViewportController::dpiChanged);
    shown.scene.setDpi(150);
    ASSERT_GE(dpis.count(), 1);
    EXPECT_EQ(c.dpi(), 150);

    shown.scene.addChannel(SceneChannel(QStringLiteral("Extra"), RGBA8, 2));
    const int count = shown.scene.channelCount();
    c.setSceneChannel(2);
    QSignalSpy channels(&c, &ViewportController::channelChanged);
    // The last channel is removed by its index. The controller must then fall back to channel 1,
    // the scene's default, and announce the change exactly once.
    shown.scene.removeChannel(unsigned(count - 1));
    ASSERT_EQ(channels.count(), 1);
    EXPECT_EQ(c.sceneChannel(), 1u);
    EXPECT_EQ(shown.scene.defaultChannel(), 1u);
}

TEST(ControllerEvents, EnterHandsEveryLayerAPlainEventAtThePointer)
{
    QStringList log;
    ViewportController c(nullptr);
    struct EnterLayer : ViewportLayer
    {
        using ViewportLayer::ViewportLayer;
        void enterEvent(ViewportMouseEvent* e) override
        {
            at = e->pos();
            buttons = e->buttons();
        }
        // Both start values differ from the expected ones, (12, 3) and no button, so a layer that
        // got no event fails both checks.
        point_i at = point_i(-1, -1);
        Qt::MouseButtons buttons = Qt::LeftButton;
    };
    auto* layer = new EnterLayer("krel.test.enter");
    c.addLayer(layer, ViewportController::AboveCategory);
    // The fractions are cut off here: 12.7 becomes 12, where rounding would give 13.
    QEnterEvent enter(QPointF(12.7, 3.2), QPointF(12.7, 3.2), QPointF(12.7, 3.2));
    c.enterEvent(&enter);
    EXPECT_EQ(layer->at, point_i(12, 3));
    EXPECT_EQ(layer->buttons, Qt::NoButton);
}

TEST(ControllerEvents, DoubleClicksGoToTheSelectionThenTheFirstInteractiveLayerThatTakesThem)
{
    QStringList log;
    test::ShownScene shown;
    ViewportController c(nullptr);
    c.init();
    c.setCache(shown.cache(), GraphAddress());
    auto* tool = new test::RecordingLayer(&log, "tool", 7, true, "krel.test.tool");
    auto* guide = new test::RecordingLayer(&log, "guide", 4, true, "krel.test.guide");
    c.addLayer(tool, ViewportController::AboveCategory);
    c.addLayer(guide, ViewportController::AboveCategory);
    // Drops whatever the layers logged while they were added, so the comparison below sees the
    // double click alone.
    log.clear();
    // The tool was added first but is disabled, so it must be passed over without a log entry and
    // the guide gets the click.
    tool->setEnabled(false);
    ViewportMouseEvent twice = test::mouseAt(QEvent::MouseButtonDblClick, 5, 5, Qt::LeftButton);
    c.mouseDoubleClickEvent(&twice);
    EXPECT_EQ(log, QStringList({"guide:double"}));
}

} // namespace node_gizmo_test
} // namespace krel
