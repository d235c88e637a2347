/*
 * Holds the state shared by library items: identity, texts, folder link, icon and listeners.
 * Changes such as a rename or a new icon are announced through the item's own dispatcher, with the
 * item as sender. An item is stored as a record of program version, type id and fields; reading
 * asks the plug-in factory for an object of that type, which then fills itself from the stream.
 * Cloning runs through the same record in memory, so what an item writes and reads also decides
 * what its copy keeps. Rendering to a raster is left to an installed function.
 */
#include "studio/document/library_item.h"

#include "studio/core/core.h"
#include "studio/core/installed_hook.h"
#include "studio/core/logging.h"
#include "studio/core/program_version.h"
#include "studio/core/version_header.h"
#include "studio/document/folder_item.h"
#include "studio/parameters/event_code.h"
#include "studio/plugins/plugin_factory.h"

#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QtEndian>

#include <cmath>

namespace krel {

const QByteArray LibraryItem::LibraryItemMime = QByteArrayLiteral("application/x-krellibraryitem");

// The parent and library pointers are links that the item does not own; its destructor frees this
// struct alone. The icon and its stale flag are mutable because the const icon() fills them on
// demand.
struct LibraryItem::Impl {
    EventDispatcher listeners;
    FolderItem* parent = nullptr;
    QString name;
    QString typeName;
    QString description;
    mutable QPixmap icon;
    QUuid parentId;
    QDateTime lastModified;
    Library* library = nullptr;
    QUuid uniqueId = QUuid::createUuid();
    qint32 index = 0;
    QByteArray type;
    bool isFolder = false;
    mutable bool iconNeedsUpdate = true;
    bool generatesIcon = true;
    bool isReadOnly = false;
    bool isSaveable = true;
};

LibraryItem::LibraryItem(const QByteArray& type) : LibraryItem(QString(), type) {}

LibraryItem::LibraryItem(const QString& name, const QByteArray& type) : d(new Impl)
{
    d->name = name;
    d->type = type;
    d->typeName = translateString(type);
}

LibraryItem::~LibraryItem()
{
    delete d;
}

// ---- virtual operations --------------------------------------------------

void LibraryItem::edit()
{
    // The item opens nothing itself; whoever listens for this event decides what happens.
    dispatchEvent(ItemEditRequested, nullptr, nullptr);
}

void LibraryItem::setName(const QString& requested)
{
    if (requested == d->name)
        return;
    QString old = d->name;
    // Inside a folder the name kept may differ from the one requested; without a folder it is
    // taken as it is.
    d->name = d->parent ? d->parent->makeNameUnique(requested) : requested;
    // Listeners get the new name first and the old one second. The old name is a local, so its
    // pointer is good only during the dispatch.
    dispatchEvent(ItemNameChanged, &d->name, &old);
    nameChanged(requested);
    // The folder pointer is held in a local so that the item can be added back to the same folder
    // whatever removal does to its parent link.
    if (FolderItem* folder = d->parent) {
        folder->removeChild(this);
        folder->addChild(this);
    }
    markModified();
}

void LibraryItem::paint(QPainter* painter, const QRectF& rect)
{
    const QPixmap pixmap = icon(QSize(int(std::lround(rect.width())), int(std::lround(rect.height()))));
    // Centres the pixmap, cutting the offset to whole pixels: a 64 wide icon in a 101 wide
    // rectangle starts at int(37 / 2.0) = 18 from the left.
    const int dx = int((rect.width() - pixmap.width()) / 2.0);
    const int dy = int((rect.height() - pixmap.height()) / 2.0);
    painter->drawPixmap(QPointF(rect.left() + dx, rect.top() + dy), pixmap);
}

// Copies the item by writing its record to memory and reading it back. Answers null when the item
// has no folder, as the copy is placed beside the original, or when the record cannot be read.
LibraryItem* LibraryItem::clone()
{
    FolderItem* folder = d->parent;
    if (!folder)
        return nullptr;
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << this;
    }
    QDataStream in(bytes);
    LibraryItem* copy = nullptr;
    in >> copy;
    if (!copy)
        return nullptr;
    // The copy has no folder yet, so this name is not made unique here.
    copy->setName(d->name + QStringLiteral(" - Copy"));
    // The record carried the original's id, so the copy needs its own before it joins the same
    // folder; nested items get new ids for the same reason.
    copy->regenUniqueId();
    if (copy->isFolder()) {
        QList<LibraryItem*> below;
        static_cast<FolderItem*>(copy)->gatherAncestors(&below);
        for (LibraryItem* item : below)
            item->regenUniqueId();
    }
    folder->addChild(copy);
    return copy;
}

qint64 LibraryItem::memoryUsage() const
{
    const qint64 iconBytes = d->icon.isNull() ? 0 : d->icon.toImage().sizeInBytes();
    // Counts two bytes for each UTF-16 unit of the texts: with no icon, a name of 4, a type name
    // of 6 and an empty description give 20 + 144 = 164.
    return iconBytes + 2 * qint64(d->name.size() + d->typeName.size() + d->description.size()) + 144;
}

void LibraryItem::reduceMemory(MemoryHealth) {}

namespace {

// A stored pixmap is a marker and, when not null, an image file our writer
// always makes PNG. Only a PNG of a sensible size is handed to the image
// reader, so a hostile header cannot make it allocate gigabytes.
constexpr quint32 kMaxStoredIconSide = 4096;

bool storedIconIsSafe(QIODevice* device)
{
    // Peeking leaves the device where it was, so the pixmap read that follows still starts at the
    // marker. The 28 bytes are the marker (4), the PNG signature (8), the chunk length (4), "IHDR"
    // (4), width (4) and height (4), which puts the width at offset 20 and the height at 24.
    const QByteArray head = device->peek(4 + 8 + 8 + 8);
    if (head.size() < 28)
        return false;
    const qint32 marker = qFromBigEndian<qint32>(head.constData());
    if (marker == 0)
        return true;
    static const char png[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    if (memcmp(head.constData() + 4, png, 8) != 0 || memcmp(head.constData() + 16, "IHDR", 4) != 0)
        return false;
    const quint32 width = qFromBigEndian<quint32>(head.constData() + 20);
    const quint32 height = qFromBigEndian<quint32>(head.constData() + 24);
    // The limit itself passes: 4096 by 4096 is accepted, 4097 on either side is refused.
    return width <= kMaxStoredIconSide && height <= kMaxStoredIconSide;
}

} // namespace

// Fields are read into locals and copied to the item only after the last read succeeded, so a
// broken record leaves these members unchanged. The order must match writeToStream.
void LibraryItem::readFromStream(QDataStream& stream, const QVersionNumber&)
{
    QUuid uniqueId, parentId;
    QString name, description, typeName;
    qint32 index = 0;
    QByteArray type;
    bool readOnly = false, generates = true, hasIcon = false;
    stream >> uniqueId >> name >> index >> type >> description >> parentId >> typeName >> readOnly >> generates
        >> hasIcon;
    if (stream.status() != QDataStream::Ok)
        return;
    QPixmap icon;
    if (hasIcon) {
        if (!stream.device() || !storedIconIsSafe(stream.device())) {
            stream.setStatus(QDataStream::ReadCorruptData);
            return;
        }
        stream >> icon;
        if (stream.status() != QDataStream::Ok)
            return;
    }
    d->uniqueId = uniqueId;
    d->name = name;
    // The name is set directly, without the event and the uniqueness step of setName, so a folder
    // already linked is told here.
    if (d->parent)
        d->parent->childNameRead(this);
    d->index = index;
    d->type = type;
    d->description = description;
    d->parentId = parentId;
    // Files written while a kind had no text of its own stored its id as
    // the type name; such a name shows in words once the language has them.
    d->typeName = typeName.startsWith(QLatin1String("krel.")) ? translateString(typeName.toLatin1()) : typeName;
    d->isReadOnly = readOnly;
    d->generatesIcon = generates;
    d->icon = icon;
    d->iconNeedsUpdate = true;
}

// Whether the item is a folder, is saveable or when it was last modified is not stored, so those
// do not come back from the record. The last flag tells the reader whether a pixmap follows.
void LibraryItem::writeToStream(QDataStream& stream, int)
{
    stream << d->uniqueId << d->name << d->index << d->type << d->description << d->parentId << d->typeName
           << d->isReadOnly << d->generatesIcon << !d->icon.isNull();
    if (!d->icon.isNull())
        stream << d->icon;
}

void LibraryItem::nameChanged(const QString&) {}

void LibraryItem::addedToLibrary(Library* library)
{
    d->library = library;
}

void LibraryItem::removedFromLibrary(Library*)
{
    d->library = nullptr;
}

void LibraryItem::restore(Library*) {}

// The base version draws nothing and hands back the stored pixmap, whatever size is asked for.
QPixmap LibraryItem::generateIcon(const QRect&) const
{
    return d->icon;
}

void LibraryItem::itemUpdated()
{
    dispatchEvent(ItemUpdated, nullptr, nullptr);
}

// ---- identity and texts ---------------------------------------------------

QUuid LibraryItem::uniqueId() const { return d->uniqueId; }
void LibraryItem::setUniqueId(const QUuid& id) { d->uniqueId = id; }

QUuid LibraryItem::regenUniqueId()
{
    d->uniqueId = QUuid::createUuid();
    return d->uniqueId;
}

QByteArray LibraryItem::type() const { return d->type; }
QString LibraryItem::typeName() const { return d->typeName; }
void LibraryItem::setTypeName(const QString& typeName) { d->typeName = typeName; }

GraphAddress LibraryItem::address() const
{
    return GraphAddress(d->uniqueId, GraphAddress::LibraryItemType);
}

QString LibraryItem::name() const { return d->name; }
QString LibraryItem::description() const { return d->description; }
void LibraryItem::setDescription(const QString& description) { d->description = description; }

// ---- place ------------------------------------------------------------------

FolderItem* LibraryItem::parent() const { return d->parent; }

// Sets this side of the link only; the folder's list of children is not touched. The id is kept
// beside the pointer because a record can store the id.
void LibraryItem::setParent(FolderItem* folder)
{
    d->parent = folder;
    d->parentId = folder ? folder->uniqueId() : QUuid();
}

QUuid LibraryItem::parentId() const { return d->parentId; }
int LibraryItem::index() const { return d->index; }
void LibraryItem::setIndex(int index) { d->index = index; }
Library* LibraryItem::library() const { return d->library; }

void LibraryItem::deleteItem()
{
    // An item outside any folder, or a read-only one, is left in place, and the caller gets no
    // answer about it.
    if (!d->parent || d->isReadOnly)
        return;
    d->parent->deleteChild(this);
}

bool LibraryItem::isFolder() const { return d->isFolder; }
// Must be true only for a real FolderItem, because clone and addToList cast to that class on the
// strength of this flag.
void LibraryItem::setIsFolder(bool folder) { d->isFolder = folder; }
bool LibraryItem::isReadOnly() const { return d->isReadOnly; }
void LibraryItem::setIsReadOnly(bool readOnly) { d->isReadOnly = readOnly; }
bool LibraryItem::isSaveable() const { return d->isSaveable; }
void LibraryItem::setIsSaveable(bool saveable) { d->isSaveable = saveable; }

QDateTime LibraryItem::lastModified() const { return d->lastModified; }

void LibraryItem::markModified()
{
    // The time is set before the event, so a listener that asks for it sees the new one.
    d->lastModified = QDateTime::currentDateTimeUtc();
    dispatchEvent(Modified, nullptr, nullptr);
}

// ---- icon -------------------------------------------------------------------

QPixmap LibraryItem::icon(const QSize& size) const
{
    // A size of 0 by 0 means whatever size is cached, provided the cache is not stale.
    if (!d->iconNeedsUpdate && (size == d->icon.size() || (size.width() == 0 && size.height() == 0)))
        return d->icon;
    if (d->generatesIcon) {
        d->icon = generateIcon(QRect(0, 0, size.width(), size.height()));
        d->iconNeedsUpdate = false;
        return d->icon;
    }
    if (d->icon.isNull()) {
        d->iconNeedsUpdate = false;
        return d->icon;
    }
    // A fixed icon is scaled for each call and the result is not stored, so the original keeps its
    // full detail. The proportions hold: 200 by 100 asked for at 64 by 64 gives 64 by 32.
    return d->icon.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void LibraryItem::setIcon(const QPixmap& icon)
{
    d->icon = icon;
    // A null pixmap hands the icon back to generateIcon; any other turns generation off.
    d->generatesIcon = icon.isNull();
    dispatchEvent(ItemIconChanged, nullptr, nullptr);
    d->iconNeedsUpdate = true;
}

void LibraryItem::updateIcon()
{
    dispatchEvent(ItemIconChanged, nullptr, nullptr);
    d->iconNeedsUpdate = true;
}

bool LibraryItem::generatesIcon() const { return d->generatesIcon; }

// ---- listeners --------------------------------------------------------------

void LibraryItem::addEventListener(IEventListener* listener, const QByteArray& key)
{
    d->listeners.addListener(listener, key);
}

void LibraryItem::removeEventListener(IEventListener* listener)
{
    d->listeners.removeListener(listener);
}

void LibraryItem::dispatchEvent(int code, void* a, void* b)
{
    d->listeners.dispatch(code, this, a, b);
}

// ---- static helpers -----------------------------------------------------------

void LibraryItem::addToList(QList<LibraryItem*>* list, LibraryItem* item)
{
    if (!list || !item || list->contains(item))
        return;
    // An item already covered by a listed folder is not added: with a folder in the list, nothing
    // from its family joins it separately.
    for (LibraryItem* entry : *list) {
        if (entry->isFolder() && static_cast<FolderItem*>(entry)->familyContains(item))
            return;
    }
    if (item->isFolder()) {
        auto* folder = static_cast<FolderItem*>(item);
        for (int i = 0; i < list->size(); ++i) {
            if (folder->familyContains(list->at(i))) {
                (*list)[i] = item;
                return;
            }
        }
    }
    list->append(item);
}

// ---- rendering ----------------------------------------------------------------

void LibraryItem::installRasterRenderer(RasterRenderer renderer)
{
    installedHook<LibraryItem, RasterRenderer>() = renderer;
}

LibraryItem::RasterRenderer LibraryItem::installedRasterRenderer()
{
    return installedHook<LibraryItem, RasterRenderer>();
}

void LibraryItem::itemToRaster(LibraryItem* item, const std::function<void(Raster*)>& callback)
{
    if (!item || !callback)
        return;
    const RasterRenderer renderer = installedRasterRenderer();
    // Without a renderer the callback is dropped and never called, so a caller cannot rely on it
    // to learn that rendering ended.
    if (!renderer) {
        qCWarning(lcDocument) << "no renderer of library items installed: nothing is rendered";
        return;
    }
    renderer(item, callback);
}

// ---- records ------------------------------------------------------------------

namespace {

// Folders nest item records; deeper nesting than this is refused as corrupt
// so that a hostile record cannot exhaust the stack.
constexpr int kMaxItemNesting = 64;
// Counts the records now being read on this thread, so reads on different threads do not add to
// each other's depth.
thread_local int itemReadDepth = 0;

} // namespace

QDataStream& operator<<(QDataStream& stream, LibraryItem* item)
{
    // A null item writes nothing at all, not even a marker, so a caller that stores a count must
    // leave nulls out of it.
    if (!item)
        return stream;
    // The type goes ahead of the body because the reader needs it to choose the class before any
    // field can be read.
    stream << programVersion() << item->type();
    item->writeToStream(stream, 0);
    return stream;
}

// The item stays null unless its whole record was read; a caller that gets one owns it. An unknown
// type marks the stream as corrupt, since the length of its body is not known and it cannot be
// skipped.
QDataStream& operator>>(QDataStream& stream, LibraryItem*& item)
{
    item = nullptr;
    QVersionNumber version;
    QByteArray type;
    readVersionNumber(stream, version);
    stream >> type;
    if (stream.status() != QDataStream::Ok)
        return stream;
    // The outermost record is read at depth 0, so 64 nested levels pass and the 65th, met at depth
    // 64, is refused.
    if (itemReadDepth >= kMaxItemNesting) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    LibraryItem* made = PluginFactory::current()->createLibraryItem(type);
    if (!made) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    ++itemReadDepth;
    made->readFromStream(stream, version);
    --itemReadDepth;
    if (stream.status() != QDataStream::Ok) {
        // A half-read item is destroyed here because the caller never receives it.
        delete made;
        return stream;
    }
    item = made;
    return stream;
}

QDebug operator<<(QDebug debug, LibraryItem* item)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "LibraryItem name: " << (item ? item->name() : QString()) << "   type: "
                    << (item ? item->type() : QByteArray());
    return debug;
}

} // namespace krel
