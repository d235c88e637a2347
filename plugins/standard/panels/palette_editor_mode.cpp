/*
 * Shows a palette's items in a table and lets the user add, edit, rename, delete and export them.
 * The tool bar actions and table clicks work on the palette held in m_palette, which
 * setPaletteItem() sets and hands to the table's model. Clicking a cell in the first column
 * remembers its row and opens the item for editing; setColor(), setGradient() and setPattern()
 * then write to the item at that row. Events about the palette arrive through receiveEvent(),
 * which refreshes the model or lets go of a palette about to be deleted. The file dialog for
 * exporting can be replaced by an installed chooser.
 */
#include "plugins/standard/panels/palette_editor_mode.h"

#include "plugins/standard/panels/palette_item_model.h"

#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/core/logging.h"
#include "studio/core/save_file.h"
#include "studio/core/settings.h"
#include "studio/document/library_item_model.h"
#include "studio/document/value_items.h"
#include "studio/parameters/event_code.h"
#include "studio/widgets/palette_item.h"
#include "studio/widgets/raster_input_dialog.h"

#include <QAction>
#include <QDataStream>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QSaveFile>
#include <QScrollArea>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace krel::standard {

const QByteArray PaletteEditorMode::IdType = QByteArrayLiteral("krel.plugin.parameter-editor.mode.palette");

namespace {

const QByteArray kPaletteEditorModeListenerKey = QByteArrayLiteral("PaletteEditorMode");

// One chooser shared by all palette editors, built at the first call, so it doesn't depend on the
// order in which static objects are set up.
PaletteEditorMode::SavePathChooser& savePathChooser()
{
    static PaletteEditorMode::SavePathChooser chooser;
    return chooser;
}

QString chooseSavePath(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    // An installed chooser answers in place of the file dialog; either way an empty path means
    // that nothing is to be saved.
    if (savePathChooser())
        return savePathChooser()(parent, caption, folder, filter);
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

QAction* addToolAction(QToolBar* toolbar, const char* iconId, const QString& toolTip)
{
    // The action's text is empty, so the tool tip is what names it to the user.
    QAction* action = toolbar->addAction(createIcon(QByteArray(iconId), QSize()), QString());
    action->setToolTip(toolTip);
    return action;
}

// Writes the palette's item record; false when any step failed, in which
// case nothing was left at the path.
bool writePaletteFile(PaletteItem* palette, const QString& path)
{
    // QSaveFile writes to a temporary file and replaces the target at the commit, so a failed
    // export leaves an earlier file at that path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream stream(&file);
    stream << static_cast<LibraryItem*>(palette);
    // Checked before the commit, or a record cut short by a stream error could replace a good
    // file.
    if (stream.status() != QDataStream::Ok) {
        file.cancelWriting();
        return false;
    }
    return commitSaveFile(file);
}

} // namespace

// Affects every palette editor from the next export on; an empty chooser brings the file dialog
// back.
void PaletteEditorMode::installSavePathChooser(SavePathChooser chooser)
{
    savePathChooser() = std::move(chooser);
}

PaletteEditorMode::PaletteEditorMode(ParameterEditor* editor, QWidget* parent)
    : AbstractEditorMode(editor, parent), m_palette(this, kPaletteEditorModeListenerKey)
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setMinimumHeight(26);
    connect(addToolAction(m_toolbar, "krel.plugin.palette.create_color", QStringLiteral("New Color")),
            &QAction::triggered, this, [this](bool) { createColor(); });
    connect(addToolAction(m_toolbar, "krel.plugin.palette.create_gradient", QStringLiteral("New Gradient")),
            &QAction::triggered, this, [this](bool) { createGradient(); });
    connect(addToolAction(m_toolbar, "krel.plugin.palette.create_pattern", QStringLiteral("New Pattern")),
            &QAction::triggered, this, [this](bool) { createPattern(); });
    m_toolbar->addSeparator();
    connect(addToolAction(m_toolbar, "krel.plugin.palette.export", QStringLiteral("Export")), &QAction::triggered,
            this, [this](bool) { savePalette(); });
    m_toolbar->addSeparator();
    connect(addToolAction(m_toolbar, "krel.plugin.palette.rename", QStringLiteral("Rename")), &QAction::triggered,
            this, [this](bool) { renameRow(); });
    m_delete = addToolAction(m_toolbar, "krel.plugin.palette.delete", QStringLiteral("Delete"));
    m_delete->setShortcut(QKeySequence(Qt::Key_Delete));
    // The key deletes rows only while the palette editor has the focus, not
    // wherever else in the window Delete means something of its own.
    m_delete->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut context counts the widgets the action was added to. With the tool bar alone,
    // the key would do nothing while the table has the focus.
    addAction(m_delete);
    // Starts disabled because nothing is selected yet; updateDeleteAction() switches it from here
    // on.
    m_delete->setEnabled(false);
    connect(m_delete, &QAction::triggered, this, [this](bool) { removeSelectedColor(); });

    m_model = std::make_unique<PaletteItemModel>(nullptr);

    m_scrollArea = new QScrollArea(this);
    layOutBody(m_toolbar, m_scrollArea);

    m_table = new QTableView;
    // The view doesn't own its model; m_model does, which is why the destructor has to part them.
    m_table->setModel(m_model.get());
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setItemDelegateForColumn(0, new PaletteItemDelegate(this, nullptr));
    connect(m_table, &QAbstractItemView::clicked, this, &PaletteEditorMode::clickedCell);
    // Connected after setModel(), since that call gives the table a new selection model and a
    // connection to an earlier one would be lost.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PaletteEditorMode::selectionChanged);
    // A reset clears the selection without announcing it; the delete action
    // must follow all the same.
    connect(m_model.get(), &QAbstractItemModel::modelReset, this, [this] { updateDeleteAction(); });
    // The scroll area takes ownership of the table, which was made without a parent.
    m_scrollArea->setWidget(m_table);
}

PaletteEditorMode::~PaletteEditorMode()
{
    // The table goes with the widget's children, after the model: it must
    // not reach a deleted model on the way.
    m_table->setModel(nullptr);
}

QByteArray PaletteEditorMode::modeType() const
{
    return IdType;
}

void PaletteEditorMode::receiveEvent(int code, void* sender, void* a, void* b)
{
    AbstractEditorMode::receiveEvent(code, sender, a, b);
    if (code == ChildAdded) {
        // Handing over the same palette again makes the model take in the new child.
        m_model->setPalette(m_palette);
    } else if (code == ItemWillBeDeleted && m_palette) {
        // The editor drops the mode for this too; until the mode is gone it
        // must neither write to nor let go of a deleted palette.
        m_palette.set(nullptr);
        // Without a palette the remembered row means nothing; -1 makes currentItem() return null.
        m_currentRow = -1;
    }
}

void PaletteEditorMode::detachFromEditor()
{
    // Lets go of the palette and empties the model at once, without waiting for the mode's own
    // deletion.
    setPaletteItem(nullptr);
}

void PaletteEditorMode::setPaletteItem(PaletteItem* palette)
{
    // Compared before the new palette is stored. Setting the same palette again keeps the row
    // being edited, while another palette must not inherit a row number from the old one.
    if (m_palette != palette)
        m_currentRow = -1;
    m_palette.set(palette);
    m_model->setPalette(m_palette);
}

void PaletteEditorMode::createColor()
{
    if (!m_palette)
        return;
    Settings* settings = core::settings();
    // The new colour starts as the current fill colour, or as a default Color when there are no
    // settings.
    const Color color = settings ? settings->material().fillColor() : Color();
    if (ColorItem* item = m_palette->addColor(color, QString()))
        item->edit();
}

void PaletteEditorMode::createGradient()
{
    if (!m_palette)
        return;
    if (GradientItem* item = m_palette->addGradient(Gradient(), QString()))
        item->edit();
}

void PaletteEditorMode::createPattern()
{
    auto* dialog = new RasterInputDialog(window());
    // The dialog is shown without blocking and deletes itself when closed, so nothing here keeps a
    // pointer to it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    connect(dialog, &RasterInputDialog::rasterCreated, this, &PaletteEditorMode::createPatternRaster);
}

void PaletteEditorMode::createPatternRaster(const krel::Raster& raster)
{
    // The palette is tested here and not when the dialog opens, because it may have been dropped
    // or exchanged in the meantime. The pattern goes to the palette shown now.
    if (!m_palette)
        return;
    Pattern pattern;
    pattern.setRaster(raster);
    // Done on the pattern's raster, before the pattern is added, because the argument is const.
    pattern.raster().premultiply();
    if (PatternItem* item = m_palette->addPattern(pattern, QString()))
        item->edit();
}

void PaletteEditorMode::savePalette()
{
    // Nothing to write without a palette.
    if (!m_palette)
        return;
    const QString path = chooseSavePath(nullptr, QStringLiteral("Save Palette"), QString(),
                                        QStringLiteral("Palette (*.plt)"));
    // The user cancelled, which is not a failure and raises no alert.
    if (path.isEmpty())
        return;
    if (writePaletteFile(m_palette, path))
        return;
    qCWarning(lcGui).noquote() << QStringLiteral("could not save file to path: ") + path;
    core::alert(QStringLiteral("The palette could not be saved to %1.").arg(path), this);
}

void PaletteEditorMode::renameRow()
{
    if (!m_palette || !m_table->selectionModel()->hasSelection())
        return;
    const QModelIndexList rows = m_table->selectionModel()->selectedRows(0);
    // hasSelection() is true for any selected cell, but selectedRows() lists rows selected in
    // full, so the list can still be empty.
    if (rows.isEmpty())
        return;
    // With several rows selected, the first one listed is renamed.
    LibraryItem* item = m_model->itemForIndex(rows.first());
    if (!item)
        return;
    // The prompt answers later: by then the item may be gone, or the mode
    // may show another palette, so the item is found again by its id.
    const QUuid id = item->uniqueId();
    QPointer<PaletteEditorMode> self(this);
    core::promptText(QStringLiteral("Rename Node"), item->name(),
                     [self, id](const QString& text) {
                         // The callback holds a guarded pointer, which turns null if the mode is
                         // deleted while the prompt is open.
                         if (!self || !self->m_palette)
                             return;
                         // Gives null if the item has been deleted or the palette now shown
                         // doesn't hold it; the answer is then dropped.
                         if (LibraryItem* live = self->m_palette->findById(id))
                             live->setName(text);
                     },
                     this);
}

void PaletteEditorMode::removeSelectedColor()
{
    if (!m_palette)
        return;
    // Row numbers are copied out first, because deleting items changes the table and its
    // selection. Rows 1, 3 and 4 are deleted as 4, 3, 1; going upwards, deleting row 1 would turn
    // row 3 into row 2.
    QVector<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows(0))
        rows.append(index.row());
    // From the bottom up, so that no deletion renumbers a row still to go.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // unique() drops equal neighbours, so it relies on the sort above. A row listed twice would
    // otherwise delete the item that moved into its place.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows) {
        // Tested at each step, since receiveEvent() can clear the palette while the loop runs.
        if (!m_palette)
            break;
        // The table row serves directly as the child index, so the model must list the items in
        // the palette's own order.
        if (LibraryItem* item = m_palette->childAtIndex(row))
            item->deleteItem();
    }
}

void PaletteEditorMode::clickedCell(const QModelIndex& index)
{
    if (index.column() != 0)
        return;
    LibraryItem* item = m_model->itemForIndex(index);
    if (!item) {
        qCDebug(lcGui) << "No index";
        return;
    }
    // Stored before edit(), so that a value sent back while the item is being edited already finds
    // its row.
    m_currentRow = index.row();
    item->edit();
    qCDebug(lcGui) << "Edit";
}

void PaletteEditorMode::selectionChanged(const QItemSelection&, const QItemSelection&)
{
    updateDeleteAction();
}

// Reads the selection afresh instead of using the signal's arguments, so the same code serves a
// selection change and a model reset.
void PaletteEditorMode::updateDeleteAction()
{
    m_delete->setEnabled(m_table->selectionModel()->hasSelection());
}

// Looks the item up by row at each call instead of keeping a pointer to it. Null without a palette
// or before a first click.
LibraryItem* PaletteEditorMode::currentItem() const
{
    if (!m_palette || m_currentRow < 0)
        return nullptr;
    return m_palette->childAtIndex(m_currentRow);
}

void PaletteEditorMode::setColor(const krel::Color& color)
{
    LibraryItem* item = currentItem();
    // The type test makes the cast valid: a colour that arrives while the current row holds a
    // gradient or a pattern is ignored.
    if (item && item->type() == ColorItem::TypeId)
        static_cast<ColorItem*>(item)->setColor(color);
    // Item views paint on their viewport, so that is the widget to repaint for the new colour to
    // show.
    m_table->viewport()->update();
}

void PaletteEditorMode::setGradient(const krel::Gradient& gradient)
{
    LibraryItem* item = currentItem();
    // As in setColor(), a value of another kind than the current item is dropped.
    if (item && item->type() == GradientItem::TypeId)
        static_cast<GradientItem*>(item)->setGradient(gradient);
}

void PaletteEditorMode::setPattern(const krel::Pattern& pattern)
{
    LibraryItem* item = currentItem();
    if (item && item->type() == PatternItem::TypeId)
        static_cast<PatternItem*>(item)->setPattern(pattern);
}

} // namespace krel::standard
