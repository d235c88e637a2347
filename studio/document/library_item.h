#pragma once
// The base of everything a project's library holds: an identity (unique
// id), a name, the type id of its kind, and listeners told of its changes.
//
// Scaffolding: identity, name, type and events exist; the folder link,
// icons, descriptions, memory figures and records come with the library
// proper.
//
// Threading: GUI thread only.

#include "studio/parameters/event_dispatcher.h"
#include "studio/parameters/graph_address.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <memory>

namespace krel {

class LibraryItem
{
public:
    explicit LibraryItem(const QByteArray& type);
    LibraryItem(const QString& name, const QByteArray& type);
    virtual ~LibraryItem();
    LibraryItem(const LibraryItem&) = delete;
    LibraryItem& operator=(const LibraryItem&) = delete;

    QByteArray type() const;
    // The localised text of the type id.
    QString typeName() const;
    QUuid uniqueId() const;
    QString name() const;
    void setName(const QString& name);
    // One element: the item's unique id, as a library item.
    GraphAddress address() const;

    // A listener registered twice stays registered once.
    void addEventListener(IEventListener* listener, const QByteArray& key);
    void removeEventListener(IEventListener* listener);
    void dispatchEvent(int code, void* a, void* b);

    // Asks for the item to be edited: event 114 to the listeners, which the
    // library passes on to its edit listeners and handlers.
    virtual void edit();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
