// The advanced scroll bar: where its handle and knobs sit, and that a knob
// drag reports its movement instead of scrolling.

#include "studio/widgets/advanced_scroll_bar.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace krel {
namespace advanced_scroll_bar_test {

// Handling one event can post another, such as a repaint after a value change, so a single pass
// may leave work queued. Three passes let such follow-ups run before the test reads geometry or
// pixels.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

class AdvancedScrollBarTest : public ::testing::Test
{
protected:
    // Sizes the widget before showing it and waits for its window to be exposed, so that geometry
    // is read from a shown widget. The fixture takes ownership here, and the widgets are destroyed
    // with it after the test body ends.
    template <class W>
    W* show(W* widget, QSize size)
    {
        widget->resize(size);
        widget->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget));
        widgets.emplace_back(widget);
        return widget;
    }
    std::vector<std::unique_ptr<QWidget>> widgets;

    // With a range of 100 and a page step of 100 the handle takes 100 / (100 + 100) of the free
    // track, which is half of 170, or 85 pixels. That leaves 85 pixels for it to travel.
    AdvancedScrollBar* bar(int value, bool scaling = true)
    {
        auto* b = new AdvancedScrollBar(Qt::Horizontal);
        b->setRange(0, 100);
        b->setPageStep(100);
        b->setValue(value);
        b->setAllowScaling(scaling);
        // The bar caps its own height at 12.
        show(b, QSize(200, 12));
        settle();
        return b;
    }

    // A press at a point of the bar, a drag by dx and a release, as a hand
    // makes them.
    void drag(AdvancedScrollBar* b, QPoint at, int dx)
    {
        // The real cursor is moved along with the events, so a handler reading the global cursor
        // position sees the same path as one reading the event.
        QCursor::setPos(b->mapToGlobal(at));
        QCoreApplication::processEvents();
        QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, at);
        // The drag goes one pixel at a time and ends exactly at dx: for -3 the offsets are -1, -2
        // and -3, and for 0 no move is sent.
        for (int i = 0; i < std::abs(dx); ++i) {
            const QPoint to = at + QPoint(dx > 0 ? i + 1 : -(i + 1), 0);
            QCursor::setPos(b->mapToGlobal(to));
            QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(b->mapToGlobal(to)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(b, &move);
        }
        QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, at + QPoint(dx, 0));
        settle();
    }
};

TEST_F(AdvancedScrollBarTest, TheHandleRunsFifteenPixelsFromTheStartToSixteenFromTheEnd)
{
    struct Case
    {
        int value;
        int left;
        int right;
    };
    // The left edge is 15 plus the value's share of the 85 pixels of travel. Value 50 gives 15 +
    // 42.5, cut to 57, and the right edge is 84 further on because QRect counts both end pixels.
    for (const Case& c : {Case{0, 15, 99}, Case{100, 100, 184}, Case{50, 57, 141}}) {
        SCOPED_TRACE(c.value);
        AdvancedScrollBar* b = bar(c.value);
        EXPECT_EQ(b->handleRect().left(), c.left);
        EXPECT_EQ(b->handleRect().right(), c.right);
        // Corners are inclusive, so left + 2 to left + 9 is a knob of 8 pixels. The area that
        // accepts a press is larger, at 14.
        EXPECT_EQ(b->startKnobRect(), QRect(QPoint(c.left + 2, 2), QPoint(c.left + 9, 9)));
        EXPECT_EQ(b->endKnobRect(), QRect(QPoint(c.right - 10, 2), QPoint(c.right - 3, 9)));
        EXPECT_EQ(b->startKnobHitRect().size(), QSize(14, 14));
    }
}

TEST_F(AdvancedScrollBarTest, AnEmptyRangeCountsAsOne)
{
    auto* b = new AdvancedScrollBar(Qt::Vertical);
    // Maximum less minimum is 0 here. Used as it is, the handle would be 1 / (0 + 1) of the free
    // track and fill it, with nowhere to move.
    b->setRange(5, 5);
    b->setPageStep(1);
    show(b, QSize(12, 200));
    settle();
    // free 170, length 1 / 2 * 170, at the start.
    EXPECT_EQ(b->handleRect(), QRect(QPoint(0, 15), QPoint(11, 99)));
    EXPECT_EQ(b->sizeHint(), QSize(12, 12));
}

TEST_F(AdvancedScrollBarTest, AKnobDragReportsItsMovementWithoutScrolling)
{
    AdvancedScrollBar* b = bar(50);
    // The smaller page makes the handle a third of the free track, and value 50 puts it in the
    // middle. An unwanted scroll would therefore show in either direction.
    b->setPageStep(50);
    settle();
    QSignalSpy scale(b, &AdvancedScrollBar::scaleScrollbar);
    const int before = b->value();
    drag(b, b->startKnobRect().center(), 3);
    EXPECT_EQ(b->value(), before);
    // The movement may arrive in several signals, so the test adds up their first arguments and
    // does not depend on how many there are.
    int sum = 0;
    for (const QList<QVariant>& args : scale)
        sum += args.at(0).toInt();
    EXPECT_EQ(sum, 3);

    scale.clear();
    drag(b, b->endKnobRect().center(), 3);
    EXPECT_EQ(b->value(), before);
    sum = 0;
    for (const QList<QVariant>& args : scale)
        sum += args.at(0).toInt();
    // The sign flips for the end knob: dragging it 3 pixels to the right reports -3, while the
    // start knob reports +3 for the same movement.
    EXPECT_EQ(sum, -3);
}

TEST_F(AdvancedScrollBarTest, WithoutScalingAKnobPressScrollsLikeTheHandle)
{
    // Starting at the minimum and dragging right means a scroll can only raise the value, so a
    // result above 0 proves it happened.
    AdvancedScrollBar* b = bar(0, false);
    b->setPageStep(50);
    settle();
    QSignalSpy scale(b, &AdvancedScrollBar::scaleScrollbar);
    drag(b, b->startKnobRect().center(), 20);
    EXPECT_TRUE(scale.isEmpty());
    EXPECT_GT(b->value(), 0);
}

TEST_F(AdvancedScrollBarTest, HoverLightsTheKnobUnderThePointerAndLeaveClearsIt)
{
    AdvancedScrollBar* b = bar(0);
    const QImage before = b->grab().toImage();
    const QPoint knob = b->startKnobRect().center();
    // A move with no button held is a hover, not a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(knob), QPointF(b->mapToGlobal(knob)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(b, &move);
    settle();
    const QImage hovered = b->grab().toImage();
    // The knob turns white on hover.
    EXPECT_EQ(hovered.pixelColor(knob), QColor(255, 255, 255));
    EXPECT_NE(before.pixelColor(knob), hovered.pixelColor(knob));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    settle();
    EXPECT_EQ(b->grab().toImage().pixelColor(knob), before.pixelColor(knob));
}

} // namespace advanced_scroll_bar_test
} // namespace krel
