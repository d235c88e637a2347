/*
 * Lets the user pick files in a dialog and hands them to the library, which imports them into a
 * folder taken from the library panel's selection. The suffixes of the registered readers go
 * through fileFilter to form the dialog's filter. A usable project is required before the dialog
 * opens and looked up again after it closes, because that call blocks while the rest of the
 * program can still change.
 */
#include "plugins/standard/commands/library/import_asset.h"

#include "plugins/standard/commands/library/base_item_command.h"
#include "plugins/standard/library/library_model.h"
#include "plugins/standard/library/library_panel.h"
#include "plugins/standard/library/library_tree_view.h"

#include "studio/gui/krel_core.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/library_item.h"
#include "studio/document/project.h"
#include "studio/gui/gui_manager.h"
#include "studio/plugins/plugin_factory.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace krel::standard {

const QByteArray ImportAsset::IdType = QByteArrayLiteral("krel.plugin.command.library.import_asset");

ImportAsset::ImportAsset(CommandContainer* container) : Command(container, IdType, ProjectOpen) {}

QString ImportAsset::fileFilter(const QStringList& suffixes)
{
    // The suffixes "png" and "svg" give "Files (*.png *.svg )", with the space after the last one
    // kept. An empty list gives "Files ()".
    QString filter = QStringLiteral("Files (");
    for (const QString& suffix : suffixes)
        filter += QStringLiteral("*.") + suffix + QLatin1Char(' ');
    return filter + QLatin1Char(')');
}

Command::Result ImportAsset::execute(const CommandContext& context) const
{
    Project* project = context.project ? context.project : Project::current();
    if (!project || !project->library() || !project->library()->rootFolder())
        return Stopped;
    // The group "app" and the key "importpath" are the ones RememberedPaths uses for ImportKey, so
    // both import commands start in the same folder. Changing either string here alone would split
    // them.
    QString folder;
    {
        QSettings store;
        store.beginGroup(QStringLiteral("app"));
        folder = store.value(QStringLiteral("importpath"), QDir::homePath()).toString();
    }
    KrelCore* core = KrelCore::instance();
    PluginFactory* registry = core && PluginFactory::installed() ? PluginFactory::installed() : PluginFactory::current();
    QStringList suffixes;
    if (registry)
        suffixes = registry->rasterInputExtensions() + registry->graphicInputExtensions()
                   + registry->libraryInputExtensions();

    GuiManager* gui = core ? core->gui() : nullptr;
    // The flags are set just before the blocking dialog call and reset right after it, ahead of
    // the cancel check. A return placed between the two blocks would leave the windows obscured
    // and locked.
    if (gui) {
        gui->setIsObscured(true);
        gui->setIsLocked(true);
    }
    const QStringList files =
        QFileDialog::getOpenFileNames(nullptr, QStringLiteral("Import"), folder, fileFilter(suffixes));
    if (gui) {
        gui->setIsObscured(false);
        gui->setIsLocked(false);
    }
    if (files.isEmpty())
        return Stopped;
    {
        QSettings store;
        store.beginGroup(QStringLiteral("app"));
        // The list is not empty here, so first() is valid. Its folder stands for the whole choice:
        // "/a/b/c.png" stores "/a/b".
        store.setValue(QStringLiteral("importpath"), QFileInfo(files.first()).path());
    }
    // The project may have closed while the dialog was open.
    project = Project::current();
    Library* library = project ? project->library() : nullptr;
    if (!library || !library->rootFolder())
        return Stopped;
    FolderItem* target = library->rootFolder();
    if (LibraryPanel* panel = BaseItemCommand::contextPanel(context)) {
        const QList<LibraryItem*> selected = BaseItemCommand::selectedItems(panel);
        if (!selected.isEmpty()) {
            LibraryItem* first = selected.first();
            // isFolder() guards the static_cast. An item without a parent changes nothing, so the
            // root stays the target.
            if (first->isFolder()) {
                target = static_cast<FolderItem*>(first);
                panel->tree()->expand(panel->model()->indexForItem(first));
            } else if (first->parent()) {
                target = first->parent();
            }
        }
        // The target is settled by now, so clearing the selection cannot change where the files
        // go.
        panel->tree()->clearSelection();
    }
    // Files that could not be read are named in an alert; none read at all
    // is a failure.
    return library->importFiles(files, target).isEmpty() ? Failed : Acted;
}

} // namespace krel::standard
