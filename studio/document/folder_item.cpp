/*
 * Keeps a folder's ordered child list together with what is derived from it: the children's row
 * indexes and a hash of their case-folded names. addChild, removeChild and updateChild change the
 * list, renumber rows and send events before and after. insertionRow finds a row by binary search,
 * which depends on the order setSorting establishes. Events from children arrive in receiveEvent
 * and go on to this folder's own listeners, so a change climbs one folder at a time.
 */
#include "studio/document/folder_item.h"

#include "studio/core/core.h"
#include "studio/core/logging.h"
#include "studio/parameters/event_code.h"

#include <QDataStream>

#include <algorithm>

namespace krel {

const QByteArray FolderItem::TypeId = QByteArrayLiteral("krel.core.library.folder");

struct FolderItem::Impl {
    QList<LibraryItem*> children;
    // The children's names as compared (case folded), counted, and the key
    // each child was counted under: a name check is one look-up instead of
    // a comparison with every child, which made adding many items to one
    // folder quadratic. A child's key is taken out by the child, so a
    // rename (taken out under its old name, added under its new) stays
    // exact; a list changed behind the folder's back is counted again.
    QHash<QString, int> nameCounts;
    QHash<const LibraryItem*, QString> nameKeys;
    // Whether every child's row index is its position, so that a change
    // renumbers only the rows from where it changed.
    bool numbered = true;
    // Kept as plain integers because they are streamed in this form.
    qint32 sortType = SortByName;
    qint32 sortOrder = 1;
    bool folded = true;
    FolderItem* owner = nullptr;
};

FolderItem::FolderItem() : FolderItem(QStringLiteral("folder"), TypeId) {}

FolderItem::FolderItem(const QString& name, const QByteArray& type) : LibraryItem(name, type), f(new Impl)
{
    f->owner = this;
    setIcon(createPixmapIcon(QByteArrayLiteral("krel.plugin.command.library.create_folder"), QSize(96, 96)));
    setTypeName(QStringLiteral("Folder"));
    setIsFolder(true);
}

FolderItem::~FolderItem()
{
    // The list is copied and the members emptied before the first delete, so code reached from a
    // child's destructor finds no children here rather than pointers to destroyed ones.
    const QList<LibraryItem*> children = f->children;
    f->children.clear();
    f->nameCounts.clear();
    f->nameKeys.clear();
    for (LibraryItem* child : children)
        delete child;
    delete f;
}

void FolderItem::setName(const QString& name)
{
    LibraryItem::setName(name);
}

qint64 FolderItem::memoryUsage() const
{
    // A child folder adds its own children through the same virtual call, so the result covers the
    // whole subtree.
    qint64 total = LibraryItem::memoryUsage() + 32;
    for (LibraryItem* child : f->children)
        total += child->memoryUsage();
    return total;
}

// The children, sorting and fold state change only after the whole record has been read, so a
// failure part-way leaves them as they were. Children read are appended to those already held.
void FolderItem::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    LibraryItem::readFromStream(stream, version);
    if (stream.status() != QDataStream::Ok)
        return;
    qint32 count = 0;
    stream >> count;
    // Children are read one by one and kept only when whole; the count
    // allocates nothing ahead of the data.
    QList<LibraryItem*> read;
    // A negative count reads no children. A null child is skipped, so fewer may be kept than were
    // counted.
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        LibraryItem* child = nullptr;
        stream >> child;
        if (child)
            read.append(child);
    }
    qint32 sortType = SortByName, sortOrder = 1;
    bool folded = true;
    stream >> sortType >> sortOrder >> folded;
    if (stream.status() != QDataStream::Ok) {
        // No folder owns these children yet, so they have to be deleted here.
        qDeleteAll(read);
        return;
    }
    // The order and names of the record are taken as they stand, without sorting or renaming.
    for (LibraryItem* child : read) {
        f->children.append(child);
        countName(child);
        child->setParent(this);
        child->addEventListener(this, QByteArrayLiteral("FolderItem"));
    }
    f->sortType = sortType;
    f->sortOrder = sortOrder;
    f->folded = folded;
    // The rows stay those of the records until the children change.
    f->numbered = false;
}

void FolderItem::writeToStream(QDataStream& stream, int flags)
{
    LibraryItem::writeToStream(stream, flags);
    // Counted in a pass of its own because the count precedes the children and the reader loops by
    // it. With five children, two of them not saveable, 3 is written and three children follow.
    qint32 saveable = 0;
    for (LibraryItem* child : f->children)
        saveable += child->isSaveable() ? 1 : 0;
    stream << saveable;
    for (LibraryItem* child : f->children) {
        if (child->isSaveable())
            stream << child;
    }
    stream << f->sortType << f->sortOrder << f->folded;
}

// With "Rock" and "rock(1)" present, "Rock" is taken, "Rock(1)" is taken too because case is
// ignored, and "Rock(2)" is returned. An empty name comes back unchanged, so several children may
// have one.
QString FolderItem::makeNameUnique(const QString& name)
{
    if (name.isEmpty() || !nameExists(name))
        return name;
    for (qint64 n = 1;; ++n) {
        const QString candidate = name + QLatin1Char('(') + QString::number(n) + QLatin1Char(')');
        if (!nameExists(candidate))
            return candidate;
    }
}

void FolderItem::receiveEvent(int code, void* sender, void* a, void* b)
{
    switch (code) {
    case Modified:
        markModified();
        break;
    // Two events go up: ChildUpdated names the direct child that reported, while ItemUpdated
    // carries the original arguments on unchanged.
    case ItemUpdated:
        dispatchEvent(ChildUpdated, sender, a);
        dispatchEvent(ItemUpdated, a, b);
        itemUpdated();
        break;
    case ItemIconChanged:
        dispatchEvent(ChildIconChanged, sender, a);
        break;
    // An addition directly below a child folder arrives as ChildAdded and leaves as
    // DescendantAdded, which the next folder up repeats. The arguments still name the folder and
    // item where it happened.
    case ChildAdded:
    case DescendantAdded:
        dispatchEvent(DescendantAdded, a, b);
        break;
    case ChildRemoved:
    case DescendantRemoved:
        dispatchEvent(DescendantRemoved, a, b);
        break;
    default:
        break;
    }
}

// ---- children -----------------------------------------------------------------

QList<LibraryItem*>& FolderItem::children() { return f->children; }
const QList<LibraryItem*>& FolderItem::children() const { return f->children; }
int FolderItem::size() const { return f->children.size(); }

LibraryItem* FolderItem::childAtIndex(int row) const
{
    return row >= 0 && row < f->children.size() ? f->children.at(row) : nullptr;
}

QList<LibraryItem*>::iterator FolderItem::begin() { return f->children.begin(); }
QList<LibraryItem*>::iterator FolderItem::end() { return f->children.end(); }
QList<LibraryItem*>::const_iterator FolderItem::cbegin() const { return f->children.cbegin(); }
QList<LibraryItem*>::const_iterator FolderItem::cend() const { return f->children.cend(); }

namespace {

// Negative, zero or positive as a's key sorts before, with or after b's.
int compareChildKeys(qint32 sortType, const LibraryItem* a, const LibraryItem* b)
{
    if (sortType == FolderItem::SortByName)
        return QString::compare(a->name(), b->name(), Qt::CaseInsensitive);
    // Type ids compare byte by byte, with case. Items of one type compare equal; their names do
    // not decide.
    return qstrcmp(a->type(), b->type());
}

} // namespace

// The children must already be in the current order. With A, C and E ascending by name, D is
// placed thus: the middle is C, which sorts before D, so low becomes 2; then E does not, so high
// becomes 2, and 2 is returned. An item with an equal key goes ahead of those present. Without a
// sort key the row is the end.
int FolderItem::insertionRow(const LibraryItem* item) const
{
    const qint32 type = f->sortType;
    if (type != SortByName && type != SortByType)
        return f->children.size();
    const bool ascending = f->sortOrder == 1;
    // Lower bound: the first child whose key is not less (ascending) or not
    // greater (descending) than the item's.
    int low = 0, high = f->children.size();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        const int c = compareChildKeys(type, f->children.at(mid), item);
        const bool before = ascending ? c < 0 : c > 0;
        if (before)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// Rows before `from` are left alone, which is right only while they are already numbered. After an
// insertion at row 2 that makes five children, rows 2, 3 and 4 are set.
void FolderItem::reindex(int from)
{
    // Rows read from a record are renumbered whole the first time.
    if (!f->numbered)
        from = 0;
    for (int i = std::max(0, from); i < f->children.size(); ++i)
        f->children.at(i)->setIndex(i);
    f->numbered = true;
}

bool FolderItem::isOrIsBelow(const LibraryItem* item) const
{
    // Follows the parent chain upward, so the cost is the folder's depth and not the size of the
    // tree.
    for (const LibraryItem* p = this; p; p = p->parent()) {
        if (p == item)
            return true;
    }
    return false;
}

// The refusals come before the first change, so false leaves the item and both folders as they
// were. A null item or one already held here is refused without a warning.
bool FolderItem::addChild(LibraryItem* item)
{
    if (!item || f->children.contains(item))
        return false;
    FolderItem* previous = item->parent();
    if (previous && item->isReadOnly()) {
        qCWarning(lcDocument) << "Folder cannot take a read-only item from another folder:" << item;
        return false;
    }
    if (isOrIsBelow(item)) {
        qCWarning(lcDocument) << "Folder cannot hold itself or a folder above it:" << item;
        return false;
    }
    // Renamed before the row is looked up, because the name may be the sort key: a second "Sky" is
    // placed as "Sky(1)".
    item->setName(makeNameUnique(item->name()));
    item->setIndex(insertionRow(item));
    dispatchEvent(ChildWillBeAdded, this, item);
    // The parent is read again instead of using `previous`, since a listener to the event above
    // may have changed it.
    if (FolderItem* holder = item->parent())
        holder->removeChild(item);
    const int row = qBound(0, item->index(), f->children.size());
    f->children.insert(row, item);
    countName(item);
    // The children before the new row keep their rows.
    reindex(row);
    item->setParent(this);
    item->addEventListener(this, QByteArrayLiteral("Folder Item"));
    updateDescription();
    // Sent once the parent, row and listener are set, so handlers see a complete child.
    dispatchEvent(ChildAdded, this, item);
    markModified();
    return true;
}

void FolderItem::addChildren(const QList<LibraryItem*>& items)
{
    // A refused item is passed over and the rest are still added; the caller is not told.
    for (LibraryItem* item : items)
        addChild(item);
}

void FolderItem::removeChild(LibraryItem* item)
{
    if (!item || item->isReadOnly() || !f->children.contains(item))
        return;
    // Stops listening first, so that the changes made to the item below are not reported back to
    // this folder.
    item->removeEventListener(this);
    dispatchEvent(ChildWillBeRemoved, this, item);
    const int row = f->children.indexOf(item);
    f->children.removeAt(row);
    uncountName(item);
    reindex(row);
    // From here the folder no longer owns the item; the caller must keep or delete it.
    item->setParent(nullptr);
    item->setIndex(0);
    updateDescription();
    dispatchEvent(ChildRemoved, this, item);
    markModified();
}

void FolderItem::deleteChild(LibraryItem* item)
{
    if (!item || !f->children.contains(item)) {
        qCWarning(lcDocument) << "Folder does not contain it to delete: " << item;
        return;
    }
    if (item->isReadOnly()) {
        qCWarning(lcDocument) << "Folder cannot delete a read-only item: " << item;
        return;
    }
    // Everything below a deleted folder goes with it: each item tells its
    // own listeners, which may hold any of them.
    QList<LibraryItem*> going;
    if (item->isFolder())
        static_cast<FolderItem*>(item)->gatherAncestors(&going);
    else
        going.append(item);
    // The list is complete before the first event, and the events go out while the tree is still
    // whole, so listeners can still follow parents. The item itself is included.
    for (LibraryItem* each : qAsConst(going))
        each->dispatchEvent(ItemWillBeDeleted, nullptr, nullptr);
    // Detached before it is destroyed, so the list does not hold a dead pointer.
    removeChild(item);
    delete item;
}

void FolderItem::updateChild(LibraryItem* item)
{
    if (!item || !f->children.contains(item))
        return;
    dispatchEvent(ChildWillBeRemoved, this, item);
    // Taken out before insertionRow is called: a child whose key changed may be out of order, and
    // the search needs the remaining ones sorted. Listeners see a removal and then an addition.
    f->children.removeOne(item);
    item->setParent(nullptr);
    dispatchEvent(ChildRemoved, this, item);
    item->setIndex(insertionRow(item));
    dispatchEvent(ChildWillBeAdded, this, item);
    f->children.insert(qBound(0, item->index(), f->children.size()), item);
    // Renumbered from the start, since the old row may lie before the new one.
    reindex();
    item->setParent(this);
    dispatchEvent(ChildAdded, this, item);
    markModified();
}

// ---- queries ------------------------------------------------------------------

bool FolderItem::nameExists(const QString& name) const
{
    if (f->nameKeys.size() != f->children.size()) {
        f->nameCounts.clear();
        f->nameKeys.clear();
        for (const LibraryItem* child : qAsConst(f->children))
            countName(child);
    }
    // uncountName erases a key when its count reaches zero, so a key that is present means a name
    // in use.
    return f->nameCounts.contains(name.toCaseFolded());
}

// Repeating the call for an unchanged name does nothing, so counts do not drift. When "Sky"
// becomes "Sea", the held key "sky" is taken out and "sea" goes in. Children named "A" and "a"
// share one key with a count of 2.
void FolderItem::countName(const LibraryItem* child) const
{
    const QString key = child->name().toCaseFolded();
    const auto held = f->nameKeys.find(child);
    if (held != f->nameKeys.end()) {
        if (held.value() == key)
            return;
        uncountName(child);
    }
    f->nameKeys.insert(child, key);
    ++f->nameCounts[key];
}

// Works from the stored key, because the child's name may have changed since. At a count of 2 the
// name stays in use; at 1 its key is erased.
void FolderItem::uncountName(const LibraryItem* child) const
{
    const auto held = f->nameKeys.find(child);
    if (held == f->nameKeys.end())
        return;
    const auto count = f->nameCounts.find(held.value());
    if (count != f->nameCounts.end() && --count.value() <= 0)
        f->nameCounts.erase(count);
    f->nameKeys.erase(held);
}

void FolderItem::childNameRead(const LibraryItem* child)
{
    // A child without a key is not counted yet; that happens when it is added or at the next
    // recount.
    if (f->nameKeys.contains(child))
        countName(child);
}

void FolderItem::updateDescription()
{
    const int n = f->children.size();
    setDescription(n > 0 ? QString::number(n) + QStringLiteral(" items") : QStringLiteral("Empty"));
}

// A folder with two plain items and a subfolder of three gives 1 + 1 + 1 + 4 = 7.
int FolderItem::familySize() const
{
    int total = 1;
    for (const LibraryItem* child : f->children)
        total += child->type() == TypeId ? static_cast<const FolderItem*>(child)->familySize() : 1;
    return total;
}

// Searches below this folder only: asked about the folder itself, it answers false.
bool FolderItem::familyContains(const LibraryItem* item) const
{
    for (const LibraryItem* child : f->children) {
        if (child == item)
            return true;
        if (child->type() == TypeId && static_cast<const FolderItem*>(child)->familyContains(item))
            return true;
    }
    return false;
}

bool FolderItem::containsType(const QByteArray& type) const
{
    // Looks at direct children only, unlike the searches around it.
    for (const LibraryItem* child : f->children) {
        if (child->type() == type)
            return true;
    }
    return false;
}

// Depth first: a subfolder is searched to its end before the next sibling. This folder's own id is
// not compared.
LibraryItem* FolderItem::findById(const QUuid& id) const
{
    for (LibraryItem* child : f->children) {
        if (child->uniqueId() == id)
            return child;
        if (child->type() == TypeId) {
            if (LibraryItem* found = static_cast<const FolderItem*>(child)->findById(id))
                return found;
        }
    }
    return nullptr;
}

void FolderItem::gatherAncestors(QList<LibraryItem*>* list)
{
    gatherAncestors(list, [](LibraryItem*) { return true; });
}

void FolderItem::gatherAncestors(QList<LibraryItem*>* list, const std::function<bool(LibraryItem*)>& predicate)
{
    if (!list)
        return;
    // A folder the predicate rejects is left out of the list, but its children are still visited.
    if (predicate(this))
        list->append(this);
    for (LibraryItem* child : f->children) {
        if (child->isFolder())
            static_cast<FolderItem*>(child)->gatherAncestors(list, predicate);
        else if (predicate(child))
            list->append(child);
    }
}

// ---- sorting and folding --------------------------------------------------------

FolderItem::SortType FolderItem::sortType() const { return SortType(f->sortType); }
Qt::SortOrder FolderItem::sortOrder() const { return Qt::SortOrder(f->sortOrder); }

void FolderItem::setSorting(SortType type, Qt::SortOrder order)
{
    if (f->sortType == qint32(type) && f->sortOrder == qint32(order))
        return;
    f->sortType = type;
    f->sortOrder = order;
    // SortNone keeps the present order; only later additions are affected, which go to the end.
    if (type == SortByName || type == SortByType) {
        const bool ascending = order == 1;
        // Uses the same comparison as insertionRow, whose search relies on this order. std::sort
        // is not stable, so children with equal keys may change places.
        std::sort(f->children.begin(), f->children.end(), [type, ascending](LibraryItem* a, LibraryItem* b) {
            const int c = compareChildKeys(type, a, b);
            return ascending ? c < 0 : c > 0;
        });
    }
    reindex();
    dispatchEvent(SortingChanged, nullptr, nullptr);
}

bool FolderItem::isFolded() const { return f->folded; }

void FolderItem::fold()
{
    // Listeners hear of a change only, not of a repeated request.
    if (f->folded)
        return;
    f->folded = true;
    dispatchEvent(Folded, nullptr, nullptr);
}

void FolderItem::unfold()
{
    if (!f->folded)
        return;
    f->folded = false;
    dispatchEvent(Unfolded, nullptr, nullptr);
}

void FolderItem::toggleFold()
{
    f->folded = !f->folded;
    dispatchEvent(f->folded ? Folded : Unfolded, nullptr, nullptr);
}

} // namespace krel
