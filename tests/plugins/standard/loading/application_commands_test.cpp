// The standard module's application commands chosen from the program's
// menus as a person chooses them, the panels its create-panel commands
// open, and help links followed with no help panel open.

#include "studio/commands/command_container.h"
#include "studio/commands/command_manager.h"
#include "studio/core/auto_updater.h"
#include "studio/core/core.h"
#include "studio/core/help_manager.h"
#include "studio/document/project.h"
#include "studio/document/selection_manager.h"
#include "studio/gui/about_window.h"
#include "studio/gui/main_window.h"
#include "studio/gui/panel.h"
#include "studio/gui/quick_start_widget.h"
#include "studio/plugins/iplugin.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/widgets/widget_fixture.h"
#include "support/event_loop.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>

#include <memory>

namespace krel::test {
namespace application_commands_test {

template <class T>
QList<T*> visibleTopLevels()
{
    // Hidden widgets are skipped, so a window that was closed but not yet deleted is not counted.
    QList<T*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w))
            if (t->isVisible())
                found.append(t);
    return found;
}

// The panels of a class the module defines, wherever they are; the class
// is known here by name only, as the module is loaded, not linked.
QList<Panel*> panelsOfClass(const char* className)
{
    QList<Panel*> found;
    // The search covers what lies below each top-level widget. A window that has a parent is
    // reached twice, once through that parent and once by itself, so the contains check keeps its
    // panels from being listed twice.
    for (QWidget* top : QApplication::topLevelWidgets())
        for (Panel* panel : top->findChildren<Panel*>())
            if (panel->inherits(className) && !found.contains(panel))
                found.append(panel);
    return found;
}

// Commands are run by clicks and not by triggering their actions: entry finds the action,
// openMenuWith opens the menu that lists it, and choose clicks it there. Tests hand the windows
// they open to closeLater at once, so that a failed assertion further on still leaves nothing open
// for the next test.
class ApplicationCommands : public WidgetTest
{
protected:
    void TearDown() override
    {
        for (QPointer<QWidget>& w : m_close)
            if (w)
                w->close();
        // Windows that delete themselves on close do so through the event loop, so it runs before
        // the second loop deletes what remains. By then their pointers are null, and deleting null
        // does nothing.
        settle();
        for (QPointer<QWidget>& w : m_close)
            delete w.data();
        m_close.clear();
        // The base class goes last, after the windows opened by the test are gone.
        WidgetTest::TearDown();
    }

    QAction* entry(const char* commandId)
    {
        CommandContainer* root = core::commands()->rootContainer();
        // Null when there is no root container. openMenuWith accepts a null action, so callers may
        // pass this result on unchecked.
        return root ? root->actionForCommandId(commandId) : nullptr;
    }

    // The program's menu that lists the command, opened by a click on its
    // title in the menu bar.
    QMenu* openMenuWith(QAction* action)
    {
        QMenuBar* bar = core().gui()->menubar();
        if (!bar || !action)
            return nullptr;
        // Only the entries directly in each title's menu are searched. A command listed solely in
        // a submenu is not found and gives null.
        for (QAction* title : bar->actions()) {
            QMenu* menu = title->menu();
            if (!menu || !menu->actions().contains(action))
                continue;
            const QPoint at = bar->actionGeometry(title).center();
            // The simulated click does not move the real cursor, so the cursor is placed
            // separately to agree with it.
            QCursor::setPos(bar->mapToGlobal(at));
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, at);
            // A menu that does not show within three seconds gives null, the same answer as for a
            // command that no menu lists.
            return spinUntil([menu] { return menu->isVisible(); }, 3000) ? menu : nullptr;
        }
        return nullptr;
    }

    // Opens the menu holding the command and clicks its entry.
    bool choose(const char* commandId)
    {
        QAction* action = entry(commandId);
        QMenu* menu = openMenuWith(action);
        if (!menu)
            return false;
        // The entry's rectangle is read after the menu is shown, when its layout is settled.
        const QPoint at = menu->actionGeometry(action).center();
        // The pointer moves onto the entry before the press, as a hand would do it, so that the
        // menu can make the entry active.
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
        settle();
        // True says only that the entry was clicked and the menu went away. Whether the command
        // did its work is for each test to check.
        return !menu->isVisible();
    }

    // Closed (and deleted, if still there) after the test.
    void closeLater(QWidget* w) { m_close.append(w); }

private:
    // Guarded pointers turn null when a widget is destroyed, so a window that a test has already
    // closed is not touched again in TearDown.
    QList<QPointer<QWidget>> m_close;
};

TEST_F(ApplicationCommands, AreEnabledWithNoProjectAndNoSelection)
{
    // These assertions set the scene: without them an enabled command could owe its state to a
    // project or selection left from before.
    ASSERT_EQ(Project::current(), nullptr);
    ASSERT_TRUE(core::selection()->currentNodeSelection().isEmpty());
    ASSERT_EQ(core::selection()->firstNode(), nullptr);
    ASSERT_TRUE(core().gui()->menubar()->isEnabled());
    for (const char* id : {"krel.plugin.command.about", "krel.plugin.command.show_quickstart",
                           "krel.plugin.command.update_application"}) {
        QAction* action = entry(id);
        ASSERT_NE(action, nullptr) << id;
        EXPECT_TRUE(action->isEnabled()) << id;
        QMenu* menu = openMenuWith(action);
        EXPECT_NE(menu, nullptr) << id << " has an entry in the menu bar";
        // The menu is closed before the next turn, since an open popup would receive the next
        // click in the menu bar.
        if (menu)
            menu->close();
        settle();
    }
}

TEST_F(ApplicationCommands, AboutTwiceOpensTwoIndependentWindows)
{
    // Windows already open are remembered and left out below, so only those opened by the two
    // clicks are counted.
    const QList<AboutWindow*> before = visibleTopLevels<AboutWindow>();
    ASSERT_TRUE(choose("krel.plugin.command.about"));
    ASSERT_TRUE(choose("krel.plugin.command.about"));
    QList<AboutWindow*> opened;
    for (AboutWindow* w : visibleTopLevels<AboutWindow>())
        if (!before.contains(w))
            opened.append(w);
    ASSERT_EQ(opened.size(), 2);
    for (AboutWindow* w : opened) {
        closeLater(w);
        EXPECT_EQ(w->parentWidget(), nullptr);
        EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    }

    // Closing one leaves the other open; each deletes itself.
    QPointer<AboutWindow> first = opened.at(0);
    QPointer<AboutWindow> second = opened.at(1);
    first->close();
    settle();
    EXPECT_TRUE(first.isNull());
    // This one is an assertion because the next line uses the pointer.
    ASSERT_FALSE(second.isNull());
    EXPECT_TRUE(second->isVisible());
    second->close();
    settle();
    EXPECT_TRUE(second.isNull());
}

TEST_F(ApplicationCommands, QuickStartShowsTheWalkthrough)
{
    // None may be open beforehand, so that the single one found afterwards is known to come from
    // the command.
    ASSERT_TRUE(visibleTopLevels<QuickStartWidget>().isEmpty());
    ASSERT_TRUE(choose("krel.plugin.command.show_quickstart"));
    const QList<QuickStartWidget*> shown = visibleTopLevels<QuickStartWidget>();
    ASSERT_EQ(shown.size(), 1);
    QPointer<QuickStartWidget> walkthrough = shown.first();
    closeLater(walkthrough);
    EXPECT_GT(walkthrough->stepCount(), 0);
    EXPECT_EQ(walkthrough->currentStep(), 0);
    EXPECT_FALSE(walkthrough->browser()->toPlainText().isEmpty());

    // Escape ends it, and it goes.
    QTest::keyClick(walkthrough.data(), Qt::Key_Escape);
    settle();
    // The result is ignored here because the expectation below gives the verdict. The wait only
    // allows time for the deletion.
    spinUntil([&] { return walkthrough.isNull(); }, 3000);
    EXPECT_TRUE(walkthrough.isNull());
}

// The check asks the updater once and answers in a window, as the update
// framework would: this build has no update service, and says so.
TEST_F(ApplicationCommands, UpdateAsksTheUpdaterOnceAndAnswersInAWindow)
{
    // The counters are static and keep counting across tests, so only their growth is compared:
    // one more check by the user and no more in the background.
    const int before = SparkleAutoUpdater::userCheckCount();
    const int backgroundBefore = SparkleAutoUpdater::backgroundCheckCount();
    // The answer is modal: the watcher reads it and closes it once it shows.
    QString answer;
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                answer = box->text();
                box->accept();
                watcher.stop();
            }
    });
    // The watcher must run before the command is chosen. A modal box can keep that call from
    // returning, but its event loop still serves the timer, which reads the text and accepts the
    // box.
    watcher.start();
    ASSERT_TRUE(choose("krel.plugin.command.update_application"));
    EXPECT_TRUE(spinUntil([&] { return !answer.isEmpty(); }, 3000)) << "no answer was shown";
    watcher.stop();
    EXPECT_TRUE(answer.contains(QStringLiteral("cannot check for updates"))) << answer.toStdString();
    EXPECT_EQ(SparkleAutoUpdater::userCheckCount(), before + 1);
    EXPECT_EQ(SparkleAutoUpdater::backgroundCheckCount(), backgroundBefore);
}

TEST_F(ApplicationCommands, StatusDocksIntoTheMainWindow)
{
    const unsigned int windows = core().gui()->windowCount();
    // A status panel may be docked already, so the new one is found by comparing the panels before
    // and after.
    const QList<Panel*> before = panelsOfClass("krel::standard::StatusPanel");
    ASSERT_TRUE(choose("krel.plugin.command.create_status"));
    QList<Panel*> added;
    for (Panel* panel : panelsOfClass("krel::standard::StatusPanel"))
        if (!before.contains(panel))
            added.append(panel);
    ASSERT_EQ(added.size(), 1);
    Panel* status = added.first();
    EXPECT_EQ(status->id(), QByteArray("krel.panel.status"));
    EXPECT_EQ(status->window(), static_cast<QWidget*>(core().gui()->windowAtIndex(0)));
    EXPECT_EQ(core().gui()->windowCount(), windows) << "docked, not in a window of its own";
    auto* dock = qobject_cast<QDockWidget*>(status->parentWidget());
    // The dock need not be the direct parent, so the search climbs until it meets one or runs out
    // of parents.
    for (QWidget* w = status->parentWidget(); w && !dock; w = w->parentWidget())
        dock = qobject_cast<QDockWidget*>(w);
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(dock->isVisible());
    closeLater(dock);
}

TEST_F(ApplicationCommands, UndoPanelOpensInANewWindowOfItsOwnSize)
{
    // A panel made directly from the factory shows the size it has by default. It is destroyed
    // before the command runs, so only the command's own panel is measured.
    std::unique_ptr<Panel> sample(PluginFactory::installed()->createPanel("krel.panel.undo"));
    ASSERT_NE(sample, nullptr);
    const QSize own = sample->size();
    sample.reset();

    const unsigned int windows = core().gui()->windowCount();
    ASSERT_TRUE(choose("krel.plugin.command.create_undo_panel"));
    ASSERT_EQ(core().gui()->windowCount(), windows + 1);
    // Indexes start at 0, so the old count is the index of the newest window: with one window
    // before, the new one is at index 1.
    Window* window = core().gui()->windowAtIndex(windows);
    ASSERT_NE(window, nullptr);
    closeLater(window);
    EXPECT_TRUE(window->isVisible());
    const QList<Panel*> panels = window->findChildren<Panel*>();
    ASSERT_EQ(panels.size(), 1);
    EXPECT_TRUE(panels.first()->inherits("krel::standard::UndoPanel"));
    EXPECT_EQ(panels.first()->id(), QByteArray("krel.panel.undo"));
    // The window takes the panel's size as it stands once docked in it:
    // its default size less the dock's frame, not a share of the screen.
    EXPECT_NEAR(window->width(), own.width(), 16);
    EXPECT_NEAR(window->height(), own.height(), 16);
    EXPECT_LE(window->width(), own.width());
    EXPECT_LE(window->height(), own.height());
}

TEST_F(ApplicationCommands, SettingsOpenInAWindowShowingTheGeneralPage)
{
    const unsigned int windows = core().gui()->windowCount();
    ASSERT_TRUE(choose("krel.plugin.command.create_settings_editor"));
    ASSERT_EQ(core().gui()->windowCount(), windows + 1);
    Window* window = core().gui()->windowAtIndex(windows);
    ASSERT_NE(window, nullptr);
    closeLater(window);
    EXPECT_TRUE(window->isVisible());
    const QList<Panel*> panels = window->findChildren<Panel*>();
    ASSERT_EQ(panels.size(), 1);
    EXPECT_TRUE(panels.first()->inherits("krel::standard::SettingsEditor"));
    QObject* page = nullptr;
    // The page's class is matched by name, like the panels. The search also finds hidden pages,
    // which is why visibility is checked separately.
    for (QWidget* w : panels.first()->findChildren<QWidget*>())
        if (w->inherits("krel::standard::GeneralSettingsPage"))
            page = w;
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(static_cast<QWidget*>(page)->isVisible());
}

class HelpLinks : public ApplicationCommands
{
protected:
    void SetUp() override
    {
        ApplicationCommands::SetUp();
        // A failed assertion in SetUp keeps the test body from running, so each test here can rely
        // on starting without a help panel.
        ASSERT_TRUE(panelsOfClass("krel::standard::HelpPanel").isEmpty()) << "no help panel is open";
    }
    void TearDown() override
    {
        for (Panel* panel : panelsOfClass("krel::standard::HelpPanel"))
            closeLater(panel->window() == core().gui()->mainWindow() ? static_cast<QWidget*>(panel) : panel->window());
        // Must follow the loop, because the base class closes what the loop has just registered.
        ApplicationCommands::TearDown();
    }

    static QString sourceOf(Panel* panel)
    {
        auto* browser = panel->findChild<QTextBrowser*>();
        // With no browser in the panel the source is empty, so the comparisons fail instead of
        // using a null pointer.
        return browser ? browser->source().toString() : QString();
    }
};

TEST_F(HelpLinks, TheFirstOpensOneWindowAndTheNextGoesToItsPanel)
{
    HelpManager* help = core::help();
    const QUrl page = help->urlForId("krel.panel.status");
    ASSERT_TRUE(page.isLocalFile());
    const unsigned int windows = core().gui()->windowCount();

    help->showHelp("krel.panel.status");
    settle();
    ASSERT_EQ(core().gui()->windowCount(), windows + 1);
    QList<Panel*> panels = panelsOfClass("krel::standard::HelpPanel");
    ASSERT_EQ(panels.size(), 1);
    Panel* panel = panels.first();
    EXPECT_EQ(panel->window(), static_cast<QWidget*>(core().gui()->windowAtIndex(windows)));
    // Compared as file paths, so a fragment at the end of the address makes no difference.
    EXPECT_EQ(QUrl(sourceOf(panel)).toLocalFile(), page.toLocalFile());

    // The open panel takes the next link: no second window.
    help->showHelp("krel.panel.status", 7);
    settle();
    EXPECT_EQ(core().gui()->windowCount(), windows + 1);
    panels = panelsOfClass("krel::standard::HelpPanel");
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels.first(), panel);
    EXPECT_EQ(QUrl(sourceOf(panel)).fragment(), QStringLiteral("parameter-7"));
}

// A plug-in folder whose help table points outside its help folder, as a
// damaged or hostile table may.
class TableOnlyPlugin : public IPlugin
{
public:
    // The members return the bare minimum, as the test uses this plug-in only for its folder path.
    bool initialize(const PluginContext&) override { return true; }
    QVersionNumber version() override { return QVersionNumber(1, 0, 0); }
    QString name() override { return QStringLiteral("Table only"); }
    QString description() override { return QString(); }
    QString id() override { return QStringLiteral("krel.test.table_only"); }
};

TEST_F(HelpLinks, APageOutsideTheHelpFoldersOpensNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("help"))));
    QFile table(folder.filePath(QStringLiteral("help/help.json")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    // The entry is relative to the help folder, so it leads one level up, to the page written
    // below beside that folder.
    table.write(R"({"krel.test.help.outside": "../outside.html"})");
    // Closing writes out the buffered text, so the table is complete on disk before the help
    // manager is told of the plug-in.
    table.close();
    QFile page(folder.filePath(QStringLiteral("outside.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body>not a help page</body></html>");
    page.close();
    TableOnlyPlugin plugin;
    plugin.setFolderPath(folder.path());
    core::help()->pluginAdded(&plugin);
    // The id must resolve to a file that exists. Otherwise nothing would open simply because the
    // page is missing, and the test would pass for the wrong reason.
    ASSERT_TRUE(QFileInfo::exists(core::help()->urlForId("krel.test.help.outside").toLocalFile()));

    const unsigned int windows = core().gui()->windowCount();
    // All top-level widgets are counted as well, so that a message box or another stray window
    // would also be noticed.
    const int topLevels = QApplication::topLevelWidgets().size();
    core::help()->showHelp("krel.test.help.outside");
    settle();
    EXPECT_EQ(core().gui()->windowCount(), windows);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), topLevels);
    EXPECT_TRUE(panelsOfClass("krel::standard::HelpPanel").isEmpty());
}

} // namespace application_commands_test
} // namespace krel::test
