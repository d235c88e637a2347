/*
 * Shows an UndoModel in a list view and turns clicks into moves of the undo stack. A clicked row
 * goes to the undo manager as its new index, and each reset of the model makes followStack select
 * the row of the stack's position again.
 */
#include "plugins/standard/panels/undo_panel.h"

#include "plugins/standard/panels/undo_model.h"

#include "studio/commands/undo_manager.h"
#include "studio/gui/krel_core.h"

#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

namespace krel::standard {
namespace {

UndoManager* panelUndo()
{
    return UndoManager::current();
}

} // namespace

const QByteArray UndoPanel::IdType = QByteArrayLiteral("krel.panel.undo");

UndoPanel::UndoPanel() : Panel(IdType)
{
    m_model = new UndoModel(this);
    m_list = new QListView();
    m_list->setModel(m_model);
    connect(m_list, &QListView::clicked, this, &UndoPanel::activated);
    // Connected after setModel, since slots run in connection order: the view drops its selection
    // on the reset first, then followStack sets the new one.
    connect(m_model, &QAbstractItemModel::modelReset, this, &UndoPanel::followStack);
    auto* layout = new QVBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    setPanelLayout(layout);
    followStack();
}

UndoPanel::~UndoPanel() = default;

void UndoPanel::init()
{
    Panel::init();
}

void UndoPanel::buildMenu(QMenuBar* menubar)
{
    Panel::buildMenu(menubar);
    if (!menubar)
        return;
    QMenu* options = menubar->addMenu(QStringLiteral("Options"));
    QAction* clear = options->addAction(QStringLiteral("Clear Stack"));
    connect(clear, &QAction::triggered, this, &UndoPanel::clearStack);
}

void UndoPanel::activated(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // Row numbers are stack indexes: clicking row 2 leaves records 0 and 1 applied.
    if (UndoManager* undo = panelUndo())
        undo->setIndex(index.row());
}

void UndoPanel::clearStack()
{
    if (UndoManager* undo = panelUndo())
        undo->clear();
}

void UndoPanel::followStack()
{
    QItemSelectionModel* selection = m_list->selectionModel();
    if (!selection)
        return;
    // Without a stack currentRow gives -1, which index turns into an invalid index, so the
    // selection is cleared. Selecting here does not emit clicked, so it never leads back to
    // setIndex.
    const QModelIndex row = m_model->index(m_model->currentRow(), 0);
    if (row.isValid())
        selection->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    else
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
}

} // namespace krel::standard
