// The viewport canvas driven through real Qt input on the offscreen
// platform: dispatch to the layers, the view transform it keeps, the
// layer events it listens to and how it paints.

#include "plugins/viewport/viewport_canvas.h"
#include "studio/viewport/viewport_test_support.h"

#include "studio/graph/layer.h"
#include "studio/nodes/source_nodes.h"
#include "studio/parameters/event_code.h"
#include "studio/viewport/uber_selection_layer.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTabletEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace krel {
namespace viewport_canvas_test {

using test::RecordingGizmo;
using test::RecordingLayer;

// Stands in for the canvas's own selection layer and writes what reaches it to the log, each entry
// tagged "sel", as in "sel:release" or "sel:key".
class RecordingSelection : public test::Recording<UberSelectionLayer>
{
public:
    explicit RecordingSelection(QStringList* log) : test::Recording<UberSelectionLayer>(log, "sel", 6, true) {}
};

// Puts the logging selection layer into the canvas. Both write to one list, so a test can compare
// the order of entries across layers.
class RecordingController : public ViewportController
{
public:
    RecordingController(QWidget* widget, QStringList* log) : ViewportController(widget), m_log(log) {}

protected:
    // A base constructor cannot reach an override in C++, so the selection layer has to be made
    // after construction. Made any earlier, it would be the plain one and no "sel" entries would
    // appear. By then m_log is set too.
    UberSelectionLayer* createSelectionLayer() override { return new RecordingSelection(m_log); }

private:
    QStringList* m_log;
};

// Remembers the tablet data and the order of painting.
class PaintedLayer : public RecordingLayer
{
public:
    PaintedLayer(QStringList* log, const QString& name, int category, QStringList* painted)
        : RecordingLayer(log, name, category, true, "krel.test.painted"), m_painted(painted), m_name(name)
    {
    }
    // Adds its name at each paint, so the shared list shows the order in which the layers were
    // painted. The width of the rows is kept to show how much of the canvas they span.
    void paint(QPainter*, row_accessor<unsigned char> rows, const trans_affine&, const bounds_d&) override
    {
        m_painted->append(m_name);
        rowsWidth = int(rows.width());
    }
    // Reads tilt and pressure while the event is being delivered, then leaves the logging and the
    // answer to the base, so the layer takes part in dispatch like the other recording layers.
    int mousePressEvent(ViewportMouseEvent* e) override
    {
        tilt = e->tilt();
        pressure = e->pressure();
        return RecordingLayer::mousePressEvent(e);
    }
    point_d tilt;
    double pressure = 0;
    int rowsWidth = 0;

private:
    QStringList* m_painted;
    QString m_name;
};

// Shows a 1000 by 500 scene in an 800 by 600 canvas whose layers write to one log. The layers keep
// a pointer to that log, so it must outlive the canvas: TearDown drops the canvas first, and the
// member order would do the same.
class CanvasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The canvas gets its controller from this function, which is how the logging selection
        // layer comes to be in place from the start.
        canvas = std::make_unique<viewport::ViewportCanvas>(nullptr, [this](QWidget* w) { return new RecordingController(w, &log); });
        canvas->resize(800, 600);
        canvas->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
        // The dispatch is driven with the tests' own layers: the standard
        // tool layer, which takes every hover, leaves the stack.
        if (ViewportLayer* toolLayer = controller()->findLayerByType("krel.layer.tool")) {
            // The layer is taken out of the stack before it is deleted, so the controller is not
            // left holding a dead pointer. Layers that stay in the stack are deleted with the
            // canvas.
            controller()->removeLayer(toolLayer);
            delete toolLayer;
        }
        canvas->showScene(shown.cache(), GraphAddress());
        log.clear();
    }
    void TearDown() override { canvas.reset(); }
    ViewportController* controller() const { return canvas->controller(); }
    // Hands the layer over to the canvas, which deletes it on closing. The log is emptied
    // afterwards, so entries caused by adding do not show up in a test's expected list.
    void add(ViewportLayer* layer)
    {
        controller()->addLayer(layer, ViewportController::AboveCategory);
        log.clear();
    }
    void moveTo(int x, int y, Qt::MouseButtons buttons = Qt::NoButton)
    {
        // A move changes no button, so the button argument is NoButton and the ones held during a
        // drag go in the next argument. sendEvent delivers before it returns, so the log can be
        // read straight away.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), canvas->mapToGlobal(QPoint(x, y)), Qt::NoButton,
                         buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas.get(), &move);
    }

    QStringList log;
    test::ShownScene shown{1000, 500};
    std::unique_ptr<viewport::ViewportCanvas> canvas;
};

TEST_F(CanvasTest, AGizmoThatTakesThePressGetsTheDragAloneAndTheSelectionStillTheRelease)
{
    auto* gizmo = new RecordingGizmo(&log, "gz");
    auto* tool = new RecordingLayer(&log, "tool", 7, true, "krel.test.tool");
    // Answering 1 to the press makes the gizmo the holder of the drag. Answering 1 to the release
    // keeps that hold for the press that follows.
    gizmo->pressAnswer = 1;
    gizmo->releaseAnswer = 1;
    add(gizmo);
    add(tool);

    QTest::mousePress(canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    moveTo(120, 110, Qt::LeftButton);
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(120, 110));
    // The whole list is compared, so it also proves what is absent: the tool gets nothing, and the
    // selection layer sees neither the press nor the move.
    EXPECT_EQ(log, QStringList({"gz:press", "gz:move", "gz:release", "sel:release"}));

    // Released with 1: the hold stays, so the next press goes to it first.
    log.clear();
    QTest::mousePress(canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    EXPECT_EQ(log, QStringList({"gz:press"}));
}

TEST_F(CanvasTest, AHandlePressSkipsTheSelectionLayerOnly)
{
    auto* handle = new RecordingLayer(&log, "h", 5, true, "krel.test.handle");
    auto* gizmo = new RecordingGizmo(&log, "gz");
    auto* tool = new RecordingLayer(&log, "tool", 7, true, "krel.test.tool");
    handle->pressAnswer = 1;
    add(handle);
    add(gizmo);
    add(tool);
    QTest::mousePress(canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    // The handle's 1 does not end the dispatch as a gizmo's does: "sel:press" is missing, but the
    // gizmo and the tool still get the press. The gizmo's afterSelection call comes even though
    // the selection layer was passed over.
    EXPECT_EQ(log, QStringList({"h:press", "gz:press", "gz:afterSelection", "tool:press"}));
}

TEST_F(CanvasTest, HoverMovesFromLayerToLayerAndTheCanvasShowsTheCursor)
{
    auto* left = new RecordingLayer(&log, "a", 7, true, "krel.test.a");
    auto* right = new RecordingLayer(&log, "b", 4, true, "krel.test.b");
    // The two areas do not touch: x = 50 falls in the first, x = 250 in the second, and the last
    // move to (600, 500) in neither.
    left->hitArea = bounds_i(0, 0, 100, 100);
    right->hitArea = bounds_i(200, 0, 300, 100);
    left->setCursor(QCursor(Qt::CrossCursor));
    right->setCursor(QCursor(Qt::SizeAllCursor));
    add(left);
    add(right);
    // Cursor changes go into the same log as the layer calls, so the test can check that the new
    // cursor is set between one layer's leave and the next one's enter.
    QObject::connect(controller(), &ViewportController::cursorSet,
                     [this](QCursor c) { log.append(QStringLiteral("cursor:%1").arg(int(c.shape()))); });

    moveTo(50, 50);
    EXPECT_EQ(canvas->cursor().shape(), Qt::CrossCursor);
    log.clear();
    moveTo(250, 50);
    // The selection layer's own hover entries are not under test here and would break the exact
    // comparison.
    log.removeAll(QStringLiteral("sel:hover"));
    EXPECT_EQ(log, QStringList({"a:leave", QStringLiteral("cursor:%1").arg(int(Qt::SizeAllCursor)), "b:enter"}));
    EXPECT_EQ(canvas->cursor().shape(), Qt::SizeAllCursor);
    log.clear();
    moveTo(600, 500);
    log.removeAll(QStringLiteral("sel:hover"));
    EXPECT_EQ(log, QStringList({"b:leave", QStringLiteral("cursor:%1").arg(int(Qt::ArrowCursor))}));
    EXPECT_EQ(canvas->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(CanvasTest, EachKeyReachesTheControllerOnce)
{
    auto* tool = new RecordingLayer(&log, "tool", 7, true, "krel.test.tool");
    add(tool);
    canvas->setFocus();
    QTest::keyClick(canvas.get(), Qt::Key_A);
    // A key that no layer takes could come round again as Qt passes it on, so the list must hold
    // one entry per layer. The second half expects the same when the tool takes the key.
    EXPECT_EQ(log, QStringList({"sel:key", "tool:key"}));
    tool->keyAnswer = true;
    log.clear();
    QTest::keyClick(canvas.get(), Qt::Key_B);
    EXPECT_EQ(log, QStringList({"sel:key", "tool:key"}));
}

TEST_F(CanvasTest, TheViewTransformIsCurrentBeforeTheSignalReturnsAndUsesTheStoredOffset)
{
    ViewportController* c = controller();
    point_d seen;
    // The transform is read inside the slot, so a canvas that updated it only after the signal
    // would give an old value here.
    QObject::connect(c, &ViewportController::offsetWasSet,
                     [&] { seen = c->transform().map(point_d(500, 250)); });
    c->setScale(1.0);
    // Far beyond the limit on purpose. Half the scene's width plus the margin is 500 + 390 = 890,
    // and the middle of the 800-wide canvas is 400, so the scene's centre lands at x = 1290.
    c->setOffset(point_d(1e6, 0));
    // Clamped to 890 (margin 390 about the 1000-unit scene): the scene
    // centre moves by that much and no further.
    EXPECT_NEAR(seen.x, 400 + 890, 1e-9);
    EXPECT_NEAR(seen.y, 300, 1e-9);

    const point_d p(600, 100);
    const point_d before = c->transform().map(p);
    // Zooming about a point must leave that point where it was in the view. The position is
    // compared before and after, so the test does not depend on how the offset is stored.
    c->setLinearScale(2.0, p);
    const point_d after = c->transform().map(p);
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);
}

TEST_F(CanvasTest, ResizingFitsASceneThatWasFirstShownTooNarrow)
{
    test::ShownScene big(1000, 500);
    auto narrow = std::make_unique<viewport::ViewportCanvas>();
    narrow->resize(1, 600);
    narrow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(narrow.get()));
    narrow->showScene(big.cache(), GraphAddress());
    // One pixel of width leaves no room to fit the scene, so the scale stays at 1 and the fit has
    // to wait for a usable size.
    EXPECT_EQ(narrow->controller()->scale(), 1.0);
    narrow->resize(800, 600);
    QApplication::processEvents();
    // At 0.7 the scene is 700 by 350 pixels, which fits in 800 by 600 with its centre at (400,
    // 300).
    EXPECT_DOUBLE_EQ(narrow->controller()->scale(), 0.7);
    const point_d centre = narrow->controller()->transform().map(point_d(500, 250));
    EXPECT_NEAR(centre.x, 400, 1e-9);
    EXPECT_NEAR(centre.y, 300, 1e-9);
}

TEST_F(CanvasTest, TabletInputArrivesWithItsTilt)
{
    QStringList painted;
    auto* layer = new PaintedLayer(&log, "pen", 7, &painted);
    add(layer);
    QTabletEvent pen(QEvent::TabletPress, QPointF(40, 40), canvas->mapToGlobal(QPoint(40, 40)),
                     int(QTabletEvent::Stylus), int(QTabletEvent::Pen), 0.5, 30, -60, 0.0, 0.0, 0, Qt::NoModifier, 7,
                     Qt::LeftButton, Qt::LeftButton);
    QApplication::sendEvent(canvas.get(), &pen);
    // Qt follows a tablet event that nobody accepted with a mouse event made from it, so accepting
    // matters: otherwise the layer could get the same press twice.
    EXPECT_TRUE(pen.isAccepted());
    // Tilt arrives in degrees, up to 60 either way, and reaches the layer as a fraction of that:
    // 30 / 60 = 0.5 and -60 / 60 = -1.
    EXPECT_EQ(layer->tilt, point_d(0.5, -1.0));
    EXPECT_DOUBLE_EQ(layer->pressure, 0.5);
}

TEST_F(CanvasTest, PaintingGoesBottomFirstSkipsDisabledAndUnrenderableAndMarksClean)
{
    QStringList painted;
    auto* low = new PaintedLayer(&log, "low", 1, &painted);
    auto* hidden = new PaintedLayer(&log, "hidden", 3, &painted);
    auto* off = new PaintedLayer(&log, "off", 4, &painted);
    auto* unrendered = new PaintedLayer(&log, "unrendered", 5, &painted);
    auto* top = new PaintedLayer(&log, "top", 9, &painted);
    // Added out of order, so the painting order must come from the categories 1, 3 and 9 and not
    // from the order of adding.
    for (ViewportLayer* l : {static_cast<ViewportLayer*>(top), static_cast<ViewportLayer*>(off),
                             static_cast<ViewportLayer*>(low), static_cast<ViewportLayer*>(unrendered),
                             static_cast<ViewportLayer*>(hidden)})
        add(l);
    hidden->setIsHidden(true);
    off->setEnabled(false);
    unrendered->setIsRenderable(false);
    low->requestRedraw(bounds_i(10, 10, 20, 20));
    // repaint draws before it returns, where update would wait for the event loop, so the results
    // can be checked at once.
    canvas->repaint();
    // The hidden layer is in the list: setIsHidden does not keep a layer from being painted, while
    // disabling it or making it unrenderable does.
    EXPECT_EQ(painted, QStringList({"low", "hidden", "top"}));
    // Painting moves the requested area from pending to painted, which leaves the layer with
    // nothing outstanding.
    EXPECT_EQ(low->paintedRect(), bounds_i(10, 10, 20, 20));
    EXPECT_FALSE(low->pendingRect().isValid());
    EXPECT_EQ(top->rowsWidth, 800);
}

// A layer that sends both forms of the resize event.
class SizedLayer : public ViewportLayer
{
public:
    explicit SizedLayer(const QByteArray& id) : ViewportLayer(id) {}
    void attach(int width, int height)
    {
        m_size[0] = width;
        m_size[1] = height;
        // Passes the address of the two numbers. The inherited resize sends the same event with
        // the size packed into the pointer itself, so a receiver must know the sender before
        // reading.
        dispatchEvent(ViewportLayerResized, m_size, nullptr);
    }

private:
    int m_size[2] = {0, 0};
};

TEST_F(CanvasTest, OnlyTheRasterSceneLayerSendsASizeToRead)
{
    // The canvas tells the two forms apart by this id, so a plain test layer can play the raster
    // scene layer.
    auto* raster = new SizedLayer("krel.layer.raster_scene");
    auto* other = new SizedLayer("krel.test.other");
    add(raster);
    add(other);
    raster->attach(640, 480);
    EXPECT_EQ(canvas->attachedSceneSize(), size_i(640, 480));
    // The packed form holds the size in the pointer; reading through it
    // would fault.
    other->resize(size_i(123456, 654321));
    EXPECT_EQ(canvas->attachedSceneSize(), size_i(640, 480));
}

// A scene picture layer that notes the area each paint was asked for.
class AreaLayer : public RecordingLayer
{
public:
    explicit AreaLayer(QStringList* log) : RecordingLayer(log, "scene", 1, false, "krel.test.scene_picture") {}
    void paint(QPainter*, row_accessor<unsigned char>, const trans_affine&, const bounds_d& rect) override
    {
        // One entry per paint, so the length of the list also shows how often the layer was
        // painted.
        areas.append(rect);
    }
    QList<bounds_d> areas;
};

// What a layer or node of the shown scene drew may lie outside the area the
// next pass reports (the layer is gone before the pass can measure it), so
// once one goes, the scene's pictures are painted whole at the next clean.
struct GoneCase
{
    // Becomes the last part of the test's name, so it must be unique and made of characters that
    // GoogleTest allows there.
    const char* name;
    // Takes something out of the scene.
    std::function<void(Scene&)> take;
};

class ScenePictures : public CanvasTest, public ::testing::WithParamInterface<GoneCase>
{
};

TEST_P(ScenePictures, AreDroppedWhenALayerOrNodeOfTheSceneGoes)
{
    auto* layer = new AreaLayer(&log);
    add(layer);
    // Gets the first full paint out of the way, so that the areas noted later come from the passes
    // below.
    canvas->repaint();
    SceneCache* cache = shown.cache();
    ASSERT_NE(cache, nullptr);
    const bounds_d whole(0, 0, canvas->width(), canvas->height());

    // An ordinary pass repaints only the area it reports.
    layer->areas.clear();
    layer->requestRedraw(bounds_i(10, 10, 20, 20));
    // Stands for the end of an evaluation pass. The redraw is requested before it and the paint
    // follows, the same order in all three rounds.
    cache->clearDirty();
    canvas->repaint();
    ASSERT_EQ(layer->areas.size(), 1);
    EXPECT_NE(layer->areas.first(), whole);

    // Something goes: the pass that follows repaints the whole picture,
    // whatever area it reports, and the next one its own area again.
    GetParam().take(shown.scene);
    layer->areas.clear();
    layer->requestRedraw(bounds_i(10, 10, 20, 20));
    cache->clearDirty();
    canvas->repaint();
    ASSERT_EQ(layer->areas.size(), 1);
    EXPECT_EQ(layer->areas.first(), whole);

    layer->areas.clear();
    layer->requestRedraw(bounds_i(10, 10, 20, 20));
    cache->clearDirty();
    canvas->repaint();
    ASSERT_EQ(layer->areas.size(), 1);
    // The whole repaint is used up by one pass. If it stayed in force, each later pass would
    // repaint everything.
    EXPECT_NE(layer->areas.first(), whole);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScenePictures,
    ::testing::Values(GoneCase {"LayerRemoved",
                                [](Scene& scene) {
                                    Layer* layer = scene.createLayer(nullptr);
                                    // Removing the layer leaves it to the caller, who calls
                                    // destroy and then deletes it.
                                    scene.removeNode(layer);
                                    layer->destroy();
                                    delete layer;
                                }},
                      GoneCase {"ChildLayerDetached",
                                [](Scene& scene) {
                                    Layer* parent = scene.createLayer(nullptr);
                                    Layer* child = scene.createLayer(nullptr);
                                    child->setParentLayer(parent, 0);
                                    // Nothing is deleted in this case: detaching the child must be
                                    // enough to bring on the whole repaint.
                                    scene.removeChildRelationship(parent, child);
                                }},
                      GoneCase {"NodeRemoved",
                                [](Scene& scene) {
                                    auto* node = new StaticRasterNode();
                                    node->init();
                                    scene.insertNode(node);
                                    scene.removeNode(node);
                                    node->destroy();
                                    delete node;
                                }}),
    [](const ::testing::TestParamInfo<GoneCase>& info) { return info.param.name; });

TEST_F(CanvasTest, ClosingTheCanvasDeletesEveryLayer)
{
    // A QPointer turns null when its object is deleted, so it can be checked after the canvas is
    // gone, where a plain pointer would dangle.
    QPointer<ViewportLayer> layer = new RecordingLayer(&log, "x", 2, false, "krel.test.x");
    QPointer<ViewportLayer> selection = controller()->selectionLayer();
    add(layer);
    canvas.reset();
    EXPECT_TRUE(layer.isNull());
    EXPECT_TRUE(selection.isNull());
}

} // namespace viewport_canvas_test
} // namespace krel
