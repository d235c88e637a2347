// The definition editors on a real node's user parameters: the rows they
// show, what each control writes and when, and that their delayed writes
// and rebuilds are harmless once the editor is gone. Delayed actions are
// awaited with QTest's wait-for (the engine of QTRY_*), whose result gtest
// checks.

#include "studio/parameter_views/base_parameter_editor.h"
#include "studio/parameter_views/double_editor.h"
#include "studio/parameter_views/integer_editor.h"
#include "studio/parameter_views/point_d_editor.h"
#include "studio/parameters/parameter_factory.h"
#include "studio/widgets/krel_line_edit.h"
#include "studio/widgets/krel_spin_box.h"
#include "view_node.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include <limits>

namespace krel::test {
namespace parameter_definition_editors_test {

// The fixture adds to ViewTest the moves the tests share: putting a user parameter on the node,
// reading a form's rows, and working drop-downs and number boxes by keyboard. A test calls
// openNode() before userParameter(), which works on that node.
class EditorTest : public ViewTest
{
protected:
    // Hands the parameter to the node and returns the same pointer with its concrete type, so a
    // test can go on to call minimum() or unit(). The tests construct with id 0 and read p->id()
    // afterwards rather than rely on a number.
    template <class Kind>
    Kind* userParameter(Kind* parameter)
    {
        node->addUserParameter(parameter);
        return parameter;
    }
    // Collects the label texts from top to bottom, so comparing the whole list checks the order of
    // the rows as well as their presence.
    static QStringList rowLabels(QFormLayout* form)
    {
        QStringList labels;
        for (int row = 0; row < form->rowCount(); ++row)
            if (auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget()))
                labels << label->text();
        return labels;
    }
    // Chooses an entry of a drop-down as a person does: opens it with the
    // keyboard and moves to the entry.
    static void choose(QComboBox* combo, int index)
    {
        combo->setFocus();
        // Moves one entry per key press, so going from 0 to 2 makes entry 1 current on the way.
        // The index must be an existing entry: at either end of the list the arrow keys change
        // nothing, and the loop would not finish.
        while (combo->currentIndex() < index)
            QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > index)
            QTest::keyClick(combo, Qt::Key_Up);
    }
    static void retype(QAbstractSpinBox* box, const QString& text)
    {
        QLineEdit* edit = lineEditOf(box);
        box->setFocus();
        // With everything selected, the first key replaces the old number instead of adding digits
        // to it.
        edit->selectAll();
        // The text arrives one character at a time, so an editor that listens to each change sees
        // "2" before "20". Return then finishes the edit.
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

TEST_F(EditorTest, TheFactoryHasEditorsForDecimalsPointsAndIntegers)
{
    ParameterFactory* factory = core().parameters();
    EXPECT_TRUE(factory->typeHasEditor(DataDecimal));
    EXPECT_TRUE(factory->typeHasEditor(DataInteger));
    EXPECT_TRUE(factory->typeHasEditor(DataPoint));
    openNode();
    // This editor is neither shown nor given a parent, so the test owns it and deletes it here.
    std::unique_ptr<QWidget> editor(factory->createEditor(DataPoint, node, node->parameter(PointId)));
    EXPECT_NE(qobject_cast<PointDEditor*>(editor.get()), nullptr);
    // If the property were not set, the invalid QVariant would turn into an empty string and the
    // comparison would fail.
    EXPECT_EQ(editor->property("styleClass").toString(), QStringLiteral("base-parameter-editor"));
}

// A toggle acts in two steps: the limit is written to the parameter during the click, while the
// form gains or loses its row in a later relayout. The test checks the two separately, for
// switching a limit on and for switching it off.
TEST_F(EditorTest, AHasMinimumToggleSetsZeroAtOnceAndShowsTheRowLater)
{
    openNode();
    auto* p = userParameter(new DoubleParameter(0, QVariant(50.0), 0x82));
    auto* editor = show(new DoubleEditor(node, p), QSize(300, 400));
    // A new parameter has no limits, so the form starts with the two toggles but no Minimum or
    // Maximum row.
    EXPECT_EQ(rowLabels(editor->formLayout()),
              (QStringList{QStringLiteral("Has Minimum"), QStringLiteral("Has Maximum"), QStringLiteral("Value"),
                           QStringLiteral("Unit")}));
    click(editor->hasMinimumButton());
    EXPECT_EQ(p->minimum(), 0.0);
    EXPECT_FALSE(rowLabels(editor->formLayout()).contains(QStringLiteral("Minimum"))) << "not yet";
    // The 1000 ms is a ceiling, not a pause: the wait runs the event loop and ends as soon as the
    // row appears.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowLabels(editor->formLayout()).contains(QStringLiteral("Minimum")); }, 1000));
    settle();
    EXPECT_EQ(editor->minimumBox()->value(), 0.0);

    click(editor->hasMaximumButton());
    // The starting maximum does not follow the value: it is 100 for the 50 here, and also 100 for
    // the 5 in the integer test.
    EXPECT_EQ(p->maximum(), 100.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowLabels(editor->formLayout()).contains(QStringLiteral("Maximum")); }, 1000));
    settle();
    click(editor->hasMaximumButton());
    // Having no maximum is stored as the largest double, so switching the limit off shows up as
    // that number.
    EXPECT_EQ(p->maximum(), std::numeric_limits<double>::max());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rowLabels(editor->formLayout()).contains(QStringLiteral("Maximum")); }, 1000));
    settle();
}

TEST_F(EditorTest, EditingTheMaximumClampsTheValueBoxOnly)
{
    openNode();
    auto* p = userParameter(new DoubleParameter(0, QVariant(15.0), 0x82));
    p->setMinimum(10.0);
    p->setMaximum(30.0);
    auto* editor = show(new DoubleEditor(node, p), QSize(300, 400));
    // Setting the box from code does not write to the parameter, so the box holds 25 and the
    // parameter 15. The two differ on purpose: a maximum of 20 pulls the box down to 20, and if
    // that clamp were written through, the parameter would read 20 instead of 15.
    editor->valueBox()->setValue(25.0);
    retype(editor->maximumBox(), QStringLiteral("20"));
    EXPECT_EQ(p->maximum(), 20.0);
    EXPECT_EQ(editor->valueBox()->value(), 20.0);
    // The parameter clamps its own value to the new maximum; the box's 25
    // is never written.
    EXPECT_EQ(p->value().toDouble(), 15.0);

    // Typing, unlike setValue() above, does reach the parameter. 12 lies inside the limits of 10
    // and 20, so nothing clamps it.
    retype(editor->valueBox(), QStringLiteral("12"));
    EXPECT_EQ(p->value().toDouble(), 12.0) << "the value box writes through the model";
}

TEST_F(EditorTest, PortsAreWrittenTwoSecondsAfterTheChoice)
{
    openNode();
    auto* p = userParameter(new DoubleParameter(0, QVariant(1.0), 0x82));
    auto* editor = show(new DoubleEditor(node, p), QSize(300, 400));
    // The port mode is read through the node by role. It must not start at 2, or choose() would
    // press no key and no write would follow.
    const int start = node->parameterData(p->id(), Parameter::PortModeRole).toInt();
    EXPECT_EQ(editor->portsCombo()->itemText(2), QStringLiteral("Output"));
    // Timed from before the choice, so a loaded machine can only make the
    // write later, never earlier.
    QElapsedTimer sinceChoice;
    sinceChoice.start();
    choose(editor->portsCombo(), 2);
    EXPECT_EQ(editor->portsCombo()->currentIndex(), 2);
    EXPECT_EQ(node->parameterData(p->id(), Parameter::PortModeRole).toInt(), start) << "not at once";
    // Five seconds is just the upper limit for a slow machine. The lower bound below is 2000 ms
    // less a twentieth, which is 1900, less 10 ms for rounding.
    EXPECT_TRUE(spinUntil([&] { return node->parameterData(p->id(), Parameter::PortModeRole).toInt() == 2; }, 5000));
    // The write runs on a coarse timer, which may fire a twentieth early
    // (and the clocks round to the millisecond).
    EXPECT_GE(sinceChoice.elapsed(), 1890) << "not before two seconds";
}

TEST_F(EditorTest, NameAndTooltipAreWrittenWhenEditingFinishes)
{
    openNode();
    auto* p = userParameter(new DoubleParameter(0, QVariant(1.0), 0x82));
    auto* editor = show(new DoubleEditor(node, p), QSize(300, 400));
    click(editor->nameEdit());
    editor->nameEdit()->selectAll();
    QTest::keyClicks(editor->nameEdit(), QStringLiteral("Radius"));
    QTest::keyClick(editor->nameEdit(), Qt::Key_Return);
    EXPECT_EQ(node->parameterData(p->id(), Parameter::NameRole).toString(), QStringLiteral("Radius"));
    click(editor->tooltipEdit());
    // Nothing is selected first, unlike for the name, so the exact match below also relies on a
    // new parameter's tooltip being empty.
    QTest::keyClicks(editor->tooltipEdit(), QStringLiteral("How far"));
    QTest::keyClick(editor->tooltipEdit(), Qt::Key_Return);
    EXPECT_EQ(node->parameterData(p->id(), Parameter::TooltipRole).toString(), QStringLiteral("How far"));
}

TEST_F(EditorTest, MmWritesTheUnitAndGivesTheBoxesTheSuffix)
{
    openNode();
    auto* p = userParameter(new DoubleParameter(0, QVariant(1.0), 0x82));
    // Both limits are set before the editor is made, so that it has minimum and maximum boxes in
    // use when the suffix is checked.
    p->setMinimum(0.0);
    p->setMaximum(5.0);
    auto* editor = show(new DoubleEditor(node, p), QSize(300, 400));
    const int mm = editor->unitCombo()->findText(QStringLiteral("Mm"));
    // findText() gives -1 for a missing entry, and choose() would then press Up at the first entry
    // forever.
    ASSERT_GE(mm, 0);
    choose(editor->unitCombo(), mm);
    EXPECT_EQ(p->unit(), Millimeter);
    // Pins the number behind the enum name too, so renumbering the units fails here.
    EXPECT_EQ(int(p->unit()), 16);
    for (KrelDoubleSpinBox* box : {editor->minimumBox(), editor->maximumBox(), editor->valueBox()})
        EXPECT_EQ(box->suffix(), QStringLiteral(" mm"));
}

TEST_F(EditorTest, IntegerLimitsUseTheIntRange)
{
    openNode();
    auto* p = userParameter(new IntegerParameter(0, QVariant(5.0), 0x82));
    auto* editor = show(new IntegerEditor(node, p), QSize(300, 400));
    // The same form as for decimals, but without a Unit row.
    EXPECT_EQ(rowLabels(editor->formLayout()),
              (QStringList{QStringLiteral("Has Minimum"), QStringLiteral("Has Maximum"), QStringLiteral("Value")}));
    click(editor->hasMaximumButton());
    EXPECT_EQ(p->maximum(), 100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowLabels(editor->formLayout()).contains(QStringLiteral("Maximum")); }, 1000));
    settle();
    click(editor->hasMaximumButton());
    // For integers, "no maximum" is the largest qint32.
    EXPECT_EQ(p->maximum(), std::numeric_limits<qint32>::max());
    click(editor->hasMinimumButton());
    EXPECT_EQ(p->minimum(), 0);
    retype(editor->valueBox(), QStringLiteral("7"));
    EXPECT_EQ(p->value().toInt(), 7);
}

TEST_F(EditorTest, ThePointEditorWritesEveryKeystroke)
{
    openNode();
    auto* p = userParameter(new PointDParameter(0, point_d(1.0, 2.0), 0x82));
    auto* editor = show(new PointDEditor(node, p), QSize(300, 300));
    EXPECT_EQ(editor->xBox()->value(), 1.0);
    EXPECT_EQ(editor->yBox()->value(), 2.0);
    QLineEdit* edit = lineEditOf(editor->xBox());
    editor->xBox()->setFocus();
    edit->selectAll();
    // No Return is sent: the 4 replaces the selected text and is written at once, and the 2 that
    // follows makes it 42. The parameter holds both coordinates in one value, so y is checked to
    // survive a write of x.
    QTest::keyClick(edit, Qt::Key_4);
    EXPECT_DOUBLE_EQ(p->value().value<point_d>().x, 4.0);
    QTest::keyClick(edit, Qt::Key_2);
    EXPECT_DOUBLE_EQ(p->value().value<point_d>().x, 42.0);
    EXPECT_DOUBLE_EQ(p->value().value<point_d>().y, 2.0);
    // Every keystroke is a write: "5" clamps x to 5 at once, and "50"
    // then only widens the limit again.
    retype(editor->maximumBox(), QStringLiteral("50"));
    // Had just the finished 50 been written, x would still be 42. It stays at 5 because widening
    // the limit does not bring back a clamped value, and y, at 2, was below both limits.
    EXPECT_EQ(p->maximum(), 50.0);
    EXPECT_DOUBLE_EQ(p->value().value<point_d>().x, 5.0);
    EXPECT_DOUBLE_EQ(p->value().value<point_d>().y, 2.0);
}

TEST_F(EditorTest, AnEditorDeletedBeforeItsTimersLeavesThemHarmless)
{
    openNode();
    auto* p = userParameter(new DoubleParameter(0, QVariant(1.0), 0x82));
    const int start = node->parameterData(p->id(), Parameter::PortModeRole).toInt();
    auto* editor = new DoubleEditor(node, p);
    show(editor, QSize(300, 400));
    click(editor->hasMinimumButton());
    // Called directly, so no events run between arming the port write and deleting the editor.
    editor->portComboSet(2);
    delete editor;
    // Past the port write (two seconds, coarse) and the relayout.
    ASSERT_TRUE(spinPastTimer(2000, Qt::CoarseTimer));
    // Deleting the editor drops the waiting port choice rather than writing it early, while the
    // minimum, written during the click, stays.
    EXPECT_EQ(node->parameterData(p->id(), Parameter::PortModeRole).toInt(), start);
    EXPECT_EQ(p->minimum(), 0.0);

    auto* integer = userParameter(new IntegerParameter(0, QVariant(1.0), 0x82));
    auto* integerEditor = new IntegerEditor(node, integer);
    show(integerEditor, QSize(300, 400));
    click(integerEditor->hasMinimumButton());
    // No value is checked after this one: the test passes if the wait ends without a late callback
    // reaching the deleted editor.
    delete integerEditor;
    // Past the relayout the click armed.
    ASSERT_TRUE(spinPastTimer(100));
}

} // namespace parameter_definition_editors_test
} // namespace krel::test
