// The stroke editor as a user meets it: the line style list, the dash
// rows with their units, the cap group, the offset field, the settings
// menu, and refreshes from the owner while the user types.

#include "popup_menu_driver.h"
#include "screenshot_compare.h"
#include "studio/widgets/button_group.h"
#include "studio/widgets/dash_widget.h"
#include "studio/widgets/interactive_spin_box.h"
#include "studio/widgets/popover_combo.h"
#include "studio/widgets/stroke_editor.h"
#include "widget_fixture.h"

#include <QAbstractItemView>
#include <QPushButton>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace krel::test {
namespace stroke_editor_test {

// Drives a shown StrokeEditor through its child widgets and compares what the fields and buttons
// display with the Stroke the editor returns and the strokes it reports. A test builds a Stroke,
// hands it to showEditor, finds the children with the static lookup helpers, then acts through
// chooseLineStyle, typeInto or click, which let queued events run before the checks. The lookups
// return snapshots, so a test has to search again after rows are added or removed. The fixture
// deletes editors that are still alive at tear-down, and the saved editor settings are wiped
// before a test starts.
Stroke defaultStroke()
{
    Stroke stroke;
    // One dash of 10 with a gap of 10. The dash mode is not set here, and the first test relies on
    // the resulting solid style, so tests that need visible rows set a mode themselves or pick one
    // from the list.
    stroke.setDashes({Stroke::Dash{10.0, 10.0}});
    return stroke;
}

class StrokeEditorTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Removes every key under the StrokeEditor group before an editor is built. Without this,
        // the hidden state stored by the advanced options test would reach later tests, which
        // expect the miter and offset fields to be visible.
        QSettings().remove(QStringLiteral("StrokeEditor"));
    }

    StrokeEditor* showEditor(const Stroke& stroke)
    {
        auto* editor = new StrokeEditor(stroke);
        show(editor, QSize(420, 260));
        // Takes the larger value per dimension: a hint of 300 by 350 would give 420 by 350. The
        // editor thus gets at least its preferred size, with room for the children that are
        // clicked.
        editor->resize(editor->sizeHint().expandedTo(QSize(420, 100)));
        settle();
        // Connected after the editor is shown and settled, so signals from building and laying out
        // do not count as reports. With the editor as context object, the connection ends when the
        // editor is deleted.
        QObject::connect(editor, &StrokeEditor::strokeChanged, editor, [this](const Stroke& s) {
            reported.append(s);
        });
        return editor;
    }

    static QList<DashWidget*> rowsOf(StrokeEditor* editor)
    {
        QList<DashWidget*> rows = editor->findChildren<DashWidget*>();
        // Rows are sorted by their own index, since the order in which findChildren returns them
        // is not tied to their position in the dash list.
        std::sort(rows.begin(), rows.end(), [](DashWidget* a, DashWidget* b) { return a->index() < b->index(); });
        return rows;
    }

    // Limited to direct children, so an editor does not return the fields of its rows. For a dash
    // row the tests rely on the order: dash length at 0, gap at 1.
    static QList<InteractiveDoubleSpinBox*> fieldsOf(QWidget* owner)
    {
        return owner->findChildren<InteractiveDoubleSpinBox*>(QString(), Qt::FindDirectChildrenOnly);
    }

    // Thickness, miter limit and offset, in that order.
    static QList<InteractiveDoubleSpinBox*> strokeFields(StrokeEditor* editor)
    {
        QList<InteractiveDoubleSpinBox*> fields = fieldsOf(editor);
        // Adds the fields nested in some other container. Skipping direct children avoids
        // duplicates, and skipping those inside a DashWidget keeps dash lengths out. Visibility
        // plays no part, so hidden advanced fields are still counted.
        for (InteractiveDoubleSpinBox* field : editor->findChildren<InteractiveDoubleSpinBox*>())
            if (field->parentWidget() != editor && !qobject_cast<DashWidget*>(field->parentWidget()))
                fields.append(field);
        return fields;
    }

    // Finds a button by its exact label and gives null when none matches. Callers use the result
    // at once, so the labels "+" and "-" are part of what these tests depend on.
    static QPushButton* rowButton(DashWidget* row, const char* text)
    {
        for (QPushButton* b : row->findChildren<QPushButton*>())
            if (b->text() == QLatin1String(text))
                return b;
        return nullptr;
    }

    static ButtonGroup* capGroup(StrokeEditor* editor)
    {
        return editor->findChildren<ButtonGroup*>(QString(), Qt::FindDirectChildrenOnly).value(0);
    }

    // Picks an entry of the line style list as a person does: the list
    // opens, the entry is clicked.
    void chooseLineStyle(StrokeEditor* editor, int index)
    {
        auto* combo = editor->findChild<PopoverCombo*>();
        ASSERT_NE(combo, nullptr);
        combo->showPopup();
        settle();
        QAbstractItemView* view = combo->view();
        ASSERT_TRUE(view->isVisible());
        // The index is a row of the list, and callers pass dash mode values for it, so the entries
        // must stand in the order of that enum. The rectangle is in viewport coordinates, which is
        // why the click goes to the viewport.
        const QRect item = view->visualRect(view->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
        settle();
        // A list still open after the click is closed here, so it cannot cover the widgets used
        // next.
        if (view->isVisible())
            combo->hidePopup();
        settle();
    }

    // A click turns the field into text; the typed number is committed with Return.
    void typeInto(InteractiveDoubleSpinBox* field, const QString& text, bool commit = true)
    {
        // Nothing here clears the old text. Typing 25 over "50 %" gives 25 % because the click
        // leaves the field ready for the first key to replace its content.
        click(lineEditOf(field));
        QTest::keyClicks(lineEditOf(field), text);
        // Without the Return the field stays in its editing state, which the refresh test needs.
        if (commit)
            QTest::keyClick(lineEditOf(field), Qt::Key_Return);
        settle();
    }

    // Collects the reports of all editors made within one test, oldest first. Tests clear it
    // before a phase that must stay silent.
    QList<Stroke> reported;
};

TEST_F(StrokeEditorTest, ANewUserSwitchesBetweenSolidAbsoluteAndRelativeDashes)
{
    Stroke start = defaultStroke();
    start.setThickness(2.0);
    // Starts from a round cap so that the later change to butt can be seen.
    start.setCap(Stroke::RoundCap);
    auto* editor = showEditor(start);
    // The row exists even in the solid style; it is the parent panel that is hidden. That is why
    // the panel can be found before any dash style is chosen.
    auto* panel = rowsOf(editor).value(0)->parentWidget();
    EXPECT_FALSE(panel->isVisible()) << "the solid style hides the dash panel";

    chooseLineStyle(editor, Stroke::Absolute);
    ASSERT_TRUE(panel->isVisible());
    QList<DashWidget*> rows = rowsOf(editor);
    ASSERT_EQ(rows.size(), 1);
    QList<InteractiveDoubleSpinBox*> fields = fieldsOf(rows[0]);
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields[0]->text(), QStringLiteral("10 px"));
    EXPECT_EQ(fields[1]->text(), QStringLiteral("10 px"));
    EXPECT_TRUE(rowButton(rows[0], "+")->isEnabled());
    EXPECT_FALSE(rowButton(rows[0], "-")->isEnabled());
    EXPECT_EQ(editor->stroke().dashMode(), Stroke::Absolute);
    // The style change set the cap to butt, and the group shows it.
    EXPECT_EQ(editor->stroke().cap(), Stroke::ButtCap);
    EXPECT_EQ(capGroup(editor)->currentIndex(), int(Stroke::ButtCap));

    chooseLineStyle(editor, Stroke::Relative);
    // The field pointers from before the switch are used again, so changing the unit has to update
    // the rows in place. A length of 10 px at thickness 2 is 10 / 2 = 5.0 times the thickness,
    // shown as 500 %.
    EXPECT_EQ(fields[0]->text(), QStringLiteral("500 %"));
    EXPECT_EQ(fields[1]->text(), QStringLiteral("500 %"));
    ASSERT_EQ(editor->stroke().dashes().size(), 1u);
    EXPECT_EQ(editor->stroke().dashes()[0], (Stroke::Dash{5.0, 5.0}));
    EXPECT_TRUE(editor->stroke().dashesAreRelative());
    ASSERT_FALSE(reported.isEmpty());
    EXPECT_EQ(reported.last(), editor->stroke());

    chooseLineStyle(editor, Stroke::Absolute);
    EXPECT_EQ(fields[0]->text(), QStringLiteral("10 px"));
    EXPECT_EQ(fields[1]->text(), QStringLiteral("10 px"));
    // The way back multiplies by the thickness, 5.0 * 2 = 10, so a round trip loses nothing.
    EXPECT_EQ(editor->stroke().dashes()[0], (Stroke::Dash{10.0, 10.0}));
    EXPECT_EQ(capGroup(editor)->currentIndex(), int(Stroke::ButtCap));
}

TEST_F(StrokeEditorTest, EveryLineStyleChangeShowsTheButtCapItSets)
{
    // Butt is left out because starting from it would not reveal whether the style change sets the
    // cap.
    for (int cap : {int(Stroke::SquareCap), int(Stroke::RoundCap)}) {
        Stroke start = defaultStroke();
        start.setCap(Stroke::StrokeCapType(cap));
        auto* editor = showEditor(start);
        ASSERT_EQ(capGroup(editor)->currentIndex(), cap);
        int capReports = 0;
        // Counts selections signalled by the group itself. The counter is captured by reference,
        // and the editor is deleted before the counter goes out of scope.
        QObject::connect(capGroup(editor), &ButtonGroup::indexSelected, editor, [&] { ++capReports; });
        chooseLineStyle(editor, Stroke::Relative);
        EXPECT_EQ(editor->stroke().cap(), Stroke::ButtCap);
        EXPECT_EQ(capGroup(editor)->currentIndex(), int(Stroke::ButtCap));
        EXPECT_EQ(capReports, 0) << "showing the new cap is no user choice";
        // Deleting early is allowed: the fixture keeps a QPointer, which turns null, so tear-down
        // does not delete the editor twice.
        delete editor;
    }
}

TEST_F(StrokeEditorTest, AtThicknessZeroSwitchingUnitsKeepsTheNumbersAndNothingBreaks)
{
    // Converting 10 px by thickness would divide by 0 and give infinity, or by -3 and give about
    // -3.33. The displayed number is expected to stay 10 while its unit changes.
    for (double thickness : {0.0, -3.0}) {
        Stroke start = defaultStroke();
        start.setThickness(thickness);
        start.setDashMode(Stroke::Absolute);
        auto* editor = showEditor(start);
        QList<InteractiveDoubleSpinBox*> fields = fieldsOf(rowsOf(editor).value(0));
        ASSERT_EQ(fields.size(), 2);
        chooseLineStyle(editor, Stroke::Relative);
        EXPECT_EQ(fields[0]->text(), QStringLiteral("10 %"));
        EXPECT_EQ(fields[1]->text(), QStringLiteral("10 %"));
        chooseLineStyle(editor, Stroke::Absolute);
        EXPECT_EQ(fields[0]->text(), QStringLiteral("10 px"));
        // Looks at every report from both switches, so a non-finite value that appears briefly is
        // caught even if the final stroke is fine.
        for (const Stroke& s : qAsConst(reported))
            for (const Stroke::Dash& dash : s.dashes())
                EXPECT_TRUE(std::isfinite(dash.dash) && std::isfinite(dash.gap));
        reported.clear();
        delete editor;
    }
}

TEST_F(StrokeEditorTest, TheOffsetFieldShowsPercentAndStoresFractions)
{
    Stroke start = defaultStroke();
    start.setOffset(0.5);
    auto* editor = showEditor(start);
    QList<InteractiveDoubleSpinBox*> fields = strokeFields(editor);
    ASSERT_EQ(fields.size(), 3);
    InteractiveDoubleSpinBox* offset = fields[2];
    ASSERT_TRUE(offset->isVisible()) << "the advanced options show by default";
    EXPECT_EQ(offset->text(), QStringLiteral("50 %"));
    QStringList order;
    // The three handlers write to one list in the order the signals arrive, which makes the
    // sequence around an edit checkable.
    QObject::connect(editor, &StrokeEditor::beginEditing, editor, [&] { order << "begin"; });
    QObject::connect(editor, &StrokeEditor::strokeChanged, editor, [&] { order << "changed"; });
    QObject::connect(editor, &StrokeEditor::endEditing, editor, [&] { order << "end"; });
    typeInto(offset, QStringLiteral("25"));
    EXPECT_DOUBLE_EQ(editor->stroke().offset(), 0.25);
    EXPECT_TRUE(order.contains(QStringLiteral("changed")));
    // Takes the first change and looks at its neighbours. QList::value returns an empty string for
    // an index out of range, so a missing begin or end fails the comparison instead of reading
    // outside the list.
    const int changed = order.indexOf(QStringLiteral("changed"));
    EXPECT_EQ(order.value(changed - 1), QStringLiteral("begin"));
    EXPECT_EQ(order.value(changed + 1), QStringLiteral("end"));
}

TEST_F(StrokeEditorTest, SixteenDashesDisableEveryAddAndOneRowCannotBeRemoved)
{
    Stroke full = defaultStroke();
    full.setDashMode(Stroke::Absolute);
    // Sixteen dashes is the count at which adding stops. Removing stays possible, as more than one
    // row exists.
    full.setDashes(std::vector<Stroke::Dash>(16, Stroke::Dash{4.0, 2.0}));
    auto* editor = showEditor(full);
    QList<DashWidget*> rows = rowsOf(editor);
    ASSERT_EQ(rows.size(), 16);
    for (DashWidget* row : rows) {
        EXPECT_FALSE(rowButton(row, "+")->isEnabled());
        EXPECT_TRUE(rowButton(row, "-")->isEnabled());
    }
    delete editor;

    Stroke one = defaultStroke();
    one.setDashMode(Stroke::Absolute);
    one.setDashes({Stroke::Dash{6.0, 3.0}});
    editor = showEditor(one);
    // Called directly because the "-" button of a single row is disabled, so a click could not
    // exercise this guard.
    editor->removeDash(0);
    EXPECT_EQ(rowsOf(editor).size(), 1) << "the last row stays";
    click(rowButton(rowsOf(editor)[0], "+"));
    // Read again after the add: the earlier list still points to rows of the deleted editor. The
    // new row copies the values of the row whose "+" was pressed.
    rows = rowsOf(editor);
    ASSERT_EQ(rows.size(), 2);
    for (DashWidget* row : rows) {
        EXPECT_EQ(row->dash(), (Stroke::Dash{6.0, 3.0}));
        EXPECT_TRUE(rowButton(row, "-")->isEnabled());
    }
    EXPECT_EQ(editor->stroke().dashes().size(), 2u);
    click(rowButton(rows[1], "-"));
    EXPECT_EQ(rowsOf(editor).size(), 1);
    EXPECT_FALSE(rowButton(rowsOf(editor)[0], "-")->isEnabled());
    EXPECT_EQ(editor->stroke().dashes().size(), 1u);

    // A gap of 0 drops the dash from the stroke; the row stays.
    typeInto(fieldsOf(rowsOf(editor)[0])[1], QStringLiteral("0"));
    // Rows and stored dashes need not match in number: here one row is shown while the stroke
    // holds no dash.
    EXPECT_EQ(rowsOf(editor).size(), 1);
    EXPECT_TRUE(editor->stroke().dashes().empty());
}

TEST_F(StrokeEditorTest, RefreshingLeavesTheRowBeingTypedAloneAndEmitsNothing)
{
    Stroke start = defaultStroke();
    start.setDashMode(Stroke::Absolute);
    start.setDashes({Stroke::Dash{10.0, 10.0}, Stroke::Dash{3.0, 3.0}});
    auto* editor = showEditor(start);
    QList<DashWidget*> rows = rowsOf(editor);
    ASSERT_EQ(rows.size(), 2);
    // The user types into row 0 without committing.
    InteractiveDoubleSpinBox* dashField = fieldsOf(rows[0])[0];
    typeInto(dashField, QStringLiteral("42"), false);
    // A precondition: if the row were not in its editing state, the refresh would be free to
    // overwrite it and the test would prove nothing.
    ASSERT_TRUE(rows[0]->isEditing());
    // Drops whatever typing has reported, so anything found later comes from setStroke.
    reported.clear();
    Stroke outside = start;
    outside.setDashes({Stroke::Dash{7.0, 7.0}, Stroke::Dash{8.0, 8.0}});
    editor->setStroke(outside);
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(dashField->value(), 42.0) << "the typed row keeps what the user typed";
    // The protection works per row: row 0 keeps 42 rather than taking 7, while row 1 accepts 8 in
    // the same call.
    EXPECT_EQ(rows[1]->dash(), (Stroke::Dash{8.0, 8.0}));

    // Fewer dashes delete rows from the end; the solid style hides the panel.
    Stroke fewer = outside;
    fewer.setDashes({Stroke::Dash{7.0, 7.0}});
    fewer.setDashMode(Stroke::Solid);
    editor->setStroke(fewer);
    // Counted without letting events run first, so the surplus row must leave the editor within
    // setStroke. A deletion merely queued for later would still be counted.
    EXPECT_EQ(rowsOf(editor).size(), 1);
    EXPECT_FALSE(rowsOf(editor)[0]->parentWidget()->isVisible());
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(StrokeEditorTest, TheAdvancedOptionsChoiceSurvivesARestart)
{
    auto* editor = showEditor(defaultStroke());
    ASSERT_EQ(strokeFields(editor).size(), 3);
    InteractiveDoubleSpinBox* miter = strokeFields(editor)[1];
    ASSERT_TRUE(miter->isVisible());
    QPushButton* settingsButton = nullptr;
    // The settings button is recognised as the direct child button without text; with several such
    // buttons the last one would be taken.
    for (QPushButton* b : editor->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (b->text().isEmpty())
            settingsButton = b;
    ASSERT_NE(settingsButton, nullptr);
    int opened = 0;
    int closed = 0;
    QObject::connect(editor, &StrokeEditor::menuOpened, editor, [&] { ++opened; });
    QObject::connect(editor, &StrokeEditor::menuClosed, editor, [&] { ++closed; });
    PopupMenuDriver driver;
    // Armed before the click so that the driver is ready when the menu opens.
    driver.arm({QStringLiteral("Show Advanced Options")});
    click(settingsButton);
    ASSERT_TRUE(spinUntil([&] { return driver.finished; }));
    settle();
    EXPECT_EQ(driver.checked.value(0), QStringList{QStringLiteral("Show Advanced Options")});
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(miter->isVisible());
    // The fallback is true, so a key that was never written would fail this check. It proves that
    // the choice was stored.
    EXPECT_FALSE(QSettings().value(QStringLiteral("StrokeEditor/advancedVisible"), true).toBool());

    // Stands in for a restart: a second editor in the same process starts from the stored setting.
    auto* again = showEditor(defaultStroke());
    ASSERT_EQ(strokeFields(again).size(), 3);
    EXPECT_FALSE(strokeFields(again)[1]->isVisible()) << "a new editor remembers the choice";
}

TEST_F(StrokeEditorTest, TheDefaultAndTheRelativeDashEditorsLookAsTheyShould)
{
    // A named object rather than a temporary, so it lasts until both comparisons are done.
    const ReferenceFont font;
    auto* plain = showEditor(defaultStroke());
    // Undoes the minimum size from showEditor, so the picture has the editor's preferred size.
    plain->resize(plain->sizeHint());
    settle();
    EXPECT_TRUE(matchesReference(plain, QStringLiteral("stroke_editor_default")));

    Stroke dashed = defaultStroke();
    dashed.setThickness(2.0);
    dashed.setDashMode(Stroke::Relative);
    // Four different numbers, so swapped fields or rows would show in the picture.
    dashed.setDashes({Stroke::Dash{2.0, 1.0}, Stroke::Dash{0.5, 1.5}});
    auto* relative = showEditor(dashed);
    relative->resize(relative->sizeHint());
    settle();
    EXPECT_TRUE(matchesReference(relative, QStringLiteral("stroke_editor_relative_dashes")));
}

} // namespace stroke_editor_test
} // namespace krel::test
