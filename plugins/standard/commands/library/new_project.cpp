#include "plugins/standard/commands/library/new_project.h"

#include "plugins/standard/commands/command_context.h"
#include "plugins/standard/commands/library/remembered_paths.h"

#include "studio/gui/krel_core.h"
#include "studio/document/project.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace krel::standard {

namespace {

const QString kSavePathKey = QStringLiteral("savepath");
const QString kLoadPathKey = QStringLiteral("loadpath");

// Asks where to save the project, offering its own file (or, for recovered
// work, the file it came from), else its name in the folder last saved to.
// A name typed without a suffix gets the project suffix, so that the file
// is one the open dialog lists. Empty when the user cancels. The project
// remembers the folder once the file is written.
QString chooseProjectSavePath(const Project* project)
{
    QFileDialog dialog(nullptr, QStringLiteral("Save Project"),
                       project->savePathProposal(RememberedPaths::folder(kSavePathKey)),
                       QStringLiteral("Brevancor Project (*.brv)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("brv"));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

// Asks which project file to open, starting in the folder last opened
// from, and remembers the chosen file's folder. Empty when the user cancels.
QString chooseProjectFile()
{
    const QString path = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Project"),
                                                      RememberedPaths::folder(kLoadPathKey), QStringLiteral("*.brv"));
    if (!path.isEmpty())
        RememberedPaths::rememberFolderOf(kLoadPathKey, QFileInfo(path).absoluteFilePath());
    return path;
}

} // namespace

const QByteArray NewProject::IdType = QByteArrayLiteral("krel.plugin.command.project.new_project");
const QByteArray LoadProject::IdType = QByteArrayLiteral("krel.plugin.command.project.load_project");
const QByteArray SaveProject::IdType = QByteArrayLiteral("krel.plugin.command.project.save_project");
const QByteArray SaveProjectAs::IdType = QByteArrayLiteral("krel.plugin.command.project.save_project_as");
const QByteArray CloseProject::IdType = QByteArrayLiteral("krel.plugin.command.project.close_project");

NewProject::NewProject(CommandContainer* container) : Command(container, IdType, Always) {}
LoadProject::LoadProject(CommandContainer* container) : Command(container, IdType, Always) {}
SaveProject::SaveProject(CommandContainer* container) : Command(container, IdType, ProjectOpen) {}
SaveProjectAs::SaveProjectAs(CommandContainer* container) : Command(container, IdType, ProjectOpen) {}
CloseProject::CloseProject(CommandContainer* container) : Command(container, IdType, ProjectOpen) {}

Command::Result NewProject::execute(const CommandContext&) const
{
    if (KrelCore* core = KrelCore::instance())
        core->openProject(new Project(false));
    return Acted;
}

Command::Result LoadProject::execute(const CommandContext&) const
{
    KrelCore* core = KrelCore::instance();
    if (!core)
        return Stopped;
    const QString path = chooseProjectFile();
    if (path.isEmpty())
        return Stopped;
    core->loadProject(path);
    return Acted;
}

// A project never saved asks for its file, through the save-as command.
Command::Result SaveProject::execute(const CommandContext&) const
{
    KrelCore* core = KrelCore::instance();
    return core ? core->saveProject() : Stopped;
}

Command::Result SaveProjectAs::execute(const CommandContext&) const
{
    KrelCore* core = KrelCore::instance();
    QPointer<Project> project = Project::current();
    if (!project)
        return Stopped;
    const QString path = chooseProjectSavePath(project);
    // The dialog runs an event loop: the project may have closed meanwhile.
    if (path.isEmpty() || Project::current() != project)
        return Stopped;
    return core->saveProjectAs(path) ? Acted : Failed;
}

Command::Result CloseProject::execute(const CommandContext&) const
{
    if (KrelCore* core = KrelCore::instance())
        core->closeProject(true, {});
    return Acted;
}

} // namespace krel::standard
