// Commands and their containers: the context a triggered action builds,
// the active panel's claim on shortcuts, containers by id and sequence,
// wrapped actions and command types.

#include "command_fixture.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/document/project.h"

#include <QApplication>
#include <QPointer>

namespace krel::test {
namespace command_test {

// Follows a command from its action to its execution: triggering the action builds a context,
// offers the shortcut to the active panel, and then runs the command, runs the panel's command
// with the same shortcut, or stops. Further tests cover containers, which look commands up by id
// and by key sequence, and the action settings that follow from a command's type and scope. The
// recording command keeps each context it receives, and the claiming panel keeps each sequence it
// is offered, so the tests read the outcome from those two lists. A test that needs an active
// panel calls activePanel() first, and the fixture deletes that panel afterwards.
class CommandBasics : public CommandTest
{
protected:
    void TearDown() override
    {
        // Null when the test made no panel or the panel is already gone, and deleting null does
        // nothing.
        delete panel.data();
        CommandTest::TearDown();
    }

    // A shown panel the GUI made active, as entering its dock does.
    ClaimingPanel* activePanel()
    {
        panel = show(new ClaimingPanel(), QSize(200, 100));
        panel->setFocus();
        QApplication::setActiveWindow(panel);
        core().gui()->activatePanel(panel);
        settle();
        return panel;
    }

    // A guarded pointer, which turns null by itself if the panel is destroyed during the test.
    QPointer<ClaimingPanel> panel;
};

struct ArgumentCase
{
    // Forms the end of the test's name, so only letters, digits and underscores will do.
    const char* name;
    QVariant data;
    QHash<QString, QVariant> expected;
};

// The fixture already derives from the gtest base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class ActionData : public CommandBasics, public ::testing::WithParamInterface<ArgumentCase>
{
};

// Data on the action is taken as arguments only if it is a hash with entries, and then it replaces
// the defaults as a whole. For "one_entry" the command sees just panelId "x"; the default "insert"
// is not merged in.
TEST_P(ActionData, ReplacesTheDefaultArgumentsWholeOrNotAtAll)
{
    CommandContainer container(nullptr, "test");
    auto* command = new RecordingCommand(&container, "krel.test.command.arguments");
    container.addCommand(command);
    command->setArguments({{QStringLiteral("panelId"), QByteArray("default")}, {QStringLiteral("insert"), true}});
    command->action()->setData(GetParam().data);
    command->action()->trigger();
    ASSERT_EQ(command->contexts.size(), 1);
    EXPECT_EQ(command->contexts[0].arguments, GetParam().expected);
    // The services in the context must be the application's current ones, although the container
    // was never initialised with a manager.
    EXPECT_EQ(command->contexts[0].project, Project::current());
    EXPECT_EQ(command->contexts[0].selection, core::selection());
    EXPECT_EQ(command->contexts[0].undo, UndoManager::current());
    EXPECT_EQ(command->contexts[0].tools, core::tools());
    EXPECT_EQ(command->contexts[0].help, core::help());
}

// Has to match the arguments the test sets on the command, since the three fallback cases expect
// exactly these two entries.
const QHash<QString, QVariant> defaults {{QStringLiteral("panelId"), QByteArray("default")},
                                         {QStringLiteral("insert"), true}};

INSTANTIATE_TEST_SUITE_P(
    Commands, ActionData,
    ::testing::Values(
        ArgumentCase {"one_entry", QVariantHash {{QStringLiteral("panelId"), QByteArray("x")}},
                      {{QStringLiteral("panelId"), QByteArray("x")}}},
        ArgumentCase {"empty_hash", QVariantHash {}, defaults},
        ArgumentCase {"no_data", QVariant(), defaults},
        ArgumentCase {"not_a_hash", QVariant(QStringLiteral("text")), defaults}),
    [](const ::testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

// Both commands carry Ctrl+K. Triggering the global one looks for the shortcut among the active
// panel's commands and runs the panel's command in its place.
TEST_F(CommandBasics, TheActivePanelsCommandOfTheSameShortcutRunsInstead)
{
    ClaimingPanel* p = activePanel();
    ASSERT_EQ(core().gui()->activePanel(), p);
    CommandContainer globals(nullptr, "krel.test.globals");
    auto* global = new RecordingCommand(&globals, "krel.test.command.global");
    global->action()->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_K));
    globals.addCommand(global);
    auto* own = new RecordingCommand(p->commands(), "krel.test.command.own");
    own->action()->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_K));
    p->commands()->addCommand(own);

    global->action()->trigger();
    EXPECT_TRUE(global->contexts.isEmpty());
    ASSERT_EQ(own->contexts.size(), 1);
    EXPECT_EQ(own->contexts[0].panel, p);
    // Offered once by the global command, once more by the panel's own
    // when it is triggered in its place.
    EXPECT_EQ(p->offered, (QList<QKeySequence> {QKeySequence(Qt::CTRL + Qt::Key_K), QKeySequence(Qt::CTRL + Qt::Key_K)}));

    // The panel's own command runs itself.
    own->action()->trigger();
    // One run through the global command and one direct run make two.
    EXPECT_EQ(own->contexts.size(), 2);

    // A panel that handles the sequence stops the command.
    p->claim = true;
    // With the claim set, both triggers are offered to the panel and end there, so the counts stay
    // at 0 and 2.
    global->action()->trigger();
    own->action()->trigger();
    EXPECT_TRUE(global->contexts.isEmpty());
    EXPECT_EQ(own->contexts.size(), 2);
}

TEST_F(CommandBasics, AnActionWithoutShortcutOffersNothingToThePanelAndRuns)
{
    ClaimingPanel* p = activePanel();
    // The panel would claim anything offered, so a run proves that nothing was offered.
    p->claim = true;
    CommandContainer container(nullptr, "test");
    auto* command = new RecordingCommand(&container, "krel.test.command.plain");
    command->action()->setShortcuts({});
    container.addCommand(command);
    command->action()->trigger();
    EXPECT_TRUE(p->offered.isEmpty());
    ASSERT_EQ(command->contexts.size(), 1);
    // The panel does not get a say, but it is still passed on in the context.
    EXPECT_EQ(command->contexts[0].panel, p);
}

TEST_F(CommandBasics, ContainersReplaceByIdAndFindBySequence)
{
    CommandContainer container(nullptr, "test");
    // Guarded pointers, because the test asks whether the first command is still alive after its
    // id is taken over.
    QPointer<RecordingCommand> first = new RecordingCommand(&container, "krel.test.command.same");
    first->action()->setShortcut(QKeySequence(Qt::Key_F7));
    container.addCommand(first);
    QPointer<RecordingCommand> second = new RecordingCommand(&container, "krel.test.command.same");
    container.addCommand(second);
    EXPECT_EQ(container.findCommand("krel.test.command.same"), second.data());
    EXPECT_TRUE(first) << "the replaced command stays alive";
    // Two adds under one id leave one entry.
    EXPECT_EQ(container.commands().size(), 1);
    EXPECT_EQ(container.actionForCommandId("krel.test.command.same"), second->action());
    EXPECT_EQ(container.findCommand("krel.test.none"), nullptr);
    EXPECT_EQ(container.actionForCommandId("krel.test.none"), nullptr);

    auto* withKey = new RecordingCommand(&container, "krel.test.command.key");
    // Any shortcut of a command may match, not just its first: Ctrl+J is the second one here. A
    // bare J matches nothing, as modifiers count.
    withKey->action()->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::CTRL + Qt::Key_J)});
    auto* bare = new RecordingCommand(&container, "krel.test.command.bare");
    bare->action()->setShortcuts({});
    container.addCommand(withKey);
    container.addCommand(bare);
    EXPECT_EQ(container.commandForSequence(QKeySequence(Qt::CTRL + Qt::Key_J)), withKey);
    EXPECT_EQ(container.commandForSequence(QKeySequence(Qt::Key_J)), nullptr);
    // An empty sequence must not find the command that has no shortcuts.
    EXPECT_EQ(container.commandForSequence(QKeySequence()), nullptr);
    EXPECT_EQ(container.description(), QByteArray("test"));
}

// The container builds a command around a plain action and gives it an id of its own, a UUID in
// braces. The command then owns the action, so deleting it destroys the action and removes the
// entry from the container.
TEST_F(CommandBasics, AWrappedActionGetsAUuidPanelScopeAndDiesWithTheCommand)
{
    CommandContainer container(nullptr, "test");
    QPointer<QAction> action = new QAction(QStringLiteral("Wrapped"));
    int fired = 0;
    QObject::connect(action.data(), &QAction::triggered, [&fired] { ++fired; });
    container.addAction(action);
    ASSERT_EQ(container.commands().size(), 1);
    Command* command = container.commands().begin().value();
    EXPECT_TRUE(command->id().startsWith('{') && command->id().endsWith('}'));
    EXPECT_FALSE(QUuid(command->id()).isNull());
    EXPECT_EQ(command->enableMode(), Command::SelfManaged);
    EXPECT_EQ(command->scope(), Command::PanelScope);
    // The scope reads PanelScope, yet the shortcut context is the narrower WidgetShortcut. Calling
    // setScope(PanelScope), as in the next test, gives WidgetWithChildrenShortcut instead.
    EXPECT_EQ(action->shortcutContext(), Qt::WidgetShortcut);
    EXPECT_EQ(action->priority(), QAction::LowPriority);
    action->trigger();
    // The connection made before wrapping still fires, and only once.
    EXPECT_EQ(fired, 1);
    delete command;
    EXPECT_TRUE(action.isNull());
    EXPECT_TRUE(container.commands().isEmpty()) << "no dangling entry";
}

TEST_F(CommandBasics, TypesAndScopesSetTheAction)
{
    // A command can live without a container, here on the stack.
    RecordingCommand command(nullptr, "krel.test.command.type");
    EXPECT_EQ(command.optionGroup(), QByteArray("krel.core"));
    EXPECT_EQ(command.action()->shortcutContext(), Qt::WidgetShortcut);
    command.setType(Command::Checkable);
    EXPECT_TRUE(command.action()->isCheckable());
    // Going back to Plain has to clear what Checkable set.
    command.setType(Command::Plain);
    EXPECT_FALSE(command.action()->isCheckable());
    command.setType(Command::Option);
    EXPECT_TRUE(command.action()->isCheckable());
    command.setScope(Command::PanelScope);
    EXPECT_EQ(command.action()->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    command.setScope(Command::CommandScope(5));
    EXPECT_EQ(command.action()->shortcutContext(), Qt::ApplicationShortcut);
    command.setIsEnabled(false);
    EXPECT_FALSE(command.isEnabled());
}

} // namespace command_test
} // namespace krel::test
