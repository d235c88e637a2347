// The parameter number fields report drag deltas instead of changing their
// own value, frame the drag with their signals, and leave the wheel to the
// scroll area unless they have focus.

#include "studio/viewport/viewport_controller.h"
#include "studio/widgets/krel_scroll_area.h"
#include "studio/widgets/parameter_spin_box.h"
#include "widget_fixture.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

namespace krel::test {
namespace parameter_spin_box_test {

using ParameterSpinBoxTest = WidgetTest;

// Both boxes get scripted drags through their inner line edits, and the spies record what each
// move reports. The modifier is given per move, so one drag can mix scales without a new press.
TEST_F(ParameterSpinBoxTest, AltDragsReportAQuarterAndTheWholeNumberBoxTruncates)
{
    auto* decimal = show(new ParameterDoubleSpinBox());
    decimal->setValue(3);
    QSignalSpy shifted(decimal, &ParameterDoubleSpinBox::valueShifted);
    press(lineEditOf(decimal), Qt::AltModifier);
    moveBy(QPoint(2, 0), Qt::AltModifier);
    moveBy(QPoint(3, 0), Qt::ControlModifier);
    moveBy(QPoint(-1, 0));
    release();
    // Stopping here if moves went unreported keeps the list comparison below from being the first
    // sign of trouble. More than three signals are accepted, since the loop drops reports of zero.
    ASSERT_GE(shifted.count(), 3);
    QVector<double> reported;
    // The constant view keeps the range loop from detaching the spy's list.
    for (const QList<QVariant>& args : qAsConst(shifted))
        if (args.at(0).toDouble() != 0.0)
            reported << args.at(0).toDouble();
    // Alt scales by a quarter, Ctrl by four, and no modifier leaves pixels as they are: 2 * 0.25 =
    // 0.5, 3 * 4 = 12, -1 * 1 = -1.
    EXPECT_EQ(reported, (QVector<double>{0.5, 12.0, -1.0}));
    EXPECT_DOUBLE_EQ(decimal->value(), 3.0) << "the field's own value never moves";

    auto* whole = show(new ParameterSpinBox());
    QSignalSpy wholeShifted(whole, &ParameterSpinBox::valueShifted);
    press(lineEditOf(whole), Qt::AltModifier);
    moveBy(QPoint(2, 0), Qt::AltModifier);
    moveBy(QPoint(-6, 0), Qt::AltModifier);
    release();
    ASSERT_GE(wholeShifted.count(), 2);
    // 2 pixels with Alt make 0.5, which truncates to 0, and the signal is still emitted with that
    // zero.
    EXPECT_EQ(wholeShifted.at(0).at(0).toInt(), 0);
    bool sawMinusOne = false;
    // The whole list is searched because the position of the second move's report isn't fixed. -6
    // * 0.25 = -1.5 tells truncation apart from rounding down, which would give -2.
    for (const QList<QVariant>& args : qAsConst(wholeShifted))
        sawMinusOne = sawMinusOne || args.at(0).toInt() == -1;
    EXPECT_TRUE(sawMinusOne) << "-1.5 truncates to -1";
}

// One string list collects the signals in the order they fire, so the checks cover sequence as
// well as count. A click is a press and release without movement, and it leaves the box in text
// entry until focus goes.
TEST_F(ParameterSpinBoxTest, AClickCancelsOnTheDecimalBoxAndEndsOnTheWholeNumberBox)
{
    auto* decimal = show(new ParameterDoubleSpinBox());
    QStringList order;
    QObject::connect(decimal, &ParameterDoubleSpinBox::beginShifting, [&] { order << "begin"; });
    QObject::connect(decimal, &ParameterDoubleSpinBox::endShifting, [&] { order << "end"; });
    QObject::connect(decimal, &ParameterDoubleSpinBox::cancelShifting, [&] { order << "cancel"; });
    click(lineEditOf(decimal));
    EXPECT_EQ(order, (QStringList{"begin", "cancel"}));
    EXPECT_FALSE(decimal->isReadOnly());
    EXPECT_TRUE(decimal->hasFocus());
    decimal->clearFocus();
    // Losing focus ends text entry, so the next press can start a drag again.
    EXPECT_TRUE(decimal->isReadOnly());

    auto* whole = show(new ParameterSpinBox());
    order.clear();
    QObject::connect(whole, &ParameterSpinBox::beginShifting, [&] { order << "begin"; });
    QObject::connect(whole, &ParameterSpinBox::endShifting, [&] { order << "end"; });
    click(lineEditOf(whole));
    EXPECT_EQ(order, (QStringList{"begin", "end"}));
    EXPECT_FALSE(whole->isReadOnly());
    whole->clearFocus();

    // A drag ends with endShifting on both.
    order.clear();
    // The decimal box's three connections from above still append to the list, so a stray cancel
    // after a real drag would show up as an extra entry.
    press(lineEditOf(decimal));
    moveBy(QPoint(4, 0));
    release();
    EXPECT_EQ(order, (QStringList{"begin", "end"}));
}

TEST_F(ParameterSpinBoxTest, ARightPressStartsADragOnlyOnTheWholeNumberBox)
{
    auto* decimal = show(new ParameterDoubleSpinBox());
    QSignalSpy decimalBegun(decimal, &ParameterDoubleSpinBox::beginShifting);
    press(lineEditOf(decimal), Qt::NoModifier, Qt::RightButton);
    release(Qt::RightButton);
    EXPECT_EQ(decimalBegun.count(), 0);

    auto* whole = show(new ParameterSpinBox());
    QSignalSpy wholeBegun(whole, &ParameterSpinBox::beginShifting);
    press(lineEditOf(whole), Qt::NoModifier, Qt::RightButton);
    release(Qt::RightButton);
    EXPECT_EQ(wholeBegun.count(), 1);
    whole->clearFocus();
}

// Read-only still being true after the click shows that text entry was not opened either. Allowing
// editing again must restore both the line edit and the horizontal drag cursor.
TEST_F(ParameterSpinBoxTest, EditingNotAllowedDisablesTheLineEditAndRefusesPresses)
{
    auto* decimal = show(new ParameterDoubleSpinBox());
    QSignalSpy begun(decimal, &ParameterDoubleSpinBox::beginShifting);
    decimal->setAllowEditing(false);
    EXPECT_FALSE(lineEditOf(decimal)->isEnabled());
    EXPECT_EQ(decimal->cursor().shape(), Qt::ArrowCursor);
    click(lineEditOf(decimal));
    EXPECT_EQ(begun.count(), 0);
    EXPECT_TRUE(decimal->isReadOnly());
    decimal->setAllowEditing(true);
    EXPECT_TRUE(lineEditOf(decimal)->isEnabled());
    EXPECT_EQ(decimal->cursor().shape(), Qt::SizeHorCursor);
}

TEST_F(ParameterSpinBoxTest, DeltasFollowTheActiveViewportWhenAsked)
{
    ViewportController viewport(nullptr);
    viewport.setTransform(trans_affine::scaling(4.0));
    // The controller is a local object registered with the shared gui, so it has to be
    // unregistered before this test returns.
    core().gui()->setActiveViewport(&viewport);
    auto* decimal = show(new ParameterDoubleSpinBox());
    decimal->setScaleWithViewport(true);
    double sum = 0;
    // Summing makes the check independent of how many signals the move is split into. At a scale
    // of 4, 8 pixels come to 8 / 4 = 2.
    QObject::connect(decimal, &ParameterDoubleSpinBox::valueShifted, [&](double v) { sum += v; });
    press(lineEditOf(decimal));
    moveBy(QPoint(8, 0));
    release();
    EXPECT_DOUBLE_EQ(sum, 2.0);
    core().gui()->setActiveViewport(nullptr);
}

TEST_F(ParameterSpinBoxTest, AWheelStepWithoutFocusScrollsTheArea)
{
    auto* area = show(new KrelScrollArea(), QSize(200, 200));
    auto* content = new QWidget();
    // Content taller than the 200 pixel area gives the vertical scroll bar a range to move in.
    content->setFixedSize(200, 2000);
    auto* decimal = new ParameterDoubleSpinBox(content);
    decimal->move(10, 10);
    decimal->setValue(5);
    area->setWidget(content);
    // Pending layout work has to run first, or the scroll bar may not have its range yet.
    QApplication::processEvents();
    decimal->clearFocus();
    QSignalSpy finished(decimal, &QAbstractSpinBox::editingFinished);
    // As the platform delivers it: spontaneous, so it propagates to the
    // parents while ignored.
    const auto wheel = [&] {
        QWidget* edit = lineEditOf(decimal);
        const QPoint at = edit->rect().center();
        // An angle delta of -120 is one standard notch downwards: it moves a scroll area down and
        // a spin box value one step lower.
        QWheelEvent event(QPointF(at), QPointF(edit->mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent would clear the flag again.
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(edit, &event);
    };
    wheel();
    EXPECT_GT(area->verticalScrollBar()->value(), 0) << "the wheel reached the scroll area";
    EXPECT_DOUBLE_EQ(decimal->value(), 5.0);
    EXPECT_EQ(finished.count(), 0);

    // With focus in text mode one notch steps the value, then editing ends.
    area->verticalScrollBar()->setValue(0);
    click(lineEditOf(decimal));
    // Without focus the notch would go to the scroll area, and the checks below would fail for a
    // misleading reason.
    ASSERT_TRUE(decimal->hasFocus());
    wheel();
    EXPECT_DOUBLE_EQ(decimal->value(), 4.0);
    EXPECT_GE(finished.count(), 1);
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);
    decimal->clearFocus();
}

TEST_F(ParameterSpinBoxTest, AFriendlySpinStepsOnlyWithFocus)
{
    auto* spin = show(new FriendlySpin());
    spin->setValue(2);
    spin->clearFocus();
    QSignalSpy wheeled(spin, &FriendlySpin::wheeled);
    QWheelEvent event(QPointF(5, 5), QPointF(spin->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(spin, &event);
    // Wheel events start out accepted, so a cleared flag means the spin box ignored this one,
    // which is what lets a parent take it.
    EXPECT_FALSE(event.isAccepted());
    EXPECT_EQ(wheeled.count(), 0);
    spin->setFocus();
    // A new event is needed because the first one already carries the ignored state. The positive
    // delta steps up, from 2 to 3.
    QWheelEvent again(QPointF(5, 5), QPointF(spin->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(spin, &again);
    EXPECT_DOUBLE_EQ(spin->value(), 3.0);
    EXPECT_EQ(wheeled.count(), 1);
    spin->clearFocus();
}

} // namespace parameter_spin_box_test
} // namespace krel::test
