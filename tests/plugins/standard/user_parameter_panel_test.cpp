// The user-parameter window opened by its command: adding parameters of
// the offered types through the Add menu, choosing and removing rows, and
// a fresh window for every opening.

#include "studio/widgets/popup_menu_driver.h"
#include "studio/widgets/widget_fixture.h"

#include "plugins/standard/commands/graph/edit_user_parameters.h"
#include "plugins/standard/panels/user_parameter_panel.h"
#include "plugins/standard/plugin/krel_plugins.h"
#include "plugins/standard/plugin/registration_table.h"

#include "studio/commands/command.h"
#include "studio/graph/graph.h"
#include "studio/graph/user_parameter_model.h"
#include "studio/parameters/parameter.h"
#include "studio/parameters/parameter_factory.h"
#include "studio/plugins/plugin_factory.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>

#include <memory>

namespace krel::test {
using namespace krel::standard;
namespace user_parameter_panel_test {

// Drives the real window through simulated clicks and keys, then checks the graph, the window's
// model and its buttons. open() runs the command and finds the window it made, while
// addThroughMenu() and clickRow() act on that window. A test that needs a graph calls openGraph()
// before open(). The tests hold the window as a raw pointer and end by deleting it, so no window
// stays among the top-level widgets for the next test.
class UserParameters : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The KrelPlugins object is a temporary that is gone once this statement ends.
        // Registration has to come before open(), which asks the installed factory for the command
        // by its id.
        registerStandardRows(*std::make_unique<KrelPlugins>());
    }
    // Runs the command as its menu entry does and returns the new window.
    UserParameterPanel* open()
    {
        std::unique_ptr<Command> command(PluginFactory::installed()->createCommand(nullptr, EditUserParameters::IdType));
        EXPECT_NE(command, nullptr);
        // EXPECT_NE only records a failure and carries on, so this return keeps the null command
        // from being executed below.
        if (!command)
            return nullptr;
        // The windows that exist before the command runs are remembered, so the new one is told
        // apart by its pointer even if another panel is still open. With no new window the result
        // is null, which callers must check.
        const QList<UserParameterPanel*> before = windows();
        EXPECT_EQ(command->execute(CommandContext()), Command::Acted);
        for (UserParameterPanel* window : windows()) {
            if (!before.contains(window)) {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
                return window;
            }
        }
        return nullptr;
    }
    static QList<UserParameterPanel*> windows()
    {
        QList<UserParameterPanel*> found;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<UserParameterPanel*>(top))
                found.append(window);
        return found;
    }
    // Presses "Add" and answers its menu: records the offered texts and
    // picks the entry at `pick` with the keyboard (none for -1).
    QStringList addThroughMenu(UserParameterPanel* window, int pick)
    {
        QStringList offered;
        PopupMenuAnswer person;
        // The answer has to be armed before the click that opens the menu. The lambda refers to
        // locals of this method, so the menu must be answered before the method returns.
        person.arm([&](QMenu* menu) {
            for (QAction* action : menu->actions()) {
                offered << action->text();
                EXPECT_TRUE(action->shortcut().isEmpty());
            }
            if (pick < 0) {
                menu->close();
                return;
            }
            // The first Down lands on the first entry, so an entry takes pick + 1 presses: one for
            // pick 0, three for pick 2.
            for (int i = 0; i <= pick; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::mouseClick(window->addButton(), Qt::LeftButton);
        settle();
        return offered;
    }
    void clickRow(UserParameterPanel* window, int row)
    {
        QTreeView* list = window->list();
        // visualRect() answers in viewport coordinates, which is why the click goes to the
        // viewport and not to the list itself.
        const QRect rect = list->visualRect(window->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
};

TEST_F(UserParameters, WithoutAnActiveGraphTheWindowOffersNothingToAdd)
{
    UserParameterPanel* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("User Parameters"));
    EXPECT_FALSE(window->addButton()->isEnabled());
    EXPECT_FALSE(window->removeButton()->isEnabled());
    EXPECT_EQ(window->model()->rowCount(), 0);
    delete window;
}

TEST_F(UserParameters, AddedParametersGetTheNextIdsAndRemovingOneEmptiesTheEditor)
{
    openGraph({});
    Graph* graph = core().graph();
    ASSERT_NE(graph, nullptr);
    UserParameterPanel* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->node(), graph);
    // Fatal on purpose: a disabled button would open no menu for the steps below to answer.
    ASSERT_TRUE(window->addButton()->isEnabled());

    ParameterFactory* factory = ParameterFactory::current();
    QStringList expected;
    // The expected texts keep the factory's own order and leave out types without an editor; the
    // comparison below checks order and number as well as the names.
    for (DataType type : factory->dataTypes())
        if (factory->typeHasEditor(type))
            expected << ParameterFactory::nameForType(type);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(addThroughMenu(window, 0), expected);
    // Picks the same entry again, so two parameters of one type must exist side by side under
    // different ids.
    addThroughMenu(window, 0);
    ASSERT_EQ(graph->userParameterCount(), 2);
    EXPECT_EQ(graph->userParameterAtIndex(0)->id(), 1000u);
    EXPECT_EQ(graph->userParameterAtIndex(1)->id(), 1001u);
    EXPECT_EQ(window->model()->rowCount(), 2);
    // Dismissing the menu adds nothing.
    addThroughMenu(window, -1);
    EXPECT_EQ(graph->userParameterCount(), 2);

    // Row 1 is the parameter with id 1001, so after the removal the one left must be 1000.
    clickRow(window, 1);
    EXPECT_TRUE(window->removeButton()->isEnabled());
    EXPECT_FALSE(window->editorArea()->findChildren<QWidget*>().isEmpty()) << "the row's editor is shown";
    QTest::mouseClick(window->removeButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(graph->userParameterCount(), 1);
    EXPECT_EQ(graph->userParameterAtIndex(0)->id(), 1000u);
    EXPECT_FALSE(window->removeButton()->isEnabled());
    EXPECT_TRUE(window->editorArea()->findChildren<QWidget*>().isEmpty());
    delete window;
}

TEST_F(UserParameters, ClosingDeletesTheWindowAndTheCommandOpensAFreshOne)
{
    openGraph({});
    // QPointer turns null when its object is destroyed, so it can be checked after the close,
    // where a raw pointer would dangle.
    QPointer<UserParameterPanel> first = open();
    ASSERT_FALSE(first.isNull());
    first->close();
    settle();
    EXPECT_TRUE(first.isNull());
    UserParameterPanel* second = open();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->addButton()->isEnabled());
    // The graph going away while the window is open empties it.
    core().closeProject(false);
    settle();
    EXPECT_EQ(second->node(), nullptr);
    EXPECT_FALSE(second->addButton()->isEnabled());
    EXPECT_EQ(second->model()->rowCount(), 0);
    delete second;
}

} // namespace user_parameter_panel_test
} // namespace krel::test
