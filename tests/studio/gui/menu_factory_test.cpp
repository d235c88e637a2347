// Menus and tool bars from menu files: reading, merging, ordering and
// building, and the program's own menus as a person meets them.

#include "studio/widgets/widget_fixture.h"

#include "studio/commands/command.h"
#include "studio/commands/command_container.h"
#include "studio/commands/command_manager.h"
#include "studio/core/core.h"
#include "studio/core/localization.h"
#include "studio/gui/menu_factory.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/widgets/toolbar_spacer.h"
#include "studio/widgets/toolbar_swatch.h"
#include "support/log_capture.h"

#include <QAction>
#include <QFile>
#include <QJsonDocument>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace krel::test {

namespace menu_factory_test {

// Feeds small JSON menu documents to a MenuFactory, builds menus, menu bars and tool bars from
// them and compares what appears with what the documents ask for. The flow is the same in most
// tests: parse into the factory's table, look up a root by id or populate a widget from it, then
// read the result back through the ids and entries helpers. The second argument of parseMenuJson
// chooses between merging into the table and replacing it. Later tests add command containers,
// which decide the action a menu entry shares, and finally the application's own menus, driven
// with mouse and keyboard.
QJsonDocument json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text));
}

// Lists one level only, in stored order; children have to be asked for separately.
QStringList ids(const QVector<MenuItem>& items)
{
    QStringList list;
    for (const MenuItem& item : items)
        list << QString::fromLatin1(item.id);
    return list;
}

// What a built menu shows: texts, "-" for separators, "menu:" for submenus.
QStringList entries(const QWidget* target)
{
    QStringList list;
    // Separators are tested first and submenus second, so the plain text is taken just for what
    // remains. Titles keep their accelerator marks.
    for (QAction* action : target->actions()) {
        if (action->isSeparator())
            list << QStringLiteral("-");
        else if (action->menu())
            list << QStringLiteral("menu:") + action->menu()->title();
        else
            list << action->text();
    }
    return list;
}

// A command that counts its runs.
class CountingCommand : public Command
{
public:
    // The counter belongs to the test and has to outlive the command, since each run writes
    // through this pointer.
    CountingCommand(CommandContainer* container, const QByteArray& id, int* runs)
        : Command(container, id, Always), m_runs(runs)
    {
    }
    Result execute(const CommandContext&) const override
    {
        // Legal in a const method because the counter itself is not a member, only the pointer to
        // it.
        ++*m_runs;
        return Acted;
    }

private:
    int* m_runs;
};

// The first file gives root the children a and b, the second gives b and c. The second b is
// matched by id alone, though it calls itself a command, and c is appended, which makes a, b, c.
TEST(MenuFactory, TwoFilesMergeChildrenByIdInOrder)
{
    MenuFactory menus;
    ASSERT_TRUE(menus.parseMenuJson(json(R"({"menus":[{"type":"menubar","id":"root","items":[
        {"type":"menu","id":"a"},
        {"type":"menu","id":"b","items":[{"type":"placeholder","id":"x","text":"X"}]}]}]})"),
                                    true));
    ASSERT_TRUE(menus.parseMenuJson(json(R"({"menus":[{"type":"toolbar","id":"root","sort":"name","priority":4,"items":[
        {"type":"command","id":"b","text":"ignored","items":[{"type":"placeholder","id":"y","text":"Y"},
                                                             {"type":"placeholder","id":"x","text":"X2"}]},
        {"type":"menu","id":"c"}]}]})"),
                                    true));
    const MenuItem* root = menus.item("root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(ids(root->items), (QStringList{"a", "b", "c"}));
    // The first definition decides the kind and sort; the priority is taken
    // since the first had none.
    EXPECT_EQ(root->type, MenuItem::MenuBar);
    EXPECT_EQ(root->sort, MenuItem::NoSort);
    EXPECT_EQ(root->priority, 4);
    // Merging goes down a level by the same rule: b held x, the second file brings y and x, so y
    // is appended and x stays in front. Kind and text keep their first values, so b is still a
    // menu and x still reads "X", not "X2".
    const MenuItem& b = root->items.at(1);
    EXPECT_EQ(b.type, MenuItem::Menu);
    EXPECT_EQ(ids(b.items), (QStringList{"x", "y"}));
    EXPECT_EQ(b.items.at(0).text, QStringLiteral("X"));
}

// Ids are matched against what earlier parses stored, not within the array being read. The first
// file therefore leaves two items a, holding p1 and p2; the second file's a finds the first of
// them, which ends with p1 and p3 while the other keeps p2.
TEST(MenuFactory, EqualIdsInOneArrayStayTwoAndALaterDefinitionMergesIntoTheFirst)
{
    MenuFactory menus;
    menus.parseMenuJson(json(R"({"menus":[{"id":"root","items":[
        {"type":"menu","id":"a","items":[{"type":"placeholder","id":"p1"}]},
        {"type":"menu","id":"a","items":[{"type":"placeholder","id":"p2"}]}]}]})"),
                        true);
    menus.parseMenuJson(json(R"({"menus":[{"id":"root","items":[
        {"type":"menu","id":"a","items":[{"type":"placeholder","id":"p3"}]}]}]})"),
                        true);
    const MenuItem* root = menus.item("root");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->items.size(), 2);
    EXPECT_EQ(ids(root->items.at(0).items), (QStringList{"p1", "p3"}));
    EXPECT_EQ(ids(root->items.at(1).items), (QStringList{"p2"}));
}

// A divider without an id has nothing to be matched by, so the second read appends it behind
// "Two", while "one" and "two" are found again and stay where they are.
TEST(MenuFactory, AnIdLessDividerDoublesOnASecondReadWhileIdsStaySingle)
{
    const QJsonDocument file = json(R"({"menus":[{"type":"menu","id":"root","items":[
        {"type":"placeholder","id":"one","text":"One"},{"type":"divider"},
        {"type":"placeholder","id":"two","text":"Two"}]}]})");
    MenuFactory menus;
    menus.parseMenuJson(file, true);
    menus.parseMenuJson(file, true);
    QMenu menu;
    menus.populateMenu(&menu, "root", nullptr);
    EXPECT_EQ(entries(&menu), (QStringList{"One", "-", "Two", "-"}));
}

// Higher priorities come first, and an item that names no priority counts as 0 and so lands last.
TEST(MenuFactory, PrioritiesFiveZeroTenBuildTenFiveZero)
{
    MenuFactory menus;
    menus.parseMenuJson(json(R"({"menus":[{"type":"menu","id":"root","sort":"priority","items":[
        {"type":"placeholder","id":"five","text":"5","priority":5},
        {"type":"placeholder","id":"zero","text":"0"},
        {"type":"placeholder","id":"ten","text":"10","priority":10}]}]})"),
                        false);
    QMenu menu;
    menus.populateMenu(&menu, "root", nullptr);
    EXPECT_EQ(entries(&menu), (QStringList{"10", "5", "0"}));
    // The table keeps the stored order; only the build sorts.
    EXPECT_EQ(ids(menus.item("root")->items), (QStringList{"five", "zero", "ten"}));
}

TEST(MenuFactory, SortByNameUsesTheTranslatedTitles)
{
    MenuFactory menus;
    // Capital B has a lower character code (66) than a (97), so it leads; an order that ignored
    // case would give a, B, z.
    menus.parseMenuJson(json(R"({"menus":[{"type":"menubar","id":"root","sort":"name","items":[
        {"type":"menu","id":"krel.test.menus.z"},{"type":"menu","id":"krel.test.menus.B"},
        {"type":"menu","id":"krel.test.menus.a"}]}]})"),
                        false);
    QMenuBar bar;
    menus.populateMenuBar(&bar, "root", nullptr);
    // Untranslated ids are their own titles; plain case-sensitive order.
    EXPECT_EQ(entries(&bar), (QStringList{"menu:krel.test.menus.B", "menu:krel.test.menus.a",
                                          "menu:krel.test.menus.z"}));
}

// One document with an entry its target cannot hold, the message expected in the log, and the
// entries that must still be built.
struct UnsupportedCase {
    const char* document;
    int target; // 0 menu bar, 1 menu, 2 tool bar
    // Compared letter for letter with the logged text. The number at the end varies with the
    // item's type: 2 for a menu, 10 for a spacer, 7 for a stretch, and -1 for a type that was not
    // recognised.
    const char* message;
    QStringList built;
};

class MenuFactoryUnsupported : public ::testing::TestWithParam<UnsupportedCase>
{
};

TEST_P(MenuFactoryUnsupported, IsReportedAndSkippedWhileTheRestIsBuilt)
{
    const UnsupportedCase& c = GetParam();
    MenuFactory menus;
    ASSERT_TRUE(menus.parseMenuJson(json(c.document), false));
    // Started after parsing, so a matching message can come only from building the widget.
    LogCapture log;
    QMenuBar bar;
    QMenu menu;
    QToolBar tools;
    // The entries helper needs no more than the widget's actions, so one base pointer serves all
    // three targets.
    QWidget* target = nullptr;
    if (c.target == 0) {
        menus.populateMenuBar(&bar, "root", nullptr);
        target = &bar;
    } else if (c.target == 1) {
        menus.populateMenu(&menu, "root", nullptr);
        target = &menu;
    } else {
        menus.populateToolBar(&tools, "root", nullptr);
        target = &tools;
    }
    EXPECT_TRUE(log.contains(QString::fromLatin1(c.message))) << log.messages().join('|').toStdString();
    EXPECT_EQ(entries(target), c.built);
}

// In each document the unsupported item stands before the placeholder "After", so a build that
// gave up at the first bad item would leave the list empty. The last case writes "Divider" with a
// capital: type names are matched by case, so it is no divider.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MenuFactoryUnsupported,
    ::testing::Values(
        UnsupportedCase{R"({"menus":[{"type":"toolbar","id":"root","items":[
            {"type":"menu","id":"m"},{"type":"placeholder","text":"After"}]}]})",
                        2, "unsuported in toolbar: 2", {"After"}},
        UnsupportedCase{R"({"menus":[{"type":"menu","id":"root","items":[
            {"type":"spacer","amount":4},{"type":"placeholder","text":"After"}]}]})",
                        1, "unsuported in menu: 10", {"After"}},
        UnsupportedCase{R"({"menus":[{"type":"menubar","id":"root","items":[
            {"type":"stretch"},{"type":"placeholder","text":"After"}]}]})",
                        0, "unsuported in menubar: 7", {"After"}},
        UnsupportedCase{R"({"menus":[{"type":"menu","id":"root","items":[
            {"type":"toolbar","id":"t"},{"type":"placeholder","text":"After"}]}]})",
                        1, "unsuported in menu: 1", {"After"}},
        UnsupportedCase{R"({"menus":[{"type":"toolbar","id":"root","items":[
            {"type":"Divider"},{"type":"placeholder","text":"After"}]}]})",
                        2, "unsuported in toolbar: -1", {"After"}}));

TEST(MenuFactory, DocumentsThatAreNotObjectsOrHaveNoMenus)
{
    MenuFactory menus;
    // This entry shows whether a later call touched the table: it has to survive the refused
    // documents and those without "menus", and vanish when an empty "menus" replaces everything.
    ASSERT_TRUE(menus.parseMenuJson(json(R"({"menus":[{"id":"kept","items":[{"type":"divider"}]}]})"), false));
    {
        LogCapture log;
        // The top level is an array here, and the object inside it is not searched for menus.
        EXPECT_FALSE(menus.parseMenuJson(json(R"([{"menus":[]}])"), false));
        EXPECT_TRUE(log.contains(QStringLiteral("Json is not formatted properly.")));
        EXPECT_FALSE(menus.parseMenuJson(QJsonDocument(), false));
    }
    // No "menus": true and nothing changes, even without merging.
    EXPECT_TRUE(menus.parseMenuJson(json("{}"), false));
    // The key is "menu", not "menus", so the document counts as having none and "other" is not
    // stored.
    EXPECT_TRUE(menus.parseMenuJson(json(R"({"menu":[{"id":"other"}]})"), false));
    EXPECT_NE(menus.item("kept"), nullptr);
    // "menus" without merging empties the table, even when empty itself.
    EXPECT_TRUE(menus.parseMenuJson(json(R"({"menus":[]})"), false));
    EXPECT_EQ(menus.item("kept"), nullptr);
    EXPECT_TRUE(menus.rootIds().isEmpty());
}

TEST(MenuFactory, ValuesOfTheWrongTypeReadAsEmptyOrZero)
{
    MenuFactory menus;
    // Nothing is converted. The number 7 is no text, 2.5 is no whole number, 1e300 does not fit,
    // and the string "9" is no amount, so they read as empty or 0. An unknown sort means no sort.
    menus.parseMenuJson(json(R"({"menus":[{"id":"root","items":[
        {"type":"placeholder","id":"a","text":7,"priority":2.5},
        {"type":3,"id":["x"],"priority":1e300,"amount":"9"},
        {"type":"spacer","amount":12,"sort":"size"},
        {"type":"spacer"},
        5, "text", null]},
        "not an object"]})"),
                        false);
    const MenuItem* root = menus.item("root");
    ASSERT_NE(root, nullptr);
    // Seven elements were given; the number, the string and the null are dropped inside an item
    // list, which leaves four.
    ASSERT_EQ(root->items.size(), 4);
    EXPECT_EQ(root->items.at(0).text, QString());
    EXPECT_EQ(root->items.at(0).priority, 0);
    EXPECT_EQ(root->items.at(1).type, MenuItem::NoType);
    EXPECT_EQ(root->items.at(1).id, QByteArray());
    EXPECT_EQ(root->items.at(1).priority, 0);
    EXPECT_EQ(root->items.at(1).amount, 0);
    EXPECT_EQ(root->items.at(2).amount, 12);
    EXPECT_EQ(root->items.at(2).sort, MenuItem::NoSort);
    // A spacer that gives no amount gets the default, unlike the item above whose amount had the
    // wrong type and became 0.
    EXPECT_EQ(root->items.at(3).amount, MenuItem::DefaultSpacerAmount);
    // The element that is not an object is stored under the empty id.
    EXPECT_NE(menus.item(QByteArray()), nullptr);
}

class MenuFactoryWidgets : public WidgetTest
{
};

TEST_F(MenuFactoryWidgets, ToolBarWidgetsAndSpacersFollowTheBarsDirection)
{
    MenuFactory menus;
    menus.parseMenuJson(json(R"({"menus":[{"type":"toolbar","id":"root","items":[
        {"type":"spacer","amount":17},{"type":"fillswatch"},{"type":"strokeswatch"},{"type":"stretch"},
        {"type":"divider"},{"type":"placeholder","text":"P"}]}]})"),
                        false);
    auto* bar = show(new QToolBar(), QSize(400, 40));
    menus.populateToolBar(bar, "root", nullptr);
    const QList<QAction*> actions = bar->actions();
    // The six items give one action each, in file order, so the positions used below match the
    // document.
    ASSERT_EQ(actions.size(), 6);
    auto* spacer = qobject_cast<ToolbarSpacer*>(bar->widgetForAction(actions.at(0)));
    ASSERT_NE(spacer, nullptr);
    // The amount is the length along the bar, with 1 across it.
    EXPECT_EQ(spacer->sizeHint(), QSize(17, 1));
    auto* fill = qobject_cast<ToolbarSwatch*>(bar->widgetForAction(actions.at(1)));
    auto* stroke = qobject_cast<ToolbarSwatch*>(bar->widgetForAction(actions.at(2)));
    ASSERT_TRUE(fill && stroke);
    EXPECT_EQ(fill->mode(), ToolbarSwatch::Fill);
    EXPECT_EQ(stroke->mode(), ToolbarSwatch::Stroke);
    QWidget* stretch = bar->widgetForAction(actions.at(3));
    ASSERT_NE(stretch, nullptr);
    // The stretch is a plain widget that takes up free width through its size policy, so the
    // policy is what there is to check.
    EXPECT_EQ(stretch->sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
    EXPECT_EQ(stretch->sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
    EXPECT_TRUE(actions.at(4)->isSeparator());
    EXPECT_EQ(actions.at(5)->text(), QStringLiteral("P"));
    // The bar is turned after it was built, so the spacer has to follow the change: 17 by 1
    // becomes 1 by 17.
    bar->setOrientation(Qt::Vertical);
    EXPECT_EQ(spacer->sizeHint(), QSize(1, 17));
}

TEST_F(MenuFactoryWidgets, CommandsShareOneActionPerContainerAndUnmadeOnesLeaveNoGap)
{
    int runs = 0;
    // Registers a way to make the command, not a command; each container that needs the id gets an
    // instance of its own, and all of them count into the same variable.
    PluginFactory::installed()->registerPluginCommand("krel.test.menus.counted", [&runs](CommandContainer* container) {
        return new CountingCommand(container, "krel.test.menus.counted", &runs);
    });
    // A factory that returns null stands for a command that cannot be made.
    PluginFactory::installed()->registerPluginCommand("krel.test.menus.unmade",
                                            [](CommandContainer*) -> Command* { return nullptr; });
    MenuFactory menus;
    menus.parseMenuJson(json(R"({"menus":[{"type":"menu","id":"root","items":[
        {"type":"command","id":"krel.test.menus.counted"},
        {"type":"command","id":"krel.test.menus.unmade"},
        {"type":"menu","id":"sub","items":[{"type":"command","id":"krel.test.menus.counted"},
            {"type":"menu","id":"subsub","items":[{"type":"command","id":"krel.test.menus.counted"}]}]},
        {"type":"tool","id":"krel.test.menus.no_such_tool"},
        {"type":"placeholder","text":"End"}]}]})"),
                        false);
    // Declared before both menus, so it is destroyed after them.
    QWidget owner;
    auto* container = new CommandContainer(&owner, "krel.test.menus.container");
    QMenu first;
    QMenu second;
    menus.populateMenu(&first, "root", container);
    menus.populateMenu(&second, "root", container);
    // Of the five items, the command that could not be made and the unknown tool add nothing,
    // which leaves the counted command, the submenu and "End" at positions 0, 1 and 2.
    ASSERT_EQ(first.actions().size(), 3);
    // Pointers are compared, not texts: both menus hold the very same action, so a change of its
    // state shows in both.
    EXPECT_EQ(first.actions().at(0), second.actions().at(0));
    EXPECT_EQ(first.actions().at(0), container->actionForCommandId("krel.test.menus.counted"));
    EXPECT_EQ(first.actions().at(2)->text(), QStringLiteral("End"));

    // The first submenu level resolves in the given container; deeper
    // levels in the root container.
    QMenu* sub = first.actions().at(1)->menu();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->actions().at(0), first.actions().at(0));
    QMenu* subsub = sub->actions().at(1)->menu();
    ASSERT_NE(subsub, nullptr);
    QAction* rootAction = core::commands()->rootContainer()->actionForCommandId("krel.test.menus.counted");
    ASSERT_NE(rootAction, nullptr);
    EXPECT_EQ(subsub->actions().at(0), rootAction);
    // The container is part of a command's identity, so the same id gives another action in the
    // root container.
    EXPECT_NE(rootAction, first.actions().at(0));

    first.actions().at(0)->trigger();
    // The action sits in several menus, yet one trigger must run the command once.
    EXPECT_EQ(runs, 1);
}

// The program's own menu file, as the application loaded it.
class ProgramMenus : public WidgetTest
{
protected:
    // This is the table the application itself uses, so the tests build from it but parse nothing
    // into it.
    MenuFactory* menus() { return core().gui()->menus(); }

    QMenu* fileMenu(QMenuBar* bar)
    {
        // Compares a copy of the text with the accelerator mark taken out, so the label itself is
        // unchanged. Gives null when no menu has that title, which callers have to check.
        for (QAction* action : bar->actions())
            if (action->menu() && action->text().remove('&') == QStringLiteral("File"))
                return action->menu();
        return nullptr;
    }
};

TEST_F(ProgramMenus, MenuBarOrderTextsAcceleratorsAndStandardShortcuts)
{
    QMenuBar bar;
    QWidget owner;
    // A container of its own keeps these entries apart from the actions of the application's
    // windows.
    menus()->populateMenuBar(&bar, "krel.core.menus.root", new CommandContainer(&owner, "krel.test.menus.bar"));
    QStringList titles;
    for (QAction* action : bar.actions()) {
        ASSERT_NE(action->menu(), nullptr);
        // Every title carries an accelerator.
        EXPECT_TRUE(action->text().contains('&')) << action->text().toStdString();
        titles << action->text().remove('&');
    }
    // The accelerator marks are gone from the collected titles, so moving one to another letter
    // does not break this comparison.
    EXPECT_EQ(titles, (QStringList{"File", "Edit", "Create", "Layer", "Select", "Window", "Help"}));

    // Entries carry the platform's standard shortcuts and texts of their own.
    struct Standard {
        const char* id;
        QKeySequence::StandardKey key;
    };
    const Standard standards[] = {
        {"krel.plugin.command.project.new_project", QKeySequence::New},
        {"krel.plugin.command.project.load_project", QKeySequence::Open},
        {"krel.plugin.command.project.save_project", QKeySequence::Save},
        {"krel.plugin.command.project.save_project_as", QKeySequence::SaveAs},
        {"krel.plugin.command.quit_application", QKeySequence::Quit},
        {"krel.plugin.command.undo.do_undo", QKeySequence::Undo},
        {"krel.plugin.command.undo.do_redo", QKeySequence::Redo},
    };
    for (const Standard& standard : standards) {
        const QList<QKeySequence> shortcuts = krel::core::localization()->shortcutsForId(standard.id);
        // A platform can bind several key sequences to one standard key; one of them among the
        // command's shortcuts is enough.
        bool found = false;
        for (const QKeySequence& binding : QKeySequence::keyBindings(standard.key))
            found = found || shortcuts.contains(binding);
        // Platforms without a binding for a key (Save As, Quit on some
        // desktops) take the common one.
        if (QKeySequence::keyBindings(standard.key).isEmpty())
            found = !shortcuts.isEmpty();
        EXPECT_TRUE(found) << standard.id;
        const QByteArray title = QByteArray(standard.id) + ".title";
        // An id without a translation comes back unchanged, so a result that differs from the id
        // proves that a title exists.
        EXPECT_NE(translateString(title), QString::fromLatin1(title));
    }

    // Each command id of the menu bar has a title.
    std::function<void(const MenuItem&)> walk = [&](const MenuItem& item) {
        for (const MenuItem& child : item.items) {
            if (child.type == MenuItem::Command) {
                EXPECT_NE(translateString(child.id + ".title"), QString::fromLatin1(child.id + ".title"))
                    << child.id.constData();
            }
            if (child.type == MenuItem::Menu) {
                EXPECT_NE(translateString(child.id), QString::fromLatin1(child.id)) << child.id.constData();
            }
            walk(child);
        }
    };
    // Checked first because the next line dereferences the result.
    ASSERT_NE(menus()->item("krel.core.menus.root"), nullptr);
    walk(*menus()->item("krel.core.menus.root"));
}

TEST_F(ProgramMenus, RootToolBarButtonsHaveToolTips)
{
    ASSERT_NE(menus()->item("krel.core.toolbars.root"), nullptr);
    QWidget owner;
    auto* bar = show(new QToolBar(), QSize(600, 40));
    menus()->populateToolBar(bar, "krel.core.toolbars.root", new CommandContainer(&owner, "krel.test.menus.tools"));
    int buttons = 0;
    for (QAction* action : bar->actions()) {
        // Spacers, swatches and separators are not tool buttons, so the cast gives null for them
        // and they are passed over.
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action))) {
            ++buttons;
            EXPECT_FALSE(button->toolTip().isEmpty());
            // An action without a tool tip of its own shows its text instead, so equal strings
            // would mean that none was set.
            EXPECT_NE(button->toolTip(), button->text()) << button->text().toStdString();
        }
    }
    // Without a lower bound the loop would also pass on a bar that holds no buttons.
    EXPECT_GE(buttons, 5);
}

TEST_F(ProgramMenus, ClickingFileOpensItsMenuAndAnEntryAndItsShortcutRunTheCommand)
{
    const QByteArray id = "krel.plugin.command.project.new_project";
    int runs = 0;
    // Takes the place of the program's own command under this id, so the clicks below only count
    // and start no new project. The id is captured by copy because the factory is kept after this
    // call.
    PluginFactory::installed()->registerPluginCommand(id, [&runs, id](CommandContainer* container) {
        return new CountingCommand(container, id, &runs);
    });
    // A command made earlier under the id gives way to the test's.
    CommandContainer* root = core::commands()->rootContainer();
    // Has to happen before the bar is populated: a command that already exists would be found
    // again and the counting one never made. Deleting null is harmless when there is none.
    delete root->findCommand(id);

    auto* bar = show(new QMenuBar(), QSize(700, 30));
    // Without a container the entries are the root container's actions, which is why the lookup of
    // the entry below asks that one.
    menus()->populateMenuBar(bar, "krel.core.menus.root", nullptr);
    QMenu* file = fileMenu(bar);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(bar->actions().first()->menu(), file);

    // Action geometry is in the bar's own coordinates; the cursor needs screen coordinates, the
    // simulated click local ones.
    const QPoint title = bar->actionGeometry(bar->actions().first()).center();
    QCursor::setPos(bar->mapToGlobal(title));
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, title);
    // The menu may take some turns of the event loop to appear, and the click on its entry needs
    // it to be open.
    ASSERT_TRUE(spinUntil([&] { return file->isVisible(); }, 3000));

    // Shortcuts stand beside the entries.
    QAction* entry = root->actionForCommandId(id);
    ASSERT_NE(entry, nullptr);
    // Proves that the action checked and clicked below is the one in the opened menu.
    EXPECT_TRUE(file->actions().contains(entry));
    EXPECT_EQ(entry->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    int withShortcuts = 0;
    for (QAction* action : file->actions())
        withShortcuts += action->shortcut().isEmpty() ? 0 : 1;
    EXPECT_GE(withShortcuts, 5);

    const QPoint at = file->actionGeometry(entry).center();
    QTest::mouseMove(file, at);
    QTest::mouseClick(file, Qt::LeftButton, Qt::NoModifier, at);
    settle();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(file->isVisible());

    // Typing the shortcut into the main window runs it again.
    QWidget* main = core().gui()->windowAtIndex(0);
    ASSERT_NE(main, nullptr);
    // The key goes to the application's first window, not to the test's menu bar, so the second
    // run shows that the shortcut works there as well.
    QTest::keyClick(main, Qt::Key_N, Qt::ControlModifier);
    settle();
    EXPECT_EQ(runs, 2);
    // The command points to the local counter and must be gone before this function returns.
    delete root->findCommand(id);
}

} // namespace menu_factory_test

} // namespace krel::test
