/*
 * Turns the rows selected in a library panel's tree into library items and runs the item commands
 * on them. A command follows one panel's selection model through watch(); a selection change and a
 * call from outside both end in changeEnabledState(), which sets the action. execute() reads its
 * panel from the context, not from the followed one, and takes items from selectedItems() or,
 * where a folder stands for its contents, gatherSelection(). Rename and delete return before the
 * user answers, so their callbacks hold ids instead of item pointers.
 */
#include "plugins/standard/commands/library/base_item_command.h"

#include "plugins/standard/library/library_model.h"
#include "plugins/standard/library/library_panel.h"
#include "plugins/standard/library/library_tree_view.h"

#include "studio/commands/command_container.h"
#include "studio/commands/command_manager.h"
#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/library_item.h"
#include "studio/document/project.h"
#include "studio/gui/gui_manager.h"

#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QMimeData>
#include <QUuid>

#include <memory>

namespace krel::standard {

namespace {

// Null when the core, the gui or the main window is absent; the pop-overs are then asked for
// without a parent.
QWidget* popOverParent()
{
    KrelCore* core = KrelCore::instance();
    GuiManager* gui = core ? core->gui() : nullptr;
    return gui ? gui->mainWindow() : nullptr;
}

// The items of a pop-over's question, held by id in the project they were
// gathered from: the answer comes later, when any of them, or the project,
// may be gone.
struct HeldItems
{
    QPointer<Project> project;
    QList<QUuid> ids;

    // Takes the project that is current now, so it must be built before the question is shown,
    // from a list without null entries.
    explicit HeldItems(const QList<LibraryItem*>& items) : project(Project::current())
    {
        for (LibraryItem* item : items)
            ids.append(item->uniqueId());
    }

    // The held items that still exist in the still open project.
    QList<LibraryItem*> resolve() const
    {
        QList<LibraryItem*> found;
        // The pointer turns null when the project is deleted, but a project can also live on
        // without being current; ids are looked up in neither case.
        if (!project || project != Project::current() || !project->library())
            return found;
        // Order is kept and missing items drop out: of three ids whose second item is gone, the
        // first and third are returned.
        for (const QUuid& id : ids)
            if (LibraryItem* item = project->library()->findItemById(id))
                found.append(item);
        return found;
    }
};

} // namespace

// ---- base -------------------------------------------------------------------------------

BaseItemCommand::BaseItemCommand(CommandContainer* container, const QByteArray& id)
    : Command(container, id, ProjectOpen)
{
    setScope(PanelScope);
    m_owner = container ? qobject_cast<LibraryPanel*>(container->parent()) : nullptr;
    if (m_owner) {
        // The panel must already have its tree and selection model here, since watch() returns
        // without connecting when either is missing.
        watch(m_owner);
        // The main menus hold the same command outside any panel: it has no
        // selection of its own and follows this panel's.
        CommandManager* manager = core::commands();
        CommandContainer* menus = manager ? manager->rootContainer() : nullptr;
        // Covers a menu command that exists before this one; one built later asks the gui for a
        // panel in the branch below. A twin with an owner of its own is left alone.
        if (menus && menus != container)
            if (auto* twin = qobject_cast<BaseItemCommand*>(menus->findCommand(id)))
                if (!twin->m_owner)
                    twin->watch(m_owner);
    } else if (KrelCore* core = KrelCore::instance()) {
        if (GuiManager* gui = core->gui())
            watch(qobject_cast<LibraryPanel*>(gui->findPanel(LibraryPanel::IdType)));
    }
}

BaseItemCommand::~BaseItemCommand() = default;

LibraryPanel* BaseItemCommand::ownerPanel() const { return m_owner; }

// The owner wins and is set only in the constructor, so a command inside a panel keeps reading
// that panel's selection.
LibraryPanel* BaseItemCommand::watchedPanel() const { return m_owner ? m_owner.data() : m_watched.data(); }

void BaseItemCommand::watch(LibraryPanel* panel)
{
    // Leaving early for the same panel also keeps the connections single; a second set would run
    // selectionChanged() twice for each change.
    if (!panel || panel == m_watched || !panel->tree() || !panel->tree()->selectionModel())
        return;
    // Both senders must be let go: were the old panel's destroyed signal still connected, its end
    // would clear m_watched although that already names the new panel.
    if (m_watched) {
        disconnect(m_watched, nullptr, this, nullptr);
        if (m_watched->tree() && m_watched->tree()->selectionModel())
            disconnect(m_watched->tree()->selectionModel(), nullptr, this, nullptr);
    }
    m_watched = panel;
    connect(panel->tree()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &BaseItemCommand::selectionChanged);
    // A panel going away takes its selection with it. It is forgotten
    // before anything is asked, and nothing is asked while the command's
    // own panel is the one going: while it is destroyed it is a panel no
    // longer, and its tree may be gone.
    connect(panel, &QObject::destroyed, this, [this] {
        m_watched.clear();
        if (m_owner.isNull())
            changeEnabledState(m_projectOpen);
    });
    // The new panel may already have a selection, and no signal will announce it, so the state is
    // worked out at once.
    changeEnabledState(m_projectOpen);
}

// Asks only the selection model, so a true answer does not promise items: selectedItems() can
// still return an empty list, which edit and rename test for.
bool BaseItemCommand::hasSelection() const
{
    LibraryPanel* panel = watchedPanel();
    if (!panel || !panel->tree())
        return false;
    QItemSelectionModel* selection = panel->tree()->selectionModel();
    return selection && selection->hasSelection();
}

void BaseItemCommand::changeEnabledState(bool enabled)
{
    // The flag is kept apart from the selection so that later selection changes can be combined
    // with it. With a project open and nothing selected it is true while the action is disabled;
    // selecting a row then enables the action without another call from outside.
    m_projectOpen = enabled;
    if (action())
        action()->setEnabled(enabled && hasSelection());
}

void BaseItemCommand::selectionChanged(const QItemSelection&, const QItemSelection&)
{
    // The two ranges tell only what changed. Deselecting one of two rows still leaves a selection,
    // so the whole selection is asked again.
    changeEnabledState(m_projectOpen);
}

LibraryPanel* BaseItemCommand::contextPanel(const CommandContext& context)
{
    return qobject_cast<LibraryPanel*>(context.panel);
}

QList<LibraryItem*> BaseItemCommand::selectedItems(LibraryPanel* panel)
{
    QList<LibraryItem*> items;
    if (!panel || !panel->tree() || !panel->model() || !panel->tree()->selectionModel())
        return items;
    LibraryModel* model = panel->model();
    // One index per row, not per cell, so an item shown in several columns is listed once.
    for (const QModelIndex& row : panel->tree()->selectionModel()->selectedRows(0)) {
        LibraryItem* item = row.isValid() ? model->itemForIndex(row) : nullptr;
        // The root is left out because callers delete, clone or move what they get.
        if (item && item != model->rootItem())
            items.append(item);
    }
    return items;
}

QList<LibraryItem*> BaseItemCommand::gatherSelection(LibraryPanel* panel)
{
    QList<LibraryItem*> gathered;
    // addToList() sees the list built so far and does the merging; callers that delete or move
    // count on an item not being handled both by itself and through its folder.
    for (LibraryItem* item : selectedItems(panel))
        LibraryItem::addToList(&gathered, item);
    return gathered;
}

// ---- edit -------------------------------------------------------------------------------

const QByteArray EditItem::IdType = QByteArrayLiteral("krel.plugin.command.library.edit_item");

EditItem::EditItem(CommandContainer* container) : BaseItemCommand(container, IdType) {}

Command::Result EditItem::execute(const CommandContext& context) const
{
    const QList<LibraryItem*> items = selectedItems(contextPanel(context));
    if (items.isEmpty())
        return Stopped;
    // With several rows selected only the first item is edited.
    items.first()->edit();
    return Acted;
}

// ---- rename -----------------------------------------------------------------------------

const QByteArray RenameItem::IdType = QByteArrayLiteral("krel.plugin.command.library.rename_item");

RenameItem::RenameItem(CommandContainer* container) : BaseItemCommand(container, IdType) {}

Command::Result RenameItem::execute(const CommandContext& context) const
{
    const QList<LibraryItem*> items = selectedItems(contextPanel(context));
    if (items.isEmpty() || items.first()->isReadOnly())
        return Stopped;
    LibraryItem* item = items.first();
    // Shared, because the callback runs after execute() has returned and its locals are gone.
    auto held = std::make_shared<HeldItems>(QList<LibraryItem*> {item});
    core::promptText(
        QStringLiteral("Rename Item"), item->name(),
        [held](QString name) {
            // An empty answer leaves the old name in place.
            if (name.isEmpty())
                return;
            // Yields one item at most. Read-only is tested again because it may have changed while
            // the prompt was open.
            for (LibraryItem* found : held->resolve())
                if (!found->isReadOnly())
                    found->setName(name);
        },
        popOverParent());
    return Acted;
}

// ---- duplicate --------------------------------------------------------------------------

const QByteArray DuplicateItem::IdType = QByteArrayLiteral("krel.plugin.command.library.duplicate_item");

DuplicateItem::DuplicateItem(CommandContainer* container) : BaseItemCommand(container, IdType) {}

Command::Result DuplicateItem::execute(const CommandContext& context) const
{
    LibraryPanel* panel = contextPanel(context);
    QList<LibraryItem*> clones;
    // Works on the plain selection, not the gathered one: a folder and a selected item inside it
    // are each cloned. The list is complete before the first clone, so rows added meanwhile do not
    // lengthen the loop.
    for (LibraryItem* item : selectedItems(panel))
        if (LibraryItem* copy = item->clone())
            clones.append(copy);
    if (panel && panel->tree())
        panel->tree()->selectItems(clones);
    return Acted;
}

// ---- copy and cut -----------------------------------------------------------------------

const QByteArray CopyItem::IdType = QByteArrayLiteral("krel.plugin.command.library.copy_item");

CopyItem::CopyItem(CommandContainer* container) : BaseItemCommand(container, IdType) {}

int CopyItem::copySelection(LibraryPanel* panel)
{
    const QList<LibraryItem*> items = gatherSelection(panel);
    QByteArray bytes;
    {
        // The stream lives in its own block so that it is finished with the buffer before the
        // bytes are handed on.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The count comes first so that a reader knows how many items follow, and qint32 fixes it
        // at four bytes whatever type size() has. An empty selection writes 0 and still replaces
        // the clipboard's content.
        out << qint32(items.size());
        for (LibraryItem* item : items)
            out << item;
    }
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(LibraryItem::LibraryItemMime), bytes);
    // The clipboard takes ownership of the data, so it must not be deleted or reused here.
    QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    return items.size();
}

Command::Result CopyItem::execute(const CommandContext& context) const
{
    copySelection(contextPanel(context));
    return Acted;
}

const QByteArray CutItem::IdType = QByteArrayLiteral("krel.plugin.command.library.cut_item");

CutItem::CutItem(CommandContainer* container) : BaseItemCommand(container, IdType) {}

Command::Result CutItem::execute(const CommandContext& context) const
{
    LibraryPanel* panel = contextPanel(context);
    if (!panel)
        return Stopped;
    // Gathered from the same selection that copySelection() reads, and the copy must come before
    // any deletion because it streams the items themselves. Read-only items are copied but stay in
    // the library.
    const QList<LibraryItem*> items = gatherSelection(panel);
    CopyItem::copySelection(panel);
    panel->tree()->clearFocus();
    for (LibraryItem* item : items)
        if (item->parent() && !item->isReadOnly())
            item->deleteItem();
    return Acted;
}

// ---- delete -----------------------------------------------------------------------------

const QByteArray DeleteItem::IdType = QByteArrayLiteral("krel.plugin.command.library.delete_item");

DeleteItem::DeleteItem(CommandContainer* container) : BaseItemCommand(container, IdType) {}

Command::Result DeleteItem::execute(const CommandContext& context) const
{
    LibraryPanel* panel = contextPanel(context);
    QList<LibraryItem*> gathered;
    // Read-only items are dropped before gathering, not after. If a read-only folder and a
    // writable item inside it are both selected, the item is still listed; gathering first would
    // leave it to the folder, and neither would be deleted.
    for (LibraryItem* item : selectedItems(panel))
        if (!item->isReadOnly())
            LibraryItem::addToList(&gathered, item);
    // Folders count with their familySize(), so the number asked about can exceed the length of
    // the list: a folder reporting 5 and one colour give 6. The cast relies on isFolder().
    int count = 0;
    for (LibraryItem* item : gathered)
        count += item->isFolder() ? static_cast<FolderItem*>(item)->familySize() : 1;
    if (count < 1)
        return Stopped;
    QString message;
    if (count == 1) {
        message = translateString("krel.plugin.command.library.delete_item.dialog.message");
    } else {
        message = translateString("krel.plugin.command.library.delete_item.dialog.message_multiple");
        // The translated text marks the place of the number with '#'; each one in it is replaced.
        message.replace(QLatin1Char('#'), QString::number(count));
    }
    auto held = std::make_shared<HeldItems>(gathered);
    // The panel may be closed before the answer. Deleting goes on without it; only clearing its
    // selection is skipped.
    QPointer<LibraryPanel> asking = panel;
    core::confirm(
        message, {DialogButtonType::Yes, DialogButtonType::No},
        [held, asking](DialogButtonType answer) {
            if (answer != DialogButtonType::Yes)
                return;
            if (asking && asking->tree()) {
                asking->tree()->clearSelection();
                asking->tree()->clearFocus();
            }
            // Each item is looked up again just before it goes: deleting
            // one must not leave a stale pointer to another.
            for (const QUuid& id : held->ids) {
                if (!held->project || held->project != Project::current() || !held->project->library())
                    return;
                LibraryItem* item = held->project->library()->findItemById(id);
                // An id whose folder went earlier in this loop finds nothing and is passed over.
                // Read-only is tested again because the answer comes later.
                if (item && item->parent() && !item->isReadOnly())
                    item->deleteItem();
            }
        },
        popOverParent());
    return Acted;
}

// ---- group into a new folder ------------------------------------------------------------

const QByteArray MovetoFolder::IdType = QByteArrayLiteral("krel.plugin.command.library.move_to_folder");

MovetoFolder::MovetoFolder(CommandContainer* container) : BaseItemCommand(container, IdType) {}

Command::Result MovetoFolder::execute(const CommandContext& context) const
{
    LibraryPanel* panel = contextPanel(context);
    // A null panel gives an empty list here, so both can be tested together afterwards.
    const QList<LibraryItem*> items = gatherSelection(panel);
    if (!panel || items.isEmpty())
        return Stopped;
    panel->tree()->clearSelection();
    // The first item's folder decides where the group goes; selected items from other folders are
    // moved there too.
    FolderItem* parent = items.first()->parent();
    if (!parent)
        return Stopped;
    auto* group = new FolderItem();
    group->setName(QStringLiteral("Group"));
    // The group joins the library before it receives items, so each move is between folders
    // already in place.
    parent->addChild(group);
    for (LibraryItem* item : items) {
        FolderItem* from = item->parent();
        if (!from)
            continue;
        // The result is read from the item: if its parent is unchanged, the folder refused to let
        // it go.
        from->removeChild(item);
        if (item->parent() == from)
            continue; // read-only items stay
        // By now the item has no place in its old folder, so a refusal by the group must put it
        // back or it would drop out of the library.
        if (!group->addChild(item))
            from->addChild(item);
    }
    // Asked for only after the moves, so that the index matches the rows as they now stand. The
    // group is then made current and its name opened for editing.
    const QModelIndex index = panel->model()->indexForItem(group);
    if (index.isValid()) {
        panel->tree()->expand(index);
        panel->tree()->setCurrentIndex(index);
        panel->tree()->edit(index);
    }
    return Acted;
}

// ---- show in the file system ------------------------------------------------------------

const QByteArray ShowInFileSystem::IdType = QByteArrayLiteral("krel.plugin.command.library.show_in_file_system");

ShowInFileSystem::ShowInFileSystem(CommandContainer* container) : BaseItemCommand(container, IdType) {}

Command::Result ShowInFileSystem::execute(const CommandContext& context) const
{
    const QList<LibraryItem*> items = selectedItems(contextPanel(context));
    LibraryItem* item = items.isEmpty() ? nullptr : items.first();
    Q_UNUSED(item)
    return Acted;
}

} // namespace krel::standard
