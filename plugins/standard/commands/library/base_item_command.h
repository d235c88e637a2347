#pragma once
// The commands that act on the items selected in the library panel: the
// shared base, enabled while a project is open and a row of the panel's
// tree is selected, and the item commands built on it (edit, rename,
// duplicate, copy, cut, delete, group into a new folder, show in the file
// system). None of them records undo: each does exactly what it says to
// the items it was given and nothing else.
//
// Item commands live in the library panel's own command container, whose
// parent object is the panel; the same command in the main menus' container
// follows the selection of the newest library panel, so that its menu entry
// is enabled with the panel's and acts on the panel's selection when another
// panel is active. GUI thread only.

#include "studio/commands/command.h"

#include <QItemSelection>
#include <QList>
#include <QPointer>

namespace krel {
class LibraryItem;
} // namespace krel

namespace krel::standard {

class LibraryPanel;

class BaseItemCommand : public Command
{
    Q_OBJECT
public:
    BaseItemCommand(CommandContainer* container, const QByteArray& id);
    ~BaseItemCommand() override;

    // Enabled exactly while `enabled` holds and the tree has a selection.
    void changeEnabledState(bool enabled) override;

    // The library panel named by the context; null for another or none.
    static LibraryPanel* contextPanel(const CommandContext& context);
    // The items of the panel's selected rows of column 0, first row first.
    static QList<LibraryItem*> selectedItems(LibraryPanel* panel);
    // The selected items, each once, an item inside a listed folder left
    // to that folder.
    static QList<LibraryItem*> gatherSelection(LibraryPanel* panel);

public slots:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

protected:
    // The panel that owns the command's container, if it is a library panel.
    LibraryPanel* ownerPanel() const;
    // The panel whose selection the command follows: the owner, else the
    // library panel the main menus' command watches; null when there is none.
    LibraryPanel* watchedPanel() const;

private:
    bool hasSelection() const;
    void watch(LibraryPanel* panel);

    QPointer<LibraryPanel> m_owner;
    QPointer<LibraryPanel> m_watched;
    bool m_projectOpen = false;
};

class EditItem : public BaseItemCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit EditItem(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

class RenameItem : public BaseItemCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit RenameItem(CommandContainer* container);
    // The prompt answers later: the item is found again by its unique id
    // in the same project, so a deleted item or a closed project is
    // skipped.
    Result execute(const CommandContext& context) const override;
};

class DuplicateItem : public BaseItemCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit DuplicateItem(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

class CopyItem : public BaseItemCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit CopyItem(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
    // The gathered selection on the main clipboard; the count of items put.
    static int copySelection(LibraryPanel* panel);
};

class CutItem : public BaseItemCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit CutItem(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

class DeleteItem : public BaseItemCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit DeleteItem(CommandContainer* container);
    // Asks first; the confirmation acts on the gathered items that still
    // exist in the same project, found again by unique id.
    Result execute(const CommandContext& context) const override;
};

class MovetoFolder : public BaseItemCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit MovetoFolder(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

class ShowInFileSystem : public BaseItemCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit ShowInFileSystem(CommandContainer* container);
    // Looks the first selected item up and shows nothing: what it would
    // show has no place in the library yet.
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
