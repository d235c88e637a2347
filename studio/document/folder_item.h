#pragma once
// The library item that holds other items: the library's root and every
// folder in it, and the base of palettes.
//
// Scaffolding: only the construction exists; children, ordering, unique
// names and records come with the library proper.

#include "studio/document/library_item.h"

namespace krel {

class FolderItem : public LibraryItem, public IEventListener
{
public:
    static const QByteArray TypeId;

    // Named "folder".
    FolderItem();
    FolderItem(const QString& name, const QByteArray& type);

    void receiveEvent(int code, void* sender, void* a, void* b) override;
};

} // namespace krel
