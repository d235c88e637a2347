// The library item picker, driven by mouse events on the real window.

#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/value_items.h"
#include "studio/gui/gui_manager.h"
#include "studio/widgets/library_item_picker.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTreeView>

#include <functional>

namespace krel::test {
namespace library_item_picker_test {

// Root: Colours { red, blue }, Gradients { sunset }, hidden-by-block
class PickerTest : public ::testing::Test
{
protected:
    // The names are unique across the whole tree, because the tests find their rows by name alone.
    void SetUp() override
    {
        Project::setCurrent(&project);
        Library* library = project.library();
        colours = new FolderItem(QStringLiteral("Colours"), FolderItem::TypeId);
        library->addItem(colours, nullptr);
        red = new ColorItem(Color(1, 0, 0, 0, 1), QStringLiteral("red"));
        library->addItem(red, colours);
        blue = new ColorItem(Color(0, 0, 1, 0, 1), QStringLiteral("blue"));
        library->addItem(blue, colours);
        gradients = new FolderItem(QStringLiteral("Gradients"), FolderItem::TypeId);
        library->addItem(gradients, nullptr);
        sunset = new GradientItem(Gradient(), QStringLiteral("sunset"));
        library->addItem(sunset, gradients);
        locks.clear();
        // The hook is shared by all pickers and not tied to one of them. This one records each
        // call in locks, true for locking and false for unlocking.
        LibraryItemPicker::installWindowLock([this](bool on) { locks.append(on); });
    }
    void TearDown() override
    {
        // The hook holds this, so it has to be taken out before the fixture goes.
        LibraryItemPicker::installWindowLock({});
        Project::setCurrent(nullptr);
    }

    // The picker deletes itself when closed, so callers keep the result in a QPointer and do not
    // normally delete it.
    LibraryItemPicker* open(const QVector<QByteArray>& types, const QVector<GraphAddress>& blocked = {})
    {
        auto* picker = new LibraryItemPicker(types, blocked);
        picker->resize(500, 400);
        picker->show();
        // An expectation and not an assertion, since gtest's fatal assertions cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(picker));
        return picker;
    }

    // The view's row of an item, found by name under the filter.
    QModelIndex rowOf(LibraryItemPicker* picker, const QString& name)
    {
        // This is the view's own model, with the filter applied. Rows that are filtered out cannot
        // be found, and the indexes can go straight back to the view.
        QAbstractItemModel* model = picker->view()->model();
        // A std::function, so that the search can call itself. It goes depth first, tests a row
        // before its children and stops at the first match.
        std::function<QModelIndex(const QModelIndex&)> search = [&](const QModelIndex& parent) -> QModelIndex {
            for (int r = 0; r < model->rowCount(parent); ++r) {
                const QModelIndex index = model->index(r, 0, parent);
                if (model->data(index).toString() == name)
                    return index;
                const QModelIndex below = search(index);
                if (below.isValid())
                    return below;
            }
            // An invalid index means the item is not shown, which is what the filter tests check.
            return QModelIndex();
        };
        return search(QModelIndex());
    }

    // The row must be visible: a row inside a folded folder has no rectangle to click on. The
    // tests rely on the tree opening expanded.
    void click(LibraryItemPicker* picker, const QModelIndex& index)
    {
        QTest::mouseClick(picker->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          picker->view()->visualRect(index).center());
    }

    void doubleClick(LibraryItemPicker* picker, const QModelIndex& index)
    {
        // Worked out once, so that both events land on the same spot whatever the first click
        // changes. The single click comes first, as it does with a real mouse, and selects the
        // row.
        const QPoint at = picker->view()->visualRect(index).center();
        QTest::mouseClick(picker->view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(picker->view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    Project project;
    FolderItem* colours = nullptr;
    FolderItem* gradients = nullptr;
    ColorItem* red = nullptr;
    ColorItem* blue = nullptr;
    GradientItem* sunset = nullptr;
    // A complete run reads {true, false}; a missing or doubled unlock shows up as a different
    // list.
    QVector<bool> locks;
};

TEST_F(PickerTest, WindowIsALockingDialogThatShowsOnlyAllowedKinds)
{
    // Colours are the only kind allowed, and blue is left out by its address although its kind
    // would pass.
    QPointer<LibraryItemPicker> picker = open({ColorItem::TypeId}, {blue->address()});
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Pick from Library"));
    EXPECT_TRUE(picker->windowFlags() & Qt::Dialog);
    EXPECT_TRUE(picker->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(picker->view()->columnWidth(0), 200);
    EXPECT_EQ(picker->view()->model()->columnCount(), 3);
    EXPECT_EQ(picker->selectButton()->text(), QStringLiteral("Select"));
    EXPECT_FALSE(picker->selectButton()->isEnabled());
    EXPECT_EQ(locks, QVector<bool>{true});

    // A folder shows for the sake of its contents: Colours still holds red, while Gradients has
    // nothing allowed in it and disappears with sunset.
    EXPECT_TRUE(rowOf(picker, QStringLiteral("Colours")).isValid());
    EXPECT_TRUE(rowOf(picker, QStringLiteral("red")).isValid());
    EXPECT_FALSE(rowOf(picker, QStringLiteral("blue")).isValid());
    EXPECT_FALSE(rowOf(picker, QStringLiteral("Gradients")).isValid());
    EXPECT_FALSE(rowOf(picker, QStringLiteral("sunset")).isValid());
    // Deleting the window without closing it must release the lock too, and only once.
    delete picker;
    EXPECT_EQ(locks, (QVector<bool>{true, false}));
}

TEST_F(PickerTest, SelectEnablesOnAllowedItemsOnlyAndPicks)
{
    QPointer<LibraryItemPicker> picker = open({ColorItem::TypeId});
    QSignalSpy picked(picker.data(), &LibraryItemPicker::picked);
    click(picker, rowOf(picker, QStringLiteral("red")));
    EXPECT_TRUE(picker->selectButton()->isEnabled());
    // The folder is visible but is not of an allowed kind, so selecting it turns the button off
    // again.
    click(picker, rowOf(picker, QStringLiteral("Colours")));
    EXPECT_FALSE(picker->selectButton()->isEnabled());
    click(picker, rowOf(picker, QStringLiteral("blue")));
    ASSERT_TRUE(picker->selectButton()->isEnabled());
    QTest::mouseClick(picker->selectButton(), Qt::LeftButton);
    // The pick is announced while the button is being clicked; the window itself goes only with
    // the deferred deletes below.
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0][0].value<LibraryItemPtr>(), blue);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(picker.isNull());
    EXPECT_EQ(locks.last(), false);
}

TEST_F(PickerTest, DoubleClickPicksItemsAndOnlyFoldsFolders)
{
    QPointer<LibraryItemPicker> picker = open({ColorItem::TypeId, GradientItem::TypeId});
    QSignalSpy picked(picker.data(), &LibraryItemPicker::picked);
    QSignalSpy cancelled(picker.data(), &LibraryItemPicker::cancelled);
    const QModelIndex folder = rowOf(picker, QStringLiteral("Gradients"));
    // Folders start unfolded, so the double click has something to fold.
    ASSERT_TRUE(picker->view()->isExpanded(folder));
    doubleClick(picker, folder);
    EXPECT_TRUE(picked.isEmpty());
    EXPECT_FALSE(picker->view()->isExpanded(folder));
    // A folder is never a pick, so the window has to stay open for the second half of the test.
    ASSERT_FALSE(picker.isNull());

    doubleClick(picker, rowOf(picker, QStringLiteral("red")));
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0][0].value<LibraryItemPtr>(), red);
    // Picking closes the window as well, and that close must not count as cancelling.
    EXPECT_TRUE(cancelled.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(picker.isNull());
}

TEST_F(PickerTest, CancelEmitsCancelledAndCloses)
{
    QPointer<LibraryItemPicker> picker = open({ColorItem::TypeId});
    QSignalSpy picked(picker.data(), &LibraryItemPicker::picked);
    QSignalSpy cancelled(picker.data(), &LibraryItemPicker::cancelled);
    // The button gives one cancelled signal and no pick, which sets it apart from the title bar,
    // where neither comes.
    QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_TRUE(picked.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(picker.isNull());
    EXPECT_EQ(locks, (QVector<bool>{true, false}));
}

TEST_F(PickerTest, ClosingByTheTitleBarEmitsNothingAndUnlocks)
{
    QPointer<LibraryItemPicker> picker = open({ColorItem::TypeId});
    QSignalSpy picked(picker.data(), &LibraryItemPicker::picked);
    QSignalSpy cancelled(picker.data(), &LibraryItemPicker::cancelled);
    // What the window system sends for the title bar's close button.
    QCloseEvent close;
    // Sent to the native window and not to the widget, so it takes the same way in as a real
    // request to close.
    QCoreApplication::sendEvent(picker->windowHandle(), &close);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(picker.isNull());
    EXPECT_TRUE(picked.isEmpty());
    EXPECT_TRUE(cancelled.isEmpty());
    EXPECT_EQ(locks, (QVector<bool>{true, false}));
}

TEST_F(PickerTest, WithoutTypesEverythingShowsButSelectStaysOff)
{
    // An empty list of kinds means no filter at all, not that nothing is allowed.
    QPointer<LibraryItemPicker> picker = open({});
    QSignalSpy picked(picker.data(), &LibraryItemPicker::picked);
    EXPECT_TRUE(rowOf(picker, QStringLiteral("sunset")).isValid());
    click(picker, rowOf(picker, QStringLiteral("sunset")));
    // The button asks for a kind from the list, and the list is empty. A double click does not
    // depend on the button and still picks.
    EXPECT_FALSE(picker->selectButton()->isEnabled());
    doubleClick(picker, rowOf(picker, QStringLiteral("sunset")));
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0][0].value<LibraryItemPtr>(), sunset);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(PickerTest, TheGuiManagerLocksAndObscuresItsWindowsMeanwhile)
{
    // Takes out the fixture's recorder, so that the GuiManager made next is what responds to the
    // picker.
    LibraryItemPicker::installWindowLock({});
    GuiManager gui;
    QPointer<LibraryItemPicker> picker = open({ColorItem::TypeId});
    EXPECT_TRUE(gui.isLocked());
    EXPECT_TRUE(gui.isObscured());
    picker->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(picker.isNull());
    // Both states have to end with the picker, or the application's windows would stay locked and
    // covered.
    EXPECT_FALSE(gui.isLocked());
    EXPECT_FALSE(gui.isObscured());
}

} // namespace library_item_picker_test
} // namespace krel::test
