/*
 * Defines five project commands that pass their work to the application core found through
 * commandCore(context). Without a core they do nothing. Each execute returns the same value in
 * either case, so a caller cannot tell from it whether anything happened.
 */
#include "plugins/standard/commands/new_project.h"

#include "plugins/standard/commands/command_context.h"

#include "studio/core/krel_core.h"
#include "studio/document/project.h"

namespace krel {

// These id strings are also used by the commands of the same names in krel::standard, so an id
// alone does not tell which of the two classes is meant.
const QByteArray NewProject::IdType = QByteArrayLiteral("krel.plugin.command.project.new_project");
const QByteArray LoadProject::IdType = QByteArrayLiteral("krel.plugin.command.project.load_project");
const QByteArray SaveProject::IdType = QByteArrayLiteral("krel.plugin.command.project.save_project");
const QByteArray SaveProjectAs::IdType = QByteArrayLiteral("krel.plugin.command.project.save_project_as");
const QByteArray CloseProject::IdType = QByteArrayLiteral("krel.plugin.command.project.close_project");

// New and load are declared Always because they need no open project. The other three act on an
// existing one and are declared ProjectOpen.
NewProject::NewProject(CommandContainer* container) : Command(container, IdType, Always) {}
LoadProject::LoadProject(CommandContainer* container) : Command(container, IdType, Always) {}
SaveProject::SaveProject(CommandContainer* container) : Command(container, IdType, ProjectOpen) {}
SaveProjectAs::SaveProjectAs(CommandContainer* container) : Command(container, IdType, ProjectOpen) {}
CloseProject::CloseProject(CommandContainer* container) : Command(container, IdType, ProjectOpen) {}

// The create functions return a new object through the base type, so code that builds commands
// needs no knowledge of the concrete constructors.
Command* NewProject::create(CommandContainer* container) { return new NewProject(container); }
Command* LoadProject::create(CommandContainer* container) { return new LoadProject(container); }
Command* SaveProject::create(CommandContainer* container) { return new SaveProject(container); }
Command* SaveProjectAs::create(CommandContainer* container) { return new SaveProjectAs(container); }
Command* CloseProject::create(CommandContainer* container) { return new CloseProject(container); }

int NewProject::execute(const CommandContext& context) const
{
    // The Project is allocated only once a core is there to receive it, so nothing is left without
    // an owner when there is none.
    if (KrelCore* core = commandCore(context))
        core->openProject(new Project(false));
    return 2;
}

int LoadProject::execute(const CommandContext& context) const
{
    // No file dialog is opened at this level, so the path passed on is empty. SaveProjectAs does
    // the same.
    if (KrelCore* core = commandCore(context))
        core->loadProject(QString());
    return 2;
}

int SaveProject::execute(const CommandContext& context) const
{
    if (KrelCore* core = commandCore(context))
        core->saveProject();
    return 2;
}

int SaveProjectAs::execute(const CommandContext& context) const
{
    if (KrelCore* core = commandCore(context))
        core->saveProjectAs(QString());
    return 2;
}

int CloseProject::execute(const CommandContext& context) const
{
    if (KrelCore* core = commandCore(context))
        core->closeProject(true, {});
    return 2;
}

} // namespace krel
