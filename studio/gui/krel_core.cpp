#include "studio/gui/krel_core.h"
#include "studio/core/scratch_manager.h"

#include "studio/core/logging.h"
#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/core/file_manager.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/library.h"
#include "studio/document/library_item.h"
#include "studio/core/help_manager.h"
#include "studio/core/icon_factory.h"
#include "studio/core/localization.h"
#include "studio/core/memory.h"
#include "studio/core/notifier.h"
#include "studio/core/project_events.h"
#include "studio/core/program_version.h"
#include "studio/plugins/iplugin.h"
#include "studio/nodes/instance_cache.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/core/settings.h"
#include "studio/core/auto_updater.h"
#include "studio/core/update_checker.h"
#include "studio/core/version_header.h"
#include "studio/document/project.h"
#include "studio/document/selection_manager.h"
#include "studio/commands/command.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/parameter.h"
#include "studio/commands/command_container.h"
#include "studio/commands/command_manager.h"
#include "studio/commands/graph_utils.h"
#include "studio/commands/undo_manager.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/evaluation_pool.h"
#include "studio/evaluation/graph_render_utils.h"
#include "studio/document/scene.h"
#include "studio/gui/channel_editor_dialog.h"
#include "studio/gui/alert_pop_over.h"
#include "studio/gui/gui_manager.h"
#include "studio/gui/main_window.h"
#include "studio/gui/panel_dock.h"
#include "studio/gui/scene_resize_dialog.h"
#include "studio/gui/menu_factory.h"
#include "studio/gui/pop_over_notifier.h"
#include "studio/parameters/parameter_factory.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/tools/layer_selection_tool.h"
#include "studio/tools/node_tool_modifier.h"
#include "studio/tools/tool_manager.h"
#include "studio/viewport/component_selection_tool.h"
#include "studio/viewport/viewport_controller.h"
#include "studio/viewport/viewport_feedback.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QTextEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>

int qInitResources_core_resources();

namespace krel {

namespace {

// Shows a scene's dialog beside the scene's parameters, not modal; it goes
// away when closed.
template <class Dialog>
void openSceneDialog(Scene* scene)
{
    auto* dialog = new Dialog(scene);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

const QVersionNumber kOldestPreset(1, 1, 3);

// How long a project load runs before its progress is shown, in ms.
constexpr int kProgressDelay = 400;

// Whether a widget takes typed text: line edits, editable text areas and
// spin boxes (Qt marks them as taking input methods while they are editable).
bool takesTypedText(const QWidget* widget)
{
    if (widget->testAttribute(Qt::WA_InputMethodEnabled))
        return true;
    if (auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return !spin->isReadOnly();
    if (auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return false;
}

// Whether a key delivered to `receiver` is the shell's to act on: the
// receiver is a widget of one of the program's windows (or of a panel dock
// floated from one) and does not take typed text. A key for a dialog, a
// menu, any other window or a text field is that widget's alone; the
// window-level delivery that precedes the widget's is passed over, so that
// the focused widget decides.
bool keyBelongsToShell(QObject* receiver)
{
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || takesTypedText(widget))
        return false;
    for (QWidget* up = widget; up; up = up->parentWidget()) {
        if (qobject_cast<Window*>(up))
            return true;
        if (up->isWindow() && !qobject_cast<PanelDock*>(up))
            return false;
    }
    return false;
}

void copyFiles(const QDir& from, const QString& to)
{
    const QStringList files = from.entryList(QDir::Files);
    for (const QString& name : files)
        QFile::copy(from.absoluteFilePath(name), to + QLatin1Char('/') + name);
}

} // namespace

struct KrelCore::Impl {
    QThread* evaluationThread = nullptr;
    Memory* memory = nullptr;
    FileManager* fileManager = nullptr;
    ResourceManager* resources = nullptr;
    Settings* settings = nullptr;
    IconFactory* icons = nullptr;
    Localization* localization = nullptr;
    CommandManager* commands = nullptr;
    PluginFactory* plugins = nullptr;
    ToolManager* tools = nullptr;
    QVersionNumber version;
    GuiManager* gui = nullptr;
    SelectionManager* selection = nullptr;
    Project* project = nullptr;
    ParameterFactory* parameters = nullptr;
    std::unique_ptr<EvaluationPool> evaluationPool;
    CacheController* controller = nullptr;
    CacheManager* cacheManager = nullptr;
    GraphSessionManager* sessions = nullptr;
    qint32 quitState = Constructed;
    UndoManager* undo = nullptr;
    HelpManager* help = nullptr;
    // Each handler under the number `addMessageHandler` gave it; numbers are
    // never reused, so removing one handler never moves another's.
    QList<QPair<int, std::function<bool(Message)>>> messageHandlers;
    int nextMessageHandler = 0;
    Node* linkNode = nullptr;
    unsigned int linkParameter = 0;
    bool hasLinkTarget = false;
    UpdateChecker* updateChecker = nullptr;
    QHash<QString, QString> licenses;
    QKeySequence activeSequence;
    QSet<int> keysDown;
    // Set by a field while it has the focus; modal pop-overs hold the
    // override through the GUI manager's counter instead.
    bool keyboardOverride = false;
    // Announces the project's comings and goings to every floor.
    std::unique_ptr<ProjectEvents> events;
    std::unique_ptr<PopOverNotifier> notifier;
    Notifier* previousNotifier = nullptr;
    // The plug-ins the loader refused are named once per start, on the
    // first interface.
    bool refusedPluginsShown = false;
    // How each manager goes, in order of creation; run backwards.
    QVector<std::function<void()>> teardown;

    // Sets the manager (null for one made later) and enters it in the
    // teardown list.
    template <class Manager>
    void own(Manager*& slot, Manager* manager = nullptr)
    {
        slot = manager;
        teardown.append([&slot] {
            delete slot;
            slot = nullptr;
        });
    }
};

KrelCore::KrelCore(int& argc, char** argv) : QApplication(argc, argv), d(std::make_unique<Impl>())
{
    // Managers are created after `d` exists, so a manager that looks at the
    // core while it is being made sees the ones made before it. Each one is
    // entered in the teardown list as it is made; the project and the GUI,
    // made later, hold their place in the list from here.
    core::installServices(&d->settings, &d->localization, &d->icons);
    core::Managers managers;
    managers.selection = &d->selection;
    managers.tools = &d->tools;
    managers.help = &d->help;
    managers.commands = &d->commands;
    managers.sessions = &d->sessions;
    managers.cacheManager = &d->cacheManager;
    managers.controller = &d->controller;
    core::installManagers(managers);
    core::Shell shell;
    shell.keyIsDown = [this](int key) { return keyIsDown(key); };
    shell.setKeyboardOverride = [this](bool on) { setKeyboardOverride(on); };
    shell.sendMessage = [this](const Message& message) { return sendMessage(message); };
    shell.setParameterToLink = [this](Node* node, unsigned int id) { setParameterToLink(node, id); };
    shell.hasParameterToLink = [this](Node** node, unsigned int* id) { return hasParameterToLink(node, id); };
    shell.obscureAllExcept = [this](const QList<QByteArray>& panelIds) {
        if (d->gui)
            d->gui->obscureAllExcept(panelIds);
    };
    shell.setIsObscured = [this](bool obscured) {
        if (d->gui)
            d->gui->setIsObscured(obscured);
    };
    core::installShell(std::move(shell));
    // Before any manager: the managers follow the project from their
    // construction or their `init`.
    d->events = std::make_unique<ProjectEvents>();
    ProjectEvents::install(d->events.get());
    d->evaluationThread = new QThread(this);
    d->evaluationPool = std::make_unique<EvaluationPool>();
    EvaluationPool::setApplicationPool(d->evaluationPool.get());
    d->teardown.append([this] { d->evaluationPool.reset(); });
    // The memory monitor comes first: its first reading is taken before
    // anything listens to it.
    d->own(d->memory, new Memory(this));
    d->own(d->updateChecker, new UpdateChecker());
    d->own(d->fileManager, new FileManager());
    d->own(d->resources, new ResourceManager());
    d->own(d->settings, new Settings(this));
    connect(this, &KrelCore::applicationQuitBegan, d->settings, &Settings::saveToFiles);
    d->own(d->icons, new IconFactory());
    d->own(d->localization, new Localization(this));
    d->own(d->commands, new CommandManager(this));
    d->own(d->parameters, new ParameterFactory());
    d->own(d->plugins, new PluginFactory(this));
    d->own(d->tools, new ToolManager(this));
    d->own(d->selection, new SelectionManager(this));
    d->own(d->project);
    // The GUI manager leaves the slot before it goes: what its windows do
    // while they are torn down must not reach a half-destroyed manager.
    d->teardown.append([this] {
        SparkleAutoUpdater::installUserCheckInterface({});
        GuiManager* gui = d->gui;
        d->gui = nullptr;
        delete gui;
    });
    d->own(d->controller, new CacheController());
    connect(d->events.get(), &ProjectEvents::projectWillClose, d->controller, &CacheController::projectWillClose);
    d->own(d->cacheManager, new CacheManager());
    d->own(d->sessions, new GraphSessionManager(this));
    d->own(d->undo, new UndoManager(this));
    d->own(d->help, new HelpManager(this));
    ParameterFactory::install(d->parameters);
    PluginFactory::install(d->plugins);
    d->plugins->setHost([this](const ResourceManager& resources) {
        if (d->resources)
            d->resources->mergeResources(resources);
    });
    d->plugins->setToolSink([this](const QByteArray& id, PluginFactory::ToolFactory factory) {
        if (d->tools)
            d->tools->registerPluginTool(id, std::move(factory), ToolManager::AlwaysEnabled, {});
    });
    AbstractParameterModel::installDocumentUnits([this](int group) {
        return d->project ? int(d->project->defaultUnit(Unit(group))) : 0;
    });
    NodeServices nodeServices;
    nodeServices.beginUndoCapture = [this](Node* node) {
        if (d->undo)
            d->undo->startParameterCapture(node);
    };
    nodeServices.endUndoCapture = [this] {
        if (d->undo)
            d->undo->endCapture();
    };
    nodeServices.cacheForNode = [this](Node* node) -> NodeCache* {
        return d->cacheManager ? d->cacheManager->cacheForNode(node, true, true) : nullptr;
    };
    nodeServices.appendNode = [](const QByteArray& kind, Node* after) {
        return GraphUtils::appendNodeToScene(kind, after);
    };
    Node::installServices(std::move(nodeServices));
    Scene::installDialogs(openSceneDialog<ChannelEditorDialog>, openSceneDialog<SceneResizeDialog>);
    Project::installActiveGraphSource([this] { return graphAddress(); });
    installNodeSelectionManager(d->selection);
    ViewportController::installSelectionManager(d->selection);
    ViewportController::installCacheController(d->controller);
    ViewportController::installMenuFiller([this](QMenu* menu, const QByteArray& id) {
        if (d->gui && d->gui->menus())
            d->gui->menus()->populateMenu(menu, id, nullptr);
    });
    NodeToolModifier::installFeedbackClearer([] { ClearToolFeedback(); });
    ViewportFeedback::install([](const QStringList& titles, const QStringList& texts) { CreateToolFeedback(titles, texts); },
                              [] { ClearToolFeedback(); });
    d->notifier = std::make_unique<PopOverNotifier>();
    d->previousNotifier = Notifier::install(d->notifier.get());
    d->evaluationPool->moveToThread(d->evaluationThread);
    d->evaluationThread->start(QThread::InheritPriority);

    qInitResources_core_resources();

    connect(d->resources, &ResourceManager::resourceAdded, this, &KrelCore::resourceAdded);
    connect(d->settings, &Settings::settingsChanged, this, &KrelCore::settingsChanged);
    connect(d->localization, &Localization::languageChanged, this, &KrelCore::languageChanged);
    connect(d->selection, &SelectionManager::selectionChanged, this, &KrelCore::selectionChanged);
    connect(this, &QGuiApplication::applicationStateChanged, this, &KrelCore::stateChanged);

    QGuiApplication::setQuitOnLastWindowClosed(false);
    installEventFilter(this);
}

KrelCore::~KrelCore()
{
    // Jobs must stop before anything they read goes away: cancel them and
    // wait for the workers, then stop the evaluation thread.
    d->evaluationPool->cancelAllJobs();
    QThreadPool::globalInstance()->waitForDone();
    d->evaluationThread->quit();
    if (!d->evaluationThread->wait(1000)) {
        d->evaluationThread->terminate();
        d->evaluationThread->wait();
    }

    removeEventFilter(this);
    Notifier::install(d->previousNotifier);
    Node::installServices(NodeServices());
    Scene::installDialogs(nullptr, nullptr);
    Project::installActiveGraphSource(nullptr);
    GraphRenderUtils::installServices(nullptr, nullptr);
    NodeToolModifier::installFeedbackClearer(nullptr);
    ViewportFeedback::install(nullptr, nullptr);
    installNodeSelectionManager(nullptr);
    ViewportController::installSelectionManager(nullptr);
    ViewportController::installCacheController(nullptr);
    ViewportController::installMenuFiller(nullptr);
    AbstractParameterModel::installDocumentUnits(nullptr);
    // Reverse order of creation.
    while (!d->teardown.isEmpty())
        d->teardown.takeLast()();
    core::installServices(nullptr, nullptr, nullptr);
    core::installManagers(core::Managers());
    core::installShell(core::Shell());
    ProjectEvents::install(nullptr);
    d->events.reset();
    setRunningVersion(QVersionNumber());
}

KrelCore* KrelCore::instance()
{
    return qobject_cast<KrelCore*>(QCoreApplication::instance());
}

// ---- start-up -----------------------------------------------------------

void KrelCore::init(const ResourceManager& resources)
{
    emit applicationInitBegan();
    QCoreApplication::setOrganizationName(QStringLiteral("BrevancorSystems"));
    QCoreApplication::setApplicationName(QStringLiteral("Brevancor"));
    d->version = programVersion();
    setRunningVersion(d->version);
    QCoreApplication::setApplicationVersion(d->version.toString());

    buildApplicationDataFolder();

    setStyleSheet(d->settings->globalStylesheet());
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    setFont(font);

    d->resources->mergeResources(resources);

    const QString appDir = QCoreApplication::applicationDirPath();
    const QString data = appDataPath();
    const struct {
        QString path;
        Resource::ResourceType type;
    } files[] = {
        {appDir + QStringLiteral("/menus.json"), Resource::MenusJson},
        {appDir + QStringLiteral("/lang/en.json"), Resource::LanguageJson},
        {data + QStringLiteral("/settings.json"), Resource::SettingsJson},
        {appDir + QStringLiteral("/icons/icons.json"), Resource::IconsJson},
    };
    for (const auto& file : files) {
        if (QFileInfo::exists(file.path))
            d->resources->addResource(file.path, file.type);
    }

    addLicense(QStringLiteral("Antigrain"), QStringLiteral("antigrain.txt"));
    addLicense(QStringLiteral("Vector Boolean"), QStringLiteral("vector-boolean.txt"));

    d->settings->init();
    d->updateChecker->init();
    d->sessions->init();
    d->fileManager->init();
    d->commands->init();
    d->selection->init(d->sessions);
    // Directly: the close waits until no job runs before caches go.
    connect(d->events.get(), &ProjectEvents::projectWillClose, d->evaluationPool.get(),
            &EvaluationPool::projectWillClose, Qt::DirectConnection);
    d->cacheManager->init(d->memory);
    d->cacheManager->setEvaluationPool(d->evaluationPool.get());
    GraphRenderUtils::installServices(d->cacheManager, d->events.get());

    d->plugins->loadPluginsFromFolder(pluginDirectory());

    d->plugins->init();
    d->settings->initPostPlugins();
    d->tools->init();
    d->undo->init(d->sessions, d->settings, d->selection);
    connect(d->plugins, &PluginFactory::pluginAdded, d->help, &HelpManager::pluginAdded, Qt::UniqueConnection);
    d->help->setPluginFolders([this] {
        QStringList folders;
        const QList<IPlugin*> plugins = d->plugins ? d->plugins->plugins() : QList<IPlugin*>();
        for (IPlugin* plugin : plugins)
            folders << plugin->folderPath();
        return folders;
    });
    d->help->init();
    d->controller->setEvaluationPool(d->evaluationPool.get());
    d->controller->init(d->sessions);
    InstanceCache::installSessions(d->sessions);
    d->updateChecker->init();

    connect(this, &QCoreApplication::aboutToQuit, this, &KrelCore::prepareForQuit, Qt::UniqueConnection);
    d->quitState = Initialised;
    d->selection->setSelectionMode(PointComponent);
    d->tools->registerPluginTool(ComponentSelectionTool::ToolId, &ComponentSelectionTool::createTool,
                                 ToolManager::AlwaysEnabled, {});
    d->tools->registerPluginTool(LayerSelectionTool::ToolId, &LayerSelectionTool::createTool,
                                 ToolManager::AlwaysEnabled, {});
    emit applicationInitComplete();
}

void KrelCore::buildApplicationDataFolder()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString data = appDataPath();
    const QDir defaults(appDir + QStringLiteral("/defaults"));
    const QDir defaultPresets(appDir + QStringLiteral("/defaults/presets"));
    const QString presets = data + QStringLiteral("/presets");

    if (QFileInfo(data).isDir()) {
        const QString layout = data + QStringLiteral("/startup.layout");
        const QString defaultLayout = appDir + QStringLiteral("/defaults/startup.layout");
        if (!QFileInfo::exists(layout) && QFileInfo::exists(defaultLayout))
            QFile::copy(defaultLayout, layout);

        const QDir presetDir(presets);
        const QStringList names = presetDir.entryList({QStringLiteral("*.brvlib")}, QDir::Files);
        for (const QString& name : names) {
            QFile file(presetDir.absoluteFilePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QVersionNumber version = readVersionHeader(file);
            file.close();
            if (version < kOldestPreset)
                file.remove();
        }
        if (defaultPresets.exists())
            copyFiles(defaultPresets, presets);
        return;
    }

    QDir().mkpath(data);
    copyFiles(defaults, data);
    QDir().mkpath(presets);
    copyFiles(defaultPresets, presets);
}

bool KrelCore::launchGui()
{
    if (d->gui) {
        qCWarning(lcCore) << "Gui already exists. Close existing gui before launching another.";
        return false;
    }
    d->gui = new GuiManager(this);
    d->gui->init();

    const QList<Resource> sheets = d->resources->resourcesForType(Resource::StyleSheet);
    for (const Resource& sheet : sheets) {
        bool error = false;
        const QString text = ResourceManager::loadToString(sheet, &error);
        if (!error)
            d->settings->appendStylesheet(text);
    }
    // The resources come most recently registered first; the menu files are
    // merged oldest first, so that the program's own file sets the order of
    // the menus and a plug-in that adds to a menu does not move it ahead of
    // the others.
    const QList<Resource> menus = d->resources->resourcesForType(Resource::MenusJson);
    for (auto it = menus.crbegin(); it != menus.crend(); ++it) {
        bool error = false;
        d->gui->menus()->parseMenuJson(ResourceManager::loadToJson(*it, &error), true);
    }
    setStyleSheet(d->settings->globalStylesheet());
    d->gui->launchInterface();
    // A check the user asks for gets an answer in a window, as the update
    // framework gives one; this build has no update service to ask.
    SparkleAutoUpdater::installUserCheckInterface([this] {
        alert(tr("This build of Brevancor has no update service, so it cannot check for updates."),
              tr("Check for Updates"));
    });
    showRefusedPlugins();
    emit guiCreated();
    return true;
}

void KrelCore::showRefusedPlugins()
{
    if (d->refusedPluginsShown || !d->plugins)
        return;
    d->refusedPluginsShown = true;
    const QList<PluginFactory::RefusedPlugin> refused = d->plugins->refusedPlugins();
    if (refused.isEmpty())
        return;
    QStringList lines;
    for (const PluginFactory::RefusedPlugin& plugin : refused)
        lines << QFileInfo(plugin.folder).fileName() + QStringLiteral(": ") + plugin.reason;
    const QString message = QStringLiteral("These plug-ins could not be loaded and were left out:\n")
                            + lines.join(QLatin1Char('\n'));
    // Not modal: the program works without them, and the person may read
    // the message while going on.
    auto* popOver = new AlertPopOver(message, [] {}, nullptr);
    popOver->setObjectName(QStringLiteral("refusedPlugins"));
    popOver->setWindowModality(Qt::NonModal);
    popOver->show();
}

void KrelCore::closeGui()
{
    if (!d->gui)
        return;
    SparkleAutoUpdater::installUserCheckInterface({});
    GuiManager* gui = d->gui;
    gui->destroyInterface();
    d->gui = nullptr;
    delete gui;
    emit guiDestroyed();
}

// ---- quitting -----------------------------------------------------------

void KrelCore::prepareForQuit()
{
    if (d->quitState != Quitting)
        beginQuit();
}

void KrelCore::beginQuit()
{
    d->quitState = Quitting;
    emit applicationQuitBegan();
}

void KrelCore::quitApplication()
{
    auto finish = [this] {
        if (closeProject(false) && d->quitState != Quitting) {
            beginQuit();
            QCoreApplication::quit();
        }
    };
    Project* project = d->project;
    if (project && project->isModifiedSinceSave()) {
        core::confirm(QStringLiteral("Save Project?"),
                      {DialogButtonType::Yes, DialogButtonType::No, DialogButtonType::Cancel},
                      [this, project, finish](DialogButtonType answer) {
                          if (answer == DialogButtonType::Cancel || d->project != project)
                              return;
                          // Unsaved work is never dropped: a save that
                          // failed or was cancelled keeps the program open.
                          if (answer == DialogButtonType::Yes && saveProject() != Command::Acted)
                              return;
                          finish();
                      },
                      d->gui ? d->gui->mainWindow() : nullptr);
        return;
    }
    finish();
}

void KrelCore::stateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive) {
        // Releases that happen while another application has the keyboard
        // never arrive; held keys must not stay held.
        d->keysDown.clear();
        d->activeSequence = QKeySequence();
    }
    if (state == Qt::ApplicationActive)
        emit applicationRestored();
    else if (state == Qt::ApplicationSuspended)
        emit applicationSuspended();
}

// ---- projects -----------------------------------------------------------

bool KrelCore::closeProject(bool promptForSave, std::function<void()> after)
{
    Project* project = d->project;
    if (!project)
        return true;
    if (promptForSave && project->isModifiedSinceSave()) {
        core::confirm(QStringLiteral("Save Project?"),
                      {DialogButtonType::Yes, DialogButtonType::No, DialogButtonType::Cancel},
                      [this, project, after](DialogButtonType answer) {
                          if (answer == DialogButtonType::Cancel || d->project != project)
                              return;
                          if (answer == DialogButtonType::Yes && saveProject() != Command::Acted)
                              return;
                          closeNow();
                          if (after)
                              after();
                      },
                      d->gui ? d->gui->mainWindow() : nullptr);
        return false;
    }
    closeNow();
    return true;
}

void KrelCore::closeNow()
{
    Project* project = d->project;
    if (!project)
        return;
    d->selection->clearSelection();
    // The pool cancels and drains its jobs on this signal, so no job runs
    // while the caches go.
    emit d->events->projectWillClose(project);
    // The controller lets go of its cache before the caches are cleared, so
    // it never holds one that was deleted.
    d->controller->setCache(nullptr);
    d->cacheManager->clearAll();
    d->project = nullptr;
    Project::setCurrent(nullptr);
    emit d->events->projectDidClose(nullptr);
    delete project;
}

namespace {

// The progress window of a load or a restore. It is made at the first
// report, once the reading has begun: a progress window counts its delay
// from when it is made, so one made earlier could come up over a dialog
// still open (the file chooser, the recovery question) and take its input.
// A short load shows nothing; a long one shows how far it is.
class LoadingProgress
{
public:
    explicit LoadingProgress(QWidget* parent) : m_parent(parent) {}
    ~LoadingProgress()
    {
        if (m_dialog)
            m_dialog->reset();
    }
    LoadingProgress(const LoadingProgress&) = delete;
    LoadingProgress& operator=(const LoadingProgress&) = delete;

    void report(int share)
    {
        if (!m_dialog) {
            m_dialog = std::make_unique<QProgressDialog>(QStringLiteral("Loading project..."), QString(), 0, 100,
                                                         m_parent);
            m_dialog->setObjectName(QStringLiteral("krel.core.loading_progress"));
            m_dialog->setWindowModality(Qt::ApplicationModal);
            m_dialog->setMinimumDuration(kProgressDelay);
            m_dialog->setCancelButton(nullptr);
        }
        m_dialog->setValue(share);
    }

private:
    QWidget* m_parent;
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace

Project* KrelCore::readProject(const QString& path)
{
    // The asking command chose the file before this runs.
    if (path.isEmpty())
        return nullptr;
    LoadingProgress progress(d->gui ? d->gui->mainWindow() : nullptr);
    return Project::loadProject(path, [&progress](int share) { progress.report(share); });
}

bool KrelCore::restoreProject()
{
    LoadingProgress progress(d->gui ? d->gui->mainWindow() : nullptr);
    return ScratchManager::restoreProject([&progress](int share) { progress.report(share); });
}

void KrelCore::loadProject(const QString& path)
{
    if (path.isEmpty())
        return;
    auto load = [this, path] {
        if (Project* project = readProject(path))
            openProject(project);
    };
    if (closeProject(true, load))
        load();
}

void KrelCore::openProject(Project* project)
{
    if (!project)
        return;
    // The project is held until it is opened; if the user cancels the save
    // question it is deleted with the dropped continuation.
    auto held = std::make_shared<std::unique_ptr<Project>>(project);
    auto open = [this, held] {
        Project* p = held->release();
        if (!p)
            return;
        emit d->events->projectWillOpen(p);
        d->project = p;
        Project::setCurrent(p);
        p->init();
        emit d->events->projectDidOpen(p);
        // The graph that was being edited when the project was saved opens again.
        if (LibraryItem* item = p->activeGraph().toLibraryItem())
            item->edit();
    };
    if (closeProject(true, open))
        open();
}

Command::Result KrelCore::saveProject()
{
    if (!d->project)
        return Command::Stopped;
    if (!d->project->path().isEmpty())
        return d->project->saveProject() ? Command::Acted : Command::Failed;
    // A project never saved needs a file: asking for one belongs to the
    // save-as command, run here as its menu entry runs it.
    const QByteArray saveAs = QByteArrayLiteral("krel.plugin.command.project.save_project_as");
    CommandContainer* root = d->commands->rootContainer();
    Command* command = root ? root->findCommand(saveAs) : nullptr;
    if (!command && root)
        command = root->createCommand(saveAs);
    if (!command)
        return Command::Failed;
    CommandContext context;
    context.takeServices();
    return command->execute(context);
}

bool KrelCore::saveProjectAs(const QString& path)
{
    return d->project && d->project->saveProjectAs(path);
}

void KrelCore::loadFromArguments(const QStringList& arguments)
{
    // Opening a project while the user is still asked whether to restore
    // the files of an unclean shutdown would pre-empt the answer.
    if (d->gui && d->gui->isRecoveryQuestionOpen()) {
        d->gui->whenRecoveryAnswered([this, arguments] { loadFromArguments(arguments); });
        return;
    }
    for (const QString& argument : arguments) {
        const QFileInfo info(argument);
        if (info.isFile() && info.suffix().toLower() == QLatin1String("brv")) {
            loadProject(argument);
            return;
        }
    }
    const QStringList extensions = d->plugins->rasterInputExtensions() + d->plugins->graphicInputExtensions();
    QStringList images;
    for (const QString& argument : arguments) {
        const QFileInfo info(argument);
        if (info.isFile() && extensions.contains(info.suffix().toLower()))
            images.append(argument);
    }
    if (!images.isEmpty())
        d->commands->executeCommand("krel.plugin.command.library.create_raster_from_image",
                                    {{QStringLiteral("path"), images}});
}

bool KrelCore::event(QEvent* event)
{
    if (event->type() == QEvent::FileOpen) {
        const QString path = static_cast<QFileOpenEvent*>(event)->file();
        const QFileInfo info(path);
        if (info.isFile()) {
            const QString suffix = info.suffix().toLower();
            if (suffix == QLatin1String("brv")) {
                loadProject(path);
                return true;
            }
            const QStringList extensions =
                d->plugins->rasterInputExtensions() + d->plugins->graphicInputExtensions();
            if (extensions.contains(suffix)) {
                if (!d->project)
                    openProject(new Project(false));
                if (d->project)
                    d->project->library()->importFiles({path}, nullptr);
                return true;
            }
        }
    }
    return QApplication::event(event);
}

// ---- keys ---------------------------------------------------------------

bool KrelCore::eventFilter(QObject* watched, QEvent* event)
{
    if (keyboardOverride())
        return QApplication::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat()) {
            d->keysDown.insert(key->key());
            d->activeSequence = CommandManager::sequenceFromKeyEvent(key);
        }
        if (!keyBelongsToShell(watched))
            return QApplication::eventFilter(watched, event);
        if (d->gui && d->gui->processKeyEvent(key)) {
            key->accept();
            return true;
        }
        if (Command* command = d->commands->commandForSequence(d->activeSequence)) {
            command->action()->activate(QAction::Trigger);
            return true;
        }
    } else if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat()) {
            d->keysDown.remove(key->key());
            d->activeSequence = CommandManager::sequenceFromKeyEvent(key);
        }
        if (!keyBelongsToShell(watched))
            return QApplication::eventFilter(watched, event);
        if (d->gui && d->gui->processKeyEvent(key)) {
            key->accept();
            return true;
        }
    }
    return QApplication::eventFilter(watched, event);
}

bool KrelCore::keyIsDown(int key) const
{
    return d->keysDown.contains(key);
}

QSet<int> KrelCore::keysDown() const
{
    return d->keysDown;
}

QKeySequence KrelCore::activeSequence() const
{
    return d->activeSequence;
}

void KrelCore::setKeyboardOverride(bool on)
{
    d->keyboardOverride = on;
}

bool KrelCore::keyboardOverride() const
{
    // Fields switch it while they have the focus; modal pop-overs hold it
    // through the GUI manager, each giving its hold back once.
    return d->keyboardOverride || (d->gui && d->gui->keyboardOverride());
}

// ---- message bus --------------------------------------------------------

int KrelCore::addMessageHandler(std::function<bool(Message)> handler)
{
    const int number = d->nextMessageHandler++;
    d->messageHandlers.append(qMakePair(number, std::move(handler)));
    return number;
}

void KrelCore::removeMessageHandler(int number)
{
    for (int i = 0; i < d->messageHandlers.size(); ++i) {
        if (d->messageHandlers.at(i).first == number) {
            d->messageHandlers.removeAt(i);
            return;
        }
    }
}

bool KrelCore::sendMessage(const Message& message)
{
    // Handlers added or removed during delivery take effect for the next
    // message.
    const auto handlers = d->messageHandlers;
    for (const auto& handler : handlers) {
        if (handler.second && handler.second(message))
            return true;
    }
    return false;
}

// ---- slots ----------------------------------------------------------------

void KrelCore::resourceAdded(const Resource& resource)
{
    switch (resource.type) {
    case Resource::StyleSheet:
        d->settings->appendStylesheet(d->settings->injectSettings(resource.loadToString(), nullptr));
        break;
    case Resource::SettingsJson:
        d->settings->loadFromFile(resource.path);
        break;
    case Resource::IconsJson:
        d->icons->loadFromResource(resource);
        break;
    case Resource::LanguageJson:
        d->localization->loadFromResource(resource);
        break;
    case Resource::MenusJson:
        break;
    }
}

void KrelCore::settingsChanged()
{
    setPalette(d->settings->palette());
    setStyleSheet(d->settings->globalStylesheet());
    if (d->gui)
        d->gui->reload(d->settings);
}

void KrelCore::languageChanged()
{
    if (d->gui)
        d->gui->reload(d->settings);
}

void KrelCore::selectionChanged()
{
    Node* node = d->selection->firstNode();
    if (!node)
        return;
    // A scene node without a material of its own paints with its layer's.
    const int attributes = node->attributes();
    if (!(attributes & (Node::TakesMaterial | Node::LayerAttribute)) && (attributes & Node::SceneNodeAttribute))
        node = node->layer();
    if (!node || !(node->attributes() & Node::TakesMaterial))
        return;
    const QList<Parameter*> parameters = node->parameters();
    for (Parameter* parameter : parameters) {
        if (parameter->parameterType() != DataMaterial)
            continue;
        const QVariant value = node->parameterValue(parameter->id());
        d->settings->setMaterial(value.canConvert<Material>() ? value.value<Material>() : Material(), false);
        return;
    }
}

// ---- accessors ------------------------------------------------------------

QVersionNumber KrelCore::version() const { return d->version; }
QVersionNumber KrelCore::currentVersion() { return programVersion(); }

QDir KrelCore::pluginDirectory()
{
    QDir dir(QCoreApplication::applicationDirPath());
    dir.cd(QStringLiteral("extensions"));
    return dir;
}

void KrelCore::addLicense(const QString& library, const QString& file) { d->licenses.insert(library, file); }
QHash<QString, QString> KrelCore::licenses() const { return d->licenses; }
int KrelCore::quitState() const { return d->quitState; }
Memory* KrelCore::memory() const { return d->memory; }
ParameterFactory* KrelCore::parameters() const { return d->parameters; }
GuiManager* KrelCore::gui() const { return d->gui; }
FileManager* KrelCore::fileManager() const { return d->fileManager; }
ResourceManager* KrelCore::resources() const { return d->resources; }
Graph* KrelCore::graph() const
{
    const GraphSession* s = d->sessions ? d->sessions->activeSession() : nullptr;
    return s ? s->graph() : nullptr;
}
Graph* KrelCore::scene() const
{
    // Callers take the answer for a scene: a graph being edited that is
    // not one (a library graph, an instance's graph) is no scene.
    Graph* active = graph();
    return active && (active->attributes() & Node::SceneAttribute) ? active : nullptr;
}
NodeCache* KrelCore::cache() const
{
    const GraphSession* s = d->sessions ? d->sessions->activeSession() : nullptr;
    return s ? s->cache() : nullptr;
}
GraphAddress KrelCore::graphAddress() const
{
    const GraphSession* s = d->sessions ? d->sessions->activeSession() : nullptr;
    return s ? s->address() : GraphAddress();
}
EvaluationPool* KrelCore::evaluationPool() const { return d->evaluationPool.get(); }
UpdateChecker* KrelCore::updateChecker() const { return d->updateChecker; }

QString KrelCore::appDataPath()
{
    return core::appDataPath();
}

void KrelCore::setParameterToLink(Node* node, unsigned int parameterId)
{
    d->linkNode = node;
    d->linkParameter = parameterId;
    d->hasLinkTarget = node != nullptr;
}

bool KrelCore::hasParameterToLink(Node** node, unsigned int* parameterId) const
{
    if (!d->hasLinkTarget)
        return false;
    if (node)
        *node = d->linkNode;
    if (parameterId)
        *parameterId = d->linkParameter;
    return true;
}

void KrelCore::alert(const QString& message, const QString& title)
{
    QMessageBox box(QMessageBox::NoIcon, title, message);
    box.exec();
}

bool KrelCore::confirm(const QString& message, const QString& title)
{
    QMessageBox box(QMessageBox::NoIcon, title, message, QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

} // namespace krel
