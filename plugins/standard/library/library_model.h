#pragma once
// The library panel's item model: everything shown and renaming in place
// come from the framework's library model; this class adds dragging items
// out (the library-item payload: process id and unique ids) and drops:
// items move into the folder dropped on, files are imported into it.
//
// Threading: GUI thread only.

#include "studio/document/library_item_model.h"

namespace krel {
class FolderItem;
} // namespace krel

namespace krel::standard {

class LibraryModel : public LibraryItemModel
{
    Q_OBJECT
public:
    explicit LibraryModel(QObject* parent = nullptr);
    ~LibraryModel() override;

    QStringList mimeTypes() const override;
    // Each item once, in the order of its first index.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    // The action, row and column are not used: items always go into the
    // target folder, whose own sorting places them, and are never copied.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

private:
    // The folder of the index (the folder itself, or the folder holding
    // the item); the root for an invalid index.
    FolderItem* dropFolder(const QModelIndex& parent) const;
};

} // namespace krel::standard
