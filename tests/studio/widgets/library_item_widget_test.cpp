// The library item field: what it shows for an item or none, its picker
// windows, clearing and the reports it makes.

#include "studio/widgets/widget_fixture.h"
#include "studio/document/project.h"

#include "studio/widgets/library_item_widget.h"

#include <QPushButton>

namespace krel::test {

namespace library_item_widget_test {

// Gives each test an open project whose library holds the item "Main", and records what the widget
// under test reports.
class LibraryItemWidgetTest : public WidgetTest
{
protected:
    // The base fixture is set up before the graph is opened. If the item is missing, the fatal
    // assertion makes GoogleTest skip the test body, so tests may use the item unchecked.
    void SetUp() override
    {
        WidgetTest::SetUp();
        openGraph({});
        item = Project::current()->library()->findItemByName(QStringLiteral("Main"));
        ASSERT_NE(item, nullptr);
    }

    // Pickers are windows of their own, so one that a test leaves open is closed here. Settling
    // afterwards lets the closing finish before the base fixture is torn down.
    void TearDown() override
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* picker = qobject_cast<LibraryItemPicker*>(top))
                picker->close();
        settle();
        WidgetTest::TearDown();
    }

    // Connects only after construction, so the item passed in never counts as a report. The widget
    // is shown because isVisible on its buttons is false until the window is.
    LibraryItemWidget* make(LibraryItem* shown)
    {
        auto* widget = new LibraryItemWidget(shown, {NodeLibraryItem::TypeId}, {});
        show(widget, QSize(300, 30));
        QObject::connect(widget, &LibraryItemWidget::libraryItemChanged,
                         [this](LibraryItemPtr reported) { reports << reported; });
        return widget;
    }

    // Skips hidden pickers, so one that is closed but not yet deleted does not count.
    static int openPickers()
    {
        int count = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<LibraryItemPicker*>(top) && top->isVisible())
                ++count;
        return count;
    }

    // Belongs to the project's library; tests compare it by address and must not delete it.
    LibraryItem* item = nullptr;
    // In the order reported, with null standing for a cleared field.
    QList<LibraryItem*> reports;
};

TEST_F(LibraryItemWidgetTest, WithNoItemItShowsNoItemAndHidesBothSmallButtons)
{
    auto* widget = new LibraryItemWidget(nullptr, {}, {});
    show(widget, QSize(300, 30));
    EXPECT_EQ(widget->pickerButton()->text(), QStringLiteral("No Item"));
    EXPECT_FALSE(widget->editButton()->isVisible());
    EXPECT_FALSE(widget->clearButton()->isVisible());
    EXPECT_EQ(widget->pickerButton()->property("styleClass").toString(), QStringLiteral("parameterField"));
    EXPECT_EQ(widget->editButton()->maximumWidth(), 30);
    EXPECT_EQ(widget->pickerButton()->minimumHeight(), 22);
}

TEST_F(LibraryItemWidgetTest, AnItemShowsItsNameAndBothSmallButtons)
{
    LibraryItemWidget* widget = make(item);
    EXPECT_EQ(widget->pickerButton()->text(), QStringLiteral("Main"));
    EXPECT_TRUE(widget->editButton()->isVisible());
    EXPECT_TRUE(widget->clearButton()->isVisible());
    EXPECT_EQ(widget->item(), item);
}

TEST_F(LibraryItemWidgetTest, SetItemByAnUnknownIdActsAsNull)
{
    LibraryItemWidget* widget = make(item);
    // A fresh random id matches nothing in the library, which must act like setting null: one null
    // report, no item and the "No Item" text.
    widget->setItem(QUuid::createUuid());
    EXPECT_EQ(reports, QList<LibraryItem*>{nullptr});
    EXPECT_EQ(widget->item(), nullptr);
    EXPECT_EQ(widget->pickerButton()->text(), QStringLiteral("No Item"));
    widget->setItem(item->uniqueId());
    // The list is never emptied, so this checks the whole history: the null from the unknown id,
    // then the item found again by its own id.
    EXPECT_EQ(reports, (QList<LibraryItem*>{nullptr, item}));
    EXPECT_EQ(widget->pickerButton()->text(), QStringLiteral("Main"));
}

// A click on the clear button only announces the wish. The name and the edit button stay until the
// owner answers with setItem.
TEST_F(LibraryItemWidgetTest, ClearReportsNullOnceAndHidesOnlyTheClearButton)
{
    LibraryItemWidget* widget = make(item);
    click(widget->clearButton());
    EXPECT_EQ(reports, QList<LibraryItem*>{nullptr});
    EXPECT_FALSE(widget->clearButton()->isVisible());
    EXPECT_TRUE(widget->editButton()->isVisible());
    EXPECT_EQ(widget->pickerButton()->text(), QStringLiteral("Main"));
    // The kept item changes only through setItem.
    EXPECT_EQ(widget->item(), item);
}

TEST_F(LibraryItemWidgetTest, APickReportsTheItemAndShowsItsName)
{
    LibraryItemWidget* widget = make(nullptr);
    click(widget->pickerButton());
    LibraryItemPicker* picker = widget->pickerWindow();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->size(), QSize(500, 600));
    // Emitted by hand in place of a user's choice in the window. The name and the clear button
    // follow at once, while item() stays null and the edit button hidden, because a pick does not
    // store the item.
    emit picker->picked(item);
    EXPECT_EQ(reports, QList<LibraryItem*>{item});
    EXPECT_EQ(widget->pickerButton()->text(), QStringLiteral("Main"));
    EXPECT_TRUE(widget->clearButton()->isVisible());
    EXPECT_FALSE(widget->editButton()->isVisible());
    EXPECT_EQ(widget->item(), nullptr);
}

// Each click opens a further picker, and pickerWindow() returns the newest. Cancelling the older
// one shows that the widget closes the picker that was cancelled and not simply the one it
// remembers last.
TEST_F(LibraryItemWidgetTest, OfTwoPickersCancellingTheFirstClosesOnlyTheFirst)
{
    LibraryItemWidget* widget = make(item);
    click(widget->pickerButton());
    // A QPointer turns null when its object is deleted, which lets the checks below tell a deleted
    // picker from a hidden one.
    QPointer<LibraryItemPicker> first = widget->pickerWindow();
    click(widget->pickerButton());
    QPointer<LibraryItemPicker> second = widget->pickerWindow();
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_NE(first.data(), second.data());
    EXPECT_EQ(openPickers(), 2);

    click(first->cancelButton());
    // The cancelled picker is checked for deletion only after pending events have run.
    settle();
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(widget->pickerWindow(), second.data());

    click(second->cancelButton());
    settle();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(widget->pickerWindow(), nullptr);
    // A cancel after every picker went touches nothing.
    widget->cancelled();
    EXPECT_TRUE(reports.isEmpty());
}

} // namespace library_item_widget_test

} // namespace krel::test
