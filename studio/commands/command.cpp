/*
 * Ties an action to a command object. A trigger goes to actionCalled, which first lets the active
 * panel claim the key sequence, then fills a context and runs the virtual execute. A wrapped
 * action is not connected to actionCalled, so its own connections do the work. The GUI is reached
 * only through one shared set of hooks, and the action's text comes from the localisation when
 * there is one.
 */
#include "studio/commands/command.h"

#include "studio/commands/command_container.h"
#include "studio/commands/command_manager.h"
#include "studio/core/core.h"
#include "studio/core/localization.h"
#include "studio/document/project.h"
#include "studio/commands/undo_manager.h"

#include <QGuiApplication>
#include <QPointer>
#include <QUuid>

namespace krel {

struct Command::Impl
{
    QHash<QString, QVariant> arguments;
    QByteArray id;
    QByteArray optionGroup = QByteArrayLiteral("krel.core");
    qint32 type = Plain;
    // Turns null by itself when the container is destroyed, so the destructor can test it even if
    // the command lives longer.
    QPointer<CommandContainer> container;
    QAction* action = nullptr;
    qint32 scope = ApplicationScope;
    qint32 enableMode = Always;
    qint32 component = 0;
};

namespace {

Command::GuiHooks& installedGuiHooks()
{
    // Made on first use, so hooks can be installed while other static objects are still being set
    // up.
    static Command::GuiHooks hooks;
    return hooks;
}

// Installed when the library loads: the localisation localises a command
// through its action.
const bool commandActionInstalled = [] {
    Localization::installCommandAction([](Command* command) { return command->action(); });
    return true;
}();

void localizeCommandAction(Command* command)
{
    if (Localization* localization = core::localization())
        localization->localizeCommand(command, command->id());
}

} // namespace

void Command::installGuiHooks(GuiHooks hooks) { installedGuiHooks() = std::move(hooks); }
const Command::GuiHooks& Command::guiHooks() { return installedGuiHooks(); }

Command::Command(CommandContainer* container, const QByteArray& id, EnableMode mode, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>())
{
    d->id = id;
    d->container = container;
    d->enableMode = mode;
    d->action = new QAction();
    // Reads the id and the action back from this command, so both must be stored before this call.
    localizeCommandAction(this);
    connect(d->action, &QAction::triggered, this, &Command::actionCalled);
}

Command::Command(CommandContainer* container, QAction* action, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>())
{
    // A new id for each wrap: it cannot be used to find the same action again in a later run.
    d->id = QUuid::createUuid().toByteArray();
    d->container = container;
    d->enableMode = SelfManaged;
    d->scope = PanelScope;
    d->action = action;
    if (action) {
        // Narrower than what setScope gives for PanelScope, which also covers child widgets;
        // calling setScope on a wrapped command therefore widens its shortcut.
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setPriority(QAction::LowPriority);
    }
}

Command::~Command()
{
    // A command deleted on its own must not stay in the manager's lists.
    CommandContainer* container = d->container;
    // When the container itself is deleting its commands it has emptied its table first, so the
    // lookup fails here and the command is not deregistered a second time.
    if (container && container->findCommand(d->id) == this && container->manager())
        container->manager()->deregisterCommand(this);
    delete d->action;
}

void Command::init() {}

// The base does nothing and still answers Acted, which is also what running a wrapped action's
// command by id gives.
Command::Result Command::execute(const CommandContext&) const { return Acted; }

void Command::changeEnabledState(bool enabled)
{
    if (d->action)
        d->action->setEnabled(enabled);
}

CommandContainer* Command::container() const { return d->container; }
QAction* Command::action() const { return d->action; }
QByteArray Command::id() const { return d->id; }
Command::EnableMode Command::enableMode() const { return EnableMode(d->enableMode); }
Command::CommandScope Command::scope() const { return CommandScope(d->scope); }
Command::CommandType Command::type() const { return CommandType(d->type); }
QByteArray Command::optionGroup() const { return d->optionGroup; }
int Command::component() const { return d->component; }

void Command::setType(CommandType type)
{
    d->type = type;
    if (d->action)
        d->action->setCheckable(type != Plain);
}

void Command::setOptionGroup(const QByteArray& group) { d->optionGroup = group; }

void Command::setScope(CommandScope scope)
{
    d->scope = scope;
    if (d->action)
        d->action->setShortcutContext(scope == PanelScope ? Qt::WidgetWithChildrenShortcut
                                                          : Qt::ApplicationShortcut);
}

void Command::setComponent(int component) { d->component = component; }
void Command::setArguments(const QHash<QString, QVariant>& arguments) { d->arguments = arguments; }
QHash<QString, QVariant> Command::arguments() const { return d->arguments; }

QKeySequence Command::shortcut() const { return d->action ? d->action->shortcut() : QKeySequence(); }
QList<QKeySequence> Command::shortcuts() const
{
    return d->action ? d->action->shortcuts() : QList<QKeySequence>();
}

bool Command::isEnabled() const { return d->action && d->action->isEnabled(); }

// Sets the action directly, past any override of changeEnabledState, which is the way the manager
// switches commands.
void Command::setIsEnabled(bool enabled)
{
    if (d->action)
        d->action->setEnabled(enabled);
}

void Command::reloadAction() { localizeCommandAction(this); }

void Command::actionCalled()
{
    const GuiHooks& hooks = guiHooks();
    Panel* panel = hooks.activePanel ? hooks.activePanel() : nullptr;
    if (panel) {
        const QKeySequence sequence = shortcut();
        // An action without shortcut has nothing a panel could claim, and
        // an empty sequence would read as the Delete key to a panel.
        if (!sequence.isEmpty()) {
            if (hooks.handleSequence && hooks.handleSequence(panel, sequence))
                return;
            // The panel may hold its own command for the same keys, which then runs in place of
            // this one. If that command is connected to actionCalled, the test against this stops
            // it from handing over to itself.
            CommandContainer* own = hooks.panelCommands ? hooks.panelCommands(panel) : nullptr;
            Command* substitute = own ? own->commandForSequence(sequence) : nullptr;
            if (substitute && substitute != this) {
                if (substitute->action())
                    substitute->action()->activate(QAction::Trigger);
                return;
            }
        }
    }
    CommandContext context;
    context.arguments = d->arguments;
    // The action's data replaces the default arguments as a whole and is not merged: defaults {a:
    // 1} with data {b: 2} run with b alone. Data that is not a hash converts to an empty one and
    // leaves the defaults.
    const QHash<QString, QVariant> data = d->action ? d->action->data().toHash() : QHash<QString, QVariant>();
    if (!data.isEmpty())
        context.arguments = data;
    context.panel = panel;
    context.takeServices();
    context.modifiers = QGuiApplication::keyboardModifiers();
    execute(context);
}

// Looked up at each run, so a command sees the project open now. Arguments, panel and modifiers
// are left as they are.
void CommandContext::takeServices()
{
    project = Project::current();
    selection = core::selection();
    undo = UndoManager::current();
    tools = core::tools();
    help = core::help();
}

} // namespace krel
