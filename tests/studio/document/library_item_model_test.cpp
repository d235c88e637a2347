// The library item models: rows, columns and roles, following the folders,
// sorting, renaming, and dragging and dropping items, in real views.

#include "event_log.h"

#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/library_item_model.h"
#include "studio/document/project.h"
#include "studio/document/value_items.h"
#include "studio/widgets/palette_item.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <memory>

namespace krel::test {
namespace library_item_model_test {

// An open project whose library holds
//   Root: Box { inner(folder) { deep }, swatch }, Loose, Palette { p1, p2 }
class LibraryModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This comes first because the models are built without arguments and take the library of
        // the current project.
        Project::setCurrent(&project);
        library = project.library();
        box = new FolderItem(QStringLiteral("Box"), FolderItem::TypeId);
        // A null folder means the library's root.
        library->addItem(box, nullptr);
        inner = new FolderItem(QStringLiteral("inner"), FolderItem::TypeId);
        library->addItem(inner, box);
        deep = new ColorItem(Color(), QStringLiteral("deep"));
        library->addItem(deep, inner);
        swatch = new ColorItem(Color(1, 0, 0, 0, 1), QStringLiteral("swatch"));
        library->addItem(swatch, box);
        loose = new GradientItem(Gradient(), QStringLiteral("Loose"));
        library->addItem(loose, nullptr);
        palette = new PaletteItem();
        palette->setName(QStringLiteral("Palette"));
        library->addItem(palette, nullptr);
        palette->addChild(new ColorItem(Color(), QStringLiteral("p1")));
        // Palette colours are added to the palette itself, not through the library, since a
        // palette is no folder.
        palette->addChild(new ColorItem(Color(), QStringLiteral("p2")));
    }
    // The project is a member and dies after this, so it must stop being the current one
    // beforehand.
    void TearDown() override { Project::setCurrent(nullptr); }

    // Builds by hand what a drag carries: the process id, a 32-bit count, then the ids. The tests
    // need it for process ids and item ids that writeItemPayload() would not produce.
    QByteArray payloadWithPid(qint64 pid, const QList<QUuid>& ids)
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The count is cast so that its width in the stream is fixed whatever type size() returns;
        // a reader expecting a qint32 would otherwise lose its place.
        out << pid << qint32(ids.size());
        for (const QUuid& id : ids)
            out << id;
        return bytes;
    }

    // The caller keeps ownership, because dropMimeData() only borrows the data. One object can
    // therefore serve several drops.
    std::unique_ptr<QMimeData> mime(const QByteArray& payload)
    {
        auto data = std::make_unique<QMimeData>();
        data->setData(QString::fromLatin1(LibraryItem::LibraryItemMime), payload);
        return data;
    }

    // Declared first and so destroyed last. The pointers below are borrowed from its library, and
    // a test that deletes an item must clear the pointer too.
    Project project;
    Library* library = nullptr;
    FolderItem* box = nullptr;
    FolderItem* inner = nullptr;
    ColorItem* deep = nullptr;
    ColorItem* swatch = nullptr;
    GradientItem* loose = nullptr;
    PaletteItem* palette = nullptr;
};

TEST_F(LibraryModelTest, ThreeColumnsShowNameTypeAndDescription)
{
    LibraryItemModel model;
    EXPECT_EQ(model.library(), library);
    EXPECT_EQ(model.rootItem(), library->rootFolder());
    EXPECT_EQ(model.columnCount(), 3);
    // Three columns are the default; a single-column model has to be asked for.
    EXPECT_EQ(LibraryItemModel(LibraryItemModel::SingleColumn).columnCount(), 1);
    // Only the top level counts: Box, Loose and Palette.
    ASSERT_EQ(model.rowCount(), 3);
    const QModelIndex boxRow = model.indexForItem(box);
    EXPECT_EQ(boxRow.row(), 0);
    EXPECT_EQ(model.data(boxRow).toString(), QStringLiteral("Box"));
    EXPECT_EQ(model.data(boxRow.siblingAtColumn(1)).toString(), QStringLiteral("Folder"));
    // The description counts direct children only: inner and swatch make 2, while deep, inside
    // inner, is left out.
    EXPECT_EQ(model.data(boxRow.siblingAtColumn(2)).toString(), QStringLiteral("2 items"));
    EXPECT_EQ(model.data(boxRow, Qt::EditRole).toString(), QStringLiteral("Box"));
    // The row's size hint equals the size of the item's picture, checked two lines below.
    EXPECT_EQ(model.data(boxRow, Qt::SizeHintRole).toSize(), QSize(32, 32));
    EXPECT_EQ(model.data(boxRow, Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(model.data(model.indexForItem(swatch), Qt::DecorationRole).value<QPixmap>().size(), QSize(32, 32));
    // A role the model does not serve gives an invalid variant, as does an invalid index, so views
    // fall back to their defaults.
    EXPECT_FALSE(model.data(boxRow, Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model.data(QModelIndex()).isValid());
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("krel.panel.library.column.name"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("krel.panel.library.column.type"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(),
              QStringLiteral("krel.panel.library.column.description"));
    // A section past the last column gets the name column's label rather than an empty value.
    EXPECT_EQ(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("krel.panel.library.column.name"));
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());

    // Parents and indexes agree both ways.
    const QModelIndex deepRow = model.indexForItem(deep);
    EXPECT_EQ(model.itemForIndex(deepRow), deep);
    // Index equality covers row, column, internal pointer and model, so parent() has to build
    // exactly the index that indexForItem() gives, column 0 included.
    EXPECT_EQ(model.parent(deepRow), model.indexForItem(inner));
    // The root folder has no index of its own. Top-level rows have the invalid index as parent,
    // and itemForIndex() maps that index back to the root folder.
    EXPECT_EQ(model.parent(boxRow), QModelIndex());
    EXPECT_EQ(model.itemForIndex(QModelIndex()), library->rootFolder());
    // Box has two children, but children hang under column 0 only, as Qt's views expect, so a
    // parent in column 1 has none.
    EXPECT_FALSE(model.index(0, 0, boxRow.siblingAtColumn(1)).isValid());
    EXPECT_FALSE(model.index(7, 0).isValid());

    QTreeView view;
    view.setModel(&model);
    view.show();
    EXPECT_EQ(view.header()->count(), 3);
    EXPECT_EQ(view.model()->data(view.model()->index(1, 0)).toString(), QStringLiteral("Loose"));
}

TEST_F(LibraryModelTest, PalettesShowRowsOnlyWhenExpanded)
{
    LibraryItemModel model;
    const QModelIndex paletteRow = model.indexForItem(palette);
    // The palette holds p1 and p2 from the start; they are merely not offered as rows.
    EXPECT_EQ(model.rowCount(paletteRow), 0);
    model.setExpandPalettes(true);
    EXPECT_EQ(model.rowCount(paletteRow), 2);
    // The switch concerns palettes alone: Box shows its inner folder and swatch either way, and a
    // colour stays a leaf.
    EXPECT_EQ(model.rowCount(model.indexForItem(box)), 2);
    EXPECT_EQ(model.rowCount(model.indexForItem(swatch)), 0);
}

TEST_F(LibraryModelTest, ReadOnlyRowsNeitherDragNorEditButFoldersTakeDrops)
{
    LibraryItemModel model;
    // The invalid index stands for the root. It takes drops so that items can be dropped on empty
    // space, and it offers nothing else.
    EXPECT_EQ(model.flags(QModelIndex()), Qt::ItemIsDropEnabled);
    const Qt::ItemFlags editable = model.flags(model.indexForItem(swatch));
    EXPECT_TRUE(editable & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(editable & Qt::ItemIsEditable);
    // A colour is no drop target by its flags. A drop that names one as its parent is still
    // handled, by going to the colour's folder.
    EXPECT_FALSE(editable & Qt::ItemIsDropEnabled);
    // Only the name in column 0 can be edited.
    EXPECT_FALSE(model.flags(model.indexForItem(swatch).siblingAtColumn(1)) & Qt::ItemIsEditable);
    swatch->setIsReadOnly(true);
    box->setIsReadOnly(true);
    const Qt::ItemFlags locked = model.flags(model.indexForItem(swatch));
    EXPECT_FALSE(locked & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(locked & Qt::ItemIsEditable);
    EXPECT_TRUE(locked & Qt::ItemIsSelectable);
    // Read-only protects the folder's own row from dragging and renaming, not its contents from
    // additions.
    EXPECT_TRUE(model.flags(model.indexForItem(box)) & Qt::ItemIsDropEnabled);
    EXPECT_EQ(model.data(model.indexForItem(swatch), Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    model.setIsEditable(false);
    // Loose is not read-only, so only the model-wide switch can have taken the flag away.
    EXPECT_FALSE(model.flags(model.indexForItem(loose)) & Qt::ItemIsEditable);
    swatch->setIsReadOnly(false);
    box->setIsReadOnly(false);
}

TEST_F(LibraryModelTest, FollowsFolderChangesConsistently)
{
    // The tester reports broken model rules as Qt warnings that contain FAIL, and this capture
    // collects them for the check at the end. It is declared before the model and the tester so
    // that it outlives both.
    LogCapture messages;
    LibraryItemModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    auto* added = new ColorItem(Color(), QStringLiteral("added"));
    library->addItem(added, box);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][0].value<QModelIndex>(), model.indexForItem(box));
    // Rows follow the names: added sorts before inner and swatch, so it lands in row 0. The
    // arguments of the signal are the parent, the first row and the last row.
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(model.itemForIndex(model.index(0, 0, model.indexForItem(box))), added);

    // A new folder is watched; folders already inside it are not.
    auto* newFolder = new FolderItem(QStringLiteral("New"), FolderItem::TypeId);
    library->addItem(newFolder, nullptr);
    library->addItem(new ColorItem(Color(), QStringLiteral("x")), newFolder);
    // The three are added, the new folder, and x inside it. The last is heard only if the model
    // began to follow the new folder when its row appeared.
    EXPECT_EQ(inserted.size(), 3);

    swatch->setColor(Color(0, 1, 0, 0, 1));
    EXPECT_FALSE(changed.isEmpty());

    // A closed palette's colours are no rows: adding one announces nothing.
    const int before = inserted.size();
    palette->addChild(new ColorItem(Color(), QStringLiteral("p3")));
    EXPECT_EQ(inserted.size(), before);
    EXPECT_EQ(model.rowCount(model.indexForItem(palette)), 0);

    // removeChild() takes the item out without deleting it, so the test has to do so below.
    box->removeChild(added);
    EXPECT_EQ(removed.size(), 1);
    delete added;

    // Sorting is announced as a reset, not as moved rows, so views lose their stored indexes. The
    // first sort gives exactly one.
    model.sort(2, Qt::AscendingOrder);
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("Box"));
    model.sort(0, Qt::SortOrder(0));
    // Order 0 is Qt's ascending order. On the name column it brings Palette, the alphabetically
    // last of Box, Loose and Palette, to row 0.
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("Palette"));
    model.sort(1, Qt::SortOrder(1));
    // Three sorts have run by now, so there are at least three resets.
    EXPECT_GE(reset.size(), 3);

    // A rename passes only in column 0, with the edit role and a name that is not empty. The three
    // refusals that follow break one of these conditions each, and the name has to survive them
    // all.
    ASSERT_TRUE(model.setData(model.indexForItem(loose), QStringLiteral("Renamed")));
    EXPECT_EQ(loose->name(), QStringLiteral("Renamed"));
    EXPECT_FALSE(model.setData(model.indexForItem(loose).siblingAtColumn(1), QStringLiteral("no")));
    EXPECT_FALSE(model.setData(model.indexForItem(loose), QStringLiteral("no"), Qt::DisplayRole));
    EXPECT_FALSE(model.setData(model.indexForItem(loose), QString()));
    EXPECT_EQ(loose->name(), QStringLiteral("Renamed"));

    // Folders pass on their own updates without an item (a null argument);
    // the model announces no change of the invalid index for them.
    for (const QList<QVariant>& signal : qAsConst(changed)) {
        EXPECT_TRUE(signal.at(0).value<QModelIndex>().isValid());
        EXPECT_TRUE(signal.at(1).value<QModelIndex>().isValid());
    }
    for (const QString& message : messages.messages())
        EXPECT_FALSE(message.contains(QStringLiteral("FAIL"))) << message.toStdString();
}

// A rename that moves a folder's row is announced as the row's removal and
// insertion, each begun before and ended after the change, and then as the
// change of the row where it landed; the renamed folder's children are
// followed at its new row.
TEST_F(LibraryModelTest, RenamingAFolderMovesItsRowInTheOrderViewsExpect)
{
    LogCapture messages;
    // Declared before the model because the handlers write to it by reference, and their
    // connections last as long as the model does.
    QStringList order;
    LibraryItemModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    // Reads through the model from inside a handler. When rowsInserted arrives, the row must
    // therefore already be in place and carry the new name.
    auto rowText = [&model](const QModelIndex& parent, int row) {
        return model.data(model.index(row, 0, parent)).toString();
    };
    // The handlers run directly inside each emit, so the list shows the true sequence, with the
    // about-to signals ahead of their counterparts.
    QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved,
                     [&](const QModelIndex&, int first, int) { order << QStringLiteral("remove %1").arg(first); });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&] { order << QStringLiteral("removed"); });
    QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeInserted,
                     [&](const QModelIndex&, int first, int) {
                         order << QStringLiteral("insert at %1").arg(first);
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex& parent, int first, int) {
                         order << QStringLiteral("inserted ") + rowText(parent, first);
                     });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
        // A change that covers more than one cell gets a suffix, so a wider announcement would
        // fail the comparison.
        order << QStringLiteral("changed ") + model.data(from).toString()
                     + (from == to ? QString() : QStringLiteral(" and more"));
    });
    // Logged only to be absent: a model that rebuilt itself instead of moving the row would add an
    // entry here.
    QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, [&] { order << QStringLiteral("reset"); });

    // Root: Box, Loose, Palette; Box renamed Zed goes last.
    ASSERT_TRUE(model.setData(model.indexForItem(box), QStringLiteral("Zed")));
    // Box leaves row 0, so Loose and Palette become rows 0 and 1, and Zed goes in after them at 2.
    // The insertion row is counted with the old row already gone.
    EXPECT_EQ(order, (QStringList {"remove 0", "removed", "insert at 2", "inserted Zed", "changed Zed"}));
    EXPECT_EQ(model.indexForItem(box).row(), 2);
    // Inside it: inner, swatch; inner renamed zz goes last.
    order.clear();
    ASSERT_TRUE(model.setData(model.indexForItem(inner), QStringLiteral("zz")));
    // The same at one level down: without inner, swatch is row 0, so zz goes in at 1.
    EXPECT_EQ(order, (QStringList {"remove 0", "removed", "insert at 1", "inserted zz", "changed zz"}));
    // Box itself now sits in row 2, so the parent has to be worked out from its present place and
    // not from a remembered row.
    EXPECT_EQ(model.parent(model.indexForItem(inner)), model.indexForItem(box));
    // The moved folders are still followed.
    order.clear();
    library->addItem(new ColorItem(Color(), QStringLiteral("late")), inner);
    // The folder already holds deep, and late sorts after it, hence row 1. The model still hears
    // this folder although both it and its parent have moved.
    EXPECT_EQ(order, (QStringList {"insert at 1", "inserted late"}));
    for (const QString& message : messages.messages())
        EXPECT_FALSE(message.contains(QStringLiteral("FAIL"))) << message.toStdString();
}

TEST_F(LibraryModelTest, ProjectSignalsSetAndClearTheLibrary)
{
    // SetUp made the project current, so this has to be undone before the model is built, or it
    // would start with a library.
    Project::setCurrent(nullptr);
    LibraryItemModel model;
    EXPECT_EQ(model.library(), nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.index(0, 0).isValid());
    QSignalSpy set(&model, &LibraryItemModel::libraryWasSet);
    Project::setCurrent(&project);
    model.projectOpened(&project);
    EXPECT_EQ(model.library(), library);
    // Making the project current and announcing it as opened lead to one signal together, not one
    // each.
    EXPECT_EQ(set.size(), 1);
    model.projectClosed(&project);
    // The project is still alive and current here, so it is the closing notice that empties the
    // model.
    EXPECT_EQ(model.library(), nullptr);
}

TEST_F(LibraryModelTest, ItemSelectedInThreeColumnsIsWrittenOnce)
{
    MutableLibraryItemModel model;
    const QModelIndex row = model.indexForItem(swatch);
    // A selected row arrives as one index per column. All three name swatch, so the payload must
    // hold its id once. The caller owns the returned data.
    std::unique_ptr<QMimeData> data(model.mimeData({row, row.siblingAtColumn(1), row.siblingAtColumn(2)}));
    ASSERT_TRUE(data);
    EXPECT_EQ(model.mimeTypes(), QStringList{QStringLiteral("application/x-krellibraryitem")});
    QDataStream in(data->data(QStringLiteral("application/x-krellibraryitem")));
    qint64 pid = 0;
    qint32 n = 0;
    QUuid id;
    in >> pid >> n >> id;
    EXPECT_EQ(pid, QCoreApplication::applicationPid());
    EXPECT_EQ(n, 1);
    EXPECT_EQ(id, swatch->uniqueId());
    // Nothing may follow the single id, or a repeated one would go unnoticed.
    EXPECT_TRUE(in.atEnd());
    // Drags offer a move only, while drops accept copy and link as well, so that data from other
    // sources can be taken.
    EXPECT_EQ(model.supportedDragActions(), Qt::MoveAction);
    EXPECT_EQ(model.supportedDropActions(), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}

TEST_F(LibraryModelTest, DropsMoveIntoTheFolderOrTheItemsFolder)
{
    MutableLibraryItemModel model;
    QSignalSpy added(&model, &LibraryItemModel::itemsAdded);
    // Onto a colour inside Box: into Box.
    auto data = mime(Library::writeItemPayload({loose}));
    // Row and column -1 mean that the drop fell on the parent index itself and not between rows. A
    // colour cannot hold items, so its folder receives them.
    ASSERT_TRUE(model.dropMimeData(data.get(), Qt::MoveAction, -1, -1, model.indexForItem(swatch)));
    EXPECT_EQ(loose->parent(), box);
    ASSERT_EQ(added.size(), 1);
    // The signal gives the indexes at the new place, so a view can select what has just arrived.
    EXPECT_EQ(added[0][0].value<QModelIndexList>(), QModelIndexList{model.indexForItem(loose)});
    // Onto empty space: into the root.
    ASSERT_TRUE(model.dropMimeData(data.get(), Qt::CopyAction, -1, -1, QModelIndex()));
    EXPECT_EQ(loose->parent(), library->rootFolder());
    // Onto a folder: into it.
    ASSERT_TRUE(model.dropMimeData(data.get(), Qt::MoveAction, -1, -1, model.indexForItem(inner)));
    EXPECT_EQ(loose->parent(), inner);
}

TEST_F(LibraryModelTest, DropOfAFolderIntoItsOwnFamilyChangesNothing)
{
    MutableLibraryItemModel model;
    auto data = mime(Library::writeItemPayload({box}));
    // Each of the three drops would place Box inside itself: deep stands for its folder inner,
    // inner lies within Box, and the last target is Box. The return values are left aside, since
    // only the unchanged tree counts.
    model.dropMimeData(data.get(), Qt::MoveAction, -1, -1, model.indexForItem(deep));
    model.dropMimeData(data.get(), Qt::MoveAction, -1, -1, model.indexForItem(inner));
    model.dropMimeData(data.get(), Qt::MoveAction, -1, -1, model.indexForItem(box));
    EXPECT_EQ(box->parent(), library->rootFolder());
    EXPECT_EQ(inner->parent(), box);
    EXPECT_EQ(deep->parent(), inner);
    EXPECT_EQ(library->rootFolder()->size(), 3);
}

TEST_F(LibraryModelTest, ForeignOrUnknownPayloadsMoveNothing)
{
    MutableLibraryItemModel model;
    // The id names an existing item, so the foreign process id alone must be what stops the drop.
    auto foreign = mime(payloadWithPid(QCoreApplication::applicationPid() + 1, {loose->uniqueId()}));
    EXPECT_FALSE(model.dropMimeData(foreign.get(), Qt::MoveAction, -1, -1, model.indexForItem(box)));
    EXPECT_EQ(loose->parent(), library->rootFolder());

    auto unknown = mime(payloadWithPid(QCoreApplication::applicationPid(), {QUuid::createUuid(), QUuid()}));
    // The payload is valid and from this process, so the drop counts as handled even though
    // neither the random id nor the null id finds an item.
    EXPECT_TRUE(model.dropMimeData(unknown.get(), Qt::MoveAction, -1, -1, model.indexForItem(box)));
    EXPECT_EQ(box->size(), 2);

    // An item deleted after its drag began is gone from the table.
    auto stale = mime(Library::writeItemPayload({swatch}));
    box->deleteChild(swatch);
    swatch = nullptr;
    EXPECT_TRUE(model.dropMimeData(stale.get(), Qt::MoveAction, -1, -1, QModelIndex()));
    EXPECT_EQ(library->rootFolder()->size(), 3);

    QMimeData text;
    text.setText(QStringLiteral("hello"));
    EXPECT_FALSE(model.dropMimeData(&text, Qt::MoveAction, -1, -1, QModelIndex()));
    QMimeData urls;
    urls.setUrls({QUrl(QStringLiteral("file:///tmp/x.png"))});
    // The two answers differ for files: the model lets them hover as a possible drop, but the drop
    // itself reports that it was not handled.
    EXPECT_TRUE(model.canDropMimeData(&urls, Qt::CopyAction, -1, -1, QModelIndex()));
    EXPECT_FALSE(model.dropMimeData(&urls, Qt::CopyAction, -1, -1, QModelIndex()));
}

TEST_F(LibraryModelTest, ClickingRowsInAViewSelectsWholeItems)
{
    MutableLibraryItemModel model;
    QTreeView view;
    view.setModel(&model);
    // One click then selects every column of the row, which is what brings three indexes for one
    // item below.
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.resize(400, 300);
    view.show();
    view.expandAll();
    // The view needs a laid-out window on screen before visualRect() and the click can be relied
    // on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QModelIndex row = model.indexForItem(loose);
    // Item views take their mouse events on the viewport, and visualRect() uses its coordinates.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.visualRect(row).center());
    const QModelIndexList selected = view.selectionModel()->selectedIndexes();
    EXPECT_EQ(selected.size(), 3);
    std::unique_ptr<QMimeData> data(model.mimeData(selected));
    QList<LibraryItem*> items;
    // Goes the whole way round: three selected indexes become one id, and the library turns that
    // id back into the item.
    ASSERT_TRUE(library->readItemPayload(data->data(QStringLiteral("application/x-krellibraryitem")), &items));
    EXPECT_EQ(items, QList<LibraryItem*>{loose});
}

TEST_F(LibraryModelTest, PaletteDelegatePaintsTheItemsPicture)
{
    LibraryItemModel model;
    model.setExpandPalettes(true);
    PaletteItemDelegate delegate(nullptr, nullptr);
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 20, 20);
    {
        QPainter painter(&image);
        delegate.paint(&painter, option, model.indexForItem(swatch));
    }
    // The painter ends with its block, so the image is complete before the pixel in its middle is
    // read.
    EXPECT_EQ(image.pixelColor(10, 10), QColor(swatch->color()));
    // The hint repeats the size of the option's rectangle and needs no item, so even an invalid
    // index gets 20 by 20.
    EXPECT_EQ(delegate.sizeHint(option, QModelIndex()), QSize(20, 20));
}

TEST_F(LibraryModelTest, ALibraryThatGoesLeavesTheModelEmptyAndHoldingNothing)
{
    auto other = std::make_unique<Project>();
    Project::setCurrent(other.get());
    // Held by pointer so that the model can be destroyed within the test, after its library has
    // gone.
    auto model = std::make_unique<LibraryItemModel>();
    ASSERT_EQ(model->library(), other->library());
    ASSERT_NE(model->rootItem(), nullptr);
    // The fixture's project takes over before the other one dies, so the current project never
    // dangles. The model keeps the library it started with.
    Project::setCurrent(&project);
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    other.reset();
    // The library's end reaches the model as a single reset, after which library and root are null
    // and views see no rows.
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model->library(), nullptr);
    EXPECT_EQ(model->rootItem(), nullptr);
    EXPECT_EQ(model->rowCount(), 0);
    // Letting go of the folders it listened to touches none of them.
    model.reset();
}

} // namespace library_item_model_test
} // namespace krel::test
