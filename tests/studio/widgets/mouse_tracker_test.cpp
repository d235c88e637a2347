// The mouse tracker: deltas from the cursor, scaled into the active
// viewport's scene units, jumps dropped, the end of a drag, tablet pacing.

#include "studio/viewport/viewport_controller.h"
#include "studio/widgets/mouse_tracker.h"
#include "widget_fixture.h"

#include <QSignalSpy>
#include <QTabletEvent>

namespace krel::test {
namespace mouse_tracker_test {

// Takes a MouseTracker through whole drags on a plain widget. startTracking() presses the button,
// creates the tracker and records its signals in deltas and ended; the test then moves the cursor
// and compares the recorded distances, and release() finishes the drag. Each delta is measured
// from the last position the tracker kept, so several tests check which skipped moves still shift
// that position. The tablet interval is a static of MouseTracker and is therefore shared by all
// tests.
class MouseTrackerTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        surface = show(new QWidget());
    }

    // Puts the shared interval back even when an assertion ended the test early, so the next test
    // starts from the default.
    void TearDown() override
    {
        MouseTracker::tabletIntervalMs = defaultTabletInterval;
        WidgetTest::TearDown();
    }

    // Read when the fixture is constructed, before the test body can change the static.
    const qint64 defaultTabletInterval = MouseTracker::tabletIntervalMs;

    // A tracker the way a drag field makes one: at the press.
    MouseTracker* startTracking(bool scale)
    {
        press(surface);
        auto* tracker = new MouseTracker(scale, true);
        // A second tracker in the same test sums from zero, while ended goes on counting across
        // trackers.
        deltas.clear();
        QObject::connect(tracker, &MouseTracker::positionChanged,
                         [this](QPointF delta, Qt::KeyboardModifiers) { deltas.append(delta); });
        QObject::connect(tracker, &MouseTracker::trackingEnded, [this] { ++ended; });
        return tracker;
    }

    // Adding up the deltas makes a check independent of how many reports a move arrives in.
    QPointF total() const
    {
        QPointF sum;
        for (const QPointF& d : deltas)
            sum += d;
        return sum;
    }

    QWidget* surface = nullptr;
    QVector<QPointF> deltas;
    int ended = 0;
};

TEST_F(MouseTrackerTest, AMoveIsReportedFromTheCursorInScreenPixelsWithoutAViewport)
{
    QPointer<MouseTracker> tracker = startTracking(true);
    moveBy(QPoint(10, 0));
    ASSERT_FALSE(deltas.isEmpty());
    EXPECT_EQ(deltas.first(), QPointF(10, 0));
    EXPECT_EQ(total(), QPointF(10, 0));
    release();
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(tracker.isNull()) << "the tracker deletes itself after the drag";
}

TEST_F(MouseTrackerTest, AViewportScalingByTwoHalvesTheDelta)
{
    ViewportController viewport(nullptr);
    // A scale of 2 turns 10 pixels into 10 / 2 = 5 units. The translation must not show, because a
    // distance has no origin.
    viewport.setTransform(trans_affine::scaling(2.0) * trans_affine::translation(40, 25));
    core().gui()->setActiveViewport(&viewport);
    startTracking(true);
    moveBy(QPoint(10, 0));
    EXPECT_EQ(total(), QPointF(5, 0));
    release();

    // Without scaling the same viewport changes nothing.
    startTracking(false);
    moveBy(QPoint(10, 0));
    EXPECT_EQ(total(), QPointF(10, 0));
    release();
    // The viewport is a local variable, so it is taken out of the gui before it goes out of scope.
    core().gui()->setActiveViewport(nullptr);
}

TEST_F(MouseTrackerTest, ScalingSwitchedOffMeasuresInPixelsFromTheCursorAsItIs)
{
    ViewportController viewport(nullptr);
    viewport.setTransform(trans_affine::scaling(2.0));
    core().gui()->setActiveViewport(&viewport);
    MouseTracker* tracker = startTracking(true);
    // Switched after the tracker took its start position: the 6 pixels must come out as 6, not as
    // 3 and not mixed with a start kept in scene units.
    tracker->scaleWithViewport(false);
    moveBy(QPoint(6, 0));
    EXPECT_EQ(total(), QPointF(6, 0));
    release();
    core().gui()->setActiveViewport(nullptr);
}

TEST_F(MouseTrackerTest, AJumpOf500IsDroppedButBecomesTheLastPosition)
{
    startTracking(false);
    moveBy(QPoint(500, 0));
    EXPECT_EQ(total(), QPointF(0, 0));
    // Measured from the old position this would be 497.
    moveBy(QPoint(-3, 0));
    EXPECT_EQ(total(), QPointF(-3, 0)) << "the next move is measured from the jump's end";
    moveBy(QPoint(499, 0));
    // The sum is -3 + 499 = 496.
    EXPECT_EQ(total(), QPointF(496, 0)) << "499 is still a movement";
    release();
}

TEST_F(MouseTrackerTest, ReleasingEscapeEndsTheDragAndPressingItDoesNot)
{
    QPointer<MouseTracker> tracker = startTracking(false);
    QTest::keyPress(surface, Qt::Key_Escape);
    EXPECT_EQ(ended, 0);
    QTest::keyRelease(surface, Qt::Key_Escape);
    EXPECT_EQ(ended, 1);
    // The later button release changes nothing.
    release();
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(tracker.isNull());
}

TEST_F(MouseTrackerTest, ASecondEndEmitsNothing)
{
    MouseTracker* tracker = startTracking(false);
    tracker->endTracking();
    tracker->endTracking();
    EXPECT_EQ(ended, 1);
    moveBy(QPoint(4, 0));
    EXPECT_TRUE(deltas.isEmpty()) << "an ended tracker reports no more movements";
    release();
    EXPECT_EQ(ended, 1);
}

TEST_F(MouseTrackerTest, ReleasingAnyButtonAnywhereEndsTheDrag)
{
    startTracking(false);
    auto* other = show(new QWidget());
    // Neither the widget nor the button is the one the drag is expected to use.
    QTest::mouseRelease(other, Qt::RightButton);
    EXPECT_EQ(ended, 1);
    release();
}

TEST_F(MouseTrackerTest, TabletMovesArePacedAndStartPastADeadZone)
{
    startTracking(false);
    const auto tablet = [this](QPoint delta) {
        const QPoint to = QCursor::pos() + delta;
        // The cursor is really moved before the event is sent, because the tracker measures from
        // the cursor.
        QCursor::setPos(to);
        QTabletEvent event(QEvent::TabletMove, QPointF(surface->mapFromGlobal(to)), QPointF(to),
                           QTabletEvent::Stylus, QTabletEvent::Pen, 0.5, 0, 0, 0, 0, 0, Qt::NoModifier, 1,
                           Qt::LeftButton, Qt::LeftButton);
        QApplication::sendEvent(surface, &event);
    };
    EXPECT_EQ(defaultTabletInterval, 41);
    // Every move is past the interval: none is skipped.
    MouseTracker::tabletIntervalMs = 0;
    tablet(QPoint(4, 0));
    EXPECT_TRUE(deltas.isEmpty()) << "a first step of 5 or less is the stylus settling";
    // The steps of 4 and 3 add up to 7, yet nothing is reported: each step is judged alone, not by
    // the distance from the press.
    tablet(QPoint(3, 0));
    EXPECT_TRUE(deltas.isEmpty());
    tablet(QPoint(8, 0));
    ASSERT_EQ(deltas.size(), 1);
    // The delta is 8, not 15, so the two ignored steps did move the last position.
    EXPECT_EQ(deltas.last(), QPointF(8, 0));
    // Within the interval of the last processed one: skipped.
    MouseTracker::tabletIntervalMs = 3600 * 1000;
    tablet(QPoint(2, 0));
    EXPECT_EQ(deltas.size(), 1);
    MouseTracker::tabletIntervalMs = 0;
    tablet(QPoint(2, 0));
    ASSERT_EQ(deltas.size(), 2) << "past the dead zone small steps count";
    // The skipped 2 and the new 2 arrive together as 4.
    EXPECT_EQ(deltas.last(), QPointF(4, 0)) << "the skipped step did not move the last position";
    // Mouse moves are no longer used once a tablet was seen.
    moveBy(QPoint(7, 0));
    EXPECT_EQ(deltas.size(), 2);
    release();
}

} // namespace mouse_tracker_test
} // namespace krel::test
