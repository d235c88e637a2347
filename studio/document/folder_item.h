#pragma once
// The library item that holds other items: the library's root and every
// folder in it, and the base of palettes. A folder owns its children, keeps
// them in name, type or insertion order with names unique among them and
// each child's row index equal to its position, and passes its children's
// changes upward so that the library and the views hear of any change below.
//
// Threading: GUI thread only.

#include "studio/document/library_item.h"

#include <functional>

namespace krel {

class FolderItem : public LibraryItem, public IEventListener
{
public:
    static const QByteArray TypeId;

    enum SortType : qint32 { SortByName = 0, SortByType = 1, SortNone = 2 };

    // Named "folder".
    FolderItem();
    FolderItem(const QString& name, const QByteArray& type);
    // Destroys every child.
    ~FolderItem() override;

    void setName(const QString& name) override;
    qint64 memoryUsage() const override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream, int flags) override;
    // A name no direct child has (ignoring case): the name, or the name
    // followed by "(n)" for the first free n.
    virtual QString makeNameUnique(const QString& name);

    void receiveEvent(int code, void* sender, void* a, void* b) override;

    QList<LibraryItem*>& children();
    const QList<LibraryItem*>& children() const;
    int size() const;
    LibraryItem* childAtIndex(int row) const;
    QList<LibraryItem*>::iterator begin();
    QList<LibraryItem*>::iterator end();
    QList<LibraryItem*>::const_iterator cbegin() const;
    QList<LibraryItem*>::const_iterator cend() const;

    // Adopts the item at the row its sorting asks for, taking it from the
    // folder that held it. Refused (false) when that folder cannot let it
    // go, or when the item is this folder or one that holds it: an item is
    // never in two folders and never its own ancestor.
    bool addChild(LibraryItem* item);
    void addChildren(const QList<LibraryItem*>& items);
    // Takes a child out without destroying it; nothing for a read-only child.
    void removeChild(LibraryItem* item);
    // Takes a child out and destroys it; a read-only child or an item that is
    // not a child is left alone, with a warning.
    void deleteChild(LibraryItem* item);
    // Moves a child to the row its current key asks for.
    void updateChild(LibraryItem* item);

    bool nameExists(const QString& name) const;
    // "Empty", or the child count followed by " items".
    void updateDescription();
    // This folder and, recursively, its folder children (palettes count as 1).
    int familySize() const;
    bool familyContains(const LibraryItem* item) const;
    bool containsType(const QByteArray& type) const;
    LibraryItem* findById(const QUuid& id) const;
    // Pre-order: this folder and every item below it.
    void gatherAncestors(QList<LibraryItem*>* list);
    void gatherAncestors(QList<LibraryItem*>* list, const std::function<bool(LibraryItem*)>& predicate);
    // Whether this folder is `item` or sits somewhere below it.
    bool isOrIsBelow(const LibraryItem* item) const;

    SortType sortType() const;
    Qt::SortOrder sortOrder() const;
    void setSorting(SortType type, Qt::SortOrder order);

    bool isFolded() const;
    void fold();
    void unfold();
    void toggleFold();

private:
    friend class LibraryItem;
    // Keep the name counts of `nameExists` (const: the counts are a cache).
    void countName(const LibraryItem* child) const;
    void uncountName(const LibraryItem* child) const;
    // A child's name was read into it in place.
    void childNameRead(const LibraryItem* child);

    int insertionRow(const LibraryItem* item) const;
    // Each child's row index set to its position, from `from` on.
    void reindex(int from = 0);

    struct Impl;
    Impl* f;
};

} // namespace krel
