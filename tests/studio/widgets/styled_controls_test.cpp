// The styled fields: their text rule, the keyboard override while a field
// has focus, Return dropping focus, and the scroll area panned by hand.

#include "studio/widgets/krel_line_edit.h"
#include "studio/core/core.h"
#include "studio/widgets/krel_scroll_area.h"
#include "studio/widgets/krel_spin_box.h"
#include "studio/widgets/krel_text_area.h"
#include "widget_fixture.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <functional>

namespace krel::test {
namespace styled_controls_test {

// Checks the styled input widgets by sending them key, mouse and focus events and reading back
// their text, focus and the application's keyboard override. A parameterised suite pins how
// numbers become text, the fixture tests follow the override from gaining focus to losing it or
// being deleted, and the scroll area tests feed hand-built mouse events to a panning view. The
// override is shared application state, which the fixture switches off before and after a test.
// Checks of the override therefore first make sure that the field really took the focus.
struct TextCase
{
    double value;
    const char* text;
};

// Uses no WidgetTest set-up, as the box is never shown. It still needs the application object,
// which the test runner creates before any test runs.
class CleanTextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(CleanTextTest, PrintsWithoutTrailingZeros)
{
    CleanDoubleSpinBox box;
    EXPECT_EQ(box.textFromValue(GetParam().value).toStdString(), GetParam().text);
}

// Fractions keep six significant digits, so 1234567.5 becomes 1.23457e+06 and 3.0000000000001
// rounds to 3, while the whole number 1234567 is printed in full. That does not hold for whole
// numbers of any size: 1e300 stays in exponent form. The last case is the lowest finite double,
// far outside the range of an integer type.
INSTANTIATE_TEST_SUITE_P(Values, CleanTextTest,
                         ::testing::Values(TextCase{5.0, "5"}, TextCase{0.0, "0"}, TextCase{2.5, "2.5"},
                                           TextCase{0.125, "0.125"}, TextCase{1234567.0, "1234567"},
                                           TextCase{1234567.5, "1.23457e+06"}, TextCase{0.0000001, "1e-07"},
                                           TextCase{3.0000000000001, "3"}, TextCase{-3.0, "-3"},
                                           TextCase{-0.5, "-0.5"}, TextCase{1e300, "1e+300"},
                                           TextCase{-1.7976931348623157e308, "-1.79769e+308"}));

using StyledControlsTest = WidgetTest;

TEST_F(StyledControlsTest, SpinBoxesHaveNoButtonsAndTheFixedSize)
{
    KrelDoubleSpinBox box;
    EXPECT_EQ(box.buttonSymbols(), QAbstractSpinBox::NoButtons);
    EXPECT_EQ(box.sizeHint(), QSize(40, 24));
    EXPECT_EQ(box.minimum(), -999999.0);
    EXPECT_EQ(box.maximum(), 999999.0);
    // An explicit minimum width takes precedence over the size hint in a layout, so the field can
    // shrink to 30 although it asks for 40.
    EXPECT_EQ(box.minimumWidth(), 30);
    EXPECT_EQ(box.sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
    KrelSpinBox whole;
    EXPECT_EQ(whole.buttonSymbols(), QAbstractSpinBox::NoButtons);
    EXPECT_EQ(whole.maximum(), 99) << "Qt's range stays";
}

TEST_F(StyledControlsTest, ALineEditSwitchesTheOverrideBeforeItsSignals)
{
    auto* panel = show(new QWidget());
    auto* layout = new QVBoxLayout(panel);
    auto* first = new KrelLineEdit();
    auto* second = new KrelLineEdit();
    layout->addWidget(first);
    layout->addWidget(second);
    panel->resize(200, 80);
    // Lets the layout place both fields, so that the clicks below land on them.
    QApplication::processEvents();

    QVector<bool> seen;
    // Records the override as a handler of the signal sees it: already on when focus arrives and
    // already off when it leaves. Switching it after the signal would record the opposite values.
    QObject::connect(first, &KrelLineEdit::receivedFocus, [&] { seen << core().keyboardOverride(); });
    QObject::connect(first, &KrelLineEdit::lostFocus, [&] { seen << core().keyboardOverride(); });
    QTest::mouseClick(first, Qt::LeftButton);
    ASSERT_TRUE(first->hasFocus());
    EXPECT_TRUE(core().keyboardOverride());
    QTest::keyClicks(first, QStringLiteral("ab"));
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_FALSE(first->hasFocus()) << "Return drops the focus";
    EXPECT_FALSE(core().keyboardOverride());
    EXPECT_EQ(first->text(), QStringLiteral("ab"));
    // Compared before the second part, whose focus changes add further entries.
    EXPECT_EQ(seen, (QVector<bool>{true, false}));

    // Focus moving straight to another field: off for the first, on again
    // for the second.
    QTest::mouseClick(first, Qt::LeftButton);
    // The order matters in this hand-over: if the first field switched the override off after the
    // second had switched it on, it would end up off while a field has focus.
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_TRUE(core().keyboardOverride());
    second->clearFocus();
    EXPECT_FALSE(core().keyboardOverride());
}

TEST_F(StyledControlsTest, AFieldDeletedWhileFocusedLetsGoOfTheOverride)
{
    // Factories instead of ready objects, so a field is made only after the previous one has been
    // deleted.
    const std::function<QWidget*()> makers[] = {
        [] { return new KrelLineEdit(); },
        [] { return new KrelTextArea(); },
        [] { return new KrelDoubleSpinBox(); },
        [] { return new KrelSpinBox(); },
    };
    auto* panel = show(new QWidget(), QSize(200, 120));
    auto* layout = new QVBoxLayout(panel);
    // Another widget able to take focus, and one that does not touch the override. If focus moves
    // here when a field is deleted, the override is not switched on again.
    auto* keeper = new QWidget();
    keeper->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(keeper);
    for (const auto& make : makers) {
        QWidget* field = make();
        layout->addWidget(field);
        QApplication::processEvents();
        field->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(core().keyboardOverride());
        // Once the base QWidget destructor runs, the field's own focusOutEvent can no longer be
        // reached, so ordinary focus handling is not enough to release the override here.
        delete field;
        EXPECT_FALSE(core().keyboardOverride());
    }
}

TEST_F(StyledControlsTest, ReturnInASpinBoxCommitsThenDropsFocus)
{
    auto* box = show(new CleanDoubleSpinBox());
    QSignalSpy finished(box, &QAbstractSpinBox::editingFinished);
    box->setFocus();
    ASSERT_TRUE(box->hasFocus());
    EXPECT_TRUE(core().keyboardOverride());
    // Selects the old text so that the typed number replaces it.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("42.5"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(box->value(), 42.5);
    EXPECT_EQ(box->text(), QStringLiteral("42.5"));
    EXPECT_FALSE(box->hasFocus());
    EXPECT_FALSE(core().keyboardOverride());
    // At least one, because Qt can emit editingFinished both for Return and for the focus loss
    // that follows.
    EXPECT_GE(finished.count(), 1);
}

TEST_F(StyledControlsTest, ATextAreaKeepsReturnAndReportsTheEndOfEditing)
{
    auto* area = show(new KrelTextArea(), QSize(200, 100));
    QSignalSpy finished(area, &KrelTextArea::editingFinished);
    area->setFocus();
    ASSERT_TRUE(area->hasFocus());
    EXPECT_TRUE(core().keyboardOverride());
    QTest::keyClicks(area, QStringLiteral("a"));
    // Unlike in the single-line fields, Return inserts a line break here and leaves the focus
    // where it is.
    QTest::keyClick(area, Qt::Key_Return);
    QTest::keyClicks(area, QStringLiteral("b"));
    EXPECT_TRUE(area->hasFocus());
    EXPECT_EQ(area->toPlainText(), QStringLiteral("a\nb"));
    area->clearFocus();
    EXPECT_FALSE(core().keyboardOverride());
    // Exactly one signal in total: it belongs to the loss of focus, and the Return typed earlier
    // added none.
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(StyledControlsTest, TheDelegateEditsWithALineEdit)
{
    KrelLineEditDelegate delegate;
    QStandardItemModel model(1, 1);
    QWidget parent;
    // The editor becomes a child of the parent on the stack, which deletes it when the test ends.
    QWidget* editor = delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0));
    EXPECT_NE(qobject_cast<KrelLineEdit*>(editor), nullptr);
    EXPECT_EQ(editor->parent(), &parent);
}

class ScrollAreaTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        area = show(new KrelScrollArea(), QSize(200, 200));
        auto* content = new QWidget();
        content->setFixedSize(1000, 1000);
        area->setWidget(content);
        // The scroll bars get their range from the layout. Setting them earlier would clamp the
        // values to the old range.
        QApplication::processEvents();
        // Starting at 100 leaves room in both directions, so the drags below do not run into an
        // end of the range.
        area->horizontalScrollBar()->setValue(100);
        area->verticalScrollBar()->setValue(100);
    }

    // Builds the event by hand so that the button causing it and the buttons held can be given
    // separately. Following Qt's convention, a move has no causing button, a press counts its
    // button as held and a release no longer does.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(at), QPointF(area->viewport()->mapToGlobal(at)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(area->viewport(), &event);
    }

    KrelScrollArea* area = nullptr;
};

TEST_F(ScrollAreaTest, AMiddleDragRightScrollsLeft)
{
    mouse(QEvent::MouseButtonPress, QPoint(50, 50), Qt::MiddleButton, Qt::MiddleButton);
    mouse(QEvent::MouseMove, QPoint(60, 50), Qt::NoButton, Qt::MiddleButton);
    // The content follows the hand: 10 pixels to the right lowers the value from 100 to 90.
    EXPECT_EQ(area->horizontalScrollBar()->value(), 90);
    EXPECT_EQ(area->verticalScrollBar()->value(), 100);
    mouse(QEvent::MouseMove, QPoint(60, 30), Qt::NoButton, Qt::MiddleButton);
    // Moving up from 50 to 30 raises the vertical value by 20, to 120.
    EXPECT_EQ(area->verticalScrollBar()->value(), 120);
    mouse(QEvent::MouseButtonRelease, QPoint(60, 30), Qt::MiddleButton, Qt::NoButton);
    // If the drag were still active, this point, 40 pixels right of the press, would give 60.
    mouse(QEvent::MouseMove, QPoint(90, 30), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(area->horizontalScrollBar()->value(), 90) << "no panning after the release";
}

TEST_F(ScrollAreaTest, ALeftDragWithSpaceHeldPansUntilSpaceIsReleased)
{
    QTest::keyPress(area, Qt::Key_Space);
    // Panning depends on the key state tracked by the application, so the test first makes sure
    // that the key press was noticed there.
    ASSERT_TRUE(core::keyIsDown(Qt::Key_Space));
    mouse(QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(60, 50), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(area->horizontalScrollBar()->value(), 90);
    QTest::keyRelease(area, Qt::Key_Space);
    // With Space still down this move would scroll to 70.
    mouse(QEvent::MouseMove, QPoint(80, 50), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(area->horizontalScrollBar()->value(), 90) << "Space released: no panning";
    // Space again before the release: panning resumes, measured from the
    // first press.
    QTest::keyPress(area, Qt::Key_Space);
    mouse(QEvent::MouseMove, QPoint(85, 50), Qt::NoButton, Qt::LeftButton);
    // 85 - 50 = 35 pixels from the press, so 100 - 35 = 65. A step counted from the last move at
    // 80 would give 85 instead.
    EXPECT_EQ(area->horizontalScrollBar()->value(), 65);
    mouse(QEvent::MouseButtonRelease, QPoint(85, 50), Qt::LeftButton, Qt::NoButton);
    // The fixture does not reset held keys, so Space is released here before the next test.
    QTest::keyRelease(area, Qt::Key_Space);
}

TEST_F(ScrollAreaTest, ALeftDragWithoutSpaceDoesNotPan)
{
    mouse(QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(70, 50), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(70, 50), Qt::LeftButton, Qt::NoButton);
    // A pan would have left 80 here.
    EXPECT_EQ(area->horizontalScrollBar()->value(), 100);
}

TEST_F(ScrollAreaTest, AMiddlePressOnASpinBoxPansTheArea)
{
    auto* content = new QWidget();
    content->setFixedSize(1000, 1000);
    auto* box = new KrelDoubleSpinBox(content);
    box->move(120, 120);
    // Replaces the content from SetUp, which the scroll area deletes. The new content needs its
    // layout pass before the scroll position is set again.
    area->setWidget(content);
    QApplication::processEvents();
    area->horizontalScrollBar()->setValue(100);
    const QPoint inBox = box->rect().center();
    // Sends to the spin box in its own coordinates, unlike the mouse helper, which targets the
    // viewport. The global position is worked out before the event is sent, so the move is 10
    // pixels right of the press in both systems.
    const auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(local), QPointF(box->mapToGlobal(local)), button, held, Qt::NoModifier);
        QApplication::sendEvent(box, &event);
    };
    send(QEvent::MouseButtonPress, inBox, Qt::MiddleButton, Qt::MiddleButton);
    send(QEvent::MouseMove, inBox + QPoint(10, 0), Qt::NoButton, Qt::MiddleButton);
    // The spin box receives the events first, so 100 - 10 = 90 shows that the drag still takes
    // effect in the surrounding area.
    EXPECT_EQ(area->horizontalScrollBar()->value(), 90);
    send(QEvent::MouseButtonRelease, inBox + QPoint(10, 0), Qt::MiddleButton, Qt::NoButton);
}

} // namespace styled_controls_test
} // namespace krel::test
