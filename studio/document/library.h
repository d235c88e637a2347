#pragma once
// The collection of items one project owns: a root folder named "Root"
// holding the visible tree, a table finding any item by its unique id, the
// read-only "Presets" folder made from the preset files, library files
// (".brvlib") in and out, edit requests routed to whoever can open an item,
// and the library record inside project and scratch files.
//
// Threading: GUI thread only; reactions to item events run inside the
// dispatch of the item that changed.


#include "studio/core/event_dispatcher.h"
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVector>

#include <functional>

class QDataStream;

namespace krel {

class FolderItem;
class GraphicScene;
class LibraryItem;
class Node;
class Project;
class Raster;

// Something that may open a library item for editing.
class LibraryEditListener
{
public:
    virtual ~LibraryEditListener();
    // True when the listener took the item.
    virtual bool editLibraryItem(LibraryItem* item) = 0;
};

class Library : public IEventListener
{
public:
    explicit Library(Project* project);
    // Saves the presets when they changed, then destroys the item tree.
    ~Library() override;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Builds the Presets folder from the preset files, or from the default
    // palettes and gradients when the files hold nothing.
    void init();
    void savePresets();
    // Adopts the items of a library file into the folder (null: the root),
    // each with a fresh unique id, as are the items below them. False when
    // the file could not be opened or read whole (what was read whole is
    // still adopted), or is no library file.
    bool importItems(const QString& path, FolderItem* folder);
    // Writes a library file; a failed write leaves any previous file as it
    // was. False when nothing was written.
    bool exportItems(const QList<LibraryItem*>& items, const QString& path);
    // Library items that the registry's input plug-ins read, adopted by the
    // folder (null: the root of the open project's library, else this
    // library's root): a raster reader's raster and a graphic reader's
    // scene become items through the installed makers, named by the file
    // name; a library reader's item is taken as it is. Files no plug-in
    // reads are skipped.
    QList<LibraryItem*> importFiles(QStringList paths, FolderItem* folder);

    // The items an imported raster or graphic scene becomes are kinds of a
    // floor above this one, which installs their makers. Each maker owns
    // what it is given and answers the item, or null.
    struct FileItemMakers
    {
        std::function<LibraryItem*(Raster* raster, const QString& name)> raster;
        std::function<LibraryItem*(GraphicScene* scene, const QString& name)> graphic;
    };
    static void installFileItemMakers(FileItemMakers makers);

    // The folder, or the root when null, adopts the item.
    LibraryItem* addItem(LibraryItem* item, FolderItem* folder);
    // A new node item holding the node, named after it, adopted as by
    // `addItem`; null (and the node destroyed with the item) when there is
    // no folder to take it. Node items are a kind of a floor above this
    // one, which installs their maker when the library loads; without a
    // maker the node is destroyed and the answer is null.
    LibraryItem* addNode(Node* node, FolderItem* folder);
    // Owns the node it is given and answers the item that holds it.
    using NodeItemMaker = LibraryItem* (*)(Node* node);
    static void installNodeItemMaker(NodeItemMaker maker);
    static NodeItemMaker installedNodeItemMaker();
    // In the table only: no folder, no listener, no event.
    LibraryItem* addHiddenItem(LibraryItem* item);
    int removeHiddenItem(LibraryItem* item);

    FolderItem* rootFolder() const;
    Project* project() const;
    int size() const;
    QList<LibraryItem*> items() const;
    // Null for the null id.
    LibraryItem* findItemById(const QUuid& id) const;
    LibraryItem* findItemByName(const QString& name) const;
    QVector<LibraryItem*> findItemsByType(const QByteArray& type) const;
    LibraryItem* findFirstItemByType(const QByteArray& type) const;

    void addEventListener(IEventListener* listener, const QByteArray& key);
    void removeEventListener(IEventListener* listener);
    void dispatchEvent(int code, void* a, void* b);
    void addEditListener(LibraryEditListener* listener);
    void removeEditListener(LibraryEditListener* listener);

    QDateTime lastModified() const;
    // Grows with every change of the library.
    quint64 modificationCount() const;
    void markModified();

    // Lets every item re-link itself after a library was read.
    void restore(Project* project);
    // Destroys the item tree and the hidden items; the library is left
    // without a root folder.
    void clearLibrary();
    void saveAll();
    static Raster* rasterById(const QUuid& id);

    void receiveEvent(int code, void* sender, void* a, void* b) override;

    // The library-item drag payload ("application/x-krellibraryitem"): the
    // writer's process id, a count and the items' unique ids. Ids, not
    // addresses, so that a payload kept after its items went can never
    // reach freed memory.
    static QByteArray writeItemPayload(const QList<LibraryItem*>& items);
    // The payload's items that this library holds, in payload order; ids
    // that resolve to nothing are skipped. False for a payload of another
    // process or one that cannot be read.
    bool readItemPayload(const QByteArray& payload, QList<LibraryItem*>* items) const;

private:
    friend QDataStream& operator>>(QDataStream& stream, Library*& library);
    static FileItemMakers& fileItemMakers();
    void registerItem(LibraryItem* item);
    void unregisterItem(LibraryItem* item);
    void routeEdit(LibraryItem* item);
    void buildDefaultPresets();

    struct Impl;
    Impl* d;
};

// int16 version 1, then the root folder's item record.
QDataStream& operator<<(QDataStream& stream, Library* library);
// Reads into an existing library, replacing its tree; a record that cannot
// be read whole leaves the library as it was.
QDataStream& operator>>(QDataStream& stream, Library*& library);

} // namespace krel
