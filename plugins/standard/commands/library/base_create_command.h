#pragma once
// The commands that add a new item to the project's library: the shared
// base, which picks the target folder from the library panel's selection,
// adds the item or node and selects its new row, and the create-folder,
// create-material and create-raster commands built on it. Each new item
// then opens for renaming in place when the library panel was active.
//
// Create commands live in the library panel's own command container,
// whose parent object is the panel. GUI thread only.

#include "studio/commands/command.h"

#include <QModelIndex>

namespace krel {
class FolderItem;
class LibraryItem;
class Node;
class Scene;
} // namespace krel

namespace krel::standard {

class LibraryPanel;

class BaseCreateCommand : public Command
{
    Q_OBJECT
public:
    BaseCreateCommand(CommandContainer* container, const QByteArray& id);
    ~BaseCreateCommand() override;

    // The library panel that owns the command's container, or null.
    LibraryPanel* panel() const;
    // The selected folder, or the folder of the selected item, of the
    // active library panel (first selected row only); else the root of the
    // open project's library. Null without a project.
    FolderItem* folder() const;
    // The node as a new node item of `folder()`; its row becomes current
    // and selected when the library panel is active, and its index is
    // returned (else an invalid index).
    QModelIndex createNode(Node* node) const;
    // The item (which the library then owns) in `folder()`, as above.
    QModelIndex createItem(LibraryItem* item) const;
    // Opens the new row's name for editing in the tree that shows it; an
    // invalid index opens nothing.
    void editName(const QModelIndex& index) const;
    // A scene a dialog delivered: added with `createNode` (a new empty
    // project is opened first when none is) and opened in an active graph
    // session; deleted when no library can own it.
    void addAndOpenScene(Scene* scene) const;

private:
    static LibraryPanel* activeLibraryPanel();
    QModelIndex selectNew(LibraryItem* item) const;
};

class CreateFolder : public BaseCreateCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit CreateFolder(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

class CreateMaterial : public BaseCreateCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit CreateMaterial(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

class CreateRaster : public BaseCreateCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit CreateRaster(CommandContainer* container);
    // Opens the raster scene dialog and returns at once.
    Result execute(const CommandContext& context) const override;

public slots:
    // Adds the finished dialog's scene to the library (opening a new
    // project when none is open) and shows it in an active graph session.
    void dialogFinished(krel::Scene* scene);
};

} // namespace krel::standard
