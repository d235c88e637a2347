/*
 * Checks the redraw bookkeeping of a ViewportLayer, along with its events, parameters and text
 * description. A redraw request grows a pending rectangle and dispatches the union of that and
 * what was last painted; markClean() then turns the pending rectangle into the painted one. A
 * LayerEventRecorder listens to the layer and keeps the events for the tests to inspect. Because a
 * layer still dispatches while it is being destroyed, the recorder has to be declared before
 * whatever owns the layer.
 */
#include "viewport_test_support.h"

#include "studio/parameters/double_parameter.h"
#include "studio/parameters/event_code.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace krel {
namespace viewport_layer_test {

using test::LayerEventRecorder;
using test::RecordingLayer;

// The corners are swapped to the integer limits, so a union by minimum and maximum with another
// rectangle yields that other rectangle. The lower limit is written as a subtraction because
// 2147483648 does not fit a 32-bit int, and the minus sign is applied only after the literal is
// read.
const bounds_i kInvalid(2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1);

// Puts one layer in an 800 by 600 viewport and listens to it. The setup must leave nothing
// pending, since the tests compare exact rectangles from their first request on.
class LayerBookkeeping : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller.addLayer(layer, ViewportController::AboveCategory);
        test::resizeViewport(controller, 800, 600);
        layer->addEventListener(&recorder, "recorder");
        recorder.events.clear();
    }
    // Searches from the newest event back and skips other codes, so an enable or resize event in
    // between does not hide the last redraw request.
    bounds_i lastDispatched() const
    {
        for (auto it = recorder.events.rbegin(); it != recorder.events.rend(); ++it) {
            if (it->code == RedrawRequested)
                return it->rect;
        }
        // No test expects this rectangle, not even as the invalid one, so a missing redraw event
        // shows up as a mismatch.
        return bounds_i(-1, -1, -1, -1);
    }

    // Declared first: the controller deletes the layer, which still tells
    // its listeners.
    LayerEventRecorder recorder;
    QStringList log;
    ViewportController controller{nullptr};
    // SetUp() hands the layer to the controller, which deletes it; the fixture must not.
    RecordingLayer* layer = new RecordingLayer(&log, "L", 2, false, "krel.test.layer");
};

TEST_F(LayerBookkeeping, RequestsGrowThePendingRectangleInsideTheViewport)
{
    layer->requestRedraw(bounds_i(0, 0, 10, 10));
    layer->requestRedraw(bounds_i(20, 20, 30, 30));
    EXPECT_EQ(layer->pendingRect(), bounds_i(0, 0, 30, 30));
    EXPECT_EQ(lastDispatched(), bounds_i(0, 0, 30, 30));

    // A rectangle partly outside is clipped to the viewport.
    layer->requestRedraw(bounds_i(790, 590, 900, 700));
    // The request is cut to (790, 590, 800, 600), and its union with the pending (0, 0, 30, 30)
    // spans the whole viewport.
    EXPECT_EQ(layer->pendingRect(), bounds_i(0, 0, 800, 600));
}

TEST_F(LayerBookkeeping, APointOrTheInvalidRectangleAsksForTheWholeViewport)
{
    for (const bounds_i& r : {bounds_i(10, 10, 10, 10), kInvalid}) {
        // The first call moves the pending rectangle to the painted one, and the second replaces
        // that with the now invalid pending one. Without both, the second round could pass on the
        // full rectangle left by the first.
        layer->markClean();
        layer->markClean();
        layer->requestRedraw(r);
        EXPECT_EQ(layer->pendingRect(), bounds_i(0, 0, 800, 600));
        EXPECT_EQ(lastDispatched(), bounds_i(0, 0, 800, 600));
    }
}

// The request adds nothing after clipping, so the pending rectangle stays at (20, 20, 30, 30). The
// event still goes out, with the painted (0, 0, 10, 10) joined in.
TEST_F(LayerBookkeeping, ARectangleOutsideStillDispatchesThePaintedAndPendingUnion)
{
    layer->requestRedraw(bounds_i(0, 0, 10, 10));
    layer->markClean();
    layer->requestRedraw(bounds_i(20, 20, 30, 30));
    recorder.events.clear();
    layer->requestRedraw(bounds_i(1000, 1000, 1100, 1100));
    EXPECT_EQ(layer->pendingRect(), bounds_i(20, 20, 30, 30));
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events.front().rect, bounds_i(0, 0, 30, 30));
}

TEST_F(LayerBookkeeping, AfterMarkCleanTheNextRequestCoversWhatWasPaintedToo)
{
    layer->requestRedraw(bounds_i(0, 0, 10, 10));
    layer->markClean();
    EXPECT_EQ(layer->paintedRect(), bounds_i(0, 0, 10, 10));
    EXPECT_FALSE(layer->pendingRect().isValid());
    layer->requestRedraw(bounds_i(50, 50, 60, 60));
    // The old area is included so that what was painted there gets erased if the layer has moved
    // on.
    EXPECT_EQ(lastDispatched(), bounds_i(0, 0, 60, 60));
}

TEST_F(LayerBookkeeping, ClearLayerThenMarkCleanLeavesBothRectanglesInvalid)
{
    layer->requestRedraw(bounds_i(0, 0, 10, 10));
    layer->markClean();
    layer->requestRedraw(bounds_i(5, 5, 20, 20));
    // Clearing drops the pending (5, 5, 20, 20), so markClean() has only an invalid rectangle to
    // carry over, and the painted (0, 0, 10, 10) is lost as well.
    layer->clearLayer();
    layer->markClean();
    EXPECT_EQ(layer->paintedRect(), kInvalid);
    EXPECT_EQ(layer->pendingRect(), kInvalid);
}

TEST_F(LayerBookkeeping, DisablingANeverPaintedLayerRedrawsTheInvalidRectangle)
{
    QSignalSpy redraws(&controller, &ViewportController::redraw);
    QSignalSpy toggles(&controller, &ViewportController::layerEnableToggled);
    layer->setEnabled(false);
    ASSERT_EQ(redraws.count(), 1);
    // Nothing has been painted, yet the controller still emits one redraw. Receivers have to cope
    // with the invalid rectangle.
    EXPECT_EQ(redraws.first().first().value<bounds_i>(), kInvalid);
    EXPECT_EQ(toggles.count(), 1);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events.front().code, ViewportLayerEnabledChanged);

    // The same value again changes nothing, and a disabled layer asks for
    // no redraw.
    recorder.events.clear();
    layer->setEnabled(false);
    layer->requestRedraw(bounds_i(0, 0, 10, 10));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(redraws.count(), 1);

    // Enabling asks for the whole layer.
    layer->setEnabled(true);
    EXPECT_EQ(lastDispatched(), bounds_i(0, 0, 800, 600));
}

TEST_F(LayerBookkeeping, ResizeSendsThePackedSizeAndADisabledLayerStaysQuiet)
{
    layer->resize(size_i(640, 480));
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events.front().code, ViewportLayerResized);
    // The width sits in the low 32 bits and the height in the high ones: 480 * 4294967296 + 640 =
    // 2061584302720. The height is widened before the shift, as shifting a 32-bit int by 32 is
    // undefined.
    EXPECT_EQ(recorder.events.front().packed, quint64(640) | (quint64(480) << 32));

    recorder.events.clear();
    layer->setEnabled(false);
    // Disabling sends an event of its own, which must not be mistaken for one caused by the
    // resize.
    recorder.events.clear();
    layer->resize(size_i(10, 10));
    EXPECT_TRUE(recorder.events.empty());
}

// Counts calls of the resize hook, which can then be compared with the number of events
// dispatched.
class ResizeCounting : public ViewportLayer
{
public:
    using ViewportLayer::ViewportLayer;
    void viewportWasResized() override { ++resized; }
    int resized = 0;
};

TEST(LayerResize, ASceneSpaceLayerDispatchesWithoutViewportResizeHook)
{
    LayerEventRecorder recorder;
    ResizeCounting layer("krel.test.scene_space");
    layer.addEventListener(&recorder, "recorder");
    layer.setCoordinateSpace(ViewportLayer::SceneSpace);
    layer.resize(size_i(3, 4));
    EXPECT_EQ(layer.resized, 0);
    ASSERT_EQ(recorder.events.size(), 1u);
    layer.setCoordinateSpace(ViewportLayer::ViewportSpace);
    // The size is the same as before, so the hook runs because of the coordinate space and not
    // because of a changed size.
    layer.resize(size_i(3, 4));
    EXPECT_EQ(layer.resized, 1);
}

TEST(LayerSceneSpace, RequestsStayInSceneUnitsAndAPointAsksForTheSceneBounds)
{
    test::ShownScene shown(1000, 500);
    ViewportController controller(nullptr);
    auto* layer = new ViewportLayer("krel.test.scene_space");
    layer->setCoordinateSpace(ViewportLayer::SceneSpace);
    controller.addLayer(layer, ViewportController::AboveCategory);
    test::resizeViewport(controller, 800, 600);
    controller.setCache(shown.cache(), GraphAddress());

    // Reaches past both the viewport and the 1000 by 500 scene, yet is kept whole: the clipping
    // applied in viewport space does not happen here.
    layer->requestRedraw(bounds_i(-50, -50, 2000, 10));
    EXPECT_EQ(layer->pendingRect(), bounds_i(-50, -50, 2000, 10));
    layer->markClean();
    layer->markClean();
    // Valid in one direction only: nothing.
    layer->requestRedraw(bounds_i(0, 10, 20, 5));
    EXPECT_FALSE(layer->pendingRect().isValid());
    layer->requestRedraw(bounds_i(10, 10, 10, 10));
    EXPECT_EQ(layer->pendingRect(), bounds_i(0, 0, 1000, 500));
    EXPECT_EQ(layer->bounds(), bounds_i(0, 0, 1000, 500));
}

// A layer without a controller has no viewport to clip against or to ask for bounds, so it answers
// with invalid rectangles and dispatches nothing.
TEST(LayerOutsideViewport, RequestsAreDroppedAndQueriesAnswerInvalid)
{
    LayerEventRecorder recorder;
    ViewportLayer layer("krel.test.alone");
    layer.addEventListener(&recorder, "recorder");
    layer.requestRedraw(bounds_i(0, 0, 10, 10));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(layer.bounds(), kInvalid);
    EXPECT_EQ(layer.viewportBounds(), kInvalid);
    EXPECT_EQ(layer.visibleBounds(), kInvalid);
    EXPECT_FALSE(layer.sceneBounds().isValid());
    EXPECT_FALSE(layer.contains(point_i(0, 0)));
}

class UpdatedLayer : public ViewportLayer
{
public:
    using ViewportLayer::ViewportLayer;
    void parameterUpdated(unsigned int id, const QVariant& value) override { updates.append({id, value}); }
    QVector<QPair<unsigned int, QVariant>> updates;
};

// Both parameters carry id 7, and the layer keeps the first. It does not take ownership of the
// rejected one, which is why the test deletes it. A successful set gives one event and one hook
// call.
TEST(LayerParameters, SettingAValueDispatchesAndCallsTheHook)
{
    LayerEventRecorder recorder;
    UpdatedLayer layer("krel.test.parameters");
    auto* first = new DoubleParameter(7, 1.0, 0, 1, DataDecimal);
    auto* second = new DoubleParameter(7, 2.0, 0, 1, DataDecimal);
    layer.addParameter(first);
    layer.addParameter(second);
    delete second; // not taken: the first registration stays
    EXPECT_EQ(layer.parameter(7), first);
    EXPECT_EQ(first->model(), &layer);

    layer.addEventListener(&recorder, "recorder");
    EXPECT_TRUE(layer.setParameterValue(7, 3.0));
    EXPECT_EQ(layer.parameterValue(7).toDouble(), 3.0);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events.front().code, ParameterValueChanged);
    ASSERT_EQ(layer.updates.size(), 1);
    EXPECT_EQ(layer.updates.front().first, 7u);
    EXPECT_EQ(layer.parameterValues().value(7).toDouble(), 3.0);

    // Unknown ids and refused values report false and dispatch nothing.
    recorder.events.clear();
    EXPECT_FALSE(layer.setParameterValue(8, 1.0));
    // A locked parameter refuses the value, and the caller learns of it through the false result,
    // just as with the unknown id 8.
    first->setIsLocked(true);
    EXPECT_FALSE(layer.setParameterValue(7, 4.0));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(layer.parameterData(7, Parameter::AnimatableRole), QVariant(false));
}

TEST(LayerLifecycle, DestroyingDispatchesTheDeletionFirst)
{
    // The inner scope ends the layer's life while the recorder is still there to receive the
    // event.
    LayerEventRecorder recorder;
    {
        ViewportLayer layer("krel.test.dying");
        layer.addEventListener(&recorder, "recorder");
    }
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.front().code, ViewportLayerDeleted);
}

TEST(LayerDescription, ToStringPadsTheIdAndNamesTheFlags)
{
    ViewportLayer layer("krel.layer.grid");
    layer.setIsHidden(true);
    // The id has 15 characters, so 25 spaces fill the field to 40. The bounds are the integer
    // limits because this layer belongs to no controller.
    EXPECT_EQ(layer.toString(),
              QStringLiteral("[Layer] id: krel.layer.grid") + QString(25, ' ')
                  + QStringLiteral(" hidden: Yes bounds: ( Bounds x1: 2147483647 y1: 2147483647 x2: -2147483648 "
                                   "y2: -2147483648 )"));
    EXPECT_EQ(layer.category(), 2);
    EXPECT_FALSE(layer.isInteractive());
    EXPECT_EQ(layer.cursor(LightCursorStyle).shape(), Qt::ArrowCursor);
    EXPECT_EQ(QColor(layer.fillColor()).alpha(), 0);
}

} // namespace viewport_layer_test
} // namespace krel
