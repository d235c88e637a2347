/*
 * Adds new items and nodes to the current project's library and shows them in the library panel. A
 * create call picks the folder from the active panel's selection, hands the object to the library,
 * then selects its row and returns the index, which the caller uses to start renaming. Folders and
 * materials are made at once; a raster scene arrives later through a dialog's signal and also gets
 * a graph session.
 */
#include "plugins/standard/commands/library/base_create_command.h"

#include "plugins/standard/library/library_model.h"
#include "plugins/standard/library/library_panel.h"
#include "plugins/standard/library/library_tree_view.h"

#include "studio/commands/command_container.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/document/folder_item.h"
#include "studio/document/graph_session.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/library.h"
#include "studio/document/library_item.h"
#include "studio/document/project.h"
#include "studio/document/scene.h"
#include "studio/document/value_items.h"
#include "studio/gui/create_scene_dialog.h"
#include "studio/gui/gui_manager.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameters/graph_address.h"

#include <QItemSelectionModel>

namespace krel::standard {

BaseCreateCommand::BaseCreateCommand(CommandContainer* container, const QByteArray& id)
    : Command(container, id, ProjectOpen)
{
}

BaseCreateCommand::~BaseCreateCommand() = default;

// Follows the container's parent object, so it finds the owning panel whether or not that panel is
// active. A container with another parent gives null.
LibraryPanel* BaseCreateCommand::panel() const
{
    CommandContainer* owner = container();
    return owner ? qobject_cast<LibraryPanel*>(owner->parent()) : nullptr;
}

// Unlike panel(), this asks which panel is active now; folder choice and row selection depend on
// it.
LibraryPanel* BaseCreateCommand::activeLibraryPanel()
{
    KrelCore* core = KrelCore::instance();
    GuiManager* gui = core ? core->gui() : nullptr;
    Panel* active = gui ? gui->activePanel() : nullptr;
    if (!active || active->id() != LibraryPanel::IdType)
        return nullptr;
    return qobject_cast<LibraryPanel*>(active);
}

FolderItem* BaseCreateCommand::folder() const
{
    Project* project = Project::current();
    Library* library = project ? project->library() : nullptr;
    FolderItem* target = library ? library->rootFolder() : nullptr;
    LibraryPanel* active = activeLibraryPanel();
    // Without an active panel or a selection model there is no selection to follow, so the root
    // folder found above is the answer.
    if (!target || !active || !active->tree()->selectionModel())
        return target;
    const QModelIndexList rows = active->tree()->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return target;
    LibraryItem* item = active->model()->itemForIndex(rows.first());
    if (!item || item == active->model()->rootItem())
        return target;
    // The cast relies on isFolder being true for FolderItem objects alone.
    if (item->isFolder())
        return static_cast<FolderItem*>(item);
    return item->parent() ? item->parent() : target;
}

// Call this only after the item has joined the library, since the model must already have a row
// for it. An invalid result tells callers that there is nothing to rename.
QModelIndex BaseCreateCommand::selectNew(LibraryItem* item) const
{
    LibraryPanel* active = activeLibraryPanel();
    if (!active || !item)
        return QModelIndex();
    const QModelIndex index = active->model()->indexForItem(item);
    if (index.isValid())
        active->tree()->setCurrentIndex(index);
    return index;
}

// When no library is found, the node is neither added nor deleted and stays with the caller,
// unlike the item in createItem.
QModelIndex BaseCreateCommand::createNode(Node* node) const
{
    FolderItem* target = folder();
    Library* library = target ? target->library() : nullptr;
    if (!library && Project::current())
        library = Project::current()->library();
    if (!node || !library)
        return QModelIndex();
    LibraryItem* item = library->addNode(node, target);
    return item ? selectNew(item) : QModelIndex();
}

QModelIndex BaseCreateCommand::createItem(LibraryItem* item) const
{
    FolderItem* target = folder();
    Project* project = Project::current();
    Library* library = project ? project->library() : nullptr;
    if (!item)
        return QModelIndex();
    // This method takes over the item on entry, so it must delete it when no library can; callers
    // must not use the pointer after an invalid index.
    if (!library) {
        delete item;
        return QModelIndex();
    }
    library->addItem(item, target);
    return selectNew(item);
}

// An index has meaning only for the model that made it. The owning panel is tried first, then the
// active one, and a tree is asked to edit only if its model matches.
void BaseCreateCommand::editName(const QModelIndex& index) const
{
    if (!index.isValid())
        return;
    LibraryPanel* shown = panel();
    if (!shown || shown->model() != index.model())
        shown = activeLibraryPanel();
    if (shown && shown->model() == index.model())
        shown->tree()->edit(index);
}

void BaseCreateCommand::addAndOpenScene(Scene* scene) const
{
    if (!scene)
        return;
    KrelCore* core = KrelCore::instance();
    if (!Project::current() && core)
        core->openProject(new Project(false));
    // Tested again after the attempt to open a project, since there may have been no core to open
    // one.
    if (!Project::current() || !Project::current()->library()) {
        // Nothing can own the scene.
        delete scene;
        return;
    }
    // The scene joins the library before its address is taken for the session, so that the address
    // refers to a scene the project holds.
    createNode(scene);
    if (GraphSessionManager* sessions = core::sessions())
        if (GraphSession* session = sessions->createSession(GraphAddress(scene)))
            session->makeActive();
}

// ---- create folder ----------------------------------------------------------------------

const QByteArray CreateFolder::IdType = QByteArrayLiteral("krel.plugin.command.library.create_folder");

CreateFolder::CreateFolder(CommandContainer* container) : BaseCreateCommand(container, IdType) {}

Command::Result CreateFolder::execute(const CommandContext&) const
{
    // The index is valid only if the active library panel has a row for the folder; otherwise the
    // folder is still added, but no name editor opens.
    const QModelIndex index = createItem(new FolderItem());
    if (LibraryPanel* owner = panel(); owner && index.isValid())
        owner->tree()->edit(index);
    return Acted;
}

// ---- create material --------------------------------------------------------------------

const QByteArray CreateMaterial::IdType = QByteArrayLiteral("krel.plugin.command.library.create_material");

CreateMaterial::CreateMaterial(CommandContainer* container) : BaseCreateCommand(container, IdType) {}

Command::Result CreateMaterial::execute(const CommandContext&) const
{
    // Starts with a ready name, so the material is usable even if the in-place edit never opens or
    // is dismissed.
    const QModelIndex index = createItem(new MaterialItem(QStringLiteral("Material")));
    if (LibraryPanel* owner = panel(); owner && index.isValid())
        owner->tree()->edit(index);
    return Acted;
}

// ---- create raster ----------------------------------------------------------------------

const QByteArray CreateRaster::IdType = QByteArrayLiteral("krel.plugin.command.library.create_raster");

CreateRaster::CreateRaster(CommandContainer* container) : BaseCreateCommand(container, IdType) {}

Command::Result CreateRaster::execute(const CommandContext&) const
{
    auto* dialog = new CreateSceneDialog(CreateSceneDialog::Raster, nullptr);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    // Connecting after show is early enough, because show returns without waiting for the user.
    // With this command as receiver, Qt drops the connection if the command is destroyed first.
    connect(dialog, &CreateSceneDialog::sceneCreated, this, &CreateRaster::dialogFinished);
    return Acted;
}

// Hands the scene straight on; addAndOpenScene either places it in a library or deletes it.
void CreateRaster::dialogFinished(Scene* scene)
{
    addAndOpenScene(scene);
}

} // namespace krel::standard
