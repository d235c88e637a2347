// The layer tool's handles dragged on the canvas: where the pivot sits,
// what each handle measures (the deltas the overlay hands the tool) and
// what the tool writes; and the bounding transform layer's box.

#include "tests/plugins/standard/layer_tool_fixture.h"

#include "plugins/standard/tools/bounding_transform_layer.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/tools/tool_manager.h"

#include "studio/viewport/gizmo_shapes.h"

#include <cmath>
#include <vector>

namespace krel::test {
using namespace krel::standard;
namespace layer_tool_handles_test {

// Radians in one degree. The handle rotations and rotate deltas read below are in radians while
// the layer's rotation parameter is in degrees, so the tests multiply by this to go one way and
// divide by it to go the other.
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// Most tests call oneLayer first, which also hooks the overlay's performTransform signal; from
// then on a drag through dragHandle or dragFrom leaves its deltas in translates, scales and turns.
// A test then reads back() for the last delta reported and compares it with the layer's
// parameters. A test that builds its own scene without oneLayer records no deltas.
class LayerToolHandles : public LayerToolCanvas
{
protected:
    // One rectangle layer at the position, turned, selected, with the tool
    // active on a canvas at the scale.
    void oneLayer(double scale, const point_d& position, double degrees, const point_d& pivot = point_d(0, 0))
    {
        a = rectLayer(bounds_d(0, 0, 40, 20), QStringLiteral("A"));
        a->setParameterValue(Layer::PositionParameter, QVariant::fromValue(position));
        a->setParameterValue(Layer::RotationParameter, degrees);
        a->setParameterValue(Layer::AnchorParameter, QVariant::fromValue(pivot));
        ASSERT_TRUE(showCanvas(scale));
        ASSERT_TRUE(evaluated());
        tool = activateLayerTool();
        ASSERT_NE(tool, nullptr);
        // The selection comes after the tool is active and before the overlay is read; the one
        // tracked cache then shows that the overlay has followed the selection.
        select({a});
        o = overlay();
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(o->trackedCaches().size(), 1);
        // The overlay is the context object too, so the connection ends with it. The signal is the
        // moment to copy the deltas, as a later event may change what the overlay returns.
        QObject::connect(o, &LayerToolOverlay::performTransform, o, [this](LayerToolOverlay* overlay) {
            translates.push_back(overlay->translateDelta());
            scales.push_back(overlay->scaleDelta());
            turns.push_back(overlay->rotateDelta());
        });
    }

    // Drags the handle by `by` canvas pixels; `held` runs before release.
    void dragHandle(ToolGizmo* handle, const point_d& by, Qt::KeyboardModifiers mods = Qt::NoModifier,
                    const std::function<void()>& held = {})
    {
        // The handle is located anew for each drag, so a second drag finds it where the first one
        // left it.
        const QPoint from = handleAt(handle);
        dragFrom(from, by, mods, held);
    }
    // Takes the start as a pixel, for a handle that has to be grabbed at a chosen spot, such as
    // the ring.
    void dragFrom(const QPoint& from, const point_d& by, Qt::KeyboardModifiers mods = Qt::NoModifier,
                  const std::function<void()>& held = {})
    {
        // The press carries no modifier even when mods is given; only the moves and the release
        // do.
        press(from);
        // Four moves, each measured from the start and rounded by itself, so rounding errors do
        // not add up. A distance of 37 goes 9, 19, 28, 37.
        for (int step = 1; step <= 4; ++step)
            moveTo(from + QPoint(int(std::lround(by.x * step / 4)), int(std::lround(by.y * step / 4))),
                   Qt::LeftButton, mods);
        // The button is still down here, so the callback sees the state during the gesture, after
        // the last move.
        if (held)
            held();
        // The release uses the same rounded point as the fourth move, so it adds no travel of its
        // own.
        release(from + QPoint(int(std::lround(by.x)), int(std::lround(by.y))), mods);
    }

    Layer* a = nullptr;
    LayerTool* tool = nullptr;
    LayerToolOverlay* o = nullptr;
    // The three vectors grow together, one entry for each signal. Tests with a second drag clear
    // the one they read, so that back() cannot be left over from the first.
    std::vector<point_d> translates;
    std::vector<point_d> scales;
    std::vector<double> turns;
};

TEST_F(LayerToolHandles, ThePivotSitsOnTheLayerPivotOrItsCentreTurnedWithIt)
{
    // Position, turn and anchor all differ from zero, so an overlay that ignored the layer's
    // transform would not reach the expected point by chance.
    oneLayer(1.0, point_d(100, 80), 30.0, point_d(10, 5));
    LayerCache* cache = cacheOf(a);
    ASSERT_NE(cache, nullptr);
    // The anchor is given in the layer's own coordinates; the cache's global transform carries it
    // into the scene, where the overlay reports its pivot.
    const point_d expected = cache->globalLayerTransform().map(point_d(10, 5));
    EXPECT_NEAR(o->pivot().x, expected.x, 1e-9);
    EXPECT_NEAR(o->pivot().y, expected.y, 1e-9);
    EXPECT_NEAR(o->pivotHandle()->rotation(), 30.0 * kDegree, 1e-9);
    for (ToolGizmo* g : o->gizmos())
        EXPECT_TRUE(g->visible());

    // The parameter holds an index: 1 is the centre space checked below, 0 the default pivot
    // space.
    tool->setParameterValue(LayerTool::CoordinateParameter, 1);
    settle();
    EXPECT_EQ(o->coordinateSpace(), LayerTool::CenterSpace);
    // The centre is taken from the upright box around the turned layer. The handle still keeps the
    // layer's 30 degrees, so the space changes where the handles sit but not how they are turned.
    const bounds_d b = cache->globalFamilyBounds(controller()->sceneChannel());
    EXPECT_NEAR(o->pivot().x, (b.x1 + b.x2) / 2, 1e-9);
    EXPECT_NEAR(o->pivot().y, (b.y1 + b.y2) / 2, 1e-9);
    EXPECT_NEAR(o->pivotHandle()->rotation(), 30.0 * kDegree, 1e-9);

    // An empty selection hides every handle.
    core::selection()->clearSelection();
    settle();
    EXPECT_TRUE(o->trackedCaches().isEmpty());
    for (ToolGizmo* g : o->gizmos())
        EXPECT_FALSE(g->visible());
}

// A drawn shape keeps its layer at the origin and its geometry in its
// node: clicked on the canvas, the layer is selected and the handles sit
// on the layer's pivot, the scene origin, in the "Pivot" space, and around
// the shape, on its centre, in the "Center" space.
TEST_F(LayerToolHandles, ALayerAtTheOriginDrawnElsewhereHasItsPivotAtTheOriginOrItsCentre)
{
    // Only the geometry is placed, not the layer, whose position stays at zero. The centre of the
    // rectangle is ((200 + 260) / 2, (150 + 190) / 2) = (230, 170), the point clicked and expected
    // below.
    a = rectLayer(bounds_d(200, 150, 260, 190), QStringLiteral("Drawn"));
    ASSERT_TRUE(showCanvas(1.0));
    ASSERT_TRUE(evaluated());
    tool = activateLayerTool();
    ASSERT_NE(tool, nullptr);
    click(at(point_d(230, 170)));
    o = overlay();
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->trackedCaches().size(), 1);
    EXPECT_EQ(o->trackedCaches().first()->layerNode(), a);
    EXPECT_NEAR(o->pivot().x, 0.0, 1e-9);
    EXPECT_NEAR(o->pivot().y, 0.0, 1e-9);

    tool->setParameterValue(LayerTool::CoordinateParameter, 1);
    settle();
    EXPECT_NEAR(o->pivot().x, 230.0, 1.0);
    EXPECT_NEAR(o->pivot().y, 170.0, 1.0);
    // The handle has to be found at the very pixel that the reported pivot maps to, so the number
    // and the place on the canvas agree.
    EXPECT_EQ(handleAt(o->pivotHandle()), at(o->pivot()));
}

TEST_F(LayerToolHandles, MoveXTravelsAlongTheTurnedAxisInSceneUnits)
{
    // At scale 2 a drag of 50 pixels is 25 scene units, which is why the expected deltas use 25.
    oneLayer(2.0, point_d(100, 80), 30.0);
    const point_d axis(std::cos(30 * kDegree), std::sin(30 * kDegree));
    const int steps = undo()->index();
    // The drag of (43.3, 25) rounds to (43, 25) pixels, or (21.5, 12.5) units. Projected on the
    // axis that is about 24.87 units instead of 25, well inside the tolerance of 0.3.
    dragHandle(o->moveXHandle(), point_d(50 * axis.x, 50 * axis.y));
    ASSERT_FALSE(translates.empty());
    // The rounding of the pointer to whole pixels leaves a little off-axis.
    EXPECT_NEAR(translates.back().x, 25 * axis.x, 0.3);
    EXPECT_NEAR(translates.back().y, 25 * axis.y, 0.3);
    EXPECT_NEAR(positionOf(a).x, 100 + 25 * axis.x, 0.3);
    EXPECT_NEAR(positionOf(a).y, 80 + 25 * axis.y, 0.3);
    EXPECT_NEAR(rotationOf(a), 30.0, 1e-6);
    // The press, four moves and release together make a single undo step.
    EXPECT_EQ(undo()->index(), steps + 1);
    expectNothingOpen({a});
    ASSERT_TRUE(evaluated());

    // At right angles to the axis the handle measures nothing.
    const point_d before = positionOf(a);
    translates.clear();
    // The axis turned by 90 degrees: (-20, 34.6) rounds to (-20, 35) pixels, whose share along the
    // axis is about 0.18 pixels, or 0.09 units.
    dragHandle(o->moveXHandle(), point_d(-40 * axis.y, 40 * axis.x));
    ASSERT_FALSE(translates.empty());
    EXPECT_NEAR(translates.back().x, 0.0, 0.3);
    EXPECT_NEAR(translates.back().y, 0.0, 0.3);
    EXPECT_NEAR(positionOf(a).x, before.x, 0.3);
    EXPECT_NEAR(positionOf(a).y, before.y, 0.3);
}

TEST_F(LayerToolHandles, ScaleHandlesGiveTheirFactors)
{
    oneLayer(1.0, point_d(100, 80), 0.0);
    // A drag of 100 pixels along x gives the factor 2, and the untouched y keeps 1. The layer's
    // scale is in percent, so it goes from 100 to 200.
    dragHandle(o->scaleXHandle(), point_d(100, 0));
    ASSERT_FALSE(scales.empty());
    EXPECT_NEAR(scales.back().x, 2.0, 1e-9);
    EXPECT_NEAR(scales.back().y, 1.0, 1e-9);
    EXPECT_NEAR(scaleOf(a).x, 200.0, 1e-6);
    EXPECT_NEAR(scaleOf(a).y, 100.0, 1e-6);
    // The scene is evaluated again so that the next drag starts from the scaled layer.
    ASSERT_TRUE(evaluated());

    scales.clear();
    dragHandle(o->uniformScaleHandle(), point_d(30, 30));
    ASSERT_FALSE(scales.empty());
    // Both axes get the same factor, 1 + sqrt(0.5). It multiplies the scale the first drag left,
    // giving about 341.4 and 170.7 percent, so the ratio of 2 to 1 is kept.
    EXPECT_NEAR(scales.back().x, 1.70710678, 1e-6);
    EXPECT_NEAR(scales.back().y, 1.70710678, 1e-6);
    EXPECT_NEAR(scaleOf(a).x, 200.0 * 1.70710678, 1e-3);
    EXPECT_NEAR(scaleOf(a).y, 100.0 * 1.70710678, 1e-3);
    expectNothingOpen({a});
}

TEST_F(LayerToolHandles, AScaleDragToZeroWritesNoNaN)
{
    oneLayer(1.0, point_d(150, 80), 0.0);
    // The opposite of the 100 pixels that doubled the scale above, so the plain factor would be
    // exactly 0 and the resulting transform could not be inverted.
    dragHandle(o->scaleXHandle(), point_d(-100, 0));
    ASSERT_FALSE(scales.empty());
    EXPECT_EQ(scales.back().x, 1e-6) << "a factor of 0 becomes 1e-6";
    EXPECT_TRUE(std::isfinite(scaleOf(a).x) && std::isfinite(scaleOf(a).y));
    // The scale has to stay above zero: 100 percent times 1e-6 is still about 0.0001.
    EXPECT_GT(scaleOf(a).x, 0.0);
    EXPECT_TRUE(std::isfinite(positionOf(a).x) && std::isfinite(positionOf(a).y));
    EXPECT_TRUE(std::isfinite(rotationOf(a)));
    expectNothingOpen({a});
}

TEST_F(LayerToolHandles, AShiftRotationTurnsInFifteenDegreeStepsShowingOnlyPivotAndRing)
{
    oneLayer(1.0, point_d(150, 120), 0.0);
    // The middle of the ring's arc, found by asking the overlay.
    const point_d pivot = o->pivot();
    std::vector<point_d> hits;
    // Probes 120 points, one every 3 degrees, on a circle of radius 80 around the pivot, and keeps
    // those where the overlay names the ring as the handle hit.
    for (int deg = -180; deg < 180; deg += 3) {
        const point_d p(pivot.x + 80 * std::cos(deg * kDegree), pivot.y + 80 * std::sin(deg * kDegree));
        if (o->gizmoAt(p) == o->rotateHandle())
            hits.push_back(p);
    }
    ASSERT_FALSE(hits.empty());
    // The hits are in order of angle, so the middle one lies away from both ends of the arc, where
    // a rounded pixel might miss the ring. This holds while the arc does not cross 180 degrees,
    // where the probing starts.
    const point_d onRing = hits[hits.size() / 2];
    const int steps = undo()->index();
    QList<ToolGizmo*> shown;
    // Along a vertical line, which the Shift constraint of the pointer
    // keeps.
    dragFrom(at(onRing), point_d(0, 37), Qt::ShiftModifier, [&] {
        // Collected while the button is held, because the other handles are visible again once it
        // is released.
        for (ToolGizmo* g : o->gizmos())
            if (g->visible())
                shown.append(g);
    });
    EXPECT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown.contains(o->pivotHandle()));
    EXPECT_TRUE(shown.contains(o->rotateHandle()));
    ASSERT_FALSE(turns.empty());
    const double degrees = turns.back() / kDegree;
    // Zero is a multiple of 15 as well, so without this check a drag that turned nothing would
    // pass the next one.
    EXPECT_NE(std::lround(degrees), 0);
    // The remainder is the signed distance to the nearest multiple, so a value just under 45 gives
    // almost 0, where fmod would give almost 15.
    EXPECT_NEAR(std::remainder(degrees, 15.0), 0.0, 1e-9);
    // The layer started at 0 degrees, so its rotation now equals the turn itself.
    EXPECT_NEAR(rotationOf(a), degrees, 1e-6);
    EXPECT_EQ(undo()->index(), steps + 1);
    for (ToolGizmo* g : o->gizmos())
        EXPECT_TRUE(g->visible()) << "all handles come back at release";
    expectNothingOpen({a});
}

TEST_F(LayerToolHandles, ThePivotHandleMovesOnlyThePivotWhichThenFollowsItsLayer)
{
    oneLayer(1.0, point_d(100, 80), 0.0);
    const point_d start = o->pivot();
    const int steps = undo()->index();
    dragHandle(o->pivotHandle(), point_d(20, 10));
    EXPECT_NEAR(o->pivot().x, start.x + 20, 1e-9);
    EXPECT_NEAR(o->pivot().y, start.y + 10, 1e-9);
    EXPECT_TRUE(o->pivotMoved());
    // The layer has to stay exactly where it was: this handle changes the overlay's pivot and not
    // the layer's parameters.
    EXPECT_EQ(positionOf(a), point_d(100, 80));
    EXPECT_EQ(undo()->index(), steps) << "placing the pivot records nothing";
    expectNothingOpen({a});

    // Moved by other means, the layer takes its placed pivot along.
    key(Qt::Key_Right, Qt::AltModifier);
    ASSERT_TRUE(evaluated());
    // The nudge with Alt moves the layer by 20, so the pivot is at its placed offset of 20 plus 20
    // more in x, and y is unchanged.
    EXPECT_NEAR(o->pivot().x, start.x + 40, 1e-9);
    EXPECT_NEAR(o->pivot().y, start.y + 10, 1e-9);

    // Reset puts it back on the layer.
    tool->setParameterValue(LayerTool::ResetParameter, true);
    settle();
    EXPECT_FALSE(o->pivotMoved());
    // Reset drops the placed offset of (20, 10) but not the nudge, so the pivot is 20 to the right
    // of its start and level with it.
    EXPECT_NEAR(o->pivot().x, start.x + 20, 1e-9);
    EXPECT_NEAR(o->pivot().y, start.y, 1e-9);
}

TEST_F(LayerToolHandles, SwitchingToolsMidGestureLeavesNothingOpen)
{
    oneLayer(1.0, point_d(100, 80), 0.0);
    // In the middle of a layer drag, then of a handle drag.
    for (bool handle : {false, true}) {
        // The previous pass ended in the gizmo tool, so the layer tool, the selection and the
        // overlay pointer have to be set up again.
        ASSERT_NE(activateLayerTool(), nullptr);
        select({a});
        o = overlay();
        ASSERT_NE(o, nullptr);
        // The point (120, 95) is inside the layer, which covers 100 to 140 by 80 to 100.
        const QPoint from = handle ? handleAt(o->scaleXHandle()) : at({120, 95});
        press(from);
        moveTo(from + QPoint(10, 10));
        // The switch happens with the button still down, so the layer tool has to close its
        // gesture without ever getting the release.
        core::tools()->activateTool(GizmoTool::TypeName);
        settle();
        expectNothingOpen({a});
        // The release now reaches a tool that saw no press, and must not open or record anything
        // either.
        release(from + QPoint(10, 10));
        expectNothingOpen({a});
    }
}

// ---- the bounding transform layer ------------------------------------------

class BoundingBox : public LayerToolCanvas
{
protected:
    void SetUp() override
    {
        LayerToolCanvas::SetUp();
        a = rectLayer(bounds_d(0, 0, 100, 100), QStringLiteral("A"));
        ASSERT_TRUE(showCanvas());
        ASSERT_TRUE(evaluated());
        box = new BoundingTransformLayer();
        // The box is added to the viewport by hand here, not by a tool, and its signals go
        // straight into the two vectors.
        controller()->addLayer(box, ViewportController::AboveCategory);
        QObject::connect(box, &BoundingTransformLayer::performTransform,
                         [this](const trans_affine& m) { performed.push_back(m); });
        QObject::connect(box, &BoundingTransformLayer::transformCompleted,
                         [this](const trans_affine& m) { completed.push_back(m); });
        settle();
    }
    void TearDown() override
    {
        // The viewport has to let go of the layer before it is deleted, and both must happen
        // before the base class takes down the canvas. The fixture owns the box, so it deletes it
        // itself.
        if (controller())
            controller()->removeLayer(box);
        delete box;
        LayerToolCanvas::TearDown();
    }
    QPoint pixelOf(ToolGizmo* g) const
    {
        // Two steps: the gizmo's own origin goes through its global transform into the scene, then
        // through the scene transform to canvas pixels.
        const point_d v = box->sceneTransform().map(g->globalTransform().map(point_d(0, 0)));
        return QPoint(int(std::lround(v.x)), int(std::lround(v.y)));
    }
    void dragGizmo(ToolGizmo* g, const QPoint& by, const std::function<void()>& held = {})
    {
        const QPoint from = pixelOf(g);
        press(from);
        // Each move is measured from the press point, and the fourth lands exactly on the release
        // point.
        for (int step = 1; step <= 4; ++step)
            moveTo(from + by * step / 4);
        if (held)
            held();
        release(from + by);
    }

    Layer* a = nullptr;
    BoundingTransformLayer* box = nullptr;
    std::vector<trans_affine> performed;
    std::vector<trans_affine> completed;
};

TEST_F(BoundingBox, AnEmptySelectionHidesEveryHandle)
{
    // The tests call resetBoundingBox after each change of selection, so the box is taken from the
    // selection of that moment.
    box->resetBoundingBox();
    for (ToolGizmo* g : box->gizmos())
        EXPECT_FALSE(g->visible());
    select({a});
    box->resetBoundingBox();
    for (ToolGizmo* g : box->gizmos())
        EXPECT_TRUE(g->visible());
}

TEST_F(BoundingBox, TheRightEdgeScalesXAboutTheMinimumCorner)
{
    select({a});
    box->resetBoundingBox();
    ASSERT_EQ(box->startBounds(), bounds_d(0, 0, 100, 100));
    // The right edge goes from 100 to 150 while the left stays at 0, so x is scaled by 1.5: 0 maps
    // to 0 and 100 to 150, with y left alone.
    dragGizmo(box->rightEdge(), QPoint(50, 0));
    ASSERT_FALSE(performed.empty());
    const trans_affine m = performed.back();
    EXPECT_NEAR(m.map(point_d(0, 0)).x, 0.0, 1e-9);
    EXPECT_NEAR(m.map(point_d(0, 0)).y, 0.0, 1e-9);
    EXPECT_NEAR(m.map(point_d(100, 100)).x, 150.0, 1e-9);
    EXPECT_NEAR(m.map(point_d(100, 100)).y, 100.0, 1e-9);
    ASSERT_FALSE(completed.empty());
    // The matrix reported at release has to be the last one reported during the drag, so a
    // listener may apply either.
    EXPECT_TRUE(completed.back().is_equal(m));
    EXPECT_TRUE(box->lastCompletedTransform().is_equal(m));
}

TEST_F(BoundingBox, ACornerDraggedPastTheOppositeOneReSpansTheBounds)
{
    select({a});
    box->resetBoundingBox();
    // The corner starts at (100, 100) and ends at (-50, -30), beyond the fixed corner at (0, 0) on
    // both axes.
    dragGizmo(box->cornerX2Y2(), QPoint(-150, -130));
    EXPECT_EQ(box->currentBounds(), bounds_d(-50, -30, 0, 0));
    ASSERT_FALSE(performed.empty());
    const trans_affine m = performed.back();
    // The new sides are 50 and 30 against 100 before, giving 0.5 and 0.3. The factors stay
    // positive, so crossing over shrinks the content and does not mirror it.
    EXPECT_NEAR(m.sx, 0.5, 1e-9);
    EXPECT_NEAR(m.sy, 0.3, 1e-9);
    EXPECT_TRUE(std::isfinite(m.tx) && std::isfinite(m.ty));
}

TEST_F(BoundingBox, TheCentreMarkReportsNothingWhileItMoves)
{
    select({a});
    box->resetBoundingBox();
    const QPoint from = pixelOf(box->centreMark());
    press(from);
    // Counted after the press, so that anything the press itself reports is not taken for a move.
    const size_t atPress = performed.size();
    for (int step = 1; step <= 4; ++step)
        moveTo(from + QPoint(5, 3) * step);
    EXPECT_EQ(performed.size(), atPress) << "moves report nothing";
    release(from + QPoint(20, 12));
    EXPECT_EQ(completed.size(), 1u) << "the release reports";
    // The mark starts at the centre (50, 50) and travels by (20, 12).
    EXPECT_NEAR(box->centreMark()->position().x, 70.0, 1e-9);
    EXPECT_NEAR(box->centreMark()->position().y, 62.0, 1e-9);
}

TEST_F(BoundingBox, AZeroWidthSelectionReportsNoNaN)
{
    // Both x values are 200, so the width is 0 and a factor worked out as new width over old would
    // be 0 / 0.
    Layer* line = rectLayer(bounds_d(200, 0, 200, 100), QStringLiteral("Line"));
    ASSERT_TRUE(evaluated());
    select({line});
    box->resetBoundingBox();
    const bounds_d start = box->startBounds();
    ASSERT_EQ(start.x1, start.x2);
    // The bottom edge changes the height only, so the x factor has to come out as 1 although the
    // width gives no ratio.
    dragGizmo(box->bottomEdge(), QPoint(0, 50));
    ASSERT_FALSE(performed.empty());
    const trans_affine m = performed.back();
    for (double v : {m.sx, m.shy, m.shx, m.sy, m.tx, m.ty})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(m.sx, 1.0, 1e-9);
}

} // namespace layer_tool_handles_test
} // namespace krel::test
