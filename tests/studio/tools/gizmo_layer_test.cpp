// The gizmo layer, its gizmos, their mouse events and Transform: presses,
// drags, hovers and Shift go through the canvas with a tool active whose
// gizmo layer the tool layer shows; the arithmetic is checked on the
// classes directly.

#include "tool_test_support.h"
#include "studio/core/core.h"

#include "studio/gui/application.h"
#include "studio/gui/krel_core.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/parameters/event_code.h"
#include "studio/tools/transform.h"
#include "studio/tools/viewport_mouse_event.h"
#include "studio/viewport/gizmo_layer.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/tool_gizmo.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cmath>

namespace krel::test {
namespace gizmo_layer_test {

// A solid square of 20 by 20 pixels that notes what reaches it.
class NotedGizmo : public RectangleGizmo
{
public:
    // Both pointers may be null, in which case nothing is noted or counted. When given, they must
    // outlive the gizmo, since the destructor still uses the counter.
    NotedGizmo(const QString& name, QStringList* log, int* deletions = nullptr)
        : m_name(name), m_log(log), m_deletions(deletions)
    {
        // The square is centred on the gizmo's own origin, so a press at the position given to
        // setPosition lands in its middle.
        setRect(bounds_d(-10, -10, 10, 10));
        setTooltip(name + QStringLiteral(" tip"));
    }
    ~NotedGizmo() override
    {
        // Counting in the destructor shows both a gizmo that was never deleted and one deleted
        // along with its layer.
        if (m_deletions)
            ++*m_deletions;
    }
    bool mousePressEvent(GizmoMouseEvent* e) override
    {
        note("press");
        // Every hook passes on to the base class after noting itself, so the colours and the hit
        // answers under test are those of the real RectangleGizmo.
        return RectangleGizmo::mousePressEvent(e);
    }
    bool mouseMoveEvent(GizmoMouseEvent* e) override
    {
        note("move");
        lastScene = e->scenePosition();
        return RectangleGizmo::mouseMoveEvent(e);
    }
    bool mouseReleaseEvent(GizmoMouseEvent* e) override
    {
        note("release");
        return RectangleGizmo::mouseReleaseEvent(e);
    }
    void hoverEnterEvent(GizmoMouseEvent* e) override
    {
        note("enter");
        RectangleGizmo::hoverEnterEvent(e);
    }
    void hoverLeaveEvent() override
    {
        note("leave");
        RectangleGizmo::hoverLeaveEvent();
    }
    point_d lastScene;

private:
    void note(const char* what)
    {
        if (m_log)
            m_log->append(m_name + QLatin1Char(':') + QLatin1String(what));
    }
    QString m_name;
    QStringList* m_log;
    int* m_deletions;
};

// Collects the redraw rectangles a layer asks for.
class RedrawListener : public IEventListener
{
public:
    void receiveEvent(int code, void*, void* a, void*) override
    {
        // The redraw event carries its rectangle behind the second pointer. A request without a
        // rectangle is passed over, and the rectangle is copied, so the list does not depend on
        // the sender's storage.
        if (code == RedrawRequested && a)
            rects.append(*static_cast<bounds_i*>(a));
    }
    QList<bounds_i> rects;
};

// Notes its hooks and the redraw requests it sends.
class NotedLayer : public GizmoLayer
{
public:
    explicit NotedLayer(QStringList* log, int* deletions = nullptr) : m_log(log), m_deletions(deletions)
    {
        // The listener is a member, so it already exists when the constructor body runs. The
        // destructor body unregisters it before the members are destroyed.
        addEventListener(&redraws, QByteArrayLiteral("test"));
    }
    ~NotedLayer() override
    {
        removeEventListener(&redraws);
        if (m_deletions)
            ++*m_deletions;
    }
    void interactionBegan(ToolGizmo* g) override
    {
        // Gizmos are told apart by their tooltip, which NotedGizmo derives from its name: the
        // gizmo "A" appears as "began:A tip" here but as "A:press" in its own entries.
        m_log->append(QStringLiteral("began:") + g->tooltip());
        GizmoLayer::interactionBegan(g);
    }
    void interactionFinished() override
    {
        // Counted rather than logged, because a press that misses calls this once per gizmo tried
        // and would fill the log with equal lines.
        ++finished;
        GizmoLayer::interactionFinished();
    }
    void gizmoPressed(ToolGizmo* g, GizmoMouseEvent*) override { m_log->append(QStringLiteral("pressed:") + g->tooltip()); }
    // Unlike the two interaction hooks, gizmoPressed and gizmoModified replace the base versions
    // without calling them.
    void gizmoModified(GizmoMouseEvent*) override { ++modified; }
    int finished = 0;
    int modified = 0;
    RedrawListener redraws;

private:
    QStringList* m_log;
    int* m_deletions;
};

class GizmoCanvas : public ToolCanvasTest
{
protected:
    // Activates a tool whose gizmo layer holds gizmos made by `fill`.
    NotedLayer* showLayer(const std::function<void(NotedLayer*)>& fill)
    {
        // The lambdas copy `fill`, because the tool keeps the factory and may call it after this
        // function's argument is gone. `made` is set only when the factory runs, so the result can
        // be null and the tests assert it first.
        activateRecording([this, fill](RecordingTool* tool) {
            tool->makeGizmo = [this, fill]() -> ViewportLayer* {
                auto* layer = new NotedLayer(&log, &layerDeletions);
                fill(layer);
                made = layer;
                return layer;
            };
        });
        settle();
        return made;
    }
    // Adding the gizmo to a layer hands it over: the layer deletes it unless removeGizmo takes it
    // out first.
    NotedGizmo* gizmo(const QString& name, const point_d& at)
    {
        auto* g = new NotedGizmo(name, &log, &gizmoDeletions);
        g->setPosition(at);
        return g;
    }
    // The viewport pixel of a point of gizmo-layer space.
    QPoint pixel(const point_d& p) const
    {
        // Tests place gizmos in layer coordinates while mouse events need viewport pixels.
        // Rounding to the nearest pixel keeps the point within half a pixel of the wanted place.
        const point_d v = made->gizmoLayerTransform().map(p);
        return QPoint(int(std::lround(v.x)), int(std::lround(v.y)));
    }
    void pressAt(const QPoint& p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::mousePress(canvas.get(), Qt::LeftButton, m, p);
    }
    void dragTo(const QPoint& p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // The real pointer is moved too, so code that asks QCursor for the position agrees with
        // the event.
        QCursor::setPos(canvas->mapToGlobal(p));
        // Built by hand so that the left button counts as held and modifiers can be given. In a Qt
        // move event the changed button is NoButton, and the held ones are in the next argument.
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(canvas->mapToGlobal(p)), Qt::NoButton,
                         Qt::LeftButton, m);
        QApplication::sendEvent(canvas.get(), &move);
    }
    void releaseAt(const QPoint& p) { QTest::mouseRelease(canvas.get(), Qt::LeftButton, Qt::NoModifier, p); }
    void hoverAt(const QPoint& p) { moveTo(p.x(), p.y()); }

    QStringList log;
    int layerDeletions = 0;
    int gizmoDeletions = 0;
    // Becomes null when the layer is deleted, so the closing test can check that without touching
    // freed memory.
    QPointer<NotedLayer> made;
};

TEST_F(GizmoCanvas, TheGizmoOnTopTakesThePressAndOneAddedAtTheBottomIsHitLast)
{
    NotedLayer* layer = showLayer([this](NotedLayer* l) {
        // All three gizmos lie on the same spot, so only their order decides. A and B are appended
        // and C goes to the front, which gives the list C, A, B. Hits are tried from the end, so B
        // is on top.
        l->addGizmo(gizmo("A", point_d(400, 250)));
        l->addGizmo(gizmo("B", point_d(400, 250)));
        l->addGizmo(gizmo("C", point_d(400, 250)), GizmoLayer::AtBottom);
    });
    ASSERT_TRUE(layer);
    EXPECT_EQ(controller()->findLayerByType(GizmoLayer::TypeName), layer);
    ASSERT_EQ(layer->gizmos().size(), 3);
    EXPECT_EQ(layer->gizmos().first()->tooltip(), QStringLiteral("C tip"));
    EXPECT_EQ(layer->gizmos().last()->tooltip(), QStringLiteral("B tip"));

    const QPoint at = pixel(point_d(400, 250));
    pressAt(at);
    // The layer's two hooks run before the gizmo sees its own press.
    EXPECT_EQ(log, (QStringList {"began:B tip", "pressed:B tip", "B:press"}));
    EXPECT_TRUE(layer->interactionInProgress());
    EXPECT_TRUE(core::controller()->isPreview());
    releaseAt(at);
    EXPECT_FALSE(layer->interactionInProgress());
    EXPECT_FALSE(core::controller()->isPreview());

    // With the top one gone, the middle one takes it before the bottom one.
    ToolGizmo* b = layer->gizmos().last();
    // Removing a gizmo gives it back to the caller, who must then delete it.
    layer->removeGizmo(b);
    delete b;
    log.clear();
    pressAt(at);
    EXPECT_EQ(log.mid(0, 2), (QStringList {"began:A tip", "pressed:A tip"}));
    releaseAt(at);
}

TEST_F(GizmoCanvas, AMissCallsFinishedOncePerGizmoTriedAndAReleaseAlwaysCloses)
{
    NotedLayer* layer = showLayer([this](NotedLayer* l) {
        l->addGizmo(gizmo("A", point_d(100, 100)));
        l->addGizmo(gizmo("B", point_d(300, 100)));
        NotedGizmo* passive = gizmo("P", point_d(500, 100));
        // A gizmo that is not interactive is skipped, so of the three only A and B are tried.
        passive->setIsInteractive(false);
        l->addGizmo(passive);
    });
    ASSERT_TRUE(layer);
    const QPoint far = pixel(point_d(900, 450));
    const point_i away(far.x(), far.y());
    ViewportMouseEvent press(QEvent::MouseButtonPress, away, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The event goes straight to the layer, past the canvas. It hits nothing and answers 0, and
    // interactionFinished runs once for A and once for B, giving 2.
    EXPECT_EQ(layer->mousePressEvent(&press), 0);
    EXPECT_EQ(layer->finished, 2);
    EXPECT_FALSE(layer->interactionInProgress());

    CreateToolFeedback(QStringLiteral("shown"));
    // Preview and a feedback window are switched on by hand, as if an interaction had left them,
    // and the counter is reset so that only the release is counted.
    core::controller()->startPreview();
    layer->finished = 0;
    ViewportMouseEvent release(QEvent::MouseButtonRelease, away, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // A release with no pressed gizmo still answers 2, finishes once and ends the preview. It must
    // not report a modification, because nothing was dragged.
    EXPECT_EQ(layer->mouseReleaseEvent(&release), 2);
    EXPECT_EQ(layer->finished, 1);
    EXPECT_FALSE(core::controller()->isPreview());
    EXPECT_EQ(layer->modified, 0);
}

TEST_F(GizmoCanvas, ADragReachesThePressedGizmoOffItsShapeAndRedrawsTheAreaAfterSixtyMilliseconds)
{
    NotedLayer* layer = showLayer([this](NotedLayer* l) { l->addGizmo(gizmo("A", point_d(400, 250))); });
    ASSERT_TRUE(layer);
    const QPoint at = pixel(point_d(400, 250));
    // The interval is static and therefore shared by all layers. Restoring it in a destructor also
    // works when a failed ASSERT leaves the test early.
    struct RestoreInterval
    {
        const qint64 was = GizmoLayer::dragRedrawIntervalMs;
        ~RestoreInterval() { GizmoLayer::dragRedrawIntervalMs = was; }
    } restore;
    EXPECT_EQ(restore.was, 60);
    pressAt(at);
    // Redraws caused by the press are dropped, so what is found later comes from the drags.
    layer->redraws.rects.clear();
    const bounds_i area = layer->bounds();
    // The area asked for is the layer's bounds with 4 pixels added on each side: an edge from 100
    // to 120 becomes 96 to 124.
    const bounds_i grown(area.x1 - 4, area.y1 - 4, area.x2 + 4, area.y2 + 4);

    // Still within the interval of the press.
    GizmoLayer::dragRedrawIntervalMs = 3600 * 1000;
    // The target is far outside the 20 by 20 square. The gizmo must get the move all the same,
    // because a drag belongs to the gizmo that was pressed and not to what lies under the pointer.
    dragTo(at + QPoint(120, 80));
    EXPECT_TRUE(log.contains(QStringLiteral("A:move")));
    EXPECT_FALSE(layer->redraws.rects.contains(grown)) << "the area was redrawn within the interval of the press";

    // Past it: any time since the press counts.
    GizmoLayer::dragRedrawIntervalMs = -1;
    dragTo(at + QPoint(121, 80));
    EXPECT_TRUE(layer->redraws.rects.contains(grown));
    EXPECT_EQ(log.count(QStringLiteral("A:move")), 2);
    releaseAt(at + QPoint(121, 80));
    EXPECT_EQ(log.last(), QStringLiteral("A:release"));
    ASSERT_EQ(layer->gizmos().size(), 1);
    // Released off the shape: back to the colour at rest.
    EXPECT_EQ(layer->gizmos().first()->paintColor(), layer->gizmos().first()->defaultColor());
}

TEST_F(GizmoCanvas, HoverFromOneGizmoOntoAnotherLeavesEntersAndShowsTheTooltip)
{
    NotedLayer* layer = showLayer([this](NotedLayer* l) {
        l->addGizmo(gizmo("A", point_d(300, 250)));
        l->addGizmo(gizmo("B", point_d(340, 250)));
    });
    ASSERT_TRUE(layer);
    hoverAt(pixel(point_d(300, 250)));
    hoverAt(pixel(point_d(340, 250)));
    // The old gizmo is left before the new one is entered, so two gizmos are never shown as
    // hovered at once.
    EXPECT_EQ(log, (QStringList {"A:enter", "A:leave", "B:enter"}));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("B tip"));
    EXPECT_EQ(layer->gizmos().last()->paintColor(), layer->gizmos().last()->hoverColor());

    // The layer gets the leave event directly. It must end the hover on B and take its tooltip
    // down.
    ViewportMouseEvent leave(QEvent::Leave, point_i(0, 0), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    layer->hoverLeaveEvent(&leave);
    EXPECT_EQ(log.last(), QStringLiteral("B:leave"));
    // Qt hides a tooltip on a short timer.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
}

TEST_F(GizmoCanvas, RemovingTheHoveredOrPressedGizmoLeavesNothingPointingAtIt)
{
    NotedLayer* layer = showLayer([this](NotedLayer* l) {
        l->addGizmo(gizmo("A", point_d(300, 250)));
        l->addGizmo(gizmo("B", point_d(500, 250)));
    });
    ASSERT_TRUE(layer);
    hoverAt(pixel(point_d(300, 250)));
    ToolGizmo* a = layer->gizmos().first();
    layer->removeGizmo(a);
    delete a;
    // An empty spot comes first, then B. A layer that still remembered the deleted A would try to
    // send it a leave on one of these moves.
    hoverAt(pixel(point_d(400, 250)));
    hoverAt(pixel(point_d(500, 250)));
    EXPECT_EQ(log.last(), QStringLiteral("B:enter"));

    const QPoint at = pixel(point_d(500, 250));
    pressAt(at);
    // A is gone by now, so B is the first and only gizmo. It is removed between press and release,
    // and the drag and release that follow must reach nobody.
    ToolGizmo* b = layer->gizmos().first();
    layer->removeGizmo(b);
    delete b;
    log.clear();
    dragTo(at + QPoint(30, 0));
    releaseAt(at + QPoint(30, 0));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(layer->gizmos().isEmpty());
}

TEST_F(GizmoCanvas, ZoomingTwiceHalvesTheInvertedScaleAndKeepsHandlesTheirSizeOnScreen)
{
    NotedLayer* layer = showLayer([this](NotedLayer* l) { l->addGizmo(gizmo("A", point_d(500, 250))); });
    ASSERT_TRUE(layer);
    const double before = layer->invertedScale();
    const bounds_i onScreen = layer->bounds();
    controller()->setScale(controller()->scale() * 2.0);
    settle();
    // The inverted scale is the reciprocal of the zoom, so doubling the zoom halves it: 1 would
    // become 0.5. Gizmos are drawn through it, which cancels the zoom and keeps their size in
    // pixels.
    EXPECT_NEAR(layer->invertedScale(), before / 2.0, 1e-9);
    // The bounds are whole pixels, so both edges may round differently at the new zoom; hence the
    // tolerance of 2.
    EXPECT_NEAR(layer->bounds().width(), onScreen.width(), 2);
    EXPECT_NEAR(layer->bounds().height(), onScreen.height(), 2);
}

TEST_F(GizmoCanvas, ClosingTheViewportWithTheToolActiveDeletesTheLayerAndEachGizmoOnce)
{
    NotedLayer* layer = showLayer([this](NotedLayer* l) {
        l->addGizmo(gizmo("A", point_d(300, 250)));
        l->addGizmo(gizmo("B", point_d(500, 250)));
    });
    ASSERT_TRUE(layer);
    // Hovering first makes the layer hold a reference to A while it is being torn down.
    hoverAt(pixel(point_d(300, 250)));
    canvas.reset();
    settle();
    // One layer and two gizmos: a higher count would mean a double deletion, a lower one a leak.
    EXPECT_EQ(layerDeletions, 1);
    EXPECT_EQ(gizmoDeletions, 2);
    EXPECT_FALSE(made);
}

// ---- Classes on their own ---------------------------------------------------

TEST(GizmoLayerAlone, BeforeAnyTransformTheInvertedScaleIsOneAndTransformsAreIdentity)
{
    GizmoLayer layer;
    EXPECT_EQ(layer.invertedScale(), 1.0);
    EXPECT_TRUE(layer.invertedTransform().is_identity());
    EXPECT_TRUE(layer.scaleTransform().is_identity());
    // Without gizmos the bounds are invalid, which is not the same as the zero rectangle in the
    // next test.
    EXPECT_FALSE(layer.bounds().isValid());
    EXPECT_EQ(layer.category(), 8);
    EXPECT_TRUE(layer.isInteractive());
    EXPECT_TRUE(layer.isHidden());
}

TEST(GizmoLayerAlone, GizmosWithInvalidRectanglesGiveTheOriginAsBounds)
{
    GizmoLayer layer;
    // A plain ToolGizmo has no rectangle of its own. With nothing valid to unite, the update must
    // fall back to zeros instead of leaving extreme values in the bounds.
    layer.addGizmo(new ToolGizmo);
    layer.updateAllGizmos();
    EXPECT_EQ(layer.bounds().x1, 0);
    EXPECT_EQ(layer.bounds().x2, 0);
    EXPECT_EQ(layer.bounds().y2, 0);
}

TEST(TransformValue, PivotSkewResetAndRotationFollowTheRules)
{
    Transform t;
    t.setTranslation(point_d(5, 7));
    t.setRotation(30);
    const trans_affine before = t.xform();
    // The pivot is only stored. The matrix takes it up when another setter rebuilds it, and here
    // setSkew does that although the skew itself has no part in the matrix.
    t.setPivot(point_d(10, 10));
    EXPECT_EQ(t.xform(), before) << "the pivot alone does not rebuild";
    t.setSkew(point_d(3, 4));
    EXPECT_EQ(t.skew().x, 3.0);
    trans_affine withPivot = t.xform();
    EXPECT_NE(withPivot, before) << "the next setter takes the pivot up";
    t.setSkew(point_d(8, 9));
    EXPECT_EQ(t.xform(), withPivot) << "skew never changes the matrix";

    // The translation survives a reset: the origin maps to (5, 7) again, with the rotation about
    // the pivot no longer shifting it.
    t.reset();
    EXPECT_EQ(t.mapped(point_d(0, 0)).x, 5.0);
    EXPECT_EQ(t.mapped(point_d(0, 0)).y, 7.0);

    Transform r;
    r.setRotation(90);
    EXPECT_EQ(r.rotationRadians(), 1.5707963267948966);
    r.setScale(point_d(2, 3));
    r.setPivot(point_d(1, 1));
    // Needed because setPivot, the last setter called, does not rebuild the matrix.
    r.rebuildTransform();
    // x' = sx·c·(x - px) - sy·s·(y - py) + px; y' = sx·s·(x - px) + sy·c·(y - py) + py
    const point_d p = r.mapped(point_d(2, 1));
    EXPECT_NEAR(p.x, 1.0, 1e-12);
    EXPECT_NEAR(p.y, 3.0, 1e-12);
    // rotate adds to the current angle, in degrees: 90 + 90 = 180.
    r.rotate(90);
    EXPECT_NEAR(r.rotation(), 180.0, 1e-12);
}

TEST(ToolGizmoAlone, OffsetScalesWithTheLayerAndChildrenFollowTheirParent)
{
    GizmoLayer layer;
    layer.updateSceneTransform(trans_affine::scaling(2.0), 2.0);
    EXPECT_EQ(layer.invertedScale(), 0.5);

    auto* g = new ToolGizmo;
    g->setOffset(point_d(10, 0));
    EXPECT_EQ(g->globalTransform().map(point_d(0, 0)).x, 0.0) << "no layer, no offset";
    layer.addGizmo(g);
    // The offset is multiplied by the layer's inverted scale: 10 * 0.5 = 5 in layer units, which
    // the zoom of 2 turns back into 10 pixels on screen.
    EXPECT_EQ(g->globalTransform().map(point_d(0, 0)).x, 5.0);

    ToolGizmo parent;
    ToolGizmo child;
    parent.setPosition(point_d(10, 0));
    child.setPosition(point_d(3, 0));
    child.setParentGizmo(&parent);
    const point_d mapped = child.globalTransform().map(point_d(0, 0));
    // The child's position is relative to its parent, so 3 + 10 = 13.
    EXPECT_EQ(mapped.x, 13.0);
    EXPECT_EQ(mapped.y, 0.0);

    ToolGizmo turned;
    turned.setRotation(1.0);
    EXPECT_EQ(turned.rotation(), 1.0) << "gizmos take radians";
}

// A constraint mode and the scene position expected for the one drag that the test makes.
struct ConstrainCase
{
    int mode;
    double x;
    double y;
};

class ShiftConstraint : public ::testing::TestWithParam<ConstrainCase>
{
};

TEST_P(ShiftConstraint, ModeZeroHoldsTheDragToFortyFiveDegrees)
{
    GizmoLayer layer;
    auto* g = new RectangleGizmo;
    // Snapping is turned off so that the Shift constraint alone can change the position.
    g->setUseViewportSnap(false);
    g->setConstrainMode(ToolGizmo::ConstrainMode(GetParam().mode));
    layer.addGizmo(g);
    // The layer was given no transform, so viewport pixels and layer units coincide and the
    // pointer stands at (10, 9) in both.
    ViewportMouseEvent move(QEvent::MouseMove, point_i(10, 9), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    GizmoMouseEvent e(g, &move, point_d(0, 0), point_d(0, 0), true);
    EXPECT_NEAR(e.scenePosition().x, GetParam().x, 1e-9);
    EXPECT_NEAR(e.scenePosition().y, GetParam().y, 1e-9);
    // The total delta is not constrained: it stays at the pointer's own 10 in both modes.
    EXPECT_EQ(e.deltaTotal().x, 10.0);
}

// From the press at (0, 0), the drag to (10, 9) points at about 42 degrees, so mode 0 projects it
// onto the 45 degree diagonal: (10 + 9) / 2 = 9.5 for both coordinates. Mode 1 leaves it at (10,
// 9).
INSTANTIATE_TEST_SUITE_P(Modes, ShiftConstraint,
                         ::testing::Values(ConstrainCase {0, 9.5, 9.5}, ConstrainCase {1, 10.0, 9.0}));

TEST(ToolGizmoAlone, ReleaseOffTheGizmoLeavesTheDefaultColourOnItTheHoverColour)
{
    GizmoLayer layer;
    auto* g = new RectangleGizmo;
    g->setRect(bounds_d(-5, -5, 5, 5));
    // Three different colours, so each state can be recognised from paintColor alone.
    g->setDefaultColor(Qt::white);
    g->setHoverColor(Qt::yellow);
    g->setHighlightColor(Qt::red);
    layer.addGizmo(g);
    ViewportMouseEvent press(QEvent::MouseButtonPress, point_i(0, 0), Qt::LeftButton, Qt::LeftButton, {});
    GizmoMouseEvent down(g, &press, point_d(0, 0), point_d(0, 0), false);
    // The handlers are called directly, without the layer's hit test, so the gizmo itself must
    // decide from the event whether the release is on its shape.
    g->mousePressEvent(&down);
    EXPECT_EQ(g->paintColor(), QColor(Qt::red));
    ViewportMouseEvent off(QEvent::MouseButtonRelease, point_i(50, 0), Qt::LeftButton, Qt::NoButton, {});
    GizmoMouseEvent upOff(g, &off, point_d(0, 0), point_d(0, 0), false);
    // x = 50 lies outside the rectangle from -5 to 5, so the release answers false and the gizmo
    // returns to its colour at rest.
    EXPECT_FALSE(g->mouseReleaseEvent(&upOff));
    EXPECT_EQ(g->paintColor(), QColor(Qt::white));
    g->mousePressEvent(&down);
    ViewportMouseEvent on(QEvent::MouseButtonRelease, point_i(2, 1), Qt::LeftButton, Qt::NoButton, {});
    GizmoMouseEvent upOn(g, &on, point_d(0, 0), point_d(0, 0), false);
    // The point (2, 1) is inside the rectangle. The pointer is still over the gizmo, so the hover
    // colour follows the highlight.
    EXPECT_TRUE(g->mouseReleaseEvent(&upOn));
    EXPECT_EQ(g->paintColor(), QColor(Qt::yellow));
}

} // namespace gizmo_layer_test
} // namespace krel::test
