/*
 * Feeds Qt views from the folder tree itself rather than from a copy: an index carries its item's
 * pointer, and rows, parents and texts are read from the items when a view asks. Impl::setLibrary
 * swaps the shown tree and registers the model with its folders; receiveEvent then turns their
 * events into the begin and end calls Qt expects around a change. An invalid index stands for the
 * root, which is itself no row. A drop calls the folders' removeChild and addChild and announces
 * no rows itself.
 */
#include "studio/document/library_item_model.h"

#include "studio/core/core.h"
#include "studio/core/project_events.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/library_item.h"
#include "studio/document/project.h"
#include "studio/parameters/event_code.h"

#include <QColor>
#include <QCoreApplication>
#include <QMimeData>
#include <QPainter>
#include <QSortFilterProxyModel>

namespace krel {

namespace {

// Palettes live with the widgets; the model knows them by type id only.
const QByteArray kPaletteTypeId = QByteArrayLiteral("krel.core.library.palette");
const QByteArray kModelListenerKey = QByteArrayLiteral("Library Item Model");

bool isModelFolder(LibraryItem* item)
{
    return item && item->isFolder();
}

} // namespace

struct LibraryItemModel::Impl {
    LibraryItemModel* model = nullptr;
    Library* library = nullptr;
    FolderItem* root = nullptr;
    qint32 columns = AllColumns;
    bool editable = true;
    bool expandPalettes = false;

    // Swaps the tree inside one reset, so that views drop their old indexes together with the old
    // rows. The model leaves the old folders before root is overwritten, since the walk that finds
    // them starts there. Null only clears.
    void setLibrary(Library* shown)
    {
        model->beginResetModel();
        if (root) {
            QList<LibraryItem*> folders;
            root->gatherAncestors(&folders, isModelFolder);
            for (LibraryItem* folder : folders)
                folder->removeEventListener(model);
        }
        library = shown;
        root = library ? library->rootFolder() : nullptr;
        if (root) {
            QList<LibraryItem*> folders;
            root->gatherAncestors(&folders, isModelFolder);
            for (LibraryItem* folder : folders)
                folder->addEventListener(model, kModelListenerKey);
        }
        model->endResetModel();
    }

    // Opens the insertion that ChildAdded closes with endInsertRows. The row is the index the
    // child already carries, so it must hold the place the child is about to take. A folder is
    // listened to from here on, as its own children are rows too.
    void itemAdded(FolderItem* folder, LibraryItem* child)
    {
        const int row = child->index();
        model->beginInsertRows(model->indexForItem(folder), row, row);
        if (child->isFolder())
            child->addEventListener(model, kModelListenerKey);
    }

    // Opens the removal that ChildRemoved closes. The row has to be read now, while the child
    // still carries its old index.
    void itemRemoved(FolderItem* folder, LibraryItem* child)
    {
        const int row = child->index();
        model->beginRemoveRows(model->indexForItem(folder), row, row);
        if (child->isFolder())
            child->removeEventListener(model);
    }
};

LibraryItemModel::LibraryItemModel(ModelColumns columns, QObject* parent) : QAbstractItemModel(parent), d(new Impl)
{
    d->model = this;
    d->columns = columns;
    if (Project* project = Project::current())
        d->setLibrary(project->library());
    // The application object announces projects; without one (tools,
    // tests) the model shows what it was given.
    if (ProjectEvents* events = ProjectEvents::current()) {
        connect(events, &ProjectEvents::projectDidOpen, this, &LibraryItemModel::projectOpened);
        connect(events, &ProjectEvents::projectWillClose, this, &LibraryItemModel::projectClosed);
    }
}

LibraryItemModel::~LibraryItemModel()
{
    // The folders hold this object as a listener, so it has to sign off while Impl, which knows
    // the root, still exists.
    d->setLibrary(nullptr);
    delete d;
}

void LibraryItemModel::projectOpened(Project*)
{
    Project* project = Project::current();
    Library* library = project ? project->library() : nullptr;
    d->setLibrary(library);
    emit libraryWasSet(library);
}

void LibraryItemModel::projectClosed(Project*)
{
    // A project deletes its library in its destructor, so the model lets go of the item pointers
    // behind its indexes before that.
    d->setLibrary(nullptr);
}

Library* LibraryItemModel::library() const { return d->library; }
FolderItem* LibraryItemModel::rootItem() const { return d->root; }
bool LibraryItemModel::isEditable() const { return d->editable; }
void LibraryItemModel::setIsEditable(bool editable) { d->editable = editable; }
bool LibraryItemModel::expandPalettes() const { return d->expandPalettes; }
void LibraryItemModel::setExpandPalettes(bool expand) { d->expandPalettes = expand; }

LibraryItem* LibraryItemModel::itemForIndex(const QModelIndex& index) const
{
    if (index.isValid() && index.internalPointer())
        return static_cast<LibraryItem*>(index.internalPointer());
    return d->root;
}

QModelIndex LibraryItemModel::indexForItem(LibraryItem* item) const
{
    // The root and null share the invalid index. Other items are found by recursion through their
    // folders: an item at row 2 of a folder at row 1 of the root becomes index(2, 0, index(1, 0,
    // QModelIndex())).
    if (!item || item == d->root)
        return QModelIndex();
    FolderItem* folder = item->parent();
    return index(item->index(), 0, folder ? indexForItem(folder) : QModelIndex());
}

QModelIndex LibraryItemModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!d->root || (parent.isValid() && parent.column() != 0))
        return QModelIndex();
    LibraryItem* owner = itemForIndex(parent);
    if (!owner || !owner->isFolder())
        return QModelIndex();
    LibraryItem* child = static_cast<FolderItem*>(owner)->childAtIndex(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex LibraryItemModel::parent(const QModelIndex& index) const
{
    if (!index.isValid() || !index.internalPointer())
        return QModelIndex();
    FolderItem* folder = static_cast<LibraryItem*>(index.internalPointer())->parent();
    if (!folder || folder == d->root)
        return QModelIndex();
    // The pointer in an index is read back as a LibraryItem, so the folder is converted to one
    // before it passes through void*. Storing it as a FolderItem would go wrong as soon as the
    // base sat at another offset.
    return createIndex(folder->index(), 0, static_cast<LibraryItem*>(folder));
}

int LibraryItemModel::rowCount(const QModelIndex& parent) const
{
    if (!d->root || (parent.isValid() && parent.column() != 0))
        return 0;
    LibraryItem* item = itemForIndex(parent);
    if (!item || !item->isFolder())
        return 0;
    auto* folder = static_cast<FolderItem*>(item);
    // A palette of 12 entries counts 0 rows until expandPalettes is set, then 12. showsRows() has
    // to follow the same rule, or the announced rows would disagree with this count.
    if (folder->type() == kPaletteTypeId)
        return d->expandPalettes ? folder->size() : 0;
    return folder->size();
}

int LibraryItemModel::columnCount(const QModelIndex&) const
{
    return d->columns == AllColumns ? 3 : 1;
}

QVariant LibraryItemModel::data(const QModelIndex& index, int role) const
{
    if (!d->root || !index.isValid() || !index.internalPointer())
        return QVariant();
    LibraryItem* item = static_cast<LibraryItem*>(index.internalPointer());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case 0: return item->name();
        case 1: return item->typeName();
        case 2: return item->description();
        default: return QVariant();
        }
    case Qt::DecorationRole:
        return index.column() == 0 ? QVariant(item->icon(QSize(32, 32))) : QVariant();
    case Qt::ForegroundRole:
        return item->isReadOnly() ? QColor(Qt::gray) : QColor(Qt::white);
    case Qt::SizeHintRole:
        return QSize(32, 32);
    default:
        return QVariant();
    }
}

bool LibraryItemModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || (index.isValid() && index.column() != 0))
        return false;
    LibraryItem* item = itemForIndex(index);
    const QString name = value.toString();
    // A row with no name could not be told apart or found again; an erased
    // name keeps the old one, as the Rename command does.
    if (!item || name.isEmpty())
        return false;
    item->setName(name);
    // The rename may have moved the item; name it by its row now.
    const QModelIndex changed = index.isValid() ? indexForItem(item) : index;
    emit dataChanged(changed, changed);
    return true;
}

QVariant LibraryItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 1: return translateString("krel.panel.library.column.type");
    case 2: return translateString("krel.panel.library.column.description");
    default: return translateString("krel.panel.library.column.name");
    }
}

Qt::ItemFlags LibraryItemModel::flags(const QModelIndex& index) const
{
    // Lets a drop on the empty area of a view through; dropMimeData() takes the invalid parent for
    // the root folder.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    LibraryItem* item = itemForIndex(index);
    if (!item)
        return result;
    if (item->isFolder())
        result |= Qt::ItemIsDropEnabled;
    // A read-only folder still accepts drops, as its flag was set above, but it can be neither
    // dragged nor renamed.
    if (item->isReadOnly())
        return result;
    result |= Qt::ItemIsDragEnabled;
    if (index.column() == 0 && d->editable)
        result |= Qt::ItemIsEditable;
    return result;
}

void LibraryItemModel::sort(int column, Qt::SortOrder order)
{
    if (!d->root)
        return;
    QList<LibraryItem*> folders;
    // The folders are gathered before any is sorted anew, and one reset frames the change because
    // rows may move in many folders at once. Column 2 has no sorting, so it leaves the folders'
    // order as it is.
    d->root->gatherAncestors(&folders, isModelFolder);
    beginResetModel();
    for (LibraryItem* folder : folders) {
        auto* f = static_cast<FolderItem*>(folder);
        if (column == 0)
            f->setSorting(FolderItem::SortByName, order);
        else if (column == 1)
            f->setSorting(FolderItem::SortByType, order);
    }
    endResetModel();
}

bool LibraryItemModel::showsRows(void* folder) const
{
    return static_cast<LibraryItem*>(folder)->type() != kPaletteTypeId || d->expandPalettes;
}

// For child events that add or remove, a is the folder and b the child; for updates, a is the item
// concerned. The pointers are read as LibraryItem first and only then narrowed to FolderItem. Each
// will-be event opens a change and its partner closes it, so both must get the same answer from
// showsRows() for one child; an unmatched begin or end call breaks Qt's bookkeeping.
void LibraryItemModel::receiveEvent(int code, void* sender, void* a, void* b)
{
    switch (code) {
    case ItemUpdated:
    case ItemIconChanged:
    case ChildUpdated:
    case ChildIconChanged: {
        // Folders pass their own updates on without an item, and the root
        // is no row: neither names a row a view could repaint, and a
        // change of the invalid index breaks the model's contract.
        const QModelIndex changed = a ? indexForItem(static_cast<LibraryItem*>(a)) : QModelIndex();
        if (changed.isValid())
            emit dataChanged(changed, changed);
        break;
    }
    // A palette that shows no rows announces none either, so that views
    // never hear of rows the model does not have.
    case ChildWillBeAdded:
        if (a && b && showsRows(a))
            d->itemAdded(static_cast<FolderItem*>(static_cast<LibraryItem*>(a)), static_cast<LibraryItem*>(b));
        break;
    case ChildAdded:
        if (a && b && showsRows(a))
            endInsertRows();
        break;
    case ChildWillBeRemoved:
        if (a && b && showsRows(a))
            d->itemRemoved(static_cast<FolderItem*>(static_cast<LibraryItem*>(a)), static_cast<LibraryItem*>(b));
        break;
    case ChildRemoved:
        if (a && b && showsRows(a))
            endRemoveRows();
        break;
    case SortingChanged:
        // The event does not say which rows went where, so everything is read anew. A reset drops
        // persistent indexes, and with them what views keep by index, such as the selection.
        beginResetModel();
        endResetModel();
        break;
    // The library goes with its root: nothing of it may be shown after.
    case ItemWillBeDeleted:
        // Other folders send this event too, hence the comparison with the root. The root must
        // still be whole here, because setLibrary walks its folders one last time to sign off.
        if (sender && sender == static_cast<LibraryItem*>(d->root))
            d->setLibrary(nullptr);
        break;
    default:
        break;
    }
}

// ---- drag and drop ----------------------------------------------------------------------

QStringList MutableLibraryItemModel::mimeTypes() const
{
    return {QString::fromLatin1(LibraryItem::LibraryItemMime)};
}

QMimeData* MutableLibraryItemModel::mimeData(const QModelIndexList& indexes) const
{
    QList<LibraryItem*> items;
    // A selected row can bring one index per column: two rows in three columns give six indexes
    // but only two items, so repeats are dropped.
    for (const QModelIndex& index : indexes) {
        LibraryItem* item = itemForIndex(index);
        if (item && !items.contains(item))
            items.append(item);
    }
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(LibraryItem::LibraryItemMime), Library::writeItemPayload(items));
    return data;
}

Qt::DropActions MutableLibraryItemModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions MutableLibraryItemModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

bool MutableLibraryItemModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                              const QModelIndex& parent) const
{
    if (data && (data->hasImage() || data->hasUrls()))
        return true;
    return LibraryItemModel::canDropMimeData(data, action, row, column, parent);
}

// Action, row and column are ignored: the parent alone picks the folder. Items that may not move
// are passed over one by one, so a drop can succeed in part; itemsAdded names those that did move.
bool MutableLibraryItemModel::dropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                           const QModelIndex& parent)
{
    const QString format = QString::fromLatin1(LibraryItem::LibraryItemMime);
    if (!data || !data->hasFormat(format) || !library())
        return false;
    QList<LibraryItem*> items;
    if (!library()->readItemPayload(data->data(format), &items))
        return false;
    FolderItem* target = rootItem();
    if (parent.isValid()) {
        LibraryItem* item = itemForIndex(parent);
        target = item && item->isFolder() ? static_cast<FolderItem*>(item) : (item ? item->parent() : nullptr);
    }
    if (!target)
        return false;
    QList<LibraryItem*> moved;
    for (LibraryItem* item : items) {
        // The library's table also holds items that sit in no folder (hidden
        // ones); only items of the shown tree move.
        if (!item || item == rootItem() || !item->parent())
            continue;
        // Also refuses a folder dropped on itself or on one of its descendants: putting A into its
        // own child B would cut both off from the tree.
        if (item->isReadOnly() || target->isOrIsBelow(item))
            continue;
        FolderItem* from = item->parent();
        // The item leaves its old folder first and is handed back to it when the target refuses,
        // so that it does not end up without a folder.
        from->removeChild(item);
        if (!target->addChild(item))
            from->addChild(item);
        else
            moved.append(item);
    }
    // Rows are looked up only after the last move, because a later item can shift an earlier one:
    // A placed at row 0 stands at row 1 once B is sorted before it.
    QModelIndexList indices;
    for (LibraryItem* item : moved)
        indices.append(indexForItem(item));
    emit itemsAdded(indices);
    return true;
}

// ---- palette delegate --------------------------------------------------------------------

PaletteItemDelegate::PaletteItemDelegate(QObject* parent, QSortFilterProxyModel* proxy)
    : QStyledItemDelegate(parent), m_proxy(proxy)
{
}

void PaletteItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    // The internal pointer of a proxy's index belongs to the proxy, not to the library; only the
    // mapped index carries an item.
    const QModelIndex source = m_proxy ? m_proxy->mapToSource(index) : index;
    painter->save();
    painter->setClipRect(option.rect, Qt::ReplaceClip);
    if (source.isValid() && source.internalPointer())
        static_cast<LibraryItem*>(source.internalPointer())->paint(painter, QRectF(option.rect));
    else
        QStyledItemDelegate::paint(painter, option, index);
    painter->restore();
}

QSize PaletteItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(20, 20);
}

} // namespace krel
