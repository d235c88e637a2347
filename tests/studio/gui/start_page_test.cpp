// The start page and the quick-start walkthrough as a new user meets them.

#include "studio/widgets/widget_fixture.h"

#include "studio/core/update_checker.h"
#include "studio/document/project.h"
#include "studio/gui/gui_manager.h"
#include "studio/gui/panel.h"
#include "studio/gui/panel_dock.h"
#include "studio/gui/quick_start_widget.h"
#include "studio/gui/start_button.h"
#include "studio/gui/start_widget.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace krel::test {
namespace start_page_test {

// Drives the start page and the quick-start walkthrough through their real widgets, checking what
// is shown, what QSettings holds and which project is current. The two share the key
// StartPanel/hideWalkthrough: opening the walkthrough sets it, and a start page built afterwards
// leaves out the walkthrough row. The base fixture therefore wipes that group and the recent
// projects around each test, and writes a recent entry straight into the settings where a test
// needs one. The derived fixture opens the walkthrough, which tests hold in a QPointer because it
// destroys itself when it ends. Whether a project is already open decides if the walkthrough tries
// its demo, so tests set that up first.
class StartPageTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        QSettings().remove(QStringLiteral("StartPanel"));
        Project::clearRecentProjects();
    }
    // A test that stops at a failed ASSERT leaves its walkthrough open, with the menu bar disabled
    // and key presses still captured. Any survivor is deleted here before the base class tears
    // down. topLevelWidgets() hands back its own list, so deleting during the loop does not
    // disturb the iteration.
    void TearDown() override
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QuickStartWidget*>(top))
                delete top;
        QSettings().remove(QStringLiteral("StartPanel"));
        Project::clearRecentProjects();
        WidgetTest::TearDown();
    }
    // A recent-project entry as the project store keeps it; the list shows
    // only entries whose file exists, so a file that does not load is made.
    QString addRecent(const QString& name)
    {
        const QString path = home.path() + QLatin1Char('/') + name + QStringLiteral(".brv");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // An empty file: a project record that ends before it begins.
        file.close();
        QSettings store;
        store.beginGroup(QStringLiteral("recent-projects"));
        store.beginWriteArray(QStringLiteral("projects"));
        // The index is fixed at 0 and endArray() records a size of 1, so a second call in the same
        // test replaces the first entry instead of adding another. Call this before building the
        // page that should list the project.
        store.setArrayIndex(0);
        store.setValue(QStringLiteral("name"), name);
        store.setValue(QStringLiteral("path"), path);
        store.setValue(QStringLiteral("timestamp"), QDateTime::currentDateTime());
        store.endArray();
        return path;
    }
    QTemporaryDir home;
    // The row buttons declare no meta-object of their own: told apart by type.
    static QList<RecentProjectButton*> rowsOf(QWidget* page)
    {
        QList<RecentProjectButton*> rows;
        for (FadeButton* each : page->findChildren<FadeButton*>())
            if (auto* row = dynamic_cast<RecentProjectButton*>(each))
                rows.append(row);
        return rows;
    }
    static QStringList labelTexts(QWidget* widget)
    {
        QStringList texts;
        for (QLabel* label : widget->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    }
};

TEST_F(StartPageTest, WithoutAnUpdateTheBannerIsHidden)
{
    auto* page = show(new StartWidget, QSize(900, 900));
    UpdateChecker* checker = core().updateChecker();
    ASSERT_NE(checker, nullptr);
    // Ties the banner to the checker's state, while the next check pins it to hidden. Both hold
    // only if no update is on offer, or the one on offer is ignored, during the run.
    EXPECT_EQ(page->banner()->isVisible(), checker->updateIsAvailable() && !checker->updateIsIgnored());
    EXPECT_FALSE(page->banner()->isVisible());
    // The fallback wording is checked only when the checker has no version to name.
    if (checker->versionString().isEmpty()) {
        EXPECT_EQ(page->bannerLabel()->text(), QStringLiteral("Update is available"));
    }
    EXPECT_TRUE(page->testAttribute(Qt::WA_DeleteOnClose));
}

TEST_F(StartPageTest, TheWalkthroughRowIsOfferedOnlyUntilItWasSeen)
{
    auto* first = show(new StartWidget, QSize(900, 900));
    EXPECT_NE(first->button(QStringLiteral("Walkthrough")), nullptr);
    // The height limit goes with the walkthrough row: 800 with it, 700 without it on the second
    // page below.
    EXPECT_EQ(first->content()->maximumHeight(), 800);
    QSettings().setValue(QStringLiteral("StartPanel/hideWalkthrough"), true);
    auto* again = show(new StartWidget, QSize(900, 900));
    EXPECT_EQ(again->button(QStringLiteral("Walkthrough")), nullptr);
    EXPECT_EQ(again->content()->maximumHeight(), 700);
    EXPECT_NE(again->button(QStringLiteral("Create Scene")), nullptr);
    EXPECT_NE(again->button(QStringLiteral("Scene from File")), nullptr);
    EXPECT_NE(again->button(QStringLiteral("Open Project")), nullptr);
}

TEST_F(StartPageTest, NoRecentProjectsShowsEmptyWithoutClear)
{
    auto* page = show(new StartWidget, QSize(900, 900));
    EXPECT_TRUE(labelTexts(page).contains(QStringLiteral("Empty")));
    EXPECT_FALSE(page->clearButton()->isVisible());
}

TEST_F(StartPageTest, ClearEmptiesTheRecentList)
{
    addRecent(QStringLiteral("Poster"));
    auto* page = show(new StartWidget, QSize(900, 900));
    EXPECT_TRUE(page->clearButton()->isVisible());
    EXPECT_EQ(rowsOf(page).size(), 1);
    EXPECT_FALSE(labelTexts(page).contains(QStringLiteral("Empty")));
    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(page->clearButton()->isVisible());
    // The layout must be left with no items at all, not merely hidden rows. The stored list is
    // checked separately below, since emptying the view alone would bring the projects back on the
    // next page.
    EXPECT_EQ(page->recentLayout()->count(), 0);
    EXPECT_TRUE(rowsOf(page).isEmpty());
    EXPECT_TRUE(Project::recentProjects().isEmpty());
}

TEST_F(StartPageTest, ARecentProjectThatFailsToLoadChangesNothing)
{
    openGraph({});
    // Kept to compare identity: the failed load must leave this very project object current, not
    // close it or put a fresh one in its place.
    Project* open = Project::current();
    const QString path = addRecent(QStringLiteral("Broken"));
    auto* page = show(new StartWidget, QSize(900, 900));
    const QList<RecentProjectButton*> rows = rowsOf(page);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()->toolTip(), path);
    click(rows.first());
    settle();
    EXPECT_EQ(Project::current(), open);
    // The entry stays listed even though its file could not be loaded.
    EXPECT_EQ(rowsOf(page).size(), 1);
}

class WalkthroughTest : public StartPageTest
{
protected:
    QuickStartWidget* open()
    {
        auto* walkthrough = new QuickStartWidget;
        walkthrough->show();
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns a pointer.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(walkthrough));
        return walkthrough;
    }
};

TEST_F(WalkthroughTest, WithAProjectOpenItLeavesTheProjectAlone)
{
    openGraph({});
    Project* project = Project::current();
    QPointer<QuickStartWidget> walkthrough = open();
    EXPECT_FALSE(walkthrough->loadedDemo());
    EXPECT_EQ(Project::current(), project);
    EXPECT_FALSE(walkthrough->previousButton()->isVisible());
    EXPECT_FALSE(core().gui()->menubar()->isEnabled());
    // The setting is written as soon as the walkthrough opens, not when it is finished, so leaving
    // early also counts as having seen it.
    EXPECT_TRUE(QSettings().value(QStringLiteral("StartPanel/hideWalkthrough")).toBool());
    // The walkthrough opens on step 0, so the first click leads to step 1 and the loop stops on
    // the last step, stepCount() - 1.
    for (int step = 1; step < walkthrough->stepCount(); ++step) {
        click(walkthrough->nextButton());
        // Going next from the last step destroys the widget, so a miscounted step would make the
        // following lines use a null pointer.
        ASSERT_FALSE(walkthrough.isNull());
        EXPECT_EQ(walkthrough->currentStep(), step);
        EXPECT_TRUE(walkthrough->previousButton()->isVisible());
        EXPECT_TRUE(walkthrough->progress(step)->visited());
    }
    // With 5 steps, for example, this goes from step 4 back to 3 and clears the visited mark of 4.
    // The first click on next then returns to 4, and the second ends the walkthrough.
    click(walkthrough->previousButton());
    EXPECT_EQ(walkthrough->currentStep(), walkthrough->stepCount() - 2);
    EXPECT_FALSE(walkthrough->progress(walkthrough->stepCount() - 1)->visited());
    click(walkthrough->nextButton());
    click(walkthrough->nextButton());
    settle();
    EXPECT_TRUE(walkthrough.isNull());
    EXPECT_TRUE(core().gui()->menubar()->isEnabled());
    EXPECT_EQ(Project::current(), project);
}

TEST_F(WalkthroughTest, KeysMoveItAndEscapeEndsItWithoutReachingOtherWidgets)
{
    openGraph({});
    auto* field = show(new QLineEdit, QSize(200, 30));
    QPointer<QuickStartWidget> walkthrough = open();
    // Focus goes to the field after the walkthrough has opened, so the keys are sent where they
    // would normally be typed. An empty field then shows that the walkthrough took them first.
    field->activateWindow();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(walkthrough->currentStep(), 1);
    QTest::keyClick(field, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(walkthrough.isNull());
    // Once the walkthrough is gone, the same field receives typing again, which shows that the key
    // capture ended with it.
    QTest::keyClick(field, Qt::Key_B);
    EXPECT_EQ(field->text(), QStringLiteral("b"));
}

TEST_F(WalkthroughTest, EveryCardFitsTheScreenItOpensOn)
{
    openGraph({});
    QMainWindow* window = core().gui()->mainWindow();
    ASSERT_NE(window, nullptr);
    const QRect area = window->screen()->availableGeometry();
    // The window fills the screen, so a wide panel or tool bar leaves no
    // room beside it.
    window->setGeometry(area);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    settle();
    QPointer<QuickStartWidget> walkthrough = open();
    for (int step = 0; step < walkthrough->stepCount(); ++step) {
        walkthrough->showStep(step);
        settle();
        EXPECT_TRUE(area.contains(walkthrough->geometry()))
            << "step " << step << " at " << walkthrough->x() << "," << walkthrough->y() << " size "
            << walkthrough->width() << "x" << walkthrough->height();
    }
    walkthrough->cancel();
    settle();
}

TEST_F(WalkthroughTest, AStepWithoutItsPanelOrToolbarLeavesTheWindowInPlace)
{
    openGraph({});
    QPointer<QuickStartWidget> walkthrough = open();
    // A known position, so that a step which wrongly moved the window would show up in the
    // comparison below.
    walkthrough->move(140, 120);
    const QPoint before = walkthrough->pos();
    const QSize size = walkthrough->size();
    // The step's panel is closed (its dock goes), and no tool bar has its id.
    const int missing = 3;
    // One id serves for both lookups: the step may point at a panel or at a tool bar, and both
    // must be absent for this case.
    const QByteArray id = walkthrough->step(missing)->panelId;
    if (Panel* panel = core().gui()->findPanel(id)) {
        for (QWidget* up = panel->parentWidget(); up; up = up->parentWidget()) {
            if (auto* dock = qobject_cast<PanelDock*>(up)) {
                delete dock;
                // Leaving at once is required: the loop would otherwise ask the deleted dock for
                // its parent. Deleting the dock also deletes the panel inside it, as its
                // descendant.
                break;
            }
        }
    }
    settle();
    ASSERT_EQ(core().gui()->findPanel(id), nullptr);
    ASSERT_EQ(core().gui()->findToolbar(id), nullptr);
    walkthrough->showStep(missing);
    EXPECT_EQ(walkthrough->pos(), before);
    EXPECT_EQ(walkthrough->size(), size);
    // Only the placement is skipped; the step's page must still load and have text.
    EXPECT_TRUE(walkthrough->browser()->source().toLocalFile().endsWith(
        QStringLiteral("/quickstart/en/") + walkthrough->step(missing)->page));
    EXPECT_FALSE(walkthrough->browser()->toPlainText().isEmpty());
    walkthrough->cancel();
    settle();
    // The next tests get the interface a start builds.
    core().gui()->destroyInterface();
    // Removed between tearing down and launching, so the new interface does not start from a
    // layout file written earlier.
    QFile::remove(KrelCore::appDataPath() + QStringLiteral("/startup.layout"));
    core().gui()->launchInterface();
    settle();
}

TEST_F(WalkthroughTest, AProjectOpenedMeanwhileSurvivesTheEnd)
{
    ASSERT_EQ(Project::current(), nullptr);
    QPointer<QuickStartWidget> walkthrough = open();
    // True because no project was open at the start; with one open, the flag stays false.
    EXPECT_TRUE(walkthrough->loadedDemo());
    settle();
    // The user opens a project of their own while the walkthrough runs.
    if (Project::current())
        core().closeProject(false);
    openGraph({});
    Project* mine = Project::current();
    walkthrough->cancel();
    settle();
    EXPECT_TRUE(walkthrough.isNull());
    // Ending may close only the demo, so a project opened since then must still be current even
    // though loadedDemo() was true.
    EXPECT_EQ(Project::current(), mine);
}

// The demo project is one of the program's resources, not the library's:
// here the walkthrough finds none, opens no project and still ends cleanly.
// The program's own tests open the demo and see it closed at the end.
TEST_F(WalkthroughTest, WithoutTheDemoResourceItOpensNoProject)
{
    ASSERT_FALSE(QFile::exists(QuickStartWidget::demoProjectPath()));
    ASSERT_EQ(Project::current(), nullptr);
    QPointer<QuickStartWidget> walkthrough = open();
    settle();
    // The flag is true although no file exists and no project opened, so it must not be read as
    // proof that a demo project is open.
    EXPECT_TRUE(walkthrough->loadedDemo());
    EXPECT_EQ(Project::current(), nullptr);
    QTest::keyClick(walkthrough, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(walkthrough.isNull());
    EXPECT_EQ(Project::current(), nullptr);
}

} // namespace start_page_test
} // namespace krel::test
