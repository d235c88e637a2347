/*
 * Puts the library model into a tree view and wires both to the panel's slots. The constructor
 * connects the signals and then makes the opening calls itself, because a library that is already
 * open sends none. After that, model resets reopen unfolded folders, added rows are revealed and
 * selected, a right-click builds the menu from command ids, and a double-click on empty space
 * starts an import. Expanded rows and folder flags are linked: expanding a row here also reaches
 * the folder through LibraryTreeView.
 */
#include "plugins/standard/library/library_panel.h"

#include "plugins/standard/library/library_model.h"
#include "plugins/standard/library/library_tree_view.h"

#include "studio/commands/command_container.h"
#include "studio/commands/command_manager.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/document/folder_item.h"
#include "studio/document/library_item.h"
#include "studio/document/project.h"
#include "studio/widgets/flush_layout.h"
#include "studio/widgets/krel_line_edit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

namespace krel::standard {

const QByteArray LibraryPanel::IdType = QByteArrayLiteral("krel.panel.library");

namespace {

// The context menu's entries in order; an empty id is a separator.
const char* const kLibraryMenuIds[] = {
    "krel.plugin.command.library.edit_item",
    "krel.plugin.command.library.expand_all_folders",
    "krel.plugin.command.library.collapse_all_folders",
    "",
    "krel.plugin.command.library.create_folder",
    "krel.plugin.command.library.create_scene",
    "krel.plugin.command.library.create_color",
    "krel.plugin.command.library.create_gradient",
    "krel.plugin.command.library.create_pattern",
    "krel.plugin.command.library.create_material",
    "krel.plugin.command.library.create_brush",
    "",
    "krel.plugin.command.library.duplicate_item",
    "krel.plugin.command.library.move_to_folder",
    "krel.plugin.command.library.rename_item",
    "krel.plugin.command.library.delete_item",
    "",
    "krel.plugin.command.library.export_items",
};

constexpr int kNameColumnWidth = 200;

} // namespace

LibraryPanel::LibraryPanel() : Panel(IdType, nullptr)
{
    showToolbar();
    m_delegate = new KrelLineEditDelegate();
    m_model = new LibraryModel();
    m_model->setExpandPalettes(true);

    m_tree = new LibraryTreeView(this);
    auto* layout = flushLayout<QVBoxLayout>();
    layout->addWidget(m_tree);
    m_tree->setDragEnabled(true);
    m_tree->viewport()->setAcceptDrops(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setDropIndicatorShown(true);
    m_tree->setDragDropMode(QAbstractItemView::DragDrop);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setItemDelegateForColumn(0, m_delegate);

    connect(m_tree, &QWidget::customContextMenuRequested, this, &LibraryPanel::showContextMenu);
    m_tree->setModel(m_model);
    // The header has no column to size until the model is set, so this has to come after
    // setModel().
    m_tree->setColumnWidth(0, kNameColumnWidth);
    setPanelLayout(layout);

    connect(m_model, &QAbstractItemModel::modelReset, this, &LibraryPanel::modelReset);
    connect(m_model, &LibraryItemModel::itemsAdded, this, &LibraryPanel::itemsAdded);
    connect(m_tree, &LibraryTreeView::emptyDoubleClick, this, &LibraryPanel::emptyDoubleClick);
    // A project already open when the panel is made shows as if it had
    // just been opened.
    modelReset();
    // modelReset() only opens folders whose folded flag is off; this call does the other half and
    // closes the folded ones. A null library is ignored there.
    m_tree->libraryWasSet(m_model->library());
}

LibraryPanel::~LibraryPanel()
{
    // The tree lets go of the model and the delegate before they go.
    m_tree->setItemDelegateForColumn(0, nullptr);
    m_tree->setModel(nullptr);
    // Model and delegate were created without a parent, so they are deleted by hand; the tree is
    // left to its Qt parent.
    delete m_model;
    m_model = nullptr;
    delete m_delegate;
    m_delegate = nullptr;
}

void LibraryPanel::buildMenu(QMenuBar*) {}

void LibraryPanel::showContextMenu(const QPoint& position)
{
    QMenu menu;
    for (const char* id : kLibraryMenuIds) {
        if (!*id) {
            menu.addSeparator();
            continue;
        }
        // An id without an action in the container is left out, so the menu can be shorter than
        // the table.
        if (QAction* action = commands()->actionForCommandId(QByteArray(id)))
            menu.addAction(action);
    }
    // The tree reports the click in viewport coordinates, so it is mapped through the viewport and
    // not through the tree, whose origin lies above the header. exec() returns only once the menu
    // has closed.
    menu.exec(m_tree->viewport()->mapToGlobal(position));
}

void LibraryPanel::modelReset()
{
    FolderItem* root = m_model->rootItem();
    if (!root)
        return;
    // The folders are gathered before any row opens, because expand() emits expanded(), which
    // LibraryTreeView answers by calling unfold() on the folder. Changing folders during the walk
    // is avoided this way.
    QList<LibraryItem*> unfolded;
    root->gatherAncestors(&unfolded, [](LibraryItem* item) {
        return item->isFolder() && !static_cast<FolderItem*>(item)->isFolded();
    });
    // Painting is held back while the rows open, so many folders cost one repaint. No return may
    // be added before updates are turned on again, or the tree stays frozen.
    m_tree->setUpdatesEnabled(false);
    for (LibraryItem* folder : unfolded) {
        const QModelIndex index = m_model->indexForItem(folder);
        if (index.isValid())
            m_tree->expand(index);
    }
    m_tree->setUpdatesEnabled(true);
    // Sets the name column back to 200 pixels, replacing any width the user dragged it to.
    m_tree->setColumnWidth(0, kNameColumnWidth);
}

void LibraryPanel::itemsAdded(const QModelIndexList& indices)
{
    if (indices.isEmpty())
        return;
    // Only the first index decides which folder opens, so the rows of one call should share a
    // parent. Top-level rows have an invalid parent and need no opening.
    const QModelIndex parent = indices.first().parent();
    if (parent.isValid())
        m_tree->expand(parent);
    QItemSelectionModel* selection = m_tree->selectionModel();
    // NoUpdate moves the current row without touching the selection, and Select below adds to it.
    // Rows selected earlier therefore stay selected, unlike in LibraryTreeView::selectItems(),
    // which clears first.
    selection->setCurrentIndex(indices.last(), QItemSelectionModel::NoUpdate);
    for (const QModelIndex& index : indices)
        if (index.isValid())
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Copies one id even when several rows are selected: that of the first row the selection model
// returns. With no selection, or for the root, the clipboard keeps its content.
void LibraryPanel::copyIdToClipboard()
{
    const QModelIndexList rows = m_tree->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return;
    LibraryItem* item = m_model->itemForIndex(rows.first());
    if (!item || item == m_model->rootItem())
        return;
    QApplication::clipboard()->setText(item->uniqueId().toString());
}

void LibraryPanel::emptyDoubleClick()
{
    KrelCore* core = KrelCore::instance();
    // Without a core, an open project and a command manager the double-click does nothing. The
    // command goes through core::commands(), not through the panel's own commands() that the
    // context menu uses.
    if (!core || !Project::current() || !core::commands())
        return;
    core::commands()->executeCommand(QByteArrayLiteral("krel.plugin.command.library.import_asset"), {});
}

} // namespace krel::standard
