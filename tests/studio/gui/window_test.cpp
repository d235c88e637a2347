// Windows: closing with a modified project, and the position settings.

#include "shell_fixture.h"

#include "studio/document/project.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/project_plugin.h"
#include "support/event_loop.h"
#include "support/file_dialog_driver.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QTemporaryDir>

namespace krel::test {
namespace window_test {

// The open question pop-over with that text, if one is shown.
QWidget* question(const QString& text)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || !top->isEnabled())
            continue;
        for (QLabel* label : top->findChildren<QLabel*>()) {
            if (label->text() == text)
                return top;
        }
    }
    return nullptr;
}

void answer(QWidget* popOver, const QString& button)
{
    for (QAbstractButton* each : popOver->findChildren<QAbstractButton*>()) {
        if (each->text().remove(QLatin1Char('&')) == button) {
            QTest::mouseClick(each, Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "no button " << button.toStdString();
}

class WindowTest : public ShellTest
{
protected:
    Project* openModifiedProject()
    {
        auto* project = new Project(false);
        core().openProject(project);
        project->library()->markModified();
        return project;
    }
};

TEST_F(WindowTest, WindowZeroWithAModifiedProjectAsksBeforeClosing)
{
    // A quit begins once in a process: a repeat of this test finds it begun.
    const bool quitBegun = core().quitState() == KrelCore::Quitting;
    Project* project = openModifiedProject();
    QPointer<Window> window = gui()->windowAtIndex(0);
    QSignalSpy quitting(&core(), &KrelCore::applicationQuitBegan);
    window->close();
    settle();
    QWidget* asked = question(QStringLiteral("Save Project?"));
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(window->isVisible());
    answer(asked, QStringLiteral("Cancel"));
    ASSERT_TRUE(spinUntil([] { return question(QStringLiteral("Save Project?")) == nullptr; }));
    settle();
    EXPECT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Project::current(), project);
    EXPECT_EQ(quitting.size(), 0);

    window->close();
    settle();
    asked = question(QStringLiteral("Save Project?"));
    ASSERT_NE(asked, nullptr);
    answer(asked, QStringLiteral("No"));
    ASSERT_TRUE(spinUntil([&] {
        settle();
        return window.isNull();
    }));
    EXPECT_EQ(Project::current(), nullptr);
    EXPECT_EQ(quitting.size(), quitBegun ? 0 : 1) << "closing window 0 quits";
    EXPECT_EQ(core().quitState(), KrelCore::Quitting);
    // Quitting ends every nested event loop from then on (menus, dialogs),
    // which the later tests of this program open: a pass of the
    // application's own loop clears that state again.
    QObject timerOwner;
    QTimer::singleShot(0, &timerOwner, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// Yes with a save that fails: the person is told, and the window and the
// project stay instead of the question coming straight back.
TEST_F(WindowTest, YesWithAFailedSaveKeepsTheWindowAndTheProject)
{
    Project* project = openModifiedProject();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("missing-folder/work.brv"));
    project->setPath(missing);
    QPointer<Window> window = gui()->windowAtIndex(0);
    window->close();
    settle();
    QWidget* asked = question(QStringLiteral("Save Project?"));
    ASSERT_NE(asked, nullptr);
    answer(asked, QStringLiteral("Yes"));
    ASSERT_TRUE(spinUntil([] { return question(QStringLiteral("Save Project?")) == nullptr; }));
    QWidget* alert = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        alert = question(QStringLiteral("could not save file to path: ") + missing);
        return alert != nullptr;
    }));
    delete alert;
    settle();
    EXPECT_EQ(question(QStringLiteral("Save Project?")), nullptr);
    EXPECT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Project::current(), project);
    EXPECT_EQ(project->path(), missing);
    core().closeProject(false);
}

TEST_F(WindowTest, OtherWindowsCloseUnasked)
{
    openModifiedProject();
    QPointer<Window> floating = gui()->createWindow(QByteArray("krel.test.panel.a"), 0.0, 0.0, nullptr);
    QSignalSpy quitting(&core(), &KrelCore::applicationQuitBegan);
    floating->close();
    settle();
    EXPECT_TRUE(floating.isNull());
    EXPECT_EQ(question(QStringLiteral("Save Project?")), nullptr);
    EXPECT_EQ(quitting.size(), 0);
    EXPECT_EQ(gui()->windowCount(), 1u);
    core().closeProject(false);
}

TEST_F(WindowTest, ClosingAWindowRenumbersTheOnesAfterIt)
{
    QPointer<Window> one = gui()->createWindow(QByteArray("krel.test.panel.a"), 0.0, 0.0, nullptr);
    QPointer<Window> two = gui()->createWindow(QByteArray("krel.test.panel.b"), 0.0, 0.0, nullptr);
    EXPECT_EQ(two->index(), 2);
    one->close();
    settle();
    EXPECT_EQ(two->index(), 1);
    EXPECT_EQ(two->settingsGroup(), QStringLiteral("window1"));
    EXPECT_EQ(gui()->windowAtIndex(1), two.data());
}

TEST_F(WindowTest, PositionsAreKeptPerIndex)
{
    Window* window = gui()->windowAtIndex(0);
    window->setGeometry(50, 60, 400, 300);
    window->prepareForQuit();
    QSettings settings;
    EXPECT_EQ(settings.value(QStringLiteral("window0/pos")).toPoint(), window->pos());
    EXPECT_EQ(settings.value(QStringLiteral("window0/size")).toSize(), QSize(400, 300));
    EXPECT_FALSE(settings.value(QStringLiteral("window0/maximized")).toBool());

    // A maximized window keeps the position of its last normal state.
    window->showMaximized();
    settle();
    window->prepareForQuit();
    EXPECT_TRUE(settings.value(QStringLiteral("window0/maximized")).toBool());
    EXPECT_EQ(settings.value(QStringLiteral("window0/size")).toSize(), QSize(400, 300));
    window->showNormal();

    auto* other = new Window(nullptr, nullptr);
    other->initialize();
    EXPECT_EQ(other->size(), QSize(400, 300)) << "index 0 read back";
    EXPECT_TRUE(other->isMaximized());
    delete other;
    settings.remove(QStringLiteral("window0"));
}

TEST_F(WindowTest, AQuickProjectLoadLeavesNoProgressBehind)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("quick.brv"));
    auto* project = new Project(false);
    core().openProject(project);
    ASSERT_TRUE(project->saveProjectAs(path));
    core().closeProject(false);
    core().loadProject(path);
    settle();
    ASSERT_NE(Project::current(), nullptr);
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->objectName() == QStringLiteral("krel.core.loading_progress") && top->isVisible());
    core().closeProject(false);
}

bool progressWindowExists()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() == QStringLiteral("krel.core.loading_progress"))
            return true;
    }
    return false;
}

// Notes, while the project file is being read, whether the progress window
// exists by then.
class ProgressProbe : public ProjectPlugin
{
public:
    ProgressProbe() : ProjectPlugin("krel.test.project.progress_probe") {}
    void readFromStream(QDataStream& stream, const QVersionNumber& version) override
    {
        ProjectPlugin::readFromStream(stream, version);
        readsWithProgress.append(progressWindowExists());
    }
    static inline QList<bool> readsWithProgress;
};

// The open dialog comes first and alone: the progress window that a long
// load shows is made only once a file is chosen and its reading has begun,
// so it can never come up over the dialog and take its input.
TEST_F(WindowTest, TheOpenDialogIsNeverCoveredByTheLoadingProgress)
{
    PluginFactory::installed()->registerPluginProject("krel.test.project.progress_probe", [] { return new ProgressProbe; });
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("chosen.brv"));
    auto* project = new Project(false);
    core().openProject(project);
    ASSERT_NE(project->plugin("krel.test.project.progress_probe"), nullptr);
    ASSERT_TRUE(project->saveProjectAs(path));
    core().closeProject(false);
    QSettings().setValue(QStringLiteral("app/loadpath"), folder.path());

    ProgressProbe::readsWithProgress.clear();
    bool progressWhileChoosing = true;
    FileDialogDriver driver;
    // The open command asks first and hands the chosen file on.
    const auto openThroughTheDialog = [&] {
        core().loadProject(QFileDialog::getOpenFileName(nullptr, QStringLiteral("Project"), folder.path(),
                                                        QStringLiteral("*.brv")));
    };
    driver.arm(QStringLiteral("chosen.brv"), [&](QFileDialog*) { progressWhileChoosing = progressWindowExists(); });
    openThroughTheDialog();
    settle();
    EXPECT_TRUE(driver.seen);
    EXPECT_EQ(driver.caption, QStringLiteral("Project"));
    EXPECT_FALSE(progressWhileChoosing) << "no progress window exists while the file is chosen";
    EXPECT_EQ(ProgressProbe::readsWithProgress, QList<bool>{true}) << "the progress window follows the load";
    ASSERT_NE(Project::current(), nullptr);
    EXPECT_EQ(Project::current()->path(), QFileInfo(path).absoluteFilePath());
    EXPECT_FALSE(progressWindowExists()) << "nothing of it stays";
    EXPECT_EQ(QSettings().value(QStringLiteral("app/loadpath")).toString(), folder.path());

    // A cancelled choice makes no progress window and loads nothing.
    core().closeProject(false);
    ProgressProbe::readsWithProgress.clear();
    driver.arm(QString(), [&](QFileDialog*) { progressWhileChoosing = progressWindowExists(); });
    openThroughTheDialog();
    settle();
    EXPECT_TRUE(driver.seen);
    EXPECT_FALSE(progressWhileChoosing);
    EXPECT_EQ(Project::current(), nullptr);
    EXPECT_TRUE(ProgressProbe::readsWithProgress.isEmpty());
    QSettings().remove(QStringLiteral("app/loadpath"));
}

} // namespace window_test
} // namespace krel::test
