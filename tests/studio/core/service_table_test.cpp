// The table through which the floors below the shell reach the application
// object's managers and shell: read through the installed slots, null and
// without effect while nothing is installed; the project announcements;
// the text prompt the GUI installs when the library loads. That the
// application object installs and takes them down is checked in
// core_scenarios.cpp.

#include "studio/commands/command.h"
#include "studio/commands/command_manager.h"
#include "studio/core/core.h"
#include "studio/core/help_manager.h"
#include "studio/core/project_events.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/graph/node.h"
#include "studio/gui/text_input_pop_over.h"
#include "studio/tools/tool_manager.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QWidget>

#include <memory>

namespace krel {
namespace service_table_test {

// Installs the table for one test and takes it down again, whatever the
// test did.
struct ServiceTable : ::testing::Test
{
    // The slots and lambdas a test installs refer to locals of its body, and those are gone when
    // this destructor runs. Default-constructed tables replace both halves, so the next test can't
    // read through pointers into a finished one. It also runs when an ASSERT has left the body
    // early.
    ~ServiceTable() override
    {
        core::installManagers(core::Managers());
        core::installShell(core::Shell());
    }
};

// This test installs nothing itself. It relies on the table starting out empty, or on the fixture
// having emptied it after an earlier test.
TEST_F(ServiceTable, WithNothingInstalledEveryServiceIsNullAndEveryRequestDoesNothing)
{
    EXPECT_EQ(core::selection(), nullptr);
    EXPECT_EQ(core::tools(), nullptr);
    EXPECT_EQ(core::help(), nullptr);
    EXPECT_EQ(core::commands(), nullptr);
    EXPECT_EQ(core::sessions(), nullptr);
    EXPECT_EQ(core::cacheManager(), nullptr);
    EXPECT_EQ(core::controller(), nullptr);
    EXPECT_FALSE(core::keyIsDown(Qt::Key_Space));
    EXPECT_FALSE(core::sendMessage(Message{QByteArrayLiteral("krel.test"), nullptr, {}}));
    // The address is only a marker and is never dereferenced. Together with the id of 7 it shows
    // that a false answer leaves both outputs as the caller set them, so callers must look at the
    // result before using them.
    Node* node = reinterpret_cast<Node*>(0x10);
    unsigned int id = 7;
    EXPECT_FALSE(core::hasParameterToLink(&node, &id));
    EXPECT_EQ(node, reinterpret_cast<Node*>(0x10));
    EXPECT_EQ(id, 7u);
    // None of these may fail without a shell.
    core::setKeyboardOverride(true);
    core::setParameterToLink(nullptr, 3);
    core::obscureAllExcept({QByteArrayLiteral("krel.panel.viewport")});
    core::setIsObscured(false);
    core::clearHint();
}

// The table holds the address of each owner's pointer variable, not the manager itself. Every
// getter call therefore goes through that variable again and sees its present value.
TEST_F(ServiceTable, ManagersAreReadThroughTheirSlotsSoAClearedSlotIsGoneAtOnce)
{
    auto selection = std::make_unique<SelectionManager>();
    auto tools = std::make_unique<ToolManager>();
    auto help = std::make_unique<HelpManager>();
    auto commands = std::make_unique<CommandManager>();
    auto sessions = std::make_unique<GraphSessionManager>();
    auto caches = std::make_unique<CacheManager>();
    auto controller = std::make_unique<CacheController>();
    // The table needs the address of a raw pointer variable, which a unique_ptr doesn't hand out,
    // so each manager gets a separate slot next to its owner. The slots must live as long as the
    // table that names them.
    SelectionManager* selectionSlot = selection.get();
    ToolManager* toolsSlot = tools.get();
    HelpManager* helpSlot = help.get();
    CommandManager* commandsSlot = commands.get();
    GraphSessionManager* sessionsSlot = sessions.get();
    CacheManager* cachesSlot = caches.get();
    CacheController* controllerSlot = controller.get();
    core::Managers managers;
    managers.selection = &selectionSlot;
    managers.tools = &toolsSlot;
    managers.help = &helpSlot;
    managers.commands = &commandsSlot;
    managers.sessions = &sessionsSlot;
    managers.cacheManager = &cachesSlot;
    managers.controller = &controllerSlot;
    core::installManagers(managers);

    EXPECT_EQ(core::selection(), selection.get());
    EXPECT_EQ(core::tools(), tools.get());
    EXPECT_EQ(core::help(), help.get());
    EXPECT_EQ(core::commands(), commands.get());
    EXPECT_EQ(core::sessions(), sessions.get());
    EXPECT_EQ(core::cacheManager(), caches.get());
    EXPECT_EQ(core::controller(), controller.get());

    // An owner that deletes a manager clears its slot; readers see that at
    // once, without a new table.
    toolsSlot = nullptr;
    // The slot is cleared before the manager is deleted. In the opposite order a reader could
    // fetch a pointer to a destroyed object in between.
    tools.reset();
    EXPECT_EQ(core::tools(), nullptr);
    EXPECT_EQ(core::selection(), selection.get());

    // Installing an empty table replaces every entry at once. selectionSlot and controllerSlot
    // still point to live managers here, so the nulls below come from the table and not from the
    // slots.
    core::installManagers(core::Managers());
    EXPECT_EQ(core::selection(), nullptr);
    EXPECT_EQ(core::controller(), nullptr);
}

// Each request is forwarded to a lambda that records its arguments, so the test can check both
// that the call arrived and that its answer came back to the caller.
TEST_F(ServiceTable, ShellRequestsReachTheInstalledShellUntilItIsTakenDown)
{
    // The lambdas below capture these records by reference. They must stay alive until the shell
    // is taken down at the end of the test.
    QList<int> asked;
    QList<bool> overrides;
    QList<QByteArray> messages;
    QList<QList<QByteArray>> obscured;
    QList<bool> obscuring;
    Node* linkNode = nullptr;
    unsigned int linkId = 0;
    core::Shell shell;
    shell.keyIsDown = [&](int key) {
        asked.append(key);
        return key == Qt::Key_Space;
    };
    shell.setKeyboardOverride = [&](bool on) { overrides.append(on); };
    shell.sendMessage = [&](const Message& message) {
        messages.append(message.id);
        return true;
    };
    shell.setParameterToLink = [&](Node* node, unsigned int id) {
        linkNode = node;
        linkId = id;
    };
    shell.hasParameterToLink = [&](Node** node, unsigned int* id) {
        // Until a link has been set the answer is false and the outputs are left alone, the same
        // as with no shell installed.
        if (!linkNode)
            return false;
        // Either output may be null, for a caller that only wants to know whether a link is
        // waiting.
        if (node)
            *node = linkNode;
        if (id)
            *id = linkId;
        return true;
    };
    shell.obscureAllExcept = [&](const QList<QByteArray>& ids) { obscured.append(ids); };
    shell.setIsObscured = [&](bool on) { obscuring.append(on); };
    core::installShell(shell);

    EXPECT_TRUE(core::keyIsDown(Qt::Key_Space));
    EXPECT_FALSE(core::keyIsDown(Qt::Key_A));
    // The extra parentheses are needed because the preprocessor splits macro arguments at commas,
    // and braces don't protect the comma in the list.
    EXPECT_EQ(asked, (QList<int>{Qt::Key_Space, Qt::Key_A}));
    core::setKeyboardOverride(true);
    core::setKeyboardOverride(false);
    EXPECT_EQ(overrides, (QList<bool>{true, false}));
    EXPECT_TRUE(core::sendMessage(Message{QByteArrayLiteral("krel.test.select"), nullptr, {}}));
    EXPECT_EQ(messages, QList<QByteArray>{QByteArrayLiteral("krel.test.select")});
    // Asked before setParameterToLink, so the lambda returns false without looking at its null
    // arguments.
    EXPECT_FALSE(core::hasParameterToLink(nullptr, nullptr));
    // Another marker address that is only compared. It differs from null, which the lambda takes
    // to mean that no link is waiting.
    Node* node = reinterpret_cast<Node*>(0x20);
    core::setParameterToLink(node, 5);
    Node* waiting = nullptr;
    unsigned int waitingId = 0;
    EXPECT_TRUE(core::hasParameterToLink(&waiting, &waitingId));
    EXPECT_EQ(waiting, node);
    EXPECT_EQ(waitingId, 5u);
    core::obscureAllExcept({QByteArrayLiteral("krel.panel.layer")});
    core::setIsObscured(false);
    EXPECT_EQ(obscured, (QList<QList<QByteArray>>{{QByteArrayLiteral("krel.panel.layer")}}));
    EXPECT_EQ(obscuring, QList<bool>{false});

    core::installShell(core::Shell());
    EXPECT_FALSE(core::keyIsDown(Qt::Key_Space));
    // linkNode still holds the marker, so the old lambda would answer true. False shows that the
    // request no longer gets to it.
    EXPECT_FALSE(core::hasParameterToLink(&waiting, &waitingId));
    EXPECT_FALSE(core::sendMessage(Message{QByteArrayLiteral("krel.test.select"), nullptr, {}}));
    // The count stays at the one message sent before the takedown, so the last send didn't reach
    // the old lambda.
    EXPECT_EQ(messages.size(), 1);
}

// takeServices fills a context from whatever the table offers at the moment of the call. A manager
// without an installed slot simply comes out as null, so a command has to allow for a partly
// filled context.
TEST_F(ServiceTable, ACommandContextTakesTheInstalledServices)
{
    auto selection = std::make_unique<SelectionManager>();
    auto help = std::make_unique<HelpManager>();
    SelectionManager* selectionSlot = selection.get();
    HelpManager* helpSlot = help.get();
    core::Managers managers;
    managers.selection = &selectionSlot;
    managers.help = &helpSlot;
    core::installManagers(managers);

    CommandContext context;
    context.takeServices();
    EXPECT_EQ(context.selection, selection.get());
    EXPECT_EQ(context.help, help.get());
    // managers.tools was left unset, so the missing slot itself is read as a null manager.
    EXPECT_EQ(context.tools, nullptr);

    core::installManagers(core::Managers());
    CommandContext bare;
    bare.takeServices();
    EXPECT_EQ(bare.selection, nullptr);
    EXPECT_EQ(bare.help, nullptr);
}

// The current announcer is kept apart from the manager table, so this test does without the
// fixture. It expects that no earlier test left an announcer installed.
TEST(ProjectAnnouncements, OnlyTheInstalledAnnouncerIsCurrentAndADeletedOneUninstallsItself)
{
    EXPECT_EQ(ProjectEvents::current(), nullptr);
    auto events = std::make_unique<ProjectEvents>();
    ProjectEvents::install(events.get());
    EXPECT_EQ(ProjectEvents::current(), events.get());
    // Constructing a second announcer must not displace the installed one; only install() changes
    // which is current.
    ProjectEvents other;
    EXPECT_EQ(ProjectEvents::current(), events.get());
    // The installed announcer is deleted without being uninstalled first. Its destruction has to
    // reset current(), or later readers would be given a dangling pointer.
    events.reset();
    EXPECT_EQ(ProjectEvents::current(), nullptr);
}

// The palette widgets and the variable view ask for names through the
// prompt below the shell; it works without the application object.
TEST(TextPrompt, IsThereWithoutTheApplicationObject)
{
    QWidget parent;
    int calls = 0;
    core::promptText(QStringLiteral("Name"), QStringLiteral("First"), [&](QString) { ++calls; }, &parent);
    const QList<TextInputPopOver*> shown = parent.findChildren<TextInputPopOver*>();
    // An ASSERT, because first() on an empty list would be undefined behaviour in the lines that
    // follow.
    ASSERT_EQ(shown.size(), 1);
    // The parent is never shown, and Qt reports a plain child of a hidden widget as not visible.
    // The prompt can therefore only pass as a window of its own.
    EXPECT_TRUE(shown.first()->isVisible());
    EXPECT_EQ(shown.first()->lineEdit()->text(), QStringLiteral("First"));
    // Opening the prompt with an initial text must not count as an answer; the callback hasn't run
    // yet.
    EXPECT_EQ(calls, 0);
}

} // namespace service_table_test
} // namespace krel
