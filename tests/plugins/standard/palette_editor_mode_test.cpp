// The parameter editor's palette mode as a new user meets it: a palette of
// the library opened for editing shows its table, rows follow the palette,
// the tool bar adds, renames, deletes and exports items, and a clicked
// swatch opens its item for editing.

#include "parameter_editor_fixture.h"
#include "support/log_capture.h"

#include "plugins/standard/panels/palette_editor_mode.h"
#include "plugins/standard/panels/palette_item_model.h"

#include "studio/core/core.h"
#include "studio/core/program_version.h"
#include "studio/core/settings.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/value_items.h"
#include "studio/gui/alert_pop_over.h"
#include "studio/gui/text_input_pop_over.h"
#include "studio/parameters/event_code.h"
#include "studio/widgets/dialog_button.h"
#include "studio/widgets/palette_item.h"
#include "studio/widgets/raster_input_dialog.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

namespace krel::test {
using namespace krel::standard;
namespace palette_editor_mode_test {

// Takes channels from 0 to 255; QColor makes the colour opaque. Expected values go through the
// same conversion as the stored ones, so they can be compared for equality.
Color colorOf(int r, int g, int b)
{
    Color color;
    color.fromQColor(QColor(r, g, b));
    return color;
}

// Counts the edit requests an item sends.
class EditRequests : public IEventListener
{
public:
    // Other events from the item arrive here too and are ignored, so the count rises only for edit
    // requests.
    void receiveEvent(int code, void*, void*, void*) override
    {
        if (code == ItemEditRequested)
            ++count;
    }
    int count = 0;
};

// The items the library was asked to open for editing.
class EditsSeen : public LibraryEditListener
{
public:
    bool editLibraryItem(LibraryItem* item) override
    {
        // Keeps the type and not the pointer, so the list can still be read after an item is gone.
        // Types stay in the order of the requests.
        types << item->type();
        return false;
    }
    QList<QByteArray> types;
};

// Puts a palette of five colours into the project's library and drives the editor through its
// table and tool bar. Expectations compare three things: the palette itself, the table's model and
// the prompts or dialogs on screen.
class PaletteMode : public ParameterEditorFixture
{
protected:
    void SetUp() override
    {
        ParameterEditorFixture::SetUp();
        openNodes({QStringLiteral("A")});
        library = Project::current()->library();
        palette = new PaletteItem(QStringLiteral("Colours"));
        // The library owns the palette from here on, so the fixture does not delete it. A test
        // that deletes it or closes the project sets the pointer to null.
        library->addItem(palette, library->rootFolder());
        // Names and reds follow the index: i = 3 gives "c3" with red 120. Tests rely on rows 0 to
        // 4 being c0 to c4.
        for (int i = 0; i < 5; ++i)
            palette->addColor(colorOf(40 * i, 0, 0), QStringLiteral("c%1").arg(i));
    }
    void TearDown() override
    {
        // The chooser is shared by the whole program, and the tests install lambdas that refer to
        // their own local variables. Left in place, it would be called in a later test with those
        // variables gone.
        PaletteEditorMode::installSavePathChooser(nullptr);
        // Dialogs and prompts the tests opened go before the fixture's
        // teardown looks for leftover holds.
        QList<QPointer<QWidget>> opened;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w) && w->isVisible())
                opened << w;
        // Prompts and alerts are child widgets, so all widgets are searched, and hidden ones are
        // taken too.
        for (QWidget* w : QApplication::allWidgets())
            if (qobject_cast<TextInputPopOver*>(w) || qobject_cast<AlertPopOver*>(w))
                opened << w;
        // Deleting one widget may delete another on the list as its child. The QPointer is then
        // null, and deleting null does nothing.
        for (const QPointer<QWidget>& w : opened)
            delete w.data();
        settle();
        ParameterEditorFixture::TearDown();
    }
    // Opens the palette as the library does for a double-click.
    PaletteEditorMode* openPalette()
    {
        // Goes by way of the item, so the route from the library to the editor is tested too. The
        // result is null if the editor ends up in another mode.
        palette->edit();
        settle();
        auto* mode = qobject_cast<PaletteEditorMode*>(editor->currentMode());
        // Gives the table a known size, so the cells that clickCell() aims at are laid out within
        // view.
        if (mode)
            mode->table()->resize(400, 400);
        return mode;
    }
    // The buttons are known here by their tool tips only. Null means that no action has that tip
    // or that its widget is not a tool button.
    QToolButton* toolButton(PaletteEditorMode* mode, const QString& toolTip)
    {
        for (QAction* action : mode->toolBar()->actions())
            if (action->toolTip() == toolTip)
                return qobject_cast<QToolButton*>(mode->toolBar()->widgetForAction(action));
        return nullptr;
    }
    void clickTool(PaletteEditorMode* mode, const QString& toolTip)
    {
        QToolButton* button = toolButton(mode, toolTip);
        // A failed assertion leaves this helper only; the calling test carries on.
        ASSERT_NE(button, nullptr) << toolTip.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    void clickCell(PaletteEditorMode* mode, int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTableView* table = mode->table();
        // visualRect() answers in the coordinates of the table's viewport, so the click is sent to
        // the viewport and not to the table, whose headers would shift it. A cell that does not
        // exist gives an invalid rectangle.
        const QRect cell = table->visualRect(table->model()->index(row, column));
        ASSERT_TRUE(cell.isValid()) << row << "," << column;
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, cell.center());
        settle();
    }
    QStringList names() const
    {
        QStringList list;
        for (LibraryItem* child : palette->children())
            list << child->name();
        return list;
    }
    // The names as the model reports them, from column 1, for comparison with names(), which asks
    // the palette directly.
    static QStringList shownNames(PaletteEditorMode* mode)
    {
        QStringList list;
        QAbstractItemModel* model = mode->table()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            list << model->index(row, 1).data().toString();
        return list;
    }
    // Waits for a visible prompt and gives null once the limit of 3000 runs out. A test that
    // expects no prompt therefore waits the whole time.
    static TextInputPopOver* prompt()
    {
        TextInputPopOver* found = nullptr;
        spinUntil(
            [&] {
                for (QWidget* w : QApplication::allWidgets())
                    if (auto* p = qobject_cast<TextInputPopOver*>(w))
                        if (p->isVisible())
                            found = p;
                return found != nullptr;
            },
            3000);
        return found;
    }
    // Collected first: deleting a prompt deletes its children too.
    static void closePrompts()
    {
        QList<QPointer<TextInputPopOver>> prompts;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* p = qobject_cast<TextInputPopOver*>(w))
                prompts << p;
        for (const QPointer<TextInputPopOver>& p : prompts)
            delete p.data();
        settle();
    }
    // Does not ask whether the alert is visible: null means that no alert exists at all.
    static AlertPopOver* alertShown()
    {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* a = qobject_cast<AlertPopOver*>(w))
                return a;
        return nullptr;
    }

    // Both pointers are borrowed from the project and are dangling once it closes.
    Library* library = nullptr;
    PaletteItem* palette = nullptr;
};

TEST_F(PaletteMode, AnOpenedPaletteShowsItsTableAndFollowsThePalette)
{
    PaletteEditorMode* mode = openPalette();
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->modeType(), QByteArray("krel.plugin.parameter-editor.mode.palette"));
    EXPECT_EQ(mode->paletteItem(), palette);
    EXPECT_TRUE(mode->isVisible());
    QTableView* table = mode->table();
    QAbstractItemModel* model = table->model();
    ASSERT_EQ(model->columnCount(), 3);
    const QStringList headers {QStringLiteral("Swatch"), QStringLiteral("Name"), QStringLiteral("Type")};
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers[c]);
    EXPECT_EQ(shownNames(mode), names());
    EXPECT_EQ(model->index(0, 2).data().toString(), palette->childAtIndex(0)->typeName());
    // The swatch column gives no text, so nothing is written over the painted colour.
    EXPECT_FALSE(model->index(0, 0).data().isValid()) << "the delegate paints the swatch";
    // The table is flat: a row has no rows beneath it.
    EXPECT_EQ(model->rowCount(model->index(0, 0)), 0);
    // The invalid index stands for the space outside the items. It accepts drops, while the items
    // themselves can be dragged.
    EXPECT_EQ(model->flags(QModelIndex()), Qt::ItemIsDropEnabled);
    EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsDragEnabled);
    EXPECT_EQ(mode->toolBar()->minimumHeight(), 26);

    // Added elsewhere, the colour is a row at once.
    palette->addColor(colorOf(1, 2, 3), QStringLiteral("Added"));
    // There is no settle() before this check, so the model has to add the row during addColor()
    // itself.
    EXPECT_TRUE(shownNames(mode).contains(QStringLiteral("Added")));
    EXPECT_EQ(model->rowCount(), 6);

    // Opening it again keeps the mode; a material item replaces it.
    palette->edit();
    EXPECT_EQ(editor->currentMode(), mode);
}

// Orders in which three rows are picked with Control held.
class DeleteRows : public PaletteMode, public ::testing::WithParamInterface<std::vector<int>>
{
};

// Rows deleted one at a time from the top would shift those below: with 0, 2 and 4 picked,
// removing row 0 turns the old row 2 into row 1.
TEST_P(DeleteRows, DeletingSelectedRowsRemovesExactlyThoseWhateverTheOrder)
{
    PaletteEditorMode* mode = openPalette();
    ASSERT_NE(mode, nullptr);
    EXPECT_FALSE(mode->deleteAction()->isEnabled());
    // With nothing selected the Delete key does nothing.
    mode->table()->setFocus();
    QTest::keyClick(mode->table(), Qt::Key_Delete);
    settle();
    EXPECT_EQ(palette->size(), 5);

    QStringList expected = names();
    const QStringList before = names();
    // Row numbers refer to the table before anything is deleted, so names are looked up in
    // `before`, which stays unchanged. For 4, 0, 3 the names c4, c0 and c3 go, and c1 and c2
    // remain.
    for (int row : GetParam()) {
        // Control adds to the selection instead of replacing it. Column 1 is used because a click
        // in the swatch column would open the item.
        clickCell(mode, row, 1, Qt::ControlModifier);
        expected.removeOne(before.at(row));
    }
    EXPECT_TRUE(mode->deleteAction()->isEnabled());
    // selectedRows() counts only rows selected across all columns, so a click on one cell has to
    // select its entire row.
    EXPECT_EQ(mode->table()->selectionModel()->selectedRows().size(), 3);
    QTest::keyClick(mode->table(), Qt::Key_Delete);
    settle();
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(shownNames(mode), expected);
    EXPECT_FALSE(mode->deleteAction()->isEnabled()) << "nothing is selected any more";
}

// Three cases: rising with gaps, out of order, and three neighbours that leave only the first and
// last colours.
INSTANTIATE_TEST_SUITE_P(Orders, DeleteRows,
                         ::testing::Values(std::vector<int> {0, 2, 4}, std::vector<int> {4, 0, 3},
                                           std::vector<int> {3, 1, 2}));

TEST_F(PaletteMode, NewItemsAreAddedAndOpenedForEditing)
{
    PaletteEditorMode* mode = openPalette();
    ASSERT_NE(mode, nullptr);

    EditsSeen edits;
    library->addEditListener(&edits);
    Material material;
    material.setFillColor(colorOf(10, 20, 30));
    // The fill colour of the current material is what the new colour is expected to take.
    krel::core::settings()->setMaterial(material, false);
    clickTool(mode, QStringLiteral("New Color"));
    ASSERT_EQ(palette->size(), 6);
    const ColorItem* color = nullptr;
    // The new item is recognised by its empty name, since the five from SetUp() are all named. Its
    // position is not assumed.
    for (LibraryItem* child : palette->children())
        if (child->type() == ColorItem::TypeId && child->name().isEmpty())
            color = static_cast<ColorItem*>(child);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->color(), colorOf(10, 20, 30));

    clickTool(mode, QStringLiteral("New Gradient"));
    ASSERT_EQ(palette->size(), 7);
    EXPECT_TRUE(palette->containsType(GradientItem::TypeId));
    EXPECT_EQ(mode->table()->model()->rowCount(), 7);

    // A pattern comes from a raster the raster input dialog makes.
    clickTool(mode, QStringLiteral("New Pattern"));
    // The button opens a dialog rather than adding an item, so the palette still has 7 items at
    // this point.
    RasterInputDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<RasterInputDialog*>(w))
            if (d->isVisible())
                dialog = d;
    ASSERT_NE(dialog, nullptr);
    std::vector<unsigned char> bytes(64 * 64 * 4);
    // Every pixel is alike and half transparent, with an alpha of 128, so that multiplying by
    // alpha visibly changes the other bytes.
    for (size_t i = 0; i < bytes.size(); i += 4) {
        bytes[i] = 50;
        bytes[i + 1] = 100;
        bytes[i + 2] = 200;
        bytes[i + 3] = 128;
    }
    const Raster raster(bytes.data(), 64, 64, RGBA8, true);
    // Sends the dialog's signal directly, in place of a user working through the dialog.
    emit dialog->rasterCreated(raster);
    settle();
    ASSERT_EQ(palette->size(), 8);
    const PatternItem* pattern = nullptr;
    for (LibraryItem* child : palette->children())
        if (child->type() == PatternItem::TypeId)
            pattern = static_cast<PatternItem*>(child);
    ASSERT_NE(pattern, nullptr);
    // Held in a local so that `made` refers into an object that lives to the end of the test.
    const Pattern kept = pattern->pattern();
    const Raster& made = kept.raster();
    EXPECT_EQ(made.width(), 64u);
    EXPECT_EQ(made.height(), 64u);
    EXPECT_TRUE(made.isPremultiplied());
    // The byte went in as 200, and 200 * 128 / 255 is about 100.4. The tolerance of 1 allows for
    // either way of rounding.
    EXPECT_NEAR(int(made.pixelData()[2]), 100, 1) << "red times alpha";
    EXPECT_EQ(int(made.pixelData()[3]), 128);
    // The listener is a local object, so it has to be taken off the library before the test
    // returns.
    library->removeEditListener(&edits);
    EXPECT_EQ(edits.types, QList<QByteArray>({ColorItem::TypeId, GradientItem::TypeId, PatternItem::TypeId}))
        << "each new item is opened for editing";
}

TEST_F(PaletteMode, AClickedSwatchOpensItsItemAndTakesTheValues)
{
    PaletteEditorMode* mode = openPalette();
    ASSERT_NE(mode, nullptr);
    // The cast holds because SetUp() adds nothing but colours.
    auto* second = static_cast<ColorItem*>(palette->childAtIndex(1));
    EditRequests requests;
    second->addEventListener(&requests, "test");
    LogCapture log;
    clickCell(mode, 1, 1);
    EXPECT_EQ(requests.count, 0) << "only the swatch column opens the item";
    // No item has been opened yet, and -1 stands for that.
    EXPECT_EQ(mode->currentRow(), -1);
    clickCell(mode, 1, 0);
    EXPECT_EQ(requests.count, 1);
    EXPECT_EQ(mode->currentRow(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Edit")));
    // The listener is about to go out of scope while the item lives on in the library.
    second->removeEventListener(&requests);

    // The values reach the item of the current row, which the click on the swatch set to 1.
    mode->setColor(colorOf(9, 8, 7));
    EXPECT_EQ(second->color(), colorOf(9, 8, 7));
    // A value of another kind leaves the colour alone.
    mode->setGradient(Gradient(colorOf(1, 1, 1), colorOf(2, 2, 2)));
    mode->setPattern(Pattern());
    EXPECT_EQ(second->color(), colorOf(9, 8, 7));
    // The item is still the same object: the colour was changed in place and the entry was not
    // replaced.
    EXPECT_EQ(palette->childAtIndex(1), second);

    // A row past the palette's end does nothing.
    mode->clickedCell(QModelIndex());
    // A default index has row -1. It must not overwrite the current row, or later values would
    // have no item to go to.
    EXPECT_EQ(mode->currentRow(), 1);
}

TEST_F(PaletteMode, RenameAsksForTheNameAndSkipsAnItemGoneMeanwhile)
{
    PaletteEditorMode* mode = openPalette();
    ASSERT_NE(mode, nullptr);
    // Without a selection nothing is asked.
    clickTool(mode, QStringLiteral("Rename"));
    EXPECT_EQ(prompt(), nullptr);

    clickCell(mode, 2, 1);
    LibraryItem* item = palette->childAtIndex(2);
    // Identifies the item independently of its name and position, so it can be looked up again
    // after the rename.
    const QUuid id = item->uniqueId();
    clickTool(mode, QStringLiteral("Rename"));
    TextInputPopOver* asked = prompt();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->lineEdit()->text(), QStringLiteral("c2"));
    // The prompt opens with the old name, so without selecting it the typing would be added to
    // "c2".
    asked->lineEdit()->selectAll();
    QTest::keyClicks(asked->lineEdit(), QStringLiteral("Renamed"));
    QTest::keyClick(asked->lineEdit(), Qt::Key_Return);
    settle();
    ASSERT_NE(palette->findById(id), nullptr);
    EXPECT_EQ(palette->findById(id)->name(), QStringLiteral("Renamed"));
    // A prompt left open would be found by the next call to prompt() in place of the new one.
    closePrompts();

    // The item goes while the prompt is open: the answer renames nothing.
    clickCell(mode, 0, 1);
    const QStringList before = names();
    clickTool(mode, QStringLiteral("Rename"));
    asked = prompt();
    ASSERT_NE(asked, nullptr);
    // The name is copied first, because the item must not be used after deleteItem().
    const QString gone = palette->childAtIndex(0)->name();
    palette->childAtIndex(0)->deleteItem();
    settle();
    asked->lineEdit()->selectAll();
    QTest::keyClicks(asked->lineEdit(), QStringLiteral("Ghost"));
    QTest::keyClick(asked->lineEdit(), Qt::Key_Return);
    settle();
    // Exactly one name is missing and no "Ghost" appears, so the answer did not fall on the item
    // that moved up into row 0.
    QStringList expected = before;
    expected.removeOne(gone);
    EXPECT_EQ(names(), expected);
}

TEST_F(PaletteMode, ExportWritesOnePaletteRecord)
{
    PaletteEditorMode* mode = openPalette();
    ASSERT_NE(mode, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("colours.plt"));
    QStringList asked;
    // Starts as something other than null, so finding null afterwards proves that the chooser was
    // called and was given no parent.
    QWidget* askedParent = mode;
    // Stands in for the file dialog and records what it was asked. It refers to the test's own
    // variables, so it may be called only while this body runs.
    PaletteEditorMode::installSavePathChooser(
        [&](QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
            askedParent = parent;
            asked << caption << folder << filter;
            return path;
        });
    clickTool(mode, QStringLiteral("Export"));
    EXPECT_EQ(askedParent, nullptr);
    EXPECT_EQ(asked, QStringList({QStringLiteral("Save Palette"), QString(), QStringLiteral("Palette (*.plt)")}));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QByteArray prefix;
    {
        // The expected beginning of the record: the program version, then the type id of a
        // palette.
        QDataStream out(&prefix, QIODevice::WriteOnly);
        out << programVersion() << QByteArray("krel.core.library.palette");
    }
    EXPECT_TRUE(written.startsWith(prefix));
    QByteArray whole;
    {
        QDataStream out(&whole, QIODevice::WriteOnly);
        // Writes the same palette through the stream operator for library items, which the cast to
        // the base pointer selects.
        out << static_cast<LibraryItem*>(palette);
    }
    // Comparing all the bytes also catches anything written before or after the record, which the
    // prefix check alone would miss.
    EXPECT_EQ(written, whole) << "one item record and nothing else";
    EXPECT_EQ(alertShown(), nullptr);
}

TEST_F(PaletteMode, ACancelledOrFailedExportLeavesNoFile)
{
    PaletteEditorMode* mode = openPalette();
    ASSERT_NE(mode, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int asked = 0;
    // Still null for the first export, as a cancelled file dialog returns it. The lambda refers to
    // this variable, so assigning a path later changes the next answer.
    QString answer;
    PaletteEditorMode::installSavePathChooser([&](QWidget*, const QString&, const QString&, const QString&) {
        ++asked;
        return answer;
    });

    // Cancelled: nothing is written, nothing is said.
    clickTool(mode, QStringLiteral("Export"));
    EXPECT_EQ(asked, 1);
    // The folder has to be completely empty, so a leftover temporary file would fail this too.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_EQ(alertShown(), nullptr);

    // A folder that is a file cannot be written into: the user is told.
    QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent of this path is an ordinary file, so nothing can be created under it. Unlike a
    // folder without write permission, this fails for a privileged user as well.
    answer = dir.filePath(QStringLiteral("not-a-folder/colours.plt"));
    LogCapture log;
    clickTool(mode, QStringLiteral("Export"));
    EXPECT_EQ(asked, 2);
    EXPECT_NE(alertShown(), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("could not save file to path: ") + answer));
    // Only the blocking file remains: the failed attempt leaves neither a partial nor a temporary
    // file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList({QStringLiteral("not-a-folder")}));

    // Without a palette there is nothing to write and nothing is asked.
    mode->setPaletteItem(nullptr);
    EXPECT_EQ(mode->table()->model()->rowCount(), 0);
    clickTool(mode, QStringLiteral("Export"));
    // The count is still 2, so the missing palette is noticed before the chooser is called.
    EXPECT_EQ(asked, 2);
}

TEST_F(PaletteMode, DeletingTheShownPaletteClearsTheEditor)
{
    // A QPointer, because the mode is expected to be deleted during the test, and the pointer then
    // becomes null by itself.
    QPointer<PaletteEditorMode> mode = openPalette();
    ASSERT_FALSE(mode.isNull());
    palette->deleteItem();
    palette = nullptr;
    // Checked before settle(): the editor has to let go of the mode during deleteItem() itself.
    EXPECT_EQ(editor->currentMode(), nullptr);
    // The mode object may outlive the palette until settle(). If it does, it must already have
    // dropped its pointer to the deleted item.
    if (mode) {
        EXPECT_EQ(mode->paletteItem(), nullptr);
    }
    settle();
    EXPECT_TRUE(mode.isNull());
}

// Whether a material item, rather than the palette, is shown when the
// project closes: each mode holds its library item until it is deleted.
class ClosingProject : public PaletteMode, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ClosingProject, WhileAnItemIsShownLeavesNothingBehind)
{
    // Typed as the base class because the two cases show different modes.
    QPointer<AbstractEditorMode> mode;
    if (GetParam()) {
        auto* material = new MaterialItem(Material(), QStringLiteral("Paint"));
        library->addItem(material, library->rootFolder());
        material->edit();
        settle();
        mode = editor->currentMode();
        ASSERT_FALSE(mode.isNull());
        EXPECT_EQ(mode->modeType(), MaterialEditorMode::IdType);
    } else {
        mode = openPalette();
        ASSERT_FALSE(mode.isNull());
    }
    core().closeProject(false);
    // Closing the project takes the library and its items with it, so neither pointer may be used
    // from here on.
    palette = nullptr;
    library = nullptr;
    settle();
    EXPECT_EQ(editor->currentMode(), nullptr);
    // It is not enough for the editor to show nothing: the mode object itself has to be gone,
    // since while it lives it holds an item of the closed project.
    EXPECT_TRUE(mode.isNull());
}

// Runs the test twice: false shows the palette, true the material item.
INSTANTIATE_TEST_SUITE_P(Shown, ClosingProject, ::testing::Bool());

} // namespace palette_editor_mode_test
} // namespace krel::test
