// Viewport mouse events from Qt events, and tool contexts built from them,
// also in a nested scene seen through its parent.

#include "viewport_test_support.h"

#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/scene_node.h"
#include "studio/nodes/node_library_item.h"
#include "studio/viewport/tool_context_builder.h"

#include <QMouseEvent>
#include <QTabletEvent>

#include <gtest/gtest.h>

namespace krel {
namespace pointer_event_test {

// Position and tilt vary; pressure 0.25 and rotation 12 are fixed, and the tilt test reads those
// two back. The same point serves as local and global position.
QTabletEvent tablet(const QPointF& pos, int xTilt, int yTilt)
{
    return QTabletEvent(QEvent::TabletPress, pos, pos, int(QTabletEvent::Stylus), int(QTabletEvent::Pen), 0.25,
                        xTilt, yTilt, 0.0, 12.0, 0, Qt::ShiftModifier, 1, Qt::LeftButton, Qt::LeftButton);
}

TEST(PointerEvents, MouseEventsCarryRoundedPixelsAndNoTabletData)
{
    // Chosen so that the two coordinates round in different directions: 10.6 goes up to 11 and 3.4
    // down to 3. Without a controller the scene position follows the rounded pixel, not the raw
    // fraction.
    QMouseEvent qt(QEvent::MouseButtonPress, QPointF(10.6, 3.4), Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
    ViewportMouseEvent e(&qt);
    EXPECT_EQ(e.type(), int(QEvent::MouseButtonPress));
    EXPECT_EQ(e.pos(), point_i(11, 3));
    EXPECT_EQ(e.scenePosition(), point_d(11, 3));
    EXPECT_EQ(e.modifiers(), Qt::AltModifier);
    // A mouse has no pen data, so it reports full pressure with no tilt and no rotation; a tool
    // scaling by pressure then works at full strength.
    EXPECT_EQ(e.pressure(), 1.0);
    EXPECT_EQ(e.tilt(), point_d(0, 0));
    EXPECT_EQ(e.rotation(), 0.0);
    // Clears the held buttons and also the button that caused the event.
    e.clearButtons();
    EXPECT_EQ(e.buttons(), Qt::NoButton);
    EXPECT_EQ(e.button(), Qt::NoButton);
}

TEST(PointerEvents, TabletTiltIsScaledSoSixtyDegreesIsOne)
{
    // Each tilt is divided by 60: 30 gives 0.5 and -60 gives -1, so the sign is kept.
    QTabletEvent qt = tablet(QPointF(4, 5), 30, -60);
    ViewportMouseEvent e(&qt);
    EXPECT_EQ(e.tilt(), point_d(0.5, -1.0));
    EXPECT_DOUBLE_EQ(e.pressure(), 0.25);
    EXPECT_DOUBLE_EQ(e.rotation(), 12.0);
    EXPECT_EQ(e.scenePosition(), point_d(4, 5));
    // A scene point passed in replaces only the scene position; the pixel position still comes
    // from the Qt event.
    ViewportMouseEvent placed(&qt, point_d(0.5, 0.25));
    EXPECT_EQ(placed.scenePosition(), point_d(0.5, 0.25));
    EXPECT_EQ(placed.pos(), point_i(4, 5));
}

TEST(PointerEvents, SelectionTypeSetsTheMadeSelectionFlag)
{
    ViewportMouseEvent e(QEvent::MouseMove, point_i(1, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    const ViewportMouseEvent::SceneInfo fresh = e.info();
    // The indices start at -1 because 0 would name a real element.
    EXPECT_EQ(fresh.pointIndex, -1);
    EXPECT_EQ(fresh.spanIndex, -1);
    EXPECT_EQ(fresh.segmentIndex, -1);
    EXPECT_EQ(fresh.pathIndex, -1);
    EXPECT_EQ(fresh.cache, nullptr);
    EXPECT_FALSE(e.madeSelection());
    ViewportMouseEvent::SceneInfo hit;
    hit.pointIndex = 4;
    e.setSelectionType(ViewportMouseEvent::PointSelection, hit);
    EXPECT_TRUE(e.madeSelection());
    EXPECT_EQ(e.info().pointIndex, 4);
    e.markReselect();
    EXPECT_TRUE(e.info().reselect);
    // The flag follows the last type set, so going back to no selection clears it.
    e.setSelectionType(ViewportMouseEvent::NoSelection);
    EXPECT_FALSE(e.madeSelection());
}

// A plain node that is there for its cache: that cache carries the shift of (100, 50) and its
// address tells the controller where the nested scene is seen.
class ScenePart : public SceneNode
{
public:
    ScenePart() : SceneNode(QByteArrayLiteral("krel.test.viewport_part"), 0) {}
};

// A tool layer's stand-in: it follows the nested scenes.
class NestedToolLayer : public ViewportLayer
{
public:
    NestedToolLayer() : ViewportLayer("krel.test.tool_layer") { setTransformSpace(HierarchyTransformSpace); }
};

// A scene shown through a scene node moved by (100, 50) above it.
class NestedScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        project = std::make_unique<Project>();
        // Made current before the scene joins the library; the contexts built later must report
        // this same project.
        Project::setCurrent(project.get());
        scene = new test::ViewportScene(1000, 500);
        part = new ScenePart;
        scene->insertNode(part);
        project->library()->addItem(new NodeLibraryItem(scene, NodeLibraryItem::TypeId, QStringLiteral("Scene")),
                                    project->library()->rootFolder());
        cache.reset(scene->createCache(nullptr));
        auto* partCache = dynamic_cast<SceneNodeCache*>(cache->cacheForNode(part, true));
        // A fatal failure in SetUp makes the framework skip the test body, so no test goes on
        // without the moved node.
        ASSERT_TRUE(partCache);
        partCache->setLocalTransform(trans_affine::translation(100, 50));

        test::followViewTransform(controller);
        test::resizeViewport(controller, 800, 600);
        controller.setCache(dynamic_cast<SceneCache*>(cache.get()), part->address());
        // At scale 2 one scene unit covers two view pixels, which is why the scene deltas in the
        // tests are half the pixel deltas.
        controller.setScale(2.0);
        controller.addLayer(toolLayer, ViewportController::AboveCategory);
        builder.setToolLayer(toolLayer);
    }
    void TearDown() override
    {
        // The project is still alive here, since the fixture's members are destroyed after
        // TearDown; no current project pointer is left behind.
        Project::setCurrent(nullptr);
    }

    ViewportMouseEvent eventAt(QEvent::Type type, const QPointF& view)
    {
        // The left button counts as held for every type, so the event alone does not tell a hover
        // from a drag; the tests say which through the last argument of build, 0 or 1.
        QMouseEvent qt(type, view, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        return ViewportMouseEvent(&qt, &controller, point_d(view.x(), view.y()));
    }

    // Members are destroyed from the bottom up: the builder and controller go before the cache
    // they use, and the cache before the project.
    std::unique_ptr<Project> project;
    test::ViewportScene* scene = nullptr;
    ScenePart* part = nullptr;
    std::unique_ptr<NodeCache> cache;
    ViewportController controller{nullptr};
    NestedToolLayer* toolLayer = new NestedToolLayer;
    ToolContextBuilder builder;
};

TEST(PointerEvents, WithoutAControllerTheViewPointIsTheScenePoint)
{
    QMouseEvent qt(QEvent::MouseButtonPress, QPointF(3, 4), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    const ViewportMouseEvent e(&qt, nullptr, point_d(12.5, -7));
    EXPECT_EQ(e.scenePosition(), point_d(12.5, -7));
    EXPECT_EQ(e.pos(), point_i(3, 4));
}

TEST_F(NestedScene, EventsMapViewPixelsIntoTheNestedScene)
{
    EXPECT_EQ(controller.hierarchyTransform(), trans_affine::translation(100, 50));
    // The order matters: the node's shift applies first, then the view. Mapping the event's scene
    // point back must give the pixel it came from, whatever offset the view has.
    const trans_affine toView = controller.hierarchyTransform() * controller.transform();
    const ViewportMouseEvent e = eventAt(QEvent::MouseButtonPress, QPointF(400, 300));
    const point_d back = toView.map(e.scenePosition());
    EXPECT_NEAR(back.x, 400, 1e-9);
    EXPECT_NEAR(back.y, 300, 1e-9);
}

TEST_F(NestedScene, ASnappedPointReturnsToTheViewThroughTheWholeHierarchy)
{
    controller.setPixelSnapEnabled(true);
    const ToolContext pressed = builder.build(eventAt(QEvent::MouseButtonPress, QPointF(401, 301)), true, true,
                                              nullptr, 1);
    // A snapped coordinate lies on a whole scene unit, so rounding it changes nothing.
    EXPECT_EQ(pressed.scenePosition.x, std::round(pressed.scenePosition.x));
    EXPECT_NEAR(pressed.position.x, pressed.scenePosition.x, 1e-9);
    EXPECT_NEAR(pressed.position.y, pressed.scenePosition.y, 1e-9);
    EXPECT_EQ(pressed.sceneDelta, point_d(0, 0));
    EXPECT_EQ(pressed.viewDelta, point_d(0, 0));
    EXPECT_EQ(pressed.pressScenePosition, pressed.scenePosition);

    // From (401, 301) to (421, 291) is 20 and -10 pixels, or 10 and -5 scene units. Since the move
    // is a whole number of units, both ends snap by the same amount and the deltas come out exact.
    const ToolContext dragged = builder.build(eventAt(QEvent::MouseMove, QPointF(421, 291)), true, false, nullptr, 1);
    EXPECT_NEAR(dragged.position.x, dragged.scenePosition.x, 1e-9);
    EXPECT_NEAR(dragged.position.y, dragged.scenePosition.y, 1e-9);
    EXPECT_EQ(dragged.sceneDeltaFromPress, point_d(10, -5)) << "scale 2: 20 and -10 pixels";
    // View deltas measured between the snapped points' view positions.
    EXPECT_NEAR(dragged.viewDelta.x, 20, 1e-9);
    EXPECT_NEAR(dragged.viewDelta.y, -10, 1e-9);

    // The plain deltas count from the previous event, not from the press: (431, 311) lies 10 and
    // 20 pixels from (421, 291), which is 5 and 10 units.
    const ToolContext further = builder.build(eventAt(QEvent::MouseMove, QPointF(431, 311)), true, false, nullptr, 1);
    EXPECT_EQ(further.sceneDelta, point_d(5, 10));
    EXPECT_NEAR(further.viewDelta.x, 10, 1e-9);
    EXPECT_NEAR(further.viewDelta.y, 20, 1e-9);
    EXPECT_NEAR(further.position.x, further.scenePosition.x, 1e-9);
}

TEST_F(NestedScene, WithoutSnappingTheFirstDragMeasuresTheSceneFromTheLastHover)
{
    // Leaves a last hover point 20 pixels left of the coming press, so that the two possible
    // starting points of the drag give different numbers.
    builder.build(eventAt(QEvent::MouseMove, QPointF(380, 300)), false, false, nullptr, 0);
    const ToolContext pressed = builder.build(eventAt(QEvent::MouseButtonPress, QPointF(400, 300)), false, true,
                                              nullptr, 1);
    EXPECT_EQ(pressed.pressViewPosition, point_d(400, 300));
    // The view delta runs from the press, 410 - 400 = 10. The scene delta runs from the hover,
    // (410 - 380) / 2 = 15, while the delta from the press is 10 / 2 = 5.
    const ToolContext dragged = builder.build(eventAt(QEvent::MouseMove, QPointF(410, 300)), false, false, nullptr, 1);
    EXPECT_NEAR(dragged.viewDelta.x, 10, 1e-9);
    EXPECT_NEAR(dragged.sceneDelta.x, 15, 1e-9) << "from the hover 30 pixels back, at scale 2";
    EXPECT_NEAR(dragged.sceneDeltaFromPress.x, 5, 1e-9);
    EXPECT_EQ(dragged.key, 0);
    EXPECT_EQ(dragged.project, project.get());
    EXPECT_EQ(dragged.viewport, &controller);
}

} // namespace pointer_event_test
} // namespace krel
