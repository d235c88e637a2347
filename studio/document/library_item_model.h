#pragma once
// The open project's library as a Qt item tree: one row per item, children
// under their folder, columns for name, type name and description, icons,
// renaming in place and sorting. The model follows the library by listening
// to its folders and follows the open project through the application's
// project signals. The mutable model adds dragging items out and dropping
// them into folders; the palette delegate paints rows as the items' own
// pictures.
//
// Threading: GUI thread only.

#include "studio/core/event_dispatcher.h"
#include "studio/document/library.h"

#include <QAbstractItemModel>
#include <QStyledItemDelegate>

class QSortFilterProxyModel;

namespace krel {

class FolderItem;
class Library;
class LibraryItem;
class Project;

using LibraryPtr = krel::Library*;

class LibraryItemModel : public QAbstractItemModel, public IEventListener
{
    Q_OBJECT
public:
    enum ModelColumns : qint32 { SingleColumn = 0, AllColumns = 1 };

    // Shows the open project's library, if any.
    explicit LibraryItemModel(ModelColumns columns = AllColumns, QObject* parent = nullptr);
    ~LibraryItemModel() override;

    Library* library() const;
    FolderItem* rootItem() const;
    bool isEditable() const;
    void setIsEditable(bool editable);
    bool expandPalettes() const;
    void setExpandPalettes(bool expand);

    // The item of a valid index, else the root folder.
    LibraryItem* itemForIndex(const QModelIndex& index) const;
    QModelIndex indexForItem(LibraryItem* item) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void receiveEvent(int code, void* sender, void* a, void* b) override;

public slots:
    void projectOpened(krel::Project* project);
    void projectClosed(krel::Project* project);

signals:
    void libraryWasSet(krel::LibraryPtr library);
    void itemsAdded(QModelIndexList indices);

private:
    // Whether the folder's children are rows (palettes only when expanded).
    bool showsRows(void* folder) const;

    struct Impl;
    Impl* d;
};

class MutableLibraryItemModel : public LibraryItemModel
{
    Q_OBJECT
public:
    using LibraryItemModel::LibraryItemModel;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    // Moves the payload's items into the folder dropped on (or the folder
    // of the item dropped on; the root for no index). A folder never moves
    // into itself or below itself; read-only items stay where they are.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
};

class PaletteItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // The proxy, when given, maps view indexes to the library model's.
    PaletteItemDelegate(QObject* parent, QSortFilterProxyModel* proxy);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QSortFilterProxyModel* m_proxy;
};

} // namespace krel

Q_DECLARE_METATYPE(krel::LibraryPtr)
