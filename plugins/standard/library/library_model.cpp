#include "plugins/standard/library/library_model.h"

#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/library_item.h"

#include <QMimeData>
#include <QUrl>

namespace krel::standard {

LibraryModel::LibraryModel(QObject* parent) : LibraryItemModel(AllColumns, parent) {}

LibraryModel::~LibraryModel() = default;

QStringList LibraryModel::mimeTypes() const
{
    return {QString::fromLatin1(LibraryItem::LibraryItemMime)};
}

QMimeData* LibraryModel::mimeData(const QModelIndexList& indexes) const
{
    QList<LibraryItem*> items;
    for (const QModelIndex& index : indexes) {
        if (!index.isValid())
            continue;
        LibraryItem* item = itemForIndex(index);
        if (item && !items.contains(item))
            items.append(item);
    }
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(LibraryItem::LibraryItemMime), Library::writeItemPayload(items));
    return data;
}

bool LibraryModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                   const QModelIndex& parent) const
{
    if (data && (data->hasImage() || data->hasUrls()))
        return true;
    return LibraryItemModel::canDropMimeData(data, action, row, column, parent);
}

FolderItem* LibraryModel::dropFolder(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return rootItem();
    LibraryItem* item = itemForIndex(parent);
    if (!item)
        return rootItem();
    return item->isFolder() ? static_cast<FolderItem*>(item) : item->parent();
}

bool LibraryModel::dropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex& parent)
{
    Library* shown = library();
    if (!data || !shown || !rootItem())
        return false;
    FolderItem* target = dropFolder(parent);
    if (!target)
        return false;

    if (data->hasUrls()) {
        const QStringList paths = QUrl::toStringList(data->urls(), QUrl::PreferLocalFile);
        const QList<LibraryItem*> added = shown->importFiles(paths, target);
        QModelIndexList indices;
        for (LibraryItem* item : added)
            indices.append(indexForItem(item));
        emit itemsAdded(indices);
        return true;
    }

    const QString format = QString::fromLatin1(LibraryItem::LibraryItemMime);
    if (!data->hasFormat(format))
        return false;
    // The payload names items by unique id and is checked against this
    // process: a payload of another process names nothing here.
    QList<LibraryItem*> items;
    if (!shown->readItemPayload(data->data(format), &items))
        return false;
    QList<LibraryItem*> moved;
    for (LibraryItem* item : items) {
        // Items that sit in no folder (hidden ones, the root) are not part
        // of the shown tree. A folder never goes into itself or below
        // itself: that would cut it off from the library. Such an entry is
        // skipped and the others still move.
        if (!item || item == rootItem() || !item->parent() || target->isOrIsBelow(item))
            continue;
        if (moved.contains(item))
            continue;
        FolderItem* from = item->parent();
        from->removeChild(item);
        if (item->parent() == from)
            continue; // a read-only item stays where it is
        if (!target->addChild(item)) {
            from->addChild(item);
            continue;
        }
        moved.append(item);
    }
    QModelIndexList indices;
    for (LibraryItem* item : moved)
        indices.append(indexForItem(item));
    emit itemsAdded(indices);
    return true;
}

Qt::DropActions LibraryModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

Qt::DropActions LibraryModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

} // namespace krel::standard
