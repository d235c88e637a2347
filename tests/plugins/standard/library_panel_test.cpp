// The library panel and its model as a person uses them: folders open and
// closed as the project remembers, header sorting, double-clicks, presses
// on empty space, the context menu, and drops of items and files.

#include "library_panel_fixture.h"
#include "studio/core/event_dispatcher.h"
#include "studio/document/project.h"

#include "studio/parameters/event_code.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QImage>

namespace krel::test {
using namespace krel::standard;
namespace library_panel_test {

// Counts the edit requests an item sends.
class EditCounter : public IEventListener
{
public:
    void receiveEvent(int code, void*, void*, void*) override
    {
        if (code == 114)
            ++edits;
    }
    int edits = 0;
};

using LibraryPanelView = LibraryPanelTest;

// The folder state makes two round trips through the saved file, first with A open and B folded,
// then with the two swapped by double-clicks. A fixed default for all folders could not pass
// either load, and a file left from the first save could not pass the second.
TEST_F(LibraryPanelView, OpenedProjectShowsFoldersAsTheyWereLeftAndKeepsMouseChanges)
{
    openProject();
    FolderItem* a = folder(QStringLiteral("A"));
    FolderItem* b = folder(QStringLiteral("B"));
    color(QStringLiteral("in A"), a);
    color(QStringLiteral("in B"), b);
    a->unfold();
    b->fold();
    const QString path = m_files.filePath(QStringLiteral("folders.brv"));
    ASSERT_TRUE(Project::current()->saveProjectAs(path));
    core().closeProject(false);
    // The panel is shown while no project is open, so the load below has to fill a panel that
    // already exists.
    ASSERT_NE(showPanel(), nullptr);

    core().loadProject(path);
    settle();
    ASSERT_NE(root(), nullptr);
    // The load builds the items anew, so a and b are looked up again by name and the earlier
    // pointers must not be used. A missing item gives null, which the assertion catches before the
    // first use.
    a = static_cast<FolderItem*>(child(root(), QStringLiteral("A")));
    b = static_cast<FolderItem*>(child(root(), QStringLiteral("B")));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(tree()->isExpanded(indexOf(a)));
    EXPECT_FALSE(tree()->isExpanded(indexOf(b)));

    // A header click sorts through the model, which resets: every folder
    // keeps its state.
    QHeaderView* header = tree()->header();
    // Ten pixels right of the section's left edge: a section starting at x = 200 is pressed at x =
    // 210. Nearer the edge, the press could take hold of the handle that resizes the columns.
    const QPoint section(header->sectionViewportPosition(1) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, section);
    settle();
    // A model reset invalidates every index, so indexOf is asked again here and no index is kept
    // from before the click.
    EXPECT_TRUE(tree()->isExpanded(indexOf(a)));
    EXPECT_FALSE(tree()->isExpanded(indexOf(b)));

    // Double-clicks toggle folders and the folded flags follow.
    doubleClickAt(rowPoint(a));
    EXPECT_FALSE(tree()->isExpanded(indexOf(a)));
    // The view's expansion and the item's own flag are two separate states. Both are checked
    // because the flag has to hold the change when the project is saved again.
    EXPECT_TRUE(a->isFolded());
    doubleClickAt(rowPoint(b));
    EXPECT_TRUE(tree()->isExpanded(indexOf(b)));
    EXPECT_FALSE(b->isFolded());

    // No path is given here, yet the load below reads the same path as before, so this save has to
    // land in the file chosen by saveProjectAs.
    ASSERT_TRUE(Project::current()->saveProject());
    core().closeProject(false);
    core().loadProject(path);
    settle();
    a = static_cast<FolderItem*>(child(root(), QStringLiteral("A")));
    b = static_cast<FolderItem*>(child(root(), QStringLiteral("B")));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->isFolded());
    EXPECT_FALSE(b->isFolded());
    EXPECT_FALSE(tree()->isExpanded(indexOf(a)));
    EXPECT_TRUE(tree()->isExpanded(indexOf(b)));
}

TEST_F(LibraryPanelView, DoubleClickOnAColourAsksForItToBeEdited)
{
    openProject();
    ColorItem* red = color(QStringLiteral("Red"));
    ASSERT_NE(showPanel(), nullptr);
    EditCounter counter;
    // The counter lives on the stack while the item stays in the library, so it must be removed
    // again before the test returns.
    red->addEventListener(&counter, QByteArrayLiteral("test"));
    doubleClickAt(rowPoint(red));
    red->removeEventListener(&counter);
    EXPECT_EQ(counter.edits, 1);
    // The request may leave a pop-over open as a top-level widget, which would outlast this test.
    // It is matched by class name, and the loop runs over a returned copy of the widget list, so
    // deleting a widget does not disturb it.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("krel::AbstractPopOver"))
            delete top;
}

TEST_F(LibraryPanelView, DoubleClickBelowTheRowsImportsOnlyWithAProject)
{
    ASSERT_NE(showPanel(), nullptr);
    {
        // Gone before the second half, or it would answer that dialog.
        FileDialogAnswer without;
        // Armed before the double-click, because a modal dialog would hold up that call until
        // something answered it.
        without.arm({});
        doubleClickAt(belowRows());
        // A dialog would have run inside the double-click.
        settle();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_FALSE(without.seen);
    }

    openProject();
    color(QStringLiteral("Red"));
    // Counted after the colour is added, so the comparison at the end sees only what the import
    // did. With an empty answer given to the dialog, the count must not change.
    const int before = root()->size();
    FileDialogAnswer with;
    with.arm({});
    doubleClickAt(belowRows());
    EXPECT_TRUE(spinUntil([&] { return with.seen; }, 5000));
    EXPECT_EQ(with.caption, QStringLiteral("Import"));
    EXPECT_EQ(root()->size(), before);
}

TEST_F(LibraryPanelView, PressOnEmptySpaceClearsTheSelection)
{
    openProject();
    ColorItem* red = color(QStringLiteral("Red"));
    ASSERT_NE(showPanel(), nullptr);
    clickRow(red);
    // Checked first, so that the empty selection below is known to come from the press and not
    // from a click that never selected the row.
    ASSERT_EQ(selectedItems(), QList<LibraryItem*> {red});
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, belowRows());
    settle();
    EXPECT_TRUE(selectedItems().isEmpty());
    EXPECT_FALSE(tree()->hasFocus());
}

TEST_F(LibraryPanelView, ContextMenuListsThePanelsLibraryCommands)
{
    openProject();
    ColorItem* red = color(QStringLiteral("Red"));
    ASSERT_NE(showPanel(), nullptr);
    PopupMenuDriver driver;
    // The driver has to be armed before the menu opens. The next call returns only when the menu
    // is done, which is why finished is checked without waiting.
    driver.arm({});
    m_panel->showContextMenu(rowPoint(red));
    ASSERT_TRUE(driver.finished);
    ASSERT_EQ(driver.seen.size(), 1);
    const QStringList& entries = driver.seen.first();
    // Only commands the container holds appear; there is no brush command.
    QStringList expected;
    // The labels are taken from the commands' own actions, so a renamed label does not break the
    // test. The order of this list matters, as the checks below pick entries by position: 0 is
    // edit, 4 is create material and 5 is duplicate.
    for (const QByteArray& id :
         {EditItem::IdType, ExpandAllFolders::IdType, CollapseAllFolders::IdType, CreateFolder::IdType,
          CreateMaterial::IdType, DuplicateItem::IdType, MovetoFolder::IdType, RenameItem::IdType, DeleteItem::IdType})
        expected << command(id)->action()->text();
    for (const QString& text : expected)
        EXPECT_TRUE(entries.contains(text)) << text.toStdString();
    EXPECT_EQ(entries.indexOf(expected.at(0)), 0);
    // An absent entry has index -1 and would count as coming first, so this comparison relies on
    // the contains checks above.
    EXPECT_LT(entries.indexOf(expected.at(4)), entries.indexOf(expected.at(5)));
}

// ---- drags and drops ----------------------------------------------------------------------

TEST_F(LibraryPanelView, DraggedRowsGiveOneEntryPerItem)
{
    openProject();
    QList<LibraryItem*> items {color(QStringLiteral("One")), color(QStringLiteral("Two")),
                               color(QStringLiteral("Three"))};
    ASSERT_NE(showPanel(), nullptr);
    QModelIndexList indexes;
    for (LibraryItem* item : items) {
        const QModelIndex index = indexOf(item);
        // A selected row gives one index for each column, so three items in three columns make
        // nine indexes. Writing an entry for each index would give a count of 9 instead of 3.
        for (int column = 0; column < 3; ++column)
            indexes << index.sibling(index.row(), column);
    }
    ASSERT_EQ(indexes.size(), 9);
    std::unique_ptr<QMimeData> data(model()->mimeData(indexes));
    QDataStream in(data->data(QString::fromLatin1(LibraryItem::LibraryItemMime)));
    // The payload starts with the sender's process id in 64 bits and then the item count in 32
    // bits. They must be read with exactly these types, or the values that follow shift.
    qint64 pid = 0;
    qint32 count = 0;
    in >> pid >> count;
    EXPECT_EQ(pid, qint64(QCoreApplication::applicationPid()));
    EXPECT_EQ(count, 3);
    QList<LibraryItem*> read;
    ASSERT_TRUE(library()->readItemPayload(data->data(QString::fromLatin1(LibraryItem::LibraryItemMime)), &read));
    // List equality includes the order, so the items must come back in the order in which their
    // rows were dragged.
    EXPECT_EQ(read, items);
}

TEST_F(LibraryPanelView, DroppedItemsMoveIntoTheFolderOfTheTarget)
{
    openProject();
    FolderItem* f = folder(QStringLiteral("F"));
    ColorItem* inside = color(QStringLiteral("Inside"), f);
    ColorItem* moving = color(QStringLiteral("Moving"));
    f->unfold();
    ASSERT_NE(showPanel(), nullptr);
    // The folder must be open in the view, or the item inside has no row to drop on.
    expandFolder(f);

    EXPECT_TRUE(dropAt(payloadOf({moving}), rowPoint(inside)));
    EXPECT_EQ(moving->parent(), f);
    EXPECT_EQ(selectedItems(), QList<LibraryItem*> {moving});
    EXPECT_EQ(tree()->currentIndex(), indexOf(moving));

    // Onto the folder that holds it already: it stays.
    EXPECT_TRUE(dropAt(payloadOf({moving}), rowPoint(f)));
    EXPECT_EQ(moving->parent(), f);

    EXPECT_TRUE(dropAt(payloadOf({moving}), belowRows()));
    EXPECT_EQ(moving->parent(), root());
}

TEST_F(LibraryPanelView, FolderDroppedIntoItsOwnChildStaysWhileOthersMove)
{
    openProject();
    FolderItem* outer = folder(QStringLiteral("Outer"));
    FolderItem* inner = folder(QStringLiteral("Inner"), outer);
    ColorItem* loose = color(QStringLiteral("Loose"));
    outer->unfold();
    ASSERT_NE(showPanel(), nullptr);
    expandFolder(outer);

    // Moving Outer into Inner would make it its own descendant, so it is left out, but the drop
    // goes on with the rest. Outer still holds Inner, which now holds Loose.
    EXPECT_TRUE(dropAt(payloadOf({outer, loose}), rowPoint(inner)));
    EXPECT_EQ(outer->parent(), root());
    EXPECT_EQ(inner->parent(), outer);
    EXPECT_EQ(loose->parent(), inner);
    // Onto itself.
    EXPECT_TRUE(dropAt(payloadOf({outer}), rowPoint(outer)));
    EXPECT_EQ(outer->parent(), root());
}

TEST_F(LibraryPanelView, PayloadOfAnotherProcessOrUnknownIdsMovesNothing)
{
    openProject();
    FolderItem* f = folder(QStringLiteral("F"));
    ColorItem* red = color(QStringLiteral("Red"));
    ASSERT_NE(showPanel(), nullptr);

    QByteArray foreign;
    {
        QDataStream out(&foreign, QIODevice::WriteOnly);
        // The process id is off by one while the count and the item's id are real, so only the
        // foreign process can be the reason for the refusal.
        out << qint64(QCoreApplication::applicationPid()) + 1 << qint32(1) << red->uniqueId();
    }
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(LibraryItem::LibraryItemMime), foreign);
    // Row and column -1 with a valid parent is how Qt reports a drop directly on an item, here the
    // folder.
    EXPECT_FALSE(model()->dropMimeData(data, Qt::MoveAction, -1, -1, indexOf(f)));
    delete data;
    EXPECT_EQ(red->parent(), root());

    // An address where an id belongs names nothing.
    QByteArray addresses;
    {
        QDataStream out(&addresses, QIODevice::WriteOnly);
        out << qint64(QCoreApplication::applicationPid()) << qint32(1) << qint64(reinterpret_cast<quintptr>(red));
    }
    data = new QMimeData;
    data->setData(QString::fromLatin1(LibraryItem::LibraryItemMime), addresses);
    // The result is not checked for this payload. What counts is that the item keeps its parent.
    model()->dropMimeData(data, Qt::MoveAction, -1, -1, indexOf(f));
    delete data;
    EXPECT_EQ(red->parent(), root());

    // An image alone can be offered but is not taken.
    QMimeData image;
    image.setImageData(QImage(4, 4, QImage::Format_ARGB32));
    EXPECT_TRUE(model()->canDropMimeData(&image, Qt::CopyAction, -1, -1, QModelIndex()));
    EXPECT_FALSE(model()->dropMimeData(&image, Qt::CopyAction, -1, -1, QModelIndex()));
}

TEST_F(LibraryPanelView, DropsWithoutAProjectAreRefused)
{
    ASSERT_NE(showPanel(), nullptr);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(file(QStringLiteral("a.libtest")))});
    EXPECT_FALSE(model()->dropMimeData(&files, Qt::CopyAction, -1, -1, QModelIndex()));
}

TEST_F(LibraryPanelView, DroppedFilesAreImportedIntoTheFolderAndSelected)
{
    openProject();
    FolderItem* f = folder(QStringLiteral("F"));
    ColorItem* red = color(QStringLiteral("Red"));
    ASSERT_NE(showPanel(), nullptr);
    // Gives the first drop a selection that it could wrongly clear.
    clickRow(red);
    const int before = root()->size();

    // A suffix no reader knows: taken, nothing added, selection kept.
    auto* unknown = new QMimeData;
    unknown->setUrls({QUrl::fromLocalFile(file(QStringLiteral("notes.unknownsuffix")))});
    EXPECT_TRUE(dropAt(unknown, belowRows()));
    EXPECT_EQ(root()->size(), before);
    EXPECT_EQ(selectedItems(), QList<LibraryItem*> {red});

    auto* two = new QMimeData;
    two->setUrls({QUrl::fromLocalFile(file(QStringLiteral("first.libtest"))),
                  QUrl::fromLocalFile(file(QStringLiteral("second.libtest")))});
    // The folder must start closed, or its being open after the drop would prove nothing.
    ASSERT_FALSE(tree()->isExpanded(indexOf(f)));
    EXPECT_TRUE(dropAt(two, rowPoint(f)));
    // An imported item is named after its file without the suffix: first.libtest becomes first.
    LibraryItem* first = child(f, QStringLiteral("first"));
    LibraryItem* second = child(f, QStringLiteral("second"));
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(tree()->isExpanded(indexOf(f)));
    EXPECT_TRUE(tree()->selectionModel()->isRowSelected(indexOf(first).row(), indexOf(f)));
    EXPECT_TRUE(tree()->selectionModel()->isRowSelected(indexOf(second).row(), indexOf(f)));
    // Both imported rows are selected, but only one can be current, and that is the last file in
    // the list.
    EXPECT_EQ(tree()->currentIndex(), indexOf(second));
}

} // namespace library_panel_test
} // namespace krel::test
