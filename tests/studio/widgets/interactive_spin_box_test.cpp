// The interactive boxes: a sideways drag changes their value, a click
// without movement turns them into text fields, focus loss turns them back.

#include "studio/core/help_manager.h"
#include "studio/core/core.h"
#include "studio/widgets/interactive_spin_box.h"
#include "studio/widgets/krel_scroll_area.h"
#include "widget_fixture.h"

#include <QScrollBar>

#include <QSignalSpy>

namespace krel::test {
namespace interactive_spin_box_test {

// One row of the drag table: the range, start value and step given to the box, the sideways travel
// in pixels, the modifiers held during both press and move, and the value expected after the
// release.
struct DragCase
{
    double minimum;
    double maximum;
    double start;
    double increment;
    int dx;
    Qt::KeyboardModifiers modifiers;
    double expected;
};

class InteractiveDragTest : public WidgetTest, public ::testing::WithParamInterface<DragCase>
{
};

// Each row is one press, one sideways move and one release. Three decimals are set so that a
// fraction left by the scaled step would survive in the value and miss the whole-number
// expectations, which makes the rounding on wide ranges visible.
TEST_P(InteractiveDragTest, ADragStepIsScaledAndRoundedOnWideRanges)
{
    const DragCase c = GetParam();
    auto* box = show(new InteractiveDoubleSpinBox());
    box->setDecimals(3);
    // The range has to come before the value, because Qt clamps setValue to the current range: the
    // row that starts at -10 would begin at 0 if the minimum were still 0.
    box->setRange(c.minimum, c.maximum);
    box->setValue(c.start);
    box->setDefaultShiftIncrement(c.increment);
    // Attached only after the setup, so the change made by setValue above is not counted.
    QSignalSpy changed(box, qOverload<double>(&QDoubleSpinBox::valueChanged));
    press(lineEditOf(box), c.modifiers);
    moveBy(QPoint(c.dx, 0), c.modifiers);
    release();
    EXPECT_NEAR(box->value(), c.expected, 1e-9);
    // The single move may report at most one change and the release must add none. When rounding
    // brings the value back to its start, as in the row that drags one pixel with Alt, no change
    // may be reported at all.
    EXPECT_EQ(changed.count(), c.expected == c.start ? 0 : 1);
    EXPECT_TRUE(box->isReadOnly()) << "a drag leaves the box in drag mode";
}

// Each row pins one rule. Three plain pixels at step 1 give 10 + 3 = 13; Ctrl makes that four
// times as much, 10 + 12 = 22, and wins when Alt is held too. With Alt, three pixels round to one
// whole unit and one pixel rounds to none. 98 + 9 = 107 is clamped to 100. On the narrow range 0
// to 1 the fraction is kept: 0.5 + 3 * 0.01 = 0.53.
INSTANTIATE_TEST_SUITE_P(
    Steps, InteractiveDragTest,
    ::testing::Values(DragCase{0, 100, 10, 1, 3, Qt::NoModifier, 13},
                      DragCase{0, 100, 10, 1, 3, Qt::ControlModifier, 22},
                      DragCase{0, 100, 10, 1, 3, Qt::AltModifier, 11},
                      DragCase{0, 100, 10, 1, 3, Qt::ControlModifier | Qt::AltModifier, 22},
                      DragCase{0, 100, 10, 1, 1, Qt::AltModifier, 10},
                      DragCase{0, 100, 98, 1, 9, Qt::NoModifier, 100},
                      DragCase{0, 1, 0.5, 0.01, 3, Qt::NoModifier, 0.53},
                      DragCase{-100, 100, -10, 1, -3, Qt::AltModifier, -11}));

using InteractiveSpinBoxTest = WidgetTest;

// The line edit is a child widget with a cursor of its own, so the drag cursor is checked on both
// it and the box. Its NoFocus policy keeps a press from giving it the keyboard focus before a
// click has been recognised.
TEST_F(InteractiveSpinBoxTest, StartsInDragMode)
{
    auto* box = show(new InteractiveDoubleSpinBox());
    EXPECT_TRUE(box->isReadOnly());
    EXPECT_EQ(lineEditOf(box)->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(box->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(lineEditOf(box)->cursor().shape(), Qt::SizeHorCursor);
}

// Follows the box through a full round: click, text mode, typing, Return, drag mode, and a second
// click into text mode.
TEST_F(InteractiveSpinBoxTest, AClickEntersTextModeAndReturnCommitsTheTypedValue)
{
    auto* box = show(new InteractiveDoubleSpinBox());
    box->setRange(0, 100);
    box->setValue(10);
    QStringList order;
    QObject::connect(box, &InteractiveDoubleSpinBox::beginShifting, [&] { order << "begin"; });
    QObject::connect(box, &InteractiveDoubleSpinBox::endShifting, [&] { order << "end"; });
    click(lineEditOf(box));
    // The press already starts a shift, as nobody can tell yet whether a drag will follow; a
    // release without movement ends that shift and only then turns the box into a text field.
    EXPECT_EQ(order, (QStringList{"begin", "end"}));
    EXPECT_FALSE(box->isReadOnly());
    EXPECT_TRUE(box->hasFocus());
    // The whole text is selected, so the keys typed below replace it and give 42 rather than
    // adding digits to 10. The text also carries no trailing zeros, unlike the "10.00" of a plain
    // QDoubleSpinBox.
    EXPECT_EQ(lineEditOf(box)->selectedText(), QStringLiteral("10"));
    EXPECT_EQ(box->cursor().shape(), Qt::IBeamCursor);
    EXPECT_TRUE(core().keyboardOverride());

    QTest::keyClicks(lineEditOf(box), QStringLiteral("42"));
    QTest::keyClick(lineEditOf(box), Qt::Key_Return);
    EXPECT_EQ(box->text(), QStringLiteral("42"));
    EXPECT_DOUBLE_EQ(box->value(), 42.0);
    // Return gives up the focus besides committing the value, and the checks after this one expect
    // everything text mode changed to be put back, the core's keyboard override included.
    EXPECT_FALSE(box->hasFocus());
    EXPECT_TRUE(box->isReadOnly()) << "back in drag mode";
    EXPECT_EQ(lineEditOf(box)->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(box->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_FALSE(core().keyboardOverride());

    // A press in text mode places the text cursor instead of dragging.
    click(lineEditOf(box));
    // Created after the click that enters text mode, since that click emits beginShifting itself.
    QSignalSpy begun(box, &InteractiveDoubleSpinBox::beginShifting);
    QTest::mouseClick(lineEditOf(box), Qt::LeftButton);
    EXPECT_EQ(begun.count(), 0);
    box->clearFocus();
}

// Movement in any direction rules out a click, even though only the sideways part counts towards
// the value. Seven pixels straight down therefore leave 10 as it is, and the release opens no text
// field.
TEST_F(InteractiveSpinBoxTest, AVerticalDragChangesNothingAndDoesNotEnterTextMode)
{
    auto* box = show(new InteractiveDoubleSpinBox());
    box->setRange(0, 100);
    box->setValue(10);
    press(lineEditOf(box));
    moveBy(QPoint(0, 7));
    release();
    EXPECT_DOUBLE_EQ(box->value(), 10.0);
    EXPECT_TRUE(box->isReadOnly());
    EXPECT_FALSE(box->hasFocus());
}

TEST_F(InteractiveSpinBoxTest, EscapeReleasedEndsTheDragAndTheLaterReleaseChangesNothing)
{
    auto* box = show(new InteractiveDoubleSpinBox());
    box->setRange(0, 100);
    box->setValue(10);
    QSignalSpy ended(box, &InteractiveDoubleSpinBox::endShifting);
    press(lineEditOf(box));
    moveBy(QPoint(2, 0));
    // It is the release of Escape that ends the drag, and it does not undo it: the two pixels
    // already dragged stay, so the value remains 10 + 2 = 12. The mouse button is still down here,
    // so the next move would give 17 if the drag were still alive.
    QTest::keyRelease(box, Qt::Key_Escape);
    EXPECT_EQ(ended.count(), 1);
    moveBy(QPoint(5, 0));
    release();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_DOUBLE_EQ(box->value(), 12.0);
}

TEST_F(InteractiveSpinBoxTest, NoDragWhenEditingIsNotAllowedOrForTheMiddleButton)
{
    auto* box = show(new InteractiveDoubleSpinBox());
    box->setValue(10);
    QSignalSpy begun(box, &InteractiveDoubleSpinBox::beginShifting);
    box->setAllowEditing(false);
    EXPECT_FALSE(box->allowEditing());
    click(lineEditOf(box));
    EXPECT_EQ(begun.count(), 0);
    EXPECT_TRUE(box->isReadOnly());
    // Editing is allowed again first, so that the middle button is the only reason left for no
    // shift to begin.
    box->setAllowEditing(true);
    press(lineEditOf(box), Qt::NoModifier, Qt::MiddleButton);
    release(Qt::MiddleButton);
    EXPECT_EQ(begun.count(), 0);
}

TEST_F(InteractiveSpinBoxTest, AMiddleDragOnTheFieldPansTheScrollArea)
{
    auto* area = show(new KrelScrollArea(), QSize(200, 200));
    auto* content = new QWidget();
    content->setFixedSize(1000, 1000);
    auto* box = new InteractiveDoubleSpinBox(content);
    box->move(120, 120);
    area->setWidget(content);
    // Lets the layout run, so that the scroll bar knows the 1000 pixel content; before that its
    // range could clamp the 100 set below.
    QApplication::processEvents();
    area->horizontalScrollBar()->setValue(100);
    QSignalSpy begun(box, &InteractiveDoubleSpinBox::beginShifting);
    QLineEdit* edit = lineEditOf(box);
    const QPoint at = edit->rect().center();
    const auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons held) {
        // In Qt a move event names no button as its cause and lists the held ones separately,
        // while a release no longer lists the button that went up. Hence the two button arguments.
        QMouseEvent event(type, QPointF(local), QPointF(edit->mapToGlobal(local)), button, held, Qt::NoModifier);
        QApplication::sendEvent(edit, &event);
    };
    send(QEvent::MouseButtonPress, at, Qt::MiddleButton, Qt::MiddleButton);
    send(QEvent::MouseMove, at + QPoint(10, 0), Qt::NoButton, Qt::MiddleButton);
    send(QEvent::MouseButtonRelease, at + QPoint(10, 0), Qt::MiddleButton, Qt::NoButton);
    EXPECT_EQ(begun.count(), 0);
    // The content follows the pointer, so a drag of 10 pixels to the right lowers the scroll
    // position from 100 to 90.
    EXPECT_EQ(area->horizontalScrollBar()->value(), 90);
}

TEST_F(InteractiveSpinBoxTest, HoveringShowsTheGestures)
{
    auto* box = show(new InteractiveDoubleSpinBox());
    // The hints do not depend on this setting: all four are expected even with editing switched
    // off.
    box->setAllowEditing(false);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(lineEditOf(box), &enter);
    const HelpHint hint = core::help()->hint();
    // Fatal, because the checks below index the list.
    ASSERT_EQ(hint.options.size(), 4);
    EXPECT_EQ(hint.options[0], HintOption(QStringLiteral("Edit Value"), QList<HintOption::ActionCode>{HintOption::LeftClick}));
    EXPECT_EQ(hint.options[1], HintOption(QStringLiteral("Change Value"), QList<HintOption::ActionCode>{HintOption::Drag}));
    EXPECT_EQ(hint.options[2], HintOption(QStringLiteral("Smaller Increments"), QList<HintOption::ActionCode>{HintOption::Alt}));
    EXPECT_EQ(hint.options[3], HintOption(QStringLiteral("Larger Increments"), QList<HintOption::ActionCode>{HintOption::Ctrl}));
    EXPECT_EQ(hint.value, -1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(lineEditOf(box), &leave);
    EXPECT_TRUE(core::help()->hint().options.isEmpty());
}

struct WholeCase
{
    int minimum;
    int maximum;
    int start;
    int dx;
    Qt::KeyboardModifiers modifiers;
    int expected;
};

class InteractiveWholeDragTest : public WidgetTest, public ::testing::WithParamInterface<WholeCase>
{
};

// No step is set here, so the rows rely on the box's default of one unit per pixel.
TEST_P(InteractiveWholeDragTest, NarrowRangesDropTheFraction)
{
    const WholeCase c = GetParam();
    auto* box = show(new InteractiveSpinBox());
    box->setRange(c.minimum, c.maximum);
    box->setValue(c.start);
    press(lineEditOf(box), c.modifiers);
    moveBy(QPoint(c.dx, 0), c.modifiers);
    release();
    EXPECT_EQ(box->value(), c.expected);
}

// On 0 to 100 the Alt drag still rounds, to 11. On the two ranges that span ten units the fraction
// is cut towards zero: one Alt pixel leaves 3 at 3, but takes -3 to -2. With Ctrl two pixels count
// as eight, and 3 + 8 = 11 is clamped to 10.
INSTANTIATE_TEST_SUITE_P(Steps, InteractiveWholeDragTest,
                         ::testing::Values(WholeCase{0, 100, 10, 3, Qt::NoModifier, 13},
                                           WholeCase{0, 100, 10, 3, Qt::AltModifier, 11},
                                           WholeCase{0, 10, 3, 1, Qt::AltModifier, 3},
                                           WholeCase{-5, 5, -3, 1, Qt::AltModifier, -2},
                                           WholeCase{0, 10, 3, 2, Qt::ControlModifier, 10}));

TEST_F(InteractiveSpinBoxTest, TheWholeNumberBoxEntersTextModeOnAClick)
{
    auto* box = show(new InteractiveSpinBox());
    box->setValue(7);
    QSignalSpy ended(box, &InteractiveSpinBox::endShifting);
    click(lineEditOf(box));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(box->isReadOnly());
    EXPECT_EQ(lineEditOf(box)->selectedText(), QStringLiteral("7"));
    // Focus loss alone, without Return, is enough to go back to drag mode.
    box->clearFocus();
    EXPECT_TRUE(box->isReadOnly());
}

} // namespace interactive_spin_box_test
} // namespace krel::test
