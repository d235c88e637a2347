/*
 * Checks how a ViewportController orders its layers, routes mouse, hover and key input through
 * them, remembers the view of a scene, and stores selection settings. The recording layers append
 * a name and an event to one shared QStringList, so a test compares that log with the exact
 * sequence it expects. The fixture-based tests run on a controller that has been initialised,
 * sized and given a scene; the plain tests build their own. Adding a layer or switching the scene
 * also writes to the log, so the tests clear it between arranging the stack and sending input.
 */
#include "viewport_test_support.h"

#include "studio/viewport/uber_selection_layer.h"
#include "tests/support/log_capture.h"

#include <QKeyEvent>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace krel {
namespace viewport_controller_test {

using test::mouseAt;
using test::RecordingGizmo;
using test::RecordingLayer;

// Its entries carry the prefix "sel". The category of 6 puts it between the category 5 handle and
// the category 7 tool layers used below.
class RecordingSelection : public test::Recording<UberSelectionLayer>
{
public:
    explicit RecordingSelection(QStringList* log) : test::Recording<UberSelectionLayer>(log, "sel", 6, true) {}
};

// A controller whose selection layer records what reaches it.
class RecordingController : public ViewportController
{
public:
    explicit RecordingController(QStringList* log) : ViewportController(nullptr), m_log(log) {}
    // The downcast holds because createSelectionLayer() below builds this very type. Changing what
    // that override returns would make the cast undefined behaviour.
    RecordingSelection* recordingSelection() const { return static_cast<RecordingSelection*>(selectionLayer()); }

protected:
    // This has to be called after construction, through init(): a virtual call from the base
    // constructor would not reach this override, and m_log would not be set yet.
    UberSelectionLayer* createSelectionLayer() override { return new RecordingSelection(m_log); }

private:
    // Not owned. The list has to outlive the controller, since the selection layer built here
    // writes to the same list.
    QStringList* m_log;
};

// Layers sort by category first; the position argument decides only among equals. Adding s0 below
// category 1 puts it before s1, and adding s2 above puts it after s1 but still under the category
// 3 grid. The second argument of layerAdded is the layer directly above the new one, or null when
// the new one is on top, as for the grid, which arrives in an empty stack.
TEST(ControllerStack, LayersSortByCategoryAndPositionNamesTheLayerAbove)
{
    QStringList log;
    ViewportController c(nullptr);
    QSignalSpy added(&c, &ViewportController::layerAdded);
    auto* scene1 = new RecordingLayer(&log, "s1", 1, false, "krel.test.s1");
    auto* grid = new RecordingLayer(&log, "g", 3, false, "krel.test.g");
    auto* below = new RecordingLayer(&log, "s0", 1, false, "krel.test.s0");
    auto* above = new RecordingLayer(&log, "s2", 1, false, "krel.test.s2");
    c.addLayer(grid, ViewportController::BelowCategory);
    c.addLayer(scene1, ViewportController::BelowCategory);
    c.addLayer(below, ViewportController::BelowCategory);
    c.addLayer(above, ViewportController::AboveCategory);
    EXPECT_EQ(c.layers(), (std::vector<ViewportLayer*>{below, scene1, above, grid}));
    ASSERT_EQ(added.count(), 4);
    EXPECT_EQ(added.at(2).at(1).value<ViewportLayer*>(), scene1);
    EXPECT_EQ(added.at(3).at(1).value<ViewportLayer*>(), grid);
    EXPECT_EQ(added.at(0).at(1).value<ViewportLayer*>(), nullptr);

    // Adding again changes nothing.
    c.addLayer(grid, ViewportController::AboveCategory);
    EXPECT_EQ(added.count(), 4);
    EXPECT_EQ(c.findLayerByType("krel.test.s2"), above);
    EXPECT_EQ(c.findLayerByType("krel.test.none"), nullptr);
    EXPECT_EQ(grid->viewport(), &c);
}

// Removing a layer that is not in the stack must leave the signal silent, because listeners would
// otherwise drop a layer they were not told about. The stray layer can live on the test's stack
// since the controller does not come to own it.
TEST(ControllerStack, RemovingAnAbsentLayerLogsAndChangesNothing)
{
    ViewportController c(nullptr);
    ViewportLayer stray("krel.test.stray");
    QSignalSpy removed(&c, &ViewportController::layerRemoved);
    test::LogCapture capture;
    c.removeLayer(&stray);
    EXPECT_TRUE(capture.contains(QStringLiteral("Could not remove layer")));
    EXPECT_EQ(removed.count(), 0);

    auto* layer = new ViewportLayer("krel.test.kept");
    c.addLayer(layer, ViewportController::AboveCategory);
    c.removeLayer(layer);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_TRUE(c.layers().empty());
    delete layer; // the caller keeps a removed layer
}

TEST(ControllerStack, GridAndGuideTogglesTolerateMissingLayers)
{
    ViewportController c(nullptr);
    c.toggleGrid(true);
    c.toggleGuide(true);
    EXPECT_FALSE(c.gridIsEnabled());
    EXPECT_FALSE(c.guideIsEnabled());
    // A plain ViewportLayer is enough here: the toggles find their layer by its type id, not by
    // its C++ class.
    auto* grid = new ViewportLayer("krel.layer.grid");
    c.addLayer(grid, ViewportController::BelowCategory);
    c.toggleGrid(false);
    EXPECT_FALSE(grid->isEnabled());
    c.toggleGrid(true);
    EXPECT_TRUE(c.gridIsEnabled());
}

// QPointer turns null when its object is destroyed, so it shows the deletion without touching
// freed memory. The three pointers cover a plain layer, a gizmo, and the selection layer made by
// init().
TEST(ControllerLifecycle, DestroyingDeletesEveryLayerLeftInTheStack)
{
    QStringList log;
    auto* c = new ViewportController(nullptr);
    c->init();
    QPointer<ViewportLayer> plain = new ViewportLayer("krel.test.plugin");
    QPointer<ViewportLayer> gizmo = new RecordingGizmo(&log, "gz");
    QPointer<ViewportLayer> selection = c->selectionLayer();
    c->addLayer(plain, ViewportController::AboveCategory);
    c->addLayer(gizmo, ViewportController::AboveCategory);
    // Without this check a selection layer that was never created would pass the last expectation,
    // since its pointer would be null from the start.
    ASSERT_FALSE(selection.isNull());
    delete c;
    EXPECT_TRUE(plain.isNull());
    EXPECT_TRUE(gizmo.isNull());
    EXPECT_TRUE(selection.isNull());
}

// Offers press, move and release as one-line calls, each of which builds an event and hands it
// straight to the controller, with no widget or event loop involved.
class ControllerDispatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        c.init();
        // The dispatch is driven with the tests' own layers: the standard
        // tool layer, which takes every hover, leaves the stack.
        if (ViewportLayer* toolLayer = c.findLayerByType("krel.layer.tool")) {
            c.removeLayer(toolLayer);
            delete toolLayer;
        }
        test::resizeViewport(c, 800, 600);
        // A scene has to be shown, because without one the controller reports the mouse position
        // and passes nothing on to the layers.
        c.setCache(shown.cache(), GraphAddress());
        log.clear();
    }
    void press(int x, int y) { run(&ViewportController::mousePressEvent, QEvent::MouseButtonPress, x, y, Qt::LeftButton); }
    void move(int x, int y, Qt::MouseButtons b = Qt::NoButton) { run(&ViewportController::mouseMoveEvent, QEvent::MouseMove, x, y, b); }
    // Qt's button state on a release no longer includes the button just let go, hence NoButton
    // here while a press passes the left one.
    void release(int x, int y) { run(&ViewportController::mouseReleaseEvent, QEvent::MouseButtonRelease, x, y, Qt::NoButton); }
    // Takes the handler as a member pointer so that the three helpers share one way of building
    // events. The event lives on the stack and is gone when the handler returns.
    void run(void (ViewportController::*f)(ViewportMouseEvent*), QEvent::Type t, int x, int y, Qt::MouseButtons b)
    {
        ViewportMouseEvent e = mouseAt(t, x, y, b);
        (c.*f)(&e);
    }

    // Members are destroyed in reverse order, so the controller and the layers it deletes go
    // first, while the scene and the log they refer to still exist. Keep the controller last.
    QStringList log;
    test::ShownScene shown;
    RecordingController c{&log};
};

TEST_F(ControllerDispatch, AGizmoThatTakesThePressHoldsTheMouseUntilItGivesItBack)
{
    auto* gizmo = new RecordingGizmo(&log, "gz");
    auto* tool = new RecordingLayer(&log, "tool", 7, true, "krel.test.tool");
    gizmo->pressAnswer = 1;
    gizmo->releaseAnswer = 1;
    c.addLayer(gizmo, ViewportController::AboveCategory);
    c.addLayer(tool, ViewportController::AboveCategory);
    // A layer added while a scene is shown is told of that scene at once, which puts entries in
    // the log that do not belong to the press.
    log.clear();

    press(10, 10);
    // An answer of 1 ends the dispatch: neither the selection layer, nor the gizmo's second offer
    // after it, nor the tool layer sees this press.
    EXPECT_EQ(log, QStringList({"gz:press"}));
    log.clear();
    move(20, 20, Qt::LeftButton);
    release(20, 20);
    // The selection layer hears the release even though the gizmo holds the mouse; the move before
    // it goes to the holder alone.
    EXPECT_EQ(log, QStringList({"gz:move", "gz:release", "sel:release"}));

    // A release answering 1 keeps the hold: the next press goes to the
    // holder first, and taken again, nowhere else.
    log.clear();
    press(30, 30);
    EXPECT_EQ(log, QStringList({"gz:press"}));

    // Answering 2 gives the mouse back; moves then hover again.
    gizmo->releaseAnswer = 2;
    release(30, 30);
    log.clear();
    move(40, 40);
    EXPECT_FALSE(log.contains("gz:move"));
}

// The handle's answer of 1 leaves out the selection layer but does not stop the dispatch. The
// gizmo is offered the press twice, before the selection layer's turn and after it, so it can
// react with or without a changed selection.
TEST_F(ControllerDispatch, AHandlePressSkipsTheSelectionLayerButReachesGizmosAndInteractiveLayers)
{
    auto* handle = new RecordingLayer(&log, "h", 5, true, "krel.test.handle");
    auto* gizmo = new RecordingGizmo(&log, "gz");
    auto* tool = new RecordingLayer(&log, "tool", 7, true, "krel.test.tool");
    handle->pressAnswer = 1;
    c.addLayer(handle, ViewportController::AboveCategory);
    c.addLayer(gizmo, ViewportController::AboveCategory);
    c.addLayer(tool, ViewportController::AboveCategory);
    log.clear();

    press(10, 10);
    EXPECT_EQ(log, QStringList({"h:press", "gz:press", "gz:afterSelection", "tool:press"}));

    // Without the handle's answer the selection layer sits between the two
    // gizmo offers, and nobody taking it ends with the selection layer.
    handle->pressAnswer = 0;
    log.clear();
    press(11, 11);
    EXPECT_EQ(log, QStringList({"h:press", "gz:press", "sel:press", "gz:afterSelection", "tool:press"}));
    // This is the second press; the one at (10, 10) bypassed the selection layer because of the
    // handle.
    EXPECT_EQ(c.recordingSelection()->pressPoint(), point_i(11, 11));

    // An interactive layer that takes the press holds the mouse.
    tool->pressAnswer = 1;
    log.clear();
    press(12, 12);
    move(13, 13, Qt::LeftButton);
    // Only the last entry matters here, since the press has already filled the log with the layers
    // asked before the tool.
    EXPECT_EQ(log.last(), QStringLiteral("tool:move"));
}

// The two hit areas do not overlap, so x = 50 lies in the first, x = 250 in the second, and (500,
// 500) in neither. The order matters: the old layer is left, then the cursor changes, then the new
// layer is entered.
TEST_F(ControllerDispatch, HoverLeavesTheOldLayerBeforeEnteringTheNewOneAndRestoresTheArrow)
{
    auto* left = new RecordingLayer(&log, "a", 7, true, "krel.test.a");
    auto* right = new RecordingLayer(&log, "b", 4, true, "krel.test.b");
    left->hitArea = bounds_i(0, 0, 100, 100);
    right->hitArea = bounds_i(200, 0, 300, 100);
    left->setCursor(QCursor(Qt::CrossCursor));
    right->setCursor(QCursor(Qt::SizeAllCursor));
    c.addLayer(left, ViewportController::AboveCategory);
    c.addLayer(right, ViewportController::AboveCategory);
    log.clear();
    QSignalSpy cursors(&c, &ViewportController::cursorSet);
    // Cursor changes join the log in order.
    QObject::connect(&c, &ViewportController::cursorSet,
                     [this](QCursor cursor) { log.append(QStringLiteral("cursor:%1").arg(int(cursor.shape()))); });

    move(50, 50);
    move(60, 60);
    // The selection layer logs hovering as well, and its entries are dropped to leave the order of
    // the two test layers. Further down only "sel:hover" is dropped, so a second "sel:enter" would
    // fail the test.
    log.removeAll(QStringLiteral("sel:enter"));
    log.removeAll(QStringLiteral("sel:hover"));
    // Two moves give one enter and one hover: the first move enters without hovering, and the
    // second sets no cursor because the layer has not changed.
    EXPECT_EQ(log, QStringList({QStringLiteral("cursor:%1").arg(int(Qt::CrossCursor)), "a:enter", "a:hover"}));
    log.clear();
    move(250, 50);
    log.removeAll(QStringLiteral("sel:hover"));
    EXPECT_EQ(log, QStringList({"a:leave", QStringLiteral("cursor:%1").arg(int(Qt::SizeAllCursor)), "b:enter"}));
    log.clear();
    move(500, 500);
    log.removeAll(QStringLiteral("sel:hover"));
    EXPECT_EQ(log, QStringList({"b:leave", QStringLiteral("cursor:%1").arg(int(Qt::ArrowCursor))}));
    EXPECT_EQ(c.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ControllerDispatch, KeysGoToTheSelectionLayerThenTheInteractiveListEnabledOrNot)
{
    auto* tool = new RecordingLayer(&log, "tool", 7, true, "krel.test.tool");
    auto* guide = new RecordingLayer(&log, "guide", 4, true, "krel.test.guide");
    c.addLayer(tool, ViewportController::AboveCategory);
    c.addLayer(guide, ViewportController::AboveCategory);
    // Being disabled does not take a layer out of key dispatch, so this one is still asked and its
    // answer still counts.
    guide->setEnabled(false);
    guide->keyAnswer = true;
    log.clear();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // The result is true because of the guide alone, the last one asked; the two before it
    // decline. Once it declines too, the call returns false.
    EXPECT_TRUE(c.keyPressEvent(&key));
    EXPECT_EQ(log, QStringList({"sel:key", "tool:key", "guide:key"}));
    guide->keyAnswer = false;
    EXPECT_FALSE(c.keyPressEvent(&key));
}

TEST_F(ControllerDispatch, WithoutASceneMouseInputOnlyReportsThePosition)
{
    auto* tool = new RecordingLayer(&log, "tool", 7, true, "krel.test.tool");
    c.addLayer(tool, ViewportController::AboveCategory);
    c.setCache(nullptr, GraphAddress());
    // Taking the scene away notifies the layers as well, so the log is emptied before the input
    // that must not reach them.
    log.clear();
    QSignalSpy positions(&c, &ViewportController::mousePositionUpdated);
    press(5, 6);
    move(7, 8);
    release(9, 10);
    EXPECT_EQ(positions.count(), 3);
    EXPECT_EQ(c.mousePosition(), point_i(9, 10));
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(ControllerDispatch, ALeaveForgetsTheHoverLayerAndMarksThePosition)
{
    auto* tool = new RecordingLayer(&log, "tool", 7, true, "krel.test.tool");
    c.addLayer(tool, ViewportController::AboveCategory);
    move(10, 10);
    log.clear();
    QEvent leave(QEvent::Leave);
    c.leaveEvent(&leave);
    EXPECT_EQ(log.first(), QStringLiteral("tool:leave"));
    // The position after a leave is a marker with x = -1 and y = 1, not the last point seen.
    EXPECT_EQ(c.mousePosition(), point_i(-1, 1));
    log.clear();
    move(10, 10);
    // The move returns to the same point. Had the controller kept the hover layer, this would log
    // a hover instead of an enter.
    EXPECT_TRUE(log.contains("tool:enter"));
}

// Scale and offset are kept per scene. A scene shown for the first time starts at offset (0, 0),
// and a small one takes over the current scale, here the 2.0 set for the first scene.
TEST(ControllerScenes, SwitchingAwayAndBackRestoresTheViewOfAScene)
{
    test::ShownScene a(1000, 500);
    test::ShownScene b(300, 200);
    ViewportController c(nullptr);
    test::followViewTransform(c);
    test::resizeViewport(c, 800, 600);
    c.setCache(a.cache(), GraphAddress());
    EXPECT_EQ(c.scene(), &a.scene);
    EXPECT_EQ(c.rootScene(), &a.scene);
    c.setScale(2.0);
    c.setOffset(point_d(12, -7));
    c.setCache(b.cache(), GraphAddress());
    EXPECT_EQ(c.scale(), 2.0) << "a small scene is not fitted";
    EXPECT_EQ(c.offset(), point_d(0, 0));
    // Changes the scale while the second scene is shown; otherwise 2.0 would still be in force and
    // the check below could not tell a restored value from a leftover one.
    c.setScale(3.0);
    c.setCache(a.cache(), GraphAddress());
    EXPECT_DOUBLE_EQ(c.scale(), 2.0);
    EXPECT_EQ(c.offset(), point_d(12, -7));
}

// With a width of 1 there is no room to fit the scene, so the scale stays 1.0 and the fit waits
// for the next resize. At 0.7 the scene covers 700 by 350 of the 800 by 600 viewport, less than
// the 0.8 that would fill its width.
TEST(ControllerScenes, AFirstShowInATooNarrowViewportFitsAtTheNextResize)
{
    test::ShownScene a(1000, 500);
    ViewportController c(nullptr);
    test::followViewTransform(c);
    test::resizeViewport(c, 1, 600);
    c.setCache(a.cache(), GraphAddress());
    EXPECT_EQ(c.scale(), 1.0);
    test::resizeViewport(c, 800, 600);
    EXPECT_DOUBLE_EQ(c.scale(), 0.7);
}

TEST(ControllerScenes, LayersHearOfTheSwitchAndTheBackgroundFollowsTheScene)
{
    QStringList log;
    test::ShownScene a;
    ViewportController c(nullptr);
    auto* layer = new RecordingLayer(&log, "L", 2, false, "krel.test.layer");
    c.addLayer(layer, ViewportController::AboveCategory);
    QSignalSpy content(&c, &ViewportController::contentChanged);
    QSignalSpy bounds(&c, &ViewportController::sceneBoundsChanged);
    c.setCache(a.cache(), GraphAddress());
    // The log was not cleared after addLayer(), so this also shows that adding a layer without a
    // scene notifies nobody.
    EXPECT_EQ(log, QStringList({"L:didChange"}));
    EXPECT_EQ(content.count(), 1);
    ASSERT_EQ(bounds.count(), 1);
    EXPECT_EQ(bounds.first().first().value<bounds_d>(), bounds_d(0, 0, 1000, 500));
    const QColor background = c.backgroundColor();
    EXPECT_NEAR(background.redF(), 0.2, 1e-6);
    EXPECT_EQ(c.dpi(), a.scene.dpi());

    // A layer added while a scene is shown hears of it at once.
    log.clear();
    auto* late = new RecordingLayer(&log, "late", 2, false, "krel.test.late");
    c.addLayer(late, ViewportController::AboveCategory);
    EXPECT_EQ(log, QStringList({"late:didChange"}));

    log.clear();
    c.setCache(nullptr, GraphAddress());
    // Losing the scene is announced like gaining one, from the bottom of the stack up.
    EXPECT_EQ(log, QStringList({"L:didChange", "late:didChange"}));
    EXPECT_EQ(c.scene(), nullptr);
}

TEST(ControllerScenes, ASceneResizeResetsTheBoundsAndTheOffset)
{
    test::ShownScene a(1000, 500);
    ViewportController c(nullptr);
    test::resizeViewport(c, 800, 600);
    c.setCache(a.cache(), GraphAddress());
    c.setOffset(point_d(5, 5));
    // The scene is resized directly, with no call on the controller, which has to pick up the
    // change by itself and before resize() returns.
    a.scene.resize(size_i(400, 300));
    EXPECT_EQ(c.sceneBounds(), bounds_d(0, 0, 400, 300));
    EXPECT_EQ(c.offset(), point_d(0, 0));
}

// The inner scope destroys the first controller, so the second can know the values only from the
// settings store. Setting the same mode twice emits one signal.
TEST(ControllerSettings, SelectionSettingsSurviveTheControllerInTheSettingsStore)
{
    {
        ViewportController c(nullptr);
        EXPECT_EQ(c.layerSelectionMode(), 2);
        QSignalSpy modes(&c, &ViewportController::layerSelectionModeChanged);
        c.setLayerSelectionMode(1);
        c.setLayerSelectionMode(1);
        EXPECT_EQ(modes.count(), 1);
        c.setMarqueeMode(3);
        c.setIsTolerent(true);
    }
    ViewportController again(nullptr);
    EXPECT_EQ(again.layerSelectionMode(), 1);
    EXPECT_EQ(again.marqueeMode(), 3);
    EXPECT_TRUE(again.isTolerent());
    // The store outlives the test, and a mode left at 1 would break the expectation of 2 at the
    // top on the next run. Use EXPECT rather than ASSERT above, because a failing ASSERT would
    // return before these lines.
    again.setLayerSelectionMode(2);
    again.setMarqueeMode(0);
    again.setIsTolerent(false);
}

} // namespace viewport_controller_test
} // namespace krel
