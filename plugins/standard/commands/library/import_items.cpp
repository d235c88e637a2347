/*
 * Asks for one library file and has the current project's library read it, provided the project
 * the command was started for is still the current one. The chosen folder is stored before the
 * project checks, so it is remembered even when the import then stops or fails.
 */
#include "plugins/standard/commands/library/import_items.h"

#include "plugins/standard/commands/command_context.h"
#include "plugins/standard/commands/library/remembered_paths.h"

#include "studio/gui/application.h"
#include "studio/gui/krel_core.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/gui/gui_manager.h"

#include <QFileDialog>
#include <QPointer>

namespace krel::standard {

const QByteArray ImportItems::IdType = QByteArrayLiteral("krel.plugin.command.library.import_items");

ImportItems::ImportItems(CommandContainer* container) : Command(container, IdType, ProjectOpen) {}

Command::Result ImportItems::execute(const CommandContext& context) const
{
    const QString folder = RememberedPaths::folder(RememberedPaths::ImportKey);
    KrelCore* app = KrelCore::instance();
    GuiManager* gui = app ? app->gui() : nullptr;
    // The QPointer turns null if the project is destroyed during the dialog, which the raw pointer
    // in the context cannot show.
    const QPointer<Project> wanted = context.project;
    if (gui) {
        gui->setIsObscured(true);
        gui->setIsLocked(true);
    }
    const QString path = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Import Items"), folder,
                                                      QStringLiteral("Library (*.brvlib)"));
    if (gui) {
        gui->setIsObscured(false);
        gui->setIsLocked(false);
    }
    if (path.isEmpty())
        return Stopped;
    RememberedPaths::rememberFolderOf(RememberedPaths::ImportKey, path);
    // The project of the context, unless it closed while the dialog was open.
    Project* project = Project::current();
    // context.project is only tested for null here, never dereferenced, as it may dangle by now. A
    // context that named no project accepts whichever one is current after the dialog.
    if (context.project && wanted != project)
        return Stopped;
    Library* library = project ? project->library() : nullptr;
    if (!library)
        return Stopped;
    if (!library->importItems(path, nullptr)) {
        core::alert(QStringLiteral("The library file %1 could not be read.").arg(path), nullptr);
        return Failed;
    }
    return Acted;
}

} // namespace krel::standard
