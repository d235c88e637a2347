/*
 * Extends a tree view so that folder rows and the folders' folded flags follow each other.
 * Expanding or collapsing a row calls unfold() or fold() on its folder, and a newly set library
 * has its folded folders collapsed. Lookups go through a cast of the current model to
 * LibraryItemModel, so without such a model they give null and the callers do nothing.
 */
#include "plugins/standard/library/library_tree_view.h"

#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/library_item.h"

#include <QItemSelection>
#include <QItemSelectionModel>
#include <QMouseEvent>

namespace krel::standard {

LibraryTreeView::LibraryTreeView(QWidget* parent) : QTreeView(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setUniformRowHeights(true);
    setHeaderHidden(false);
    // mouseDoubleClickEvent() toggles folders itself.
    setExpandsOnDoubleClick(false);
    // During a drag, a closed folder opens after the pointer has rested on it for 500
    // milliseconds.
    setAutoExpandDelay(500);
    setAnimated(true);
    // The folders' own default order is what the header's default
    // indicator stands for, so enabling sorting reorders nothing.
    setSortingEnabled(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    connect(this, &QTreeView::expanded, this, &LibraryTreeView::folderExpanded);
    connect(this, &QTreeView::collapsed, this, &LibraryTreeView::folderCollapsed);
}

LibraryTreeView::~LibraryTreeView() = default;

void LibraryTreeView::setModel(QAbstractItemModel* model)
{
    QTreeView::setModel(model);
    // A null model, as the panel's destructor passes, fails the cast and connects nothing.
    if (auto* library = qobject_cast<LibraryItemModel*>(model))
        connect(library, &LibraryItemModel::libraryWasSet, this, &LibraryTreeView::libraryWasSet);
}

LibraryItemModel* LibraryTreeView::libraryModel() const
{
    return qobject_cast<LibraryItemModel*>(model());
}

LibraryItem* LibraryTreeView::itemAt(const QModelIndex& index) const
{
    LibraryItemModel* library = libraryModel();
    if (!library || !index.isValid())
        return nullptr;
    return library->itemForIndex(index);
}

void LibraryTreeView::selectItems(const QList<LibraryItem*>& items)
{
    LibraryItemModel* library = libraryModel();
    QItemSelectionModel* selection = selectionModel();
    if (!library || !selection)
        return;
    // The rows are collected first and applied in one select() call, so the selection changes once
    // and not per item.
    QItemSelection rows;
    QModelIndex last;
    for (LibraryItem* item : items) {
        const QModelIndex index = library->indexForItem(item);
        if (!index.isValid())
            continue;
        rows.select(index, index);
        last = index;
    }
    // Each entry covers one cell; the Rows flag widens it to the whole row. If no item is shown,
    // this clears the selection and the current row stays as it was.
    selection->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (last.isValid())
        selection->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
}

void LibraryTreeView::folderCollapsed(const QModelIndex& index)
{
    LibraryItem* item = itemAt(index);
    // The isFolder() check is what makes the static_cast valid.
    if (item && item->isFolder())
        static_cast<FolderItem*>(item)->fold();
}

void LibraryTreeView::folderExpanded(const QModelIndex& index)
{
    LibraryItem* item = itemAt(index);
    if (item && item->isFolder())
        static_cast<FolderItem*>(item)->unfold();
}

void LibraryTreeView::libraryWasSet(LibraryPtr library)
{
    LibraryItemModel* shown = libraryModel();
    if (!library || !shown)
        return;
    for (LibraryItem* item : library->items()) {
        if (!item || !item->isFolder() || !static_cast<FolderItem*>(item)->isFolded())
            continue;
        const QModelIndex index = shown->indexForItem(item);
        // Collapsing an open row comes back through folderCollapsed(), which calls fold() on a
        // folder that is already folded.
        if (index.isValid())
            collapse(index);
    }
}

void LibraryTreeView::mousePressEvent(QMouseEvent* event)
{
    // The base handler runs only for presses on a row, so a press on empty space cannot start a
    // selection or drag.
    if (indexAt(event->pos()).isValid()) {
        QTreeView::mousePressEvent(event);
        return;
    }
    clearSelection();
    clearFocus();
}

// The base handler is not called, so the view's doubleClicked() signal is not emitted.
void LibraryTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid()) {
        emit emptyDoubleClick();
        return;
    }
    LibraryItem* item = itemAt(index);
    if (!item)
        return;
    if (!item->isFolder()) {
        item->edit();
        return;
    }
    // Child rows hang off column 0, so a double-click in column 2 of a row is first moved to
    // column 0 of that row.
    const QModelIndex row = index.sibling(index.row(), 0);
    if (isExpanded(row))
        collapse(row);
    else
        expand(row);
}

} // namespace krel::standard
