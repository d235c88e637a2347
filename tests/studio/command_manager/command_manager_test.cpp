// The command manager: enabling by mode as the project, the active graph
// and the selection change; running by id; option groups; key events,
// sequences and key codes.

#include "command_fixture.h"

#include "kernel/graphic/graphic_mask.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"

#include <QActionGroup>
#include <QKeyEvent>
#include <QTest>

#include <map>

namespace krel::test {
namespace command_manager_test {

// Checks how the command manager switches commands by enable mode, runs them by id, groups option
// commands and reads key events and sequences. The Enabling fixture puts one recording command per
// mode, 1 to 8, into a container; its tests change the project, the graph or the selection and
// then read which commands are on. The manager and the selection belong to the application and
// outlive a test, so whatever a test registers or switches there has to be taken back. The key
// code cases need no scene or fixture, since the conversions are static.
class Enabling : public CommandTest
{
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        container = new CommandContainer(nullptr, "krel.test.enabling");
        for (int mode = 1; mode <= 8; ++mode) {
            // The mode number is also the end of the id: the command for mode 2 is
            // "krel.test.mode.2", which the test of running by id relies on.
            auto* command = new RecordingCommand(container, "krel.test.mode." + QByteArray::number(mode),
                                                 Command::EnableMode(mode));
            // A component command also needs to know which components count. With LayerComponent,
            // a plain layer selection in layer mode is enough to switch it on.
            if (mode == Command::ComponentSelection)
                command->setComponent(LayerComponent);
            container->addCommand(command);
            commands[mode] = command;
        }
        container->init();
    }
    void TearDown() override
    {
        // The container goes before the base class clears the selection, so that last selection
        // change finds these commands already gone.
        delete container;
        CommandTest::TearDown();
    }

    // The modes whose commands are on.
    QList<int> on() const
    {
        // std::map iterates by ascending key, so the list is sorted and can be compared directly
        // with literals such as {1, 2, 8}.
        QList<int> modes;
        for (const auto& entry : commands)
            if (entry.second->isEnabled())
                modes.append(entry.first);
        return modes;
    }

    CommandContainer* container = nullptr;
    // Borrowed pointers, valid only until TearDown deletes the container.
    std::map<int, RecordingCommand*> commands;
};

// The lists show what each mode depends on: 1 needs a project, 2 an active graph, and 3, 4 and 8
// stay on for both vector and raster layers. Modes 5 and 6 go off as soon as a raster layer is in
// the selection, and 7 goes off for the mixed pair.
TEST_F(Enabling, FollowsTheProjectTheGraphAndTheSelection)
{
    EXPECT_EQ(on(), QList<int> {}) << "nothing open";
    openScene();
    core::selection()->setSelectionMode(LayerComponent);
    EXPECT_EQ(on(), (QList<int> {1, 2}));

    Layer* vector = addLayer(true, QStringLiteral("V"));
    Layer* raster = addLayer(false, QStringLiteral("R"));
    select({vector});
    EXPECT_EQ(on(), (QList<int> {1, 2, 3, 4, 5, 6, 7, 8}));
    select({raster});
    EXPECT_EQ(on(), (QList<int> {1, 2, 3, 4, 7, 8}));
    select({vector, raster});
    EXPECT_EQ(on(), (QList<int> {1, 2, 3, 4, 8}));
    select({});
    EXPECT_EQ(on(), (QList<int> {1, 2}));

    // A selection of the same kind switches nothing again.
    select({vector});
    // The count is taken with a vector layer already selected. Moving to another vector layer must
    // leave it as it is, so changeEnabledState is not called again for an unchanged state.
    const int changes = commands[3]->stateChanges;
    Layer* second = addLayer(true, QStringLiteral("V2"));
    select({second});
    EXPECT_EQ(commands[3]->stateChanges, changes);

    // Without an active graph everything but the project's mode is off;
    // a graph again with the same selection switches them back on.
    manager()->activeGraphChanged(nullptr, m_scene);
    EXPECT_EQ(on(), QList<int> {1});
    manager()->activeGraphChanged(m_scene, nullptr);
    select({});
    select({second});
    EXPECT_EQ(on(), (QList<int> {1, 2, 3, 4, 5, 6, 7, 8}));

    // Mode 1 survived the loss of the graph above; only closing the project turns it off.
    core().closeProject(false);
    EXPECT_FALSE(commands[1]->isEnabled());
}

// The command accepts points or layers, and the current selection mode decides which of the two is
// looked at. The same selected layer therefore enables it in layer mode but not in point mode,
// until a point of its content is selected.
TEST_F(Enabling, ComponentCommandsNeedAPointSelectionInPointMode)
{
    openScene();
    Layer* vector = addLayer(true, QStringLiteral("V"));
    Node* content = Layer::getRenderNode(vector, 0);
    ASSERT_NE(content, nullptr);
    auto* points = new RecordingCommand(container, "krel.test.mode.points", Command::ComponentSelection);
    points->setComponent(PointComponent | LayerComponent);
    // Added after the container's init, and still expected to follow the selection like the
    // commands added before it.
    container->addCommand(points);

    core::selection()->setSelectionMode(LayerComponent);
    select({vector});
    EXPECT_TRUE(points->isEnabled()) << "layer mode";
    select({});
    EXPECT_FALSE(points->isEnabled());

    core::selection()->setSelectionMode(PointComponent);
    select({vector});
    EXPECT_FALSE(points->isEnabled()) << "point mode without points";

    GraphicMask mask(PointComponent);
    mask.maskMode = GraphicMask::CustomMask;
    mask.appendMask(ComponentMask(std::vector<unsigned int> {0}));
    // Component selections are stored for the content node, not for the layer that renders it. The
    // mask here holds the single point index 0.
    core::selection()->storeComponentSelection(content, mask);
    select({});
    // Clearing and selecting again gives the manager a selection change to evaluate now that the
    // mask is stored.
    select({vector});
    EXPECT_TRUE(points->isEnabled()) << "point mode with a point selected";
    // The selection mode is application-wide, so it is put back for the tests that follow.
    core::selection()->setSelectionMode(LayerComponent);
}

TEST_F(Enabling, ExecutingByIdIgnoresTheStateAndUnknownIdsFail)
{
    RecordingCommand* graphCommand = commands[2];
    // No scene is open here, so mode 2 is off; this makes the run below proof that executing by id
    // skips the enabled state.
    ASSERT_FALSE(graphCommand->isEnabled());
    EXPECT_EQ(manager()->executeCommand("krel.test.mode.2", {{QStringLiteral("a"), 1}}), Command::Acted);
    ASSERT_EQ(graphCommand->contexts.size(), 1);
    EXPECT_EQ(graphCommand->contexts[0].arguments.value(QStringLiteral("a")).toInt(), 1);
    EXPECT_EQ(graphCommand->contexts[0].panel, nullptr);
    EXPECT_EQ(graphCommand->contexts[0].modifiers, Qt::NoModifier);
    EXPECT_EQ(manager()->executeCommand("krel.test.never_registered", {}), Command::Failed);
    // The plural lookup finds actions in any registered container, while the singular one looks
    // only in the root container and so returns null for this fixture's command.
    EXPECT_EQ(manager()->actionsForCommandId("krel.test.mode.2"),
              QVector<QAction*> {graphCommand->action()});
    EXPECT_EQ(manager()->actionForCommandId("krel.test.mode.2"), nullptr) << "only the root";
}

TEST_F(Enabling, OptionCommandsShareOneExclusiveGroupUntilDeregistered)
{
    CommandContainer options(nullptr, "krel.test.options");
    // Used before and after init, so it also shows that a command added to a running container
    // gets its group.
    auto option = [&options](const QByteArray& id) {
        auto* command = new RecordingCommand(&options, id);
        command->setType(Command::Option);
        command->setOptionGroup("krel.test.group");
        options.addCommand(command);
        return command;
    };
    RecordingCommand* a = option("krel.test.option.a");
    RecordingCommand* b = option("krel.test.option.b");
    options.init(manager());
    ASSERT_NE(a->action()->actionGroup(), nullptr);
    EXPECT_EQ(a->action()->actionGroup(), b->action()->actionGroup());
    EXPECT_TRUE(a->action()->actionGroup()->isExclusive());
    a->action()->setChecked(true);
    b->action()->setChecked(true);
    EXPECT_FALSE(a->action()->isChecked());

    // Removing one member is enough: a later command with the same group name lands in another
    // group than the one a is in.
    manager()->deregisterCommand(b);
    RecordingCommand* c = option("krel.test.option.c");
    EXPECT_NE(c->action()->actionGroup(), a->action()->actionGroup());
}

// Notes the sequence of every key event it gets.
class KeyWidget : public QWidget
{
public:
    KeyWidget() { setFocusPolicy(Qt::StrongFocus); }
    QList<QKeySequence> sequences;

protected:
    // QTest presses and releases the modifier keys around the key itself.
    void keyPressEvent(QKeyEvent* event) override
    {
        // Without this filter the extra modifier events would add entries, and the test could not
        // expect exactly two.
        if (event->key() == Qt::Key_A)
            sequences.append(CommandManager::sequenceFromKeyEvent(event));
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_A)
            sequences.append(CommandManager::sequenceFromKeyEvent(event));
    }
};

TEST_F(CommandTest, KeyEventsGiveTheirModifiersInOrderAndPressesTheirKey)
{
    KeyWidget* widget = show(new KeyWidget());
    widget->setFocus();
    QTest::keyPress(widget, Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier);
    QTest::keyRelease(widget, Qt::Key_A, Qt::ShiftModifier);
    ASSERT_EQ(widget->sequences.size(), 2);
    // The press was sent with Shift and Control, so all three parts are in the sequence. The
    // portable text below lists Ctrl first whatever the order of the sum.
    EXPECT_EQ(widget->sequences[0], QKeySequence(Qt::SHIFT + Qt::CTRL + Qt::Key_A));
    // A release yields only its modifiers, without the A, hence the text that ends in a plus sign.
    EXPECT_EQ(widget->sequences[1], QKeySequence(QStringLiteral("Shift+"), QKeySequence::NativeText));
    EXPECT_EQ(widget->sequences[0].toString(QKeySequence::PortableText), QStringLiteral("Ctrl+Shift+A"));
}

struct KeyCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    QKeySequence sequence;
    int key;
};

class KeyFromSequence : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(KeyFromSequence, MapsOneKeyWithoutModifiers)
{
    EXPECT_EQ(CommandManager::keyFromSequence(GetParam().sequence), GetParam().key);
}

// Zero means that the sequence has no single plain key: a modifier, a second key, an arrow, F13
// and Space all give it. The empty sequence is the exception and gives Key_Delete.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyFromSequence,
    ::testing::Values(KeyCase {"ctrl_a", QKeySequence(Qt::CTRL + Qt::Key_A), 0},
                      KeyCase {"a", QKeySequence(Qt::Key_A), Qt::Key_A},
                      KeyCase {"f7", QKeySequence(Qt::Key_F7), Qt::Key_F7},
                      KeyCase {"empty", QKeySequence(), Qt::Key_Delete},
                      KeyCase {"zero", QKeySequence(Qt::Key_0), Qt::Key_0},
                      KeyCase {"backslash", QKeySequence(Qt::Key_Backslash), Qt::Key_Backslash},
                      KeyCase {"two_keys", QKeySequence(Qt::Key_A, Qt::Key_B), 0},
                      KeyCase {"arrow", QKeySequence(Qt::Key_Left), 0},
                      KeyCase {"f13", QKeySequence(Qt::Key_F13), 0},
                      KeyCase {"space", QKeySequence(Qt::Key_Space), 0}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

} // namespace command_manager_test
} // namespace krel::test

namespace krel::test {
namespace command_manager_test {

// The second command takes the id of the first, so the container no longer finds the first by id.
// Deleting the container must still take both out of the manager's lists by mode.
TEST_F(CommandTest, AGoneContainerLeavesNoCommandRegisteredEvenADisplacedOne)
{
    auto* container = new CommandContainer(nullptr, "krel.test.gone");
    container->init(manager());
    auto* first = new RecordingCommand(container, "krel.test.same", Command::GraphActive);
    container->addCommand(first);
    container->addCommand(new RecordingCommand(container, "krel.test.same", Command::GraphActive));
    delete container;
    // Both are gone; switching their mode must not reach either.
    manager()->activeGraphChanged(nullptr, nullptr);
    // There is no value to check; the test passes if neither call touches a deleted command.
    manager()->projectClosed(nullptr);
    SUCCEED();
}

TEST_F(CommandTest, AnAccentChangeReloadsTheRootsCommands)
{
    auto* command = new RecordingCommand(manager()->rootContainer(), "krel.test.command.reloaded");
    // The text the command starts with is the reference: a reload must bring it back over the
    // changed one.
    const QString localised = command->action()->text();
    manager()->addCommand(command);
    command->action()->setText(QStringLiteral("changed"));
    // Another setting's key must not cause a reload, so the changed text stays.
    manager()->settingValueChanged("krel.settings.ui.other", QVariant());
    EXPECT_EQ(command->action()->text(), QStringLiteral("changed"));
    manager()->settingValueChanged("krel.settings.ui.color.accent", QVariant());
    EXPECT_EQ(command->action()->text(), localised);
    command->action()->setText(QStringLiteral("changed"));
    manager()->languageUpdated();
    EXPECT_EQ(command->action()->text(), localised);
    // The root container lives as long as the application, so the command is deleted here, and its
    // entry has to go with it.
    delete command;
    EXPECT_EQ(manager()->rootContainer()->findCommand("krel.test.command.reloaded"), nullptr);
}

} // namespace command_manager_test
} // namespace krel::test
