// The child side of the application-object tests. Nothing here may rely on
// static objects of the test program: these functions run before main().

#include "core_scenarios.h"
#include "scenario_log.h"
#include "studio/commands/undo_manager.h"
#include "support/wall_clock.h"

#include "studio/core/auto_updater.h"
#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/core/help_manager.h"
#include "studio/core/icon_factory.h"
#include "studio/gui/krel_core.h"
#include "studio/core/localization.h"
#include "studio/core/mac_updater.h"
#include "studio/core/project_events.h"
#include "studio/core/scratch_file.h"
#include "studio/core/scratch_manager.h"
#include "studio/graph/node_scratch_file.h"
#include "studio/core/settings.h"
#include "studio/core/update_checker.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/library_item_model.h"
#include "studio/document/project.h"
#include "studio/document/raster_scene.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/value_parameter.h"
#include "studio/plugins/io_plugin.h"
#include "studio/gui/alert_pop_over.h"
#include "studio/gui/dialog_pop_over.h"
#include "studio/gui/gui_manager.h"
#include "studio/tools/tool_feedback_info.h"
#include "studio/tools/tool_manager.h"
#include "studio/plugins/plugin_factory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileOpenEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QMainWindow>
#include <QMutex>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QVersionNumber>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace krel::test {

namespace core_scenarios {

// The first question pop-over on screen, if any.
DialogPopOver* findQuestion()
{
    // Only top-level widgets are searched, so a pop-over placed inside another window is not found
    // here. Hidden or disabled ones are passed over. Qt promises no order for this list, so the
    // result is only definite while a single question is open.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* question = qobject_cast<DialogPopOver*>(widget);
        if (question && question->isVisible() && question->isEnabled())
            return question;
    }
    return nullptr;
}

// Counts this process's open sockets by reading the links in /proc/self/fd.
// scenario_update_first_start compares two counts to show that the update checks opened no
// connection.
int socketCount()
{
    int count = 0;
    char buffer[256];
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System is needed because descriptors for sockets and pipes are neither plain files nor
    // folders and would otherwise be left out of the list.
    for (const QString& name : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QByteArray path = QFile::encodeName(fds.absoluteFilePath(name));
        // readlink() does not end the text with a null, so one byte is held back: at most 255
        // bytes are read and buffer[n] stays inside the array. The descriptor that listed the
        // folder is closed by now, so its link fails with -1 and is skipped.
        const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer - 1);
        if (n > 0) {
            buffer[n] = 0;
            // Only the first seven characters are compared, because the number of the socket
            // follows, as in "socket:[12345]".
            if (std::strncmp(buffer, "socket:", 7) == 0)
                ++count;
        }
    }
    return count;
}

// The parameter id is shared between processes: openChangedProject() writes it in one child and
// itemValue() reads it in a later one, so both sides must use the same number.
constexpr unsigned int kRecoveryValue = 1001;

// A plain node kind for the recovered work. Registered per child; no
// static object, as scenarios run before those are made.
QByteArray recoveryKind()
{
    return QByteArrayLiteral("krel.test.recovery.plain");
}

// Has to run after the application object exists, since without a plug-in factory it returns
// without registering anything. Both the child that writes the files and the child that loads them
// call it.
void registerRecoveryKind()
{
    PluginFactory* registry = PluginFactory::current();
    if (!registry)
        return;
    // The creator makes a bare node without the value parameter. A 1.0 or 2.5 seen after loading
    // can therefore only have come from the stored files, not from the node's defaults.
    NodeInformation info([] { return new Node(recoveryKind(), 0); });
    info.id = recoveryKind();
    info.title = QString::fromUtf8(recoveryKind());
    registry->registerPluginNode(info);
}

// Joins the texts of all labels at any depth, with nothing between them. Comparing the result with
// one sentence also shows that no other label carries text.
QString questionText(DialogPopOver* question)
{
    QString text;
    for (QLabel* label : question->findChildren<QLabel*>())
        text += label->text();
    return text;
}

// Every scratch-named file in the sub-folders of the scratch folder.
QStringList scratchFilesBelow(const QString& root)
{
    // Looks exactly one level down; files lying in the root itself are not listed. The results
    // read "folder/name", which lets scenario_recovery_decline tell by the first part which run a
    // file belongs to.
    QStringList files;
    for (const QString& folder : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString& name : QDir(root + QLatin1Char('/') + folder).entryList(QDir::Files)) {
            if (ScratchManager::isScratchFileName(name))
                files.append(folder + QLatin1Char('/') + name);
        }
    }
    return files;
}

// Gives -1.0 when the project, the item or its node is missing. The values used by the scenarios
// are 1.0 (saved) and 2.5 (changed later), so a failed lookup cannot pass for either.
double itemValue(Project* project)
{
    auto* item = project ? dynamic_cast<NodeLibraryItem*>(project->library()->findItemByName(QStringLiteral("Item")))
                         : nullptr;
    Node* node = item ? item->node() : nullptr;
    return node ? node->parameterValue(kRecoveryValue).toDouble() : -1.0;
}

// Opens a project saved as "work.brv" in the home folder with one node
// item, then changes the node and runs an autosave pass: the scratch folder
// holds the change, the project file does not.
Project* openChangedProject(KrelCore& core, Checker& checker)
{
    registerRecoveryKind();
    core.openProject(new Project(false));
    Project* project = Project::current();
    CHECK(project != nullptr);
    if (!project)
        return nullptr;
    auto* node = new Node(recoveryKind(), 0);
    // This 1.0 goes into work.brv with the save below, while the later 2.5 reaches only the
    // scratch files. A load that gives 1.0 thus read the project file, and one that gives 2.5
    // restored the scratch data.
    node->addParameter(new DoubleParameter(kRecoveryValue, QVariant(1.0), 0));
    auto* item = new NodeLibraryItem(node, NodeLibraryItem::TypeId, QStringLiteral("Item"));
    project->library()->addItem(item, project->library()->rootFolder());
    CHECK(project->saveProjectAs(QDir::homePath() + QStringLiteral("/work.brv")));
    // Lets the wall clock move on between the save and the change, so that the two do not carry
    // the same time.
    waitForClockTick();
    node->setParameterValue(kRecoveryValue, QVariant(2.5));
    // The writes may still be under way when saveToScratch() returns. Waiting for the commits
    // comes before the two file checks, which would otherwise race with the writing.
    project->scratchManager()->saveToScratch();
    ScratchManager::waitForCommits();
    CHECK(QFile::exists(item->scratchFile()->path()));
    CHECK(QFile::exists(project->scratchManager()->projectScratchFile()->path()));
    return project;
}

// Several rounds are run because handling one event can post others. It does not wait for timers
// that are due later; answer() is the helper for anything that takes time.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Presses the pop-over's button as a person does and waits until it has
// faded out and gone: a question's answer arrives only then.
void answer(AbstractPopOver* popOver, DialogButtonType type)
{
    // The guarded pointer turns null when the pop-over is deleted, and that ends the loop below. A
    // raw pointer could not tell this.
    QPointer<AbstractPopOver> watch = popOver;
    popOver->triggerButton(type);
    QElapsedTimer clock;
    clock.start();
    // The wait is limited to five seconds. After that the function simply returns, and the
    // caller's next checks show whether the answer took effect.
    while (watch && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Outside a running event loop, processEvents() leaves objects released with deleteLater()
        // alive. Sending the deletions by hand lets such a pop-over really go, so that the watch
        // pointer can become null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace core_scenarios

// Takes one application object through its stages: constructed, initialised, window opened, closed
// and opened again. The checks after each stage depend on the earlier ones, so the order matters.
int scenario_first_start(int& argc, char** argv)
{
    using namespace core_scenarios;
    // Installed before the application object is made, so that messages from its construction are
    // collected too; logged() searches what was collected.
    qInstallMessageHandler(collectMessage);
    Checker checker;
    KrelCore core(argc, argv);
    // Construction alone makes the instance reachable, but the version stays null and there is no
    // window until init() and launchGui() have run.
    CHECK(KrelCore::instance() == &core);
    CHECK(core.version().isNull());
    CHECK(core.gui() == nullptr);
    int began = 0, complete = 0;
    // Connected before init(), because both signals are sent while init() runs.
    QObject::connect(&core, &KrelCore::applicationInitBegan, [&] { ++began; });
    QObject::connect(&core, &KrelCore::applicationInitComplete, [&] { ++complete; });
    ResourceManager sheets;
    // The child does not create this style sheet; it has to lie next to the executable before the
    // process starts.
    sheets.addResource(QCoreApplication::applicationDirPath() + QStringLiteral("/test-style.css"),
                       Resource::StyleSheet);
    core.init(sheets);
    CHECK(began == 1 && complete == 1);
    CHECK(core.version() == QVersionNumber(1, 2, 25));
    CHECK(QCoreApplication::applicationVersion() == QLatin1String("1.2.25"));
    CHECK(QCoreApplication::organizationName() == QLatin1String("BrevancorSystems"));
    CHECK(QCoreApplication::applicationName() == QLatin1String("Brevancor"));
    CHECK(core.quitState() == KrelCore::Initialised);
    CHECK(core::selection()->selectionMode() == 1);
    // The lists are compared as a whole, so the order of the tools counts as well as their
    // presence.
    CHECK(core::tools()->toolIds()
          == (QList<QByteArray>{"krel.plugin.tool.component_selection", "krel.plugin.tool.layer_selection"}));
    CHECK(core.licenses().value(QStringLiteral("Antigrain")) == QLatin1String("antigrain.txt"));
    CHECK(KrelCore::pluginDirectory().absolutePath()
          == QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/extensions")).absolutePath());
    // Without an open project, everything that hangs on one answers null or empty instead of
    // failing.
    CHECK(Project::current() == nullptr && core::library() == nullptr);
    CHECK(core.graph() == nullptr && core.scene() == nullptr && core.cache() == nullptr);
    CHECK(core.graphAddress().isEmpty());
    CHECK(KrelCore::appDataPath().endsWith(QLatin1String("/BrevancorSystems/Brevancor")));

    // The program's resources reached their managers.
    CHECK(core::settings()->exists("krel.settings.ui.color.accent"));
    CHECK(core::localization()->languageCode() == QLatin1String("en"));
    CHECK(core::localization()->translateIndex(47).size() > 0);
    CHECK(core::icons()->containsIcon("krel.core.accept"));
    CHECK(applicationSetting("krel.settings.undo.max_size").toInt() == 10);

    // The made-up addresses are only compared and never followed. They stand in the output
    // variables to show that a call returning false leaves both untouched.
    Node* node = reinterpret_cast<Node*>(0x10);
    unsigned int id = 77;
    CHECK(!core::hasParameterToLink(&node, &id));
    CHECK(node == reinterpret_cast<Node*>(0x10) && id == 77);
    core::setParameterToLink(reinterpret_cast<Node*>(0x20), 5);
    // Only one parameter can wait for a link: this second call replaces the first, so the read
    // below yields 0x30 and 6 rather than 0x20 and 5.
    core::setParameterToLink(reinterpret_cast<Node*>(0x30), 6);
    CHECK(core::hasParameterToLink(&node, &id));
    CHECK(node == reinterpret_cast<Node*>(0x30) && id == 6);

    int created = 0, destroyed = 0;
    QObject::connect(&core, &KrelCore::guiCreated, [&] { ++created; });
    QObject::connect(&core, &KrelCore::guiDestroyed, [&] { ++destroyed; });
    CHECK(core.launchGui());
    CHECK(core.gui() != nullptr && created == 1);
    QMainWindow* window = core.gui() ? core.gui()->mainWindow() : nullptr;
    CHECK(window && window->isVisible());
    if (window) {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The window takes nine tenths of the usable screen, cut down to whole pixels: a width of
        // 1366 gives 1229.4, so 1229, and a height of 768 gives 691.2, so 691.
        CHECK(window->width() == int(screen.width() * 0.9));
        CHECK(window->height() == int(screen.height() * 0.9));
    }
    // Both style sheets were handed over: once filled in at start, once raw
    // at launch; the global sheet holds the accent colour's name.
    CHECK(core.styleSheet().contains(core::settings()->getColor("krel.settings.ui.color.accent").name()));
    // A leftover "[[" would mean that a placeholder in a sheet was not filled in.
    CHECK(!core.styleSheet().contains(QLatin1String("[[")));

    // While a window exists, a second launch is refused: it returns false, logs the reason and
    // sends no guiCreated, so the count stays at 1.
    CHECK(!core.launchGui());
    CHECK(logged(QStringLiteral("Gui already exists. Close existing gui before launching another.")));
    CHECK(created == 1);
    core.closeGui();
    CHECK(core.gui() == nullptr && destroyed == 1);
    // Closing when no window is open does nothing and sends no second guiDestroyed. After it a new
    // launch works, which brings the creation count to 2.
    core.closeGui();
    CHECK(destroyed == 1);
    CHECK(core.launchGui());
    CHECK(created == 2);

    CreateToolFeedback(QStringLiteral("t"), QStringLiteral("x"));
    CHECK(core.gui()->toolFeedback()->texts() == QStringList{QStringLiteral("x")});
    // A title without any text is not shown, and the call also leaves the earlier feedback in
    // place: "x" is still there until ClearToolFeedback().
    CreateToolFeedback(QStringList{QStringLiteral("a")}, QStringList{});
    CHECK(core.gui()->toolFeedback()->texts() == QStringList{QStringLiteral("x")});
    ClearToolFeedback();
    CHECK(core.gui()->toolFeedback()->texts().isEmpty());
    return checker.failures;
}

int scenario_later_start(int& argc, char** argv)
{
    using namespace core_scenarios;
    qInstallMessageHandler(collectMessage);
    Checker checker;
    KrelCore core(argc, argv);
    core.init(ResourceManager());
    // The user's settings file was removed before this start: nothing is
    // copied back, so only code fall-backs answer.
    CHECK(!core::settings()->exists("krel.settings.undo.max_size"));
    // The check above shows the key to be absent, so this 10 is the fall-back passed as the second
    // argument, not a stored value.
    CHECK(applicationSetting("krel.settings.undo.max_size", 10).toInt() == 10);
    return checker.failures;
}

// Relies on a user settings file that is in place before the process starts. It holds "k" as 2 and
// a "bad" entry whose text "5" does not fit the number it is declared as.
int scenario_settings_writeback(int& argc, char** argv)
{
    using namespace core_scenarios;
    qInstallMessageHandler(collectMessage);
    Checker checker;
    KrelCore core(argc, argv);
    core.init(ResourceManager());
    CHECK(applicationSetting("k").toInt() == 2);
    // A value that cannot be converted is dropped as a whole: the key does not exist afterwards,
    // rather than existing with zero, and the log names the rejected value.
    CHECK(!core::settings()->exists("bad"));
    CHECK(logged(QStringLiteral("Cannot convert: 'QJsonValue(string, \"5\")' to double")));

    // A plug-in's settings file after the user's.
    const QString plugin = QCoreApplication::applicationDirPath() + QStringLiteral("/plugin-settings.json");
    // Files loaded later may add keys but not replace them. "k" keeps the user's 2 and the attempt
    // is logged, while "p", which was unknown so far, is taken with 7.
    core.resources()->addResource(plugin, Resource::SettingsJson);
    CHECK(logged(QStringLiteral("Setting 'k' cannot be overridden.")));
    CHECK(applicationSetting("k").toInt() == 2);
    CHECK(applicationSetting("p").toInt() == 7);

    setApplicationSetting("p", 8);
    setApplicationSetting("transient", 1);

    // The shipped defaults leave the scratch folder empty: the data folder's.
    setApplicationSetting("krel.settings.scratch", QString());
    CHECK(ScratchManager::scratchRoot() == KrelCore::appDataPath() + QStringLiteral("/scratch/"));
    setApplicationSetting("krel.settings.scratch", QStringLiteral("/elsewhere/"));
    // No project is opened here, so the root is simply what the setting says.
    // scenario_recovery_second shows that opening a project replaces a folder that does not exist.
    CHECK(ScratchManager::scratchRoot() == QLatin1String("/elsewhere/"));

    int quitBegan = 0;
    QObject::connect(&core, &KrelCore::applicationQuitBegan, [&] { ++quitBegan; });
    // With no project open there is nothing to ask, so the quit state is reached within this call,
    // even though no event loop is running.
    core.quitApplication();
    CHECK(quitBegan == 1);
    CHECK(core.quitState() == KrelCore::Quitting);
    // The loop's own end passes through the quit state again.
    core.prepareForQuit();
    CHECK(quitBegan == 1);
    return checker.failures;
}

namespace core_scenarios {

// Tries to quit twice. The first attempt must leave the program open, either because of Cancel or
// because Yes leads to a save that fails. The second is answered with No and must go through,
// which also shows that the first left no half-finished quit behind.
int quitWithAnswer(int& argc, char** argv, bool saveWithPath)
{
    qInstallMessageHandler(collectMessage);
    Checker checker;
    KrelCore core(argc, argv);
    core.init(ResourceManager());
    CHECK(core.launchGui());
    auto* project = new Project(false);
    if (saveWithPath)
        project->setPath(QDir::homePath() + QStringLiteral("/missing-folder/work.brv"));
    core.openProject(project);
    CHECK(Project::current() == project);
    // The question depends on this flag; an unmodified project would be closed without asking.
    project->setModifiedSinceSave(true);

    int quitBegan = 0;
    QObject::connect(&core, &KrelCore::applicationQuitBegan, [&] { ++quitBegan; });

    core.quitApplication();
    // quitApplication() returns while the question is still open, and what happens next follows
    // from the answer. Meanwhile the keyboard override is on, which keeps key presses from being
    // recorded, as scenario_keys_and_messages checks.
    DialogPopOver* question = findQuestion();
    CHECK(question != nullptr);
    CHECK(core.keyboardOverride());
    if (question)
        answer(question, saveWithPath ? DialogButtonType::Yes : DialogButtonType::Cancel);
    settle();
    // The failed save tells the person so; the alert is acknowledged.
    if (saveWithPath) {
        // The alert is looked for only after settle(), because it follows the failed save and so
        // the answer to the question. It has to be acknowledged before the override is checked
        // below.
        AlertPopOver* alert = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<AlertPopOver*>(widget); found && found->isVisible())
                alert = found;
        }
        CHECK(alert != nullptr);
        if (alert)
            answer(alert, DialogButtonType::Ok);
        settle();
    }
    // Everything is as it was before the attempt: keyboard released, the same project object open,
    // the state back at Initialised and no quit signal sent.
    CHECK(!core.keyboardOverride());
    CHECK(Project::current() == project);
    CHECK(core.quitState() == KrelCore::Initialised);
    CHECK(quitBegan == 0);

    // No: the project closes without saving and quitting begins.
    core.quitApplication();
    question = findQuestion();
    CHECK(question != nullptr);
    if (question)
        answer(question, DialogButtonType::No);
    // No settle() is needed here: answer() returns once the pop-over is gone, and by then the
    // project is closed and quitting has begun.
    CHECK(Project::current() == nullptr);
    CHECK(core.quitState() == KrelCore::Quitting);
    CHECK(quitBegan == 1);
    return checker.failures;
}

} // namespace core_scenarios

int scenario_quit_cancel(int& argc, char** argv)
{
    using namespace core_scenarios;
    return quitWithAnswer(argc, argv, false);
}

int scenario_quit_yes_save_fails(int& argc, char** argv)
{
    using namespace core_scenarios;
    // The messages collected during the run can still be searched after the application object is
    // gone. The Checker lived inside quitWithAnswer(), so this last check is added to the failure
    // count by hand.
    const int failures = quitWithAnswer(argc, argv, true);
    // The failed save was reported; the program stayed open until "No".
    return failures + (logged(QStringLiteral("could not save file to path: ") + QDir::homePath()
                              + QStringLiteral("/missing-folder/work.brv"))
                           ? 0
                           : 1);
}

// The return value of closeProject() and the callback share the work. True means closed at once,
// and the caller goes on by itself, so the callback is not run. False means that a question is
// open, and the callback runs only if the answer closes the project. Hence the count stays 0
// through the plain closes and the Cancel, and becomes 1 after No.
int scenario_close_project(int& argc, char** argv)
{
    using namespace core_scenarios;
    qInstallMessageHandler(collectMessage);
    Checker checker;
    KrelCore core(argc, argv);
    core.init(ResourceManager());

    int afterCalls = 0;
    auto after = [&] { ++afterCalls; };
    CHECK(core.closeProject(true, after));
    CHECK(afterCalls == 0);

    QList<Project*> willClose, didClose, willOpen, didOpen;
    QObject::connect(ProjectEvents::current(), &ProjectEvents::projectWillClose, [&](Project* p) { willClose.append(p); });
    QObject::connect(ProjectEvents::current(), &ProjectEvents::projectDidClose, [&](Project* p) { didClose.append(p); });
    QObject::connect(ProjectEvents::current(), &ProjectEvents::projectWillOpen, [&](Project* p) { willOpen.append(p); });
    QObject::connect(ProjectEvents::current(), &ProjectEvents::projectDidOpen, [&](Project* p) { didOpen.append(p); });

    // Library views follow the open project through the project signals.
    LibraryItemModel follower;
    CHECK(follower.library() == nullptr);

    auto* first = new Project(false);
    core.openProject(first);
    // A new project counts as modified until saved; this one is taken as saved.
    first->setModifiedSinceSave(false);
    CHECK(willOpen == QList<Project*>{first} && didOpen == QList<Project*>{first});
    CHECK(Project::current() == first);
    CHECK(first->library() && follower.library() == first->library());
    {
        // A model made while a project is already open missed the signal, so it has to pick up the
        // current library as it is built.
        LibraryItemModel late;
        CHECK(late.library() == first->library());
    }
    CHECK(core.closeProject(true, after));
    CHECK(follower.library() == nullptr);
    CHECK(Project::current() == nullptr);
    CHECK(afterCalls == 0);
    // The signal before closing carries the project, while the one after carries null, since no
    // project is open by then. The lists hold addresses that are only compared, never followed.
    CHECK(willClose == QList<Project*>{first});
    CHECK(didClose == QList<Project*>{nullptr});
    CHECK(Project::current() == nullptr);

    // Modified: the question comes first; Cancel keeps it, No closes it.
    auto* second = new Project(false);
    core.openProject(second);
    second->setModifiedSinceSave(true);
    // False is not a refusal here: the project is still open only because the question waits for
    // its answer.
    CHECK(!core.closeProject(true, after));
    DialogPopOver* question = findQuestion();
    CHECK(question != nullptr);
    if (question)
        answer(question, DialogButtonType::Cancel);
    CHECK(Project::current() == second && afterCalls == 0);
    CHECK(!core.closeProject(true, after));
    question = findQuestion();
    if (question)
        answer(question, DialogButtonType::No);
    CHECK(Project::current() == nullptr && afterCalls == 1);

    // Without the prompt a modified project closes at once, unsaved.
    auto* third = new Project(false);
    core.openProject(third);
    third->setModifiedSinceSave(true);
    CHECK(core.closeProject(false));
    CHECK(Project::current() == nullptr);

    // Opening while a modified project is open asks first; after Cancel the
    // new project is not opened.
    auto* fourth = new Project(false);
    core.openProject(fourth);
    fourth->setModifiedSinceSave(true);
    // This call returns without opening anything. Whether the new project replaces the fourth
    // depends on the answer below.
    core.openProject(new Project(false));
    question = findQuestion();
    CHECK(question != nullptr);
    if (question)
        answer(question, DialogButtonType::Cancel);
    CHECK(Project::current() == fourth);
    return checker.failures;
}

// Covers the first start for this home folder: the update frequency is handed to the framework
// once, and this is noted in the settings store. Later changes of the settings must reach the
// framework straight away.
int scenario_update_first_start(int& argc, char** argv)
{
    using namespace core_scenarios;
    qInstallMessageHandler(collectMessage);
    Checker checker;
    KrelCore core(argc, argv);
    // Counted after the application object is made, so that a connection to the window system
    // appears in both counts and only sockets opened from here on make a difference.
    const int socketsBefore = socketCount();
    core.init(ResourceManager());
    auto* mac = qobject_cast<MacUpdater*>(core.updateChecker()->updater());
    CHECK(mac != nullptr);
    if (!mac)
        return checker.failures;
    SparkleAutoUpdater* framework = mac->autoUpdater();
    CHECK(framework->isAutomaticCheckForUpdates());
    // The interval is in seconds: 7 x 24 x 3600 = 604800, one week.
    CHECK(framework->updateCheckInterval() == 604800.0);
    {
        // A default-made QSettings finds its store through the organisation and application names,
        // which init() has set by now. The flag read here is what tells a later start not to hand
        // the frequency over again.
        QSettings store;
        CHECK(store.value(QStringLiteral("app/update-initialized")).toBool());
    }
    // The value 3 switches the automatic checks off but leaves the weekly interval as it was. The
    // value 0 below switches them on again with an interval of 3600 seconds, one hour.
    setApplicationSetting("krel.settings.gui.update_frequency", 3);
    CHECK(!framework->isAutomaticCheckForUpdates());
    CHECK(framework->updateCheckInterval() == 604800.0);
    setApplicationSetting("krel.settings.gui.update_frequency", 0);
    CHECK(framework->isAutomaticCheckForUpdates());
    CHECK(framework->updateCheckInterval() == 3600.0);

    CHECK(core.updateChecker()->supportsBackgroundDownload());
    setApplicationSetting("krel.settings.gui.background_download", true);
    CHECK(core.updateChecker()->allowBackgroundDownload());
    // While no update is known, it counts as ignored and the version text is empty, so callers
    // need not expect a version.
    CHECK(!core.updateChecker()->updateIsAvailable());
    CHECK(core.updateChecker()->updateIsIgnored());
    CHECK(core.updateChecker()->versionString().isEmpty());

    // A check the user asks for leaves the automatic flags as they were.
    const int userChecks = SparkleAutoUpdater::userCheckCount();
    core.updateChecker()->update();
    CHECK(SparkleAutoUpdater::userCheckCount() == userChecks + 1);
    CHECK(framework->isAutomaticCheckForUpdates());
    // This is on because background download was allowed in the settings above; the check by hand
    // must not switch it off.
    CHECK(framework->isAutomaticDownloadUpdates());
    framework->backgroundCheckForUpdates();

    int statusChanged = 0;
    QObject::connect(core.updateChecker(), &UpdateChecker::updateStatusChanged, [&] { ++statusChanged; });
    core.updateChecker()->setIgnoreUpdate(true);
    CHECK(statusChanged == 1);

    // Pending events are handled first, so that a connection that the checks started late would be
    // open, and counted, by the time of the comparison.
    settle();
    CHECK(socketCount() == socketsBefore);
    return checker.failures;
}

// Expects a home folder in which an earlier start has already set the flag; in a fresh one the
// automatic checks would be switched on, as scenario_update_first_start shows.
int scenario_update_later_start(int& argc, char** argv)
{
    using namespace core_scenarios;
    qInstallMessageHandler(collectMessage);
    Checker checker;
    KrelCore core(argc, argv);
    core.init(ResourceManager());
    auto* mac = qobject_cast<MacUpdater*>(core.updateChecker()->updater());
    CHECK(mac != nullptr);
    // "update-initialized" was already set: the frequency is not handed
    // over again, so the framework keeps its own (here: initial) state.
    if (mac)
        CHECK(!mac->autoUpdater()->isAutomaticCheckForUpdates());
    return checker.failures;
}

int scenario_keys_and_messages(int& argc, char** argv)
{
    using namespace core_scenarios;
    qInstallMessageHandler(collectMessage);
    Checker checker;
    // Widgets give hints before any application object exists.
    core::showHint(HelpHint());
    core::clearHint();
    KrelCore core(argc, argv);
    core.init(ResourceManager());
    // The receiver is a plain widget that is never shown. Key events are sent to it, but each
    // passes through the application object on its way, and that is where the keys are tracked.
    QWidget target;

    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::sendEvent(&target, &press);
    CHECK(core::keyIsDown(Qt::Key_A));
    CHECK(core.activeSequence() == QKeySequence(QStringLiteral("Ctrl+A"), QKeySequence::PortableText));

    // The last argument marks an automatic repeat. Such a press does not count as a key going
    // down, so B is not recorded although no press of it came before.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&target, &repeat);
    CHECK(!core::keyIsDown(Qt::Key_B));

    // Leaving the application forgets held keys: their releases would go
    // to another program.
    core.stateChanged(Qt::ApplicationInactive);
    // No release of A was ever sent, yet it must not stay recorded. Otherwise it would seem held
    // when the user returns.
    CHECK(core.keysDown().isEmpty());
    CHECK(core.activeSequence().isEmpty());

    // While the override is on, presses are not recorded at all. It has to be switched off again
    // before D can be followed from press to release.
    core::setKeyboardOverride(true);
    QKeyEvent press2(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &press2);
    CHECK(!core::keyIsDown(Qt::Key_C));
    core::setKeyboardOverride(false);

    QKeyEvent press3(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &press3);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_D, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &release);
    CHECK(!core::keyIsDown(Qt::Key_D));

    int restored = 0, suspended = 0;
    QObject::connect(&core, &KrelCore::applicationRestored, [&] { ++restored; });
    QObject::connect(&core, &KrelCore::applicationSuspended, [&] { ++suspended; });
    core.stateChanged(Qt::ApplicationActive);
    core.stateChanged(Qt::ApplicationSuspended);
    core.stateChanged(Qt::ApplicationHidden);
    // Three changes give two signals: becoming active counts as restored, while suspended and
    // hidden together give one suspension and not two.
    CHECK(restored == 1 && suspended == 1);

    // False means that nobody took the message; without handlers this is the normal answer.
    CHECK(!core::sendMessage(Message{"krel.node.select", nullptr, {}}));
    QList<int> calls;
    // Handlers are asked in the order in which they were added, until one returns true. The first
    // declines and the second accepts, so the calls read 0, 1 and the third is not asked.
    const int first = core.addMessageHandler([&](Message) { calls.append(0); return false; });
    const int second = core.addMessageHandler([&](Message) { calls.append(1); return true; });
    const int third = core.addMessageHandler([&](Message) { calls.append(2); return true; });
    CHECK(first == 0 && second == 1 && third == 2);
    CHECK(core::sendMessage(Message{"krel.node.select", nullptr, {}}));
    CHECK(calls == (QList<int>{0, 1}));
    core.removeMessageHandler(first);
    // Numbers that belong to no handler, negative or too large, are ignored and leave the others
    // in place.
    core.removeMessageHandler(-1);
    core.removeMessageHandler(5);
    calls.clear();
    CHECK(core::sendMessage(Message{"x", nullptr, {}}));
    CHECK(calls == QList<int>{1});
    // A handler keeps its number while others come and go: removing the
    // second after the first removes the second, not the third.
    core.removeMessageHandler(second);
    calls.clear();
    CHECK(core::sendMessage(Message{"x", nullptr, {}}));
    CHECK(calls == QList<int>{2});
    // A number is not given out again after its handler is gone. If it were, code holding an old
    // number could remove a handler that belongs to someone else.
    const int fourth = core.addMessageHandler([&](Message) { calls.append(3); return true; });
    CHECK(fourth != first && fourth != second && fourth != third);
    core.removeMessageHandler(third);
    calls.clear();
    CHECK(core::sendMessage(Message{"x", nullptr, {}}));
    CHECK(calls == QList<int>{3});

    // The scene is the active graph only when that graph is a scene.
    core.openProject(new Project(false));
    CHECK(Project::current() != nullptr);
    if (Project* project = Project::current()) {
        auto* plain = new Graph("krel.test.plain_graph", Node::GraphAttribute);
        plain->init();
        auto* plainItem = new NodeLibraryItem(plain, NodeLibraryItem::TypeId, QStringLiteral("Plain"));
        project->library()->addItem(plainItem, project->library()->rootFolder());
        // edit() makes the item's graph the active one, which is what core.graph() then returns.
        // The same step follows for the scene, where both accessors must give the same object.
        plainItem->edit();
        CHECK(core.graph() == plain);
        CHECK(core.scene() == nullptr);
        auto* scene = new RasterScene;
        scene->initGraph(16, 16, RGBA8);
        auto* sceneItem = new NodeLibraryItem(scene, NodeLibraryItem::TypeId, QStringLiteral("Scene"));
        project->library()->addItem(sceneItem, project->library()->rootFolder());
        sceneItem->edit();
        CHECK(core.graph() == scene);
        CHECK(core.scene() == scene);
        // Closed without the prompt, since a question would leave the project open with nobody to
        // answer it.
        core.closeProject(false);
    }
    return checker.failures;
}

// Needs scratch files of an ended run in the data folder before the process starts. launchGui()
// itself then puts the question, so it is looked for straight after the call.
int scenario_recovery_question(int& argc, char** argv)
{
    using namespace core_scenarios;
    qInstallMessageHandler(collectMessage);
    Checker checker;
    KrelCore core(argc, argv);
    core.init(ResourceManager());
    CHECK(core.launchGui());
    DialogPopOver* question = findQuestion();
    CHECK(question != nullptr);
    if (question) {
        const QList<QLabel*> labels = question->findChildren<QLabel*>();
        bool found = false;
        for (QLabel* label : labels)
            found = found
                    || label->text()
                           == QLatin1String(
                               "Brevancor was not properly shut down. Would you like to restore the files?");
        CHECK(found);
        answer(question, DialogButtonType::No);
    }
    return checker.failures;
}

// Yes on a run whose records cannot be read says so instead of opening
// nothing in silence.
int scenario_recovery_unreadable(int& argc, char** argv)
{
    using namespace core_scenarios;
    qInstallMessageHandler(collectMessage);
    Checker checker;
    KrelCore core(argc, argv);
    core.init(ResourceManager());
    CHECK(core.launchGui());
    DialogPopOver* question = findQuestion();
    CHECK(question != nullptr);
    if (question)
        answer(question, DialogButtonType::Yes);
    QCoreApplication::processEvents();
    bool told = false;
    // The alert sits on the main window, so it is looked for among all
    // widgets, not only windows.
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* popOver = qobject_cast<AlertPopOver*>(widget);
        if (!popOver)
            continue;
        for (QLabel* label : popOver->findChildren<QLabel*>())
            told = told || label->text() == QLatin1String("The files could not be restored.");
    }
    CHECK(told);
    // The failed restore must not leave an empty project open behind the alert.
    CHECK(Project::current() == nullptr);
    return checker.failures;
}

// This scenario runs the real event loop, so it covers the way from the closed window through the
// quit signal to the return of exec(). No project is open, so no question gets in between.
int scenario_window_close_quits(int& argc, char** argv)
{
    using namespace core_scenarios;
    qInstallMessageHandler(collectMessage);
    Checker checker;
    KrelCore core(argc, argv);
    core.init(ResourceManager());
    CHECK(core.launchGui());
    int quitBegan = 0;
    QObject::connect(&core, &KrelCore::applicationQuitBegan, [&] { ++quitBegan; });
    // Queued with zero delay so that the window closes once the loop is running. Closing it before
    // exec() would not test how the loop ends.
    QTimer::singleShot(0, &core, [&] { core.gui()->mainWindow()->close(); });
    // A guard against hanging: if closing the window does not end the loop, it ends after ten
    // seconds with code 7, and the check for 0 fails.
    QTimer::singleShot(10000, &core, [&] { QCoreApplication::exit(7); });
    const int code = core.exec();
    CHECK(code == 0);
    CHECK(quitBegan == 1);
    return checker.failures;
}

// Leaves behind what a crash leaves: a saved project with 1.0 and scratch files with 2.5. On
// success the process dies by the signal, which runScenario() reports as -2; an ordinary exit code
// therefore means that the preparation failed.
int scenario_recovery_crash(int& argc, char** argv)
{
    using namespace core_scenarios;
    qInstallMessageHandler(collectMessage);
    Checker checker;
    KrelCore core(argc, argv);
    core.init(ResourceManager());
    openChangedProject(core, checker);
    // Has to come before the kill, because a killed process can no longer return its number of
    // failures.
    if (checker.failures)
        return checker.failures;
    // SIGKILL cannot be caught and runs neither destructors nor the flushing in
    // runChildScenario(), so any output has to be written out now.
    std::fflush(stderr);
    ::kill(::getpid(), SIGKILL);
    // Reached only if the signal could not be sent; the process then ends normally and can be told
    // from a killed one.
    return 99;
}

// Plays a running instance whose scratch files other instances must leave alone. It holds its
// project open until a line arrives on standard input.
int scenario_recovery_live(int& argc, char** argv)
{
    using namespace core_scenarios;
    qInstallMessageHandler(collectMessage);
    Checker checker;
    KrelCore core(argc, argv);
    core.init(ResourceManager());
    CHECK(openChangedProject(core, checker));
    const QString own = ScratchManager::scratchPath();
    const QStringList files = QDir(own).entryList(QDir::Files);
    // One file for the changed node item and one for the project.
    CHECK(files.size() == 2);
    std::printf("ready\n");
    // Output to a pipe is buffered in blocks, so without the flush the other side would not see
    // "ready" while this process waits for its line.
    std::fflush(stdout);
    // Runs until the test says it is done with the other instances.
    char line[16];
    // Blocks until a line comes. If the input is closed without one, the result is null and counts
    // as a failure.
    CHECK(std::fgets(line, sizeof line, stdin) != nullptr);
    // The same names as before the wait show that no other instance removed or added files here.
    // The orderly close below then clears this folder itself.
    CHECK(QDir(own).entryList(QDir::Files) == files);
    CHECK(core.closeProject(false));
    CHECK(QDir(own).entryList(QDir::Files).isEmpty());
    return checker.failures;
}

int scenario_recovery_restore(int& argc, char** argv)
{
    using namespace core_scenarios;
    qInstallMessageHandler(collectMessage);
    Checker checker;
    KrelCore core(argc, argv);
    core.init(ResourceManager());
    // Registered before the window opens, because a restore started from the question has to build
    // nodes of this kind.
    registerRecoveryKind();
    const QString root = ScratchManager::scratchRoot();
    CHECK(core.launchGui());
    // Taken while the question is already on screen, for the comparison after the events have been
    // handled.
    const QStringList waiting = scratchFilesBelow(root);
    DialogPopOver* question = findQuestion();
    CHECK(question != nullptr);
    if (!question)
        return checker.failures;
    CHECK(questionText(question) ==
          QLatin1String("Brevancor was not properly shut down. Would you like to restore the files?"));
    // Nothing goes while the question waits.
    settle();
    CHECK(scratchFilesBelow(root) == waiting);
    // The restore runs under the project load's progress, once the
    // question is gone.
    int progressShare = -1;
    // Both starting values are the failing ones. If the opener below were never called, the share
    // would stay at -1 and the question would count as shown, so the checks after the answer would
    // notice.
    bool questionShown = true;
    // The opener receives the restored project at the moment it is handed over, which makes it
    // possible to look at the screen in the middle of the restore. It takes the place of the usual
    // opening, so it has to open the project itself.
    ScratchManager::setProjectOpener([&](Project* restored) {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* progress = qobject_cast<QProgressDialog*>(widget))
                if (progress->objectName() == QLatin1String("krel.core.loading_progress"))
                    progressShare = progress->value();
        }
        questionShown = findQuestion() != nullptr;
        // findQuestion() skips disabled pop-overs, so this second look also counts one that is
        // disabled but still visible.
        for (QWidget* widget : QApplication::topLevelWidgets())
            questionShown = questionShown || (qobject_cast<DialogPopOver*>(widget) && widget->isVisible());
        core.openProject(restored);
    });
    answer(question, DialogButtonType::Yes);
    // The opener refers to local variables of this function and must not outlive them, so it is
    // taken out as soon as the restore is over.
    ScratchManager::setProjectOpener({});
    CHECK(progressShare >= 90);
    CHECK(!questionShown);
    // The progress window may still exist as an object; it only must no longer be visible.
    for (QWidget* widget : QApplication::allWidgets())
        CHECK(!(widget->objectName() == QLatin1String("krel.core.loading_progress") && widget->isVisible()));
    Project* project = Project::current();
    CHECK(project != nullptr);
    if (!project)
        return checker.failures;
    CHECK(project->name() == QLatin1String("work.brv (Recovered)"));
    // The empty path shows that the restored project is not tied to work.brv, so the saved file
    // with its 1.0 remains a separate state.
    CHECK(project->path().isEmpty());
    CHECK(itemValue(project) == 2.5);
    CHECK(logged(QStringLiteral("Found project")));
    // Once restored, the files of the ended run are no longer offered, so the next start would not
    // ask again.
    CHECK(!ScratchManager::recoveryFilesExist());
    // The recovered work now lives in this process's folder.
    CHECK(QDir(ScratchManager::scratchPath()).entryList({QStringLiteral("*.node")}, QDir::Files).size() == 1);
    CHECK(core.closeProject(false));
    CHECK(QDir(ScratchManager::scratchPath()).entryList(QDir::Files).isEmpty());
    return checker.failures;
}

// An instance that starts beside a running one, such as the one held open by
// scenario_recovery_live. Files of a live process are not up for recovery, so there is neither a
// question nor anything to restore.
int scenario_recovery_second(int& argc, char** argv)
{
    using namespace core_scenarios;
    qInstallMessageHandler(collectMessage);
    Checker checker;
    KrelCore core(argc, argv);
    core.init(ResourceManager());
    CHECK(!ScratchManager::recoveryFilesExist());
    CHECK(core.launchGui());
    CHECK(findQuestion() == nullptr);
    // Its own projects come and go, and it clears, within its own folder.
    core.openProject(new Project(false));
    CHECK(core.closeProject(false));
    // Clearing reaches only this process's own folder. A wider sweep would show up in the other
    // instance, which compares its files after the wait.
    ScratchManager::clearScratchFiles();
    CHECK(!ScratchManager::restoreProject());
    CHECK(Project::current() == nullptr);

    // A chosen scratch folder that does not exist gives way to the data
    // folder's, and the setting says so.
    const QString missing = QDir::homePath() + QStringLiteral("/no-such-scratch");
    setApplicationSetting("krel.settings.scratch", missing);
    // The fall-back happens when a project is opened, not when the setting is changed. The missing
    // folder is not created, and the root changes back to the default.
    core.openProject(new Project(false));
    CHECK(!QFileInfo::exists(missing));
    CHECK(ScratchManager::scratchRoot() == KrelCore::appDataPath() + QStringLiteral("/scratch/"));
    // For a folder path, absolutePath() gives the folder above it, so this checks that the
    // process's own folder lies directly below the scratch root.
    CHECK(QFileInfo(ScratchManager::scratchPath()).absolutePath() ==
          QDir::cleanPath(KrelCore::appDataPath() + QStringLiteral("/scratch")));
    CHECK(core.closeProject(false));
    return checker.failures;
}

int scenario_recovery_decline(int& argc, char** argv)
{
    using namespace core_scenarios;
    qInstallMessageHandler(collectMessage);
    Checker checker;
    KrelCore core(argc, argv);
    core.init(ResourceManager());
    registerRecoveryKind();
    const QString root = ScratchManager::scratchRoot();
    CHECK(core.launchGui());
    DialogPopOver* question = findQuestion();
    CHECK(question != nullptr);
    if (!question)
        return checker.failures;
    // The project named on the command line waits for the answer.
    core.loadFromArguments(QCoreApplication::arguments());
    // While the question is open nothing is loaded, so that the answer about the old files comes
    // before new work starts. The path is kept until then.
    CHECK(Project::current() == nullptr);
    CHECK(scratchFilesBelow(root).size() == 2);
    answer(question, DialogButtonType::No);
    // The answer does two things in turn: it drops the old files and then loads the waiting
    // project, so no further call is needed here.
    CHECK(Project::current() != nullptr);
    if (Project::current()) {
        CHECK(Project::current()->name() == QLatin1String("work.brv"));
        // The saved 1.0 and not the 2.5 from the scratch files, which shows that the declined
        // change was not mixed into the loaded project.
        CHECK(itemValue(Project::current()) == 1.0);
    }
    // Declined: the ended run's files are gone; this run's own are there.
    const QString own = QFileInfo(ScratchManager::scratchPath()).fileName();
    // The slash belongs to the comparison: with a folder named "12", a file "123/a" starts with
    // "12" but not with "12/", so it is rightly seen as foreign.
    for (const QString& file : scratchFilesBelow(root))
        CHECK(file.startsWith(own + QLatin1Char('/')));
    CHECK(!ScratchManager::recoveryFilesExist());
    CHECK(core.closeProject(false));
    return checker.failures;
}

int scenario_file_open_and_material(int& argc, char** argv)
{
    using namespace core_scenarios;
    qInstallMessageHandler(collectMessage);
    Checker checker;
    KrelCore core(argc, argv);
    core.init(ResourceManager());

    // A plug-in that reads "kim" pictures into the library.
    struct PictureReader : LibraryIOPlugin {
        PictureReader()
            : LibraryIOPlugin("krel.test.io.picture", {QStringLiteral("kim")},
                              IOPlugin::Input | IOPlugin::RasterFeature | IOPlugin::LibraryFeature)
        {
        }
        // The contents of the file are not looked at. The item gets the file name up to its last
        // dot, so Picture.KIM becomes "Picture", the name looked up in the library below.
        IOResult loadItemFromFile(QFile* file, LibraryItem** item) const override
        {
            *item = new FolderItem(QFileInfo(file->fileName()).completeBaseName(), FolderItem::TypeId);
            return {true, QString()};
        }
    };
    PluginFactory::installed()->registerPluginIO(new PictureReader);
    // The extension is in capitals on purpose, as the plug-in names it "kim": matching must not
    // depend on case.
    const QString picture = QDir::homePath() + QStringLiteral("/Picture.KIM");
    {
        QFile file(picture);
        // The block closes the file before the event is sent, so the three bytes are on disk by
        // the time it is read.
        CHECK(file.open(QIODevice::WriteOnly) && file.write("kim") == 3);
    }

    // A file that is not there, or of a kind nobody reads, is not taken.
    QFileOpenEvent missing(QDir::homePath() + QStringLiteral("/gone.kim"));
    // sendEvent() returns false when the event is not taken. This file has a known kind but does
    // not exist; the next one exists but has an unknown kind, so each reason is tested by itself.
    CHECK(!QCoreApplication::sendEvent(&core, &missing));
    const QString other = QDir::homePath() + QStringLiteral("/notes.xyz");
    {
        QFile file(other);
        CHECK(file.open(QIODevice::WriteOnly));
    }
    QFileOpenEvent unknown(other);
    CHECK(!QCoreApplication::sendEvent(&core, &unknown));
    CHECK(Project::current() == nullptr);

    // A picture opens a new project and lands in its library.
    QFileOpenEvent open(picture);
    CHECK(QCoreApplication::sendEvent(&core, &open));
    Project* project = Project::current();
    CHECK(project != nullptr);
    if (project) {
        LibraryItem* item = project->library()->findItemByName(QStringLiteral("Picture"));
        CHECK(item && item->parent() == project->library()->rootFolder());
        // A second one goes into the same project.
        CHECK(QCoreApplication::sendEvent(&core, &open));
        CHECK(Project::current() == project);
    }
    CHECK(core.closeProject(false));

    // The first selected node's material becomes the current material;
    // a node without the material attribute leaves it alone. Only members
    // of the active graph can be selected.
    Graph active(QByteArrayLiteral("krel.test.selection_graph"), Node::GraphAttribute);
    // The new graph comes first and the old one second. The call at the end of the function passes
    // them the other way round to let go of the graph again.
    core::selection()->activeGraphChanged(&active, nullptr);
    Material red;
    red.setFillColor(Color(0.25, 0.5, 0.75, 0.0, 1.0));
    Node* painted = new Node(QByteArrayLiteral("krel.test.painted"), Node::TakesMaterial);
    painted->addParameter(new MaterialParameter(40, red, 0));
    active.insertNode(painted);
    core::selection()->setSelection(painted, SelectionReplace);
    CHECK(core::settings()->material().fillColor() == red.fillColor());

    Material blue;
    blue.setFillColor(Color(0.1, 0.1, 0.9, 0.0, 1.0));
    Node* plain = new Node(QByteArrayLiteral("krel.test.unpainted"), 0);
    // It has the same parameter id as the painted node but lacks the attribute, so the attribute
    // decides and not the presence of a material. The current colour therefore stays red.
    plain->addParameter(new MaterialParameter(40, blue, 0));
    active.insertNode(plain);
    core::selection()->setSelection(plain, SelectionReplace);
    CHECK(core::settings()->material().fillColor() == red.fillColor());

    // A member of a layer follows its layer's material.
    Layer* layer = Layer::create();
    layer->setAttributes(Node::TakesMaterial, true);
    Material green;
    green.setFillColor(Color(0.2, 0.8, 0.2, 0.0, 1.0));
    layer->addParameter(new MaterialParameter(41, green, 0));
    // The member has no material of its own and no material attribute, so the green found below
    // can only come from its layer.
    Node* member = new Node(QByteArrayLiteral("krel.test.member"), Node::SceneNodeAttribute);
    layer->addNode(member);
    active.insertNode(member);
    core::selection()->setSelection(member, SelectionReplace);
    CHECK(member->layer() == layer);
    CHECK(core::settings()->material().fillColor() == green.fillColor());
    // The graph is a local object and is destroyed before the application object. Selection and
    // active graph are therefore released first, or the selection manager would be left holding an
    // address that is no longer valid.
    core::selection()->clearSelection();
    core::selection()->activeGraphChanged(nullptr, &active);
    return checker.failures;
}


int scenario_services_go_with_the_application(int& argc, char** argv)
{
    using namespace core_scenarios;
    Checker checker;
    {
        // Neither init() nor launchGui() is called: the services exist from construction on. The
        // inner block ends the object's life before the second half of the checks.
        KrelCore core(argc, argv);
        CHECK(core::selection() && core::tools() && core::help() && core::commands());
        CHECK(core::sessions() && core::cacheManager() && core::controller());
        CHECK(core::settings() && core::localization() && core::icons());
        CHECK(ProjectEvents::current() != nullptr);
        CHECK(UndoManager::current() != nullptr && PluginFactory::installed() != nullptr);
        // A waiting link and a held key are left behind on purpose. Without them, the checks after
        // the block would pass even if this state outlived the application object.
        core::setParameterToLink(reinterpret_cast<Node*>(0x40), 9);
        // Both output pointers may be null when the caller only wants to know whether a parameter
        // is waiting.
        CHECK(core::hasParameterToLink(nullptr, nullptr));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        QCoreApplication::sendEvent(&core, &press);
        CHECK(core::keyIsDown(Qt::Key_Space));
    }
    // Nothing the application object made is reachable once it is gone.
    CHECK(!core::selection() && !core::tools() && !core::help() && !core::commands());
    CHECK(!core::sessions() && !core::cacheManager() && !core::controller());
    CHECK(!core::settings() && !core::localization() && !core::icons());
    CHECK(ProjectEvents::current() == nullptr);
    CHECK(UndoManager::current() == nullptr && PluginFactory::installed() == nullptr);
    CHECK(!core::hasParameterToLink(nullptr, nullptr));
    CHECK(!core::keyIsDown(Qt::Key_Space));
    return checker.failures;
}

} // namespace krel::test
