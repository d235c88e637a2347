#pragma once
// The base of everything a project's library holds: an identity (unique
// id), a name that stays unique among its siblings, the type id its kind is
// created from in records, a description, an icon, a place in a folder and
// listeners told of its changes. It also defines the item record, the
// envelope every item is written in (application version, type id, body).
//
// Threading: GUI thread only; events are dispatched synchronously.

#include "studio/core/event_dispatcher.h"
#include "studio/core/memory.h"
#include "studio/parameters/graph_address.h"

#include <QByteArray>
#include <QDateTime>
#include <QDebug>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUuid>
#include <QVersionNumber>

#include <functional>

class QDataStream;
class QPainter;
class QRectF;

namespace krel {

class FolderItem;
class Library;
class Raster;

class LibraryItem
{
public:
    // The drag-and-drop MIME type of library items.
    static const QByteArray LibraryItemMime;

    explicit LibraryItem(const QByteArray& type);
    LibraryItem(const QString& name, const QByteArray& type);
    virtual ~LibraryItem();
    LibraryItem(const LibraryItem&) = delete;
    LibraryItem& operator=(const LibraryItem&) = delete;

    // Asks for the item to be edited: event 114 to the listeners, which the
    // library passes on to its edit listeners and handlers.
    virtual void edit();
    // Renames; inside a folder the name is made unique there and the item
    // moves to the row the folder's sorting asks for.
    virtual void setName(const QString& name);
    // Draws the icon centred in the rectangle.
    virtual void paint(QPainter* painter, const QRectF& rect);
    // A deep copy through the item record, adopted by this item's folder.
    // Null for an item without a folder (the copy would have no owner).
    virtual LibraryItem* clone();
    virtual qint64 memoryUsage() const;
    virtual void reduceMemory(MemoryHealth health);
    virtual void readFromStream(QDataStream& stream, const QVersionNumber& version);
    // `flags` is passed on by every kind and read by none.
    virtual void writeToStream(QDataStream& stream, int flags);
    virtual void nameChanged(const QString& requested);
    virtual void addedToLibrary(Library* library);
    virtual void removedFromLibrary(Library* library);
    // Kinds re-link themselves after a library was read.
    virtual void restore(Library* library);
    virtual QPixmap generateIcon(const QRect& rect) const;
    // Event 112.
    virtual void itemUpdated();

    // Identity.
    QUuid uniqueId() const;
    void setUniqueId(const QUuid& id);
    QUuid regenUniqueId();
    QByteArray type() const;
    QString typeName() const;
    void setTypeName(const QString& typeName);
    // One element: the item's unique id, as a library item.
    GraphAddress address() const;

    QString name() const;
    QString description() const;
    void setDescription(const QString& description);

    // Place. `setParent` is for folders only.
    FolderItem* parent() const;
    void setParent(FolderItem* folder);
    QUuid parentId() const;
    int index() const;
    void setIndex(int index);
    Library* library() const;
    // Destroys the item through its folder; nothing for a read-only item or
    // one without a folder.
    void deleteItem();

    bool isFolder() const;
    void setIsFolder(bool folder);
    bool isReadOnly() const;
    void setIsReadOnly(bool readOnly);
    bool isSaveable() const;
    void setIsSaveable(bool saveable);

    QDateTime lastModified() const;
    void markModified();

    QPixmap icon(const QSize& size) const;
    // A null pixmap returns the item to generated icons.
    void setIcon(const QPixmap& icon);
    void updateIcon();
    // Whether the item generates its icon rather than keeping one it was given.
    bool generatesIcon() const;

    // A listener registered twice stays registered once.
    void addEventListener(IEventListener* listener, const QByteArray& key);
    void removeEventListener(IEventListener* listener);
    void dispatchEvent(int code, void* a, void* b);

    // Appends the item unless it, or a folder holding it, is in the list
    // already; a folder replaces the first entry it holds.
    static void addToList(QList<LibraryItem*>* list, LibraryItem* item);
    // Hands a node item's rendered output, at its natural size, to the
    // callback: at once when the node has a cache, else once it was
    // evaluated in the background. Nothing for other items. The raster
    // lives only for the call. Node items and the renderer are floors
    // above this one, which install the renderer when the library loads;
    // without it the callback is never called.
    static void itemToRaster(LibraryItem* item, const std::function<void(Raster*)>& callback);
    using RasterRenderer = void (*)(LibraryItem* item, const std::function<void(Raster*)>& callback);
    static void installRasterRenderer(RasterRenderer renderer);
    static RasterRenderer installedRasterRenderer();

private:
    struct Impl;
    Impl* d;
};

// The item record: version, type id, body.
QDataStream& operator<<(QDataStream& stream, LibraryItem* item);
// Creates the item through the plug-in registry. A type id nobody
// registered, or a body that cannot be read whole, gives null and leaves the
// stream's status not Ok (the body carries no length to skip it by).
QDataStream& operator>>(QDataStream& stream, LibraryItem*& item);
QDebug operator<<(QDebug debug, LibraryItem* item);

} // namespace krel
