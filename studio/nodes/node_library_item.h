#pragma once
// Library items of the node kinds: one that keeps a node (usually a scene
// or another graph) for reuse, and one that keeps an imported raster inside
// the project.
//
// The node lives in a node scratch file of the project, not in the item's
// record; the item finds that file by its unique id when the node is first
// asked for.

#include "studio/document/library_item.h"

#include <QTimer>

#include <memory>

namespace krel {

class Node;
class NodeScratchFile;
class Raster;

class NodeLibraryItem : public LibraryItem, public IEventListener
{
public:
    static const QByteArray TypeId;

    explicit NodeLibraryItem(const QByteArray& type);
    // The item takes the node into a new scratch file it owns; the item's
    // id becomes the node's. An empty name takes the node's.
    NodeLibraryItem(Node* node, const QByteArray& type, const QString& name);
    ~NodeLibraryItem() override;

    void setName(const QString& name) override;
    LibraryItem* clone() override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream, int flags) override;
    void restore(Library* library) override;
    void addedToLibrary(Library* library) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;

    // The node the item holds; null when no scratch file has the item's id
    // or the file is not loaded.
    Node* node();
    // Replaces the node (the old one is destroyed with its scratch file).
    void setNode(Node* node);
    // For a loaded scene: "<width> x <height>".
    void updateDescription();
    NodeScratchFile* scratchFile() const { return m_scratchFile; }

private:
    void listenToNode(bool on);
    void renderIcon();
    QTimer m_iconTimer;
    NodeScratchFile* m_scratchFile = nullptr;
};

class InternalRasterItem : public LibraryItem
{
public:
    static const QByteArray TypeId;
    InternalRasterItem();
    // The item takes ownership of the raster.
    InternalRasterItem(Raster* raster, const QString& name);
    ~InternalRasterItem() override;

    qint64 memoryUsage() const override;
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override;
    void writeToStream(QDataStream& stream, int flags) override;

    Raster* raster() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
