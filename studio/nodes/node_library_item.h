#pragma once
// Library items of the node kinds: one that keeps a node (usually a scene
// or another graph) for reuse, and one that keeps an imported raster inside
// the project.
//
// Scaffolding: only the construction exists; the node's scratch file, the
// raster, icons and records come with these items proper.

#include "studio/document/library_item.h"

namespace krel {

class Node;

class NodeLibraryItem : public LibraryItem, public IEventListener
{
public:
    static const QByteArray TypeId;

    explicit NodeLibraryItem(const QByteArray& type);

    // The node the item holds; none until one is given or read.
    Node* node() const { return nullptr; }
    void receiveEvent(int code, void* sender, void* a, void* b) override;
};

class InternalRasterItem : public LibraryItem
{
public:
    static const QByteArray TypeId;
    InternalRasterItem();
};

} // namespace krel
