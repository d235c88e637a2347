/*
 * Builds and tears down the application's windows, docks panels in them, and keeps the state they
 * share: the active panel and viewport, the holds that lock or obscure windows, the pop-over and
 * the main title. The constructor installs callbacks through which commands, nodes and widgets
 * reach that state, and the destructor takes them out again. An interface comes from the layout
 * file when it passes its checks, otherwise from default geometry, and it is written back on
 * quitting. Windows and panels are held by pointers that clear themselves, and the handlers of
 * their destroyed signals drop the cleared entries. Project events drive the title and its
 * modified mark.
 */
#include "studio/gui/gui_manager.h"

#include "studio/commands/command.h"
#include "studio/commands/graph_builder.h"
#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/core/logging.h"
#include "studio/core/project_events.h"
#include "studio/core/save_file.h"
#include "studio/core/scratch_manager.h"
#include "studio/core/settings.h"
#include "studio/core/update_checker.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/gui/context_toolbar.h"
#include "studio/gui/dialog_pop_over.h"
#include "studio/gui/layout_file.h"
#include "studio/gui/live_pointer.h"
#include "studio/gui/main_window.h"
#include "studio/gui/menu_factory.h"
#include "studio/gui/panel.h"
#include "studio/gui/panel_dock.h"
#include "studio/gui/toolbar.h"
#include "studio/nodes/raster_mask_generator_node.h"
#include "studio/nodes/source_nodes.h"
#include "studio/parameters/event_code.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/tools/tool_feedback_info.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_controller.h"
#include "studio/widgets/library_item_picker.h"
#include "studio/widgets/mouse_tracker.h"
#include "studio/widgets/scroll_wheel_guard.h"
#include "studio/widgets/toolbar_swatch.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSaveFile>
#include <QSettings>
#include <QScreen>

#include <algorithm>

namespace krel {

namespace {

const QByteArray kListenerKey = QByteArrayLiteral("GuiManager");
const QByteArray kRootMenu = QByteArrayLiteral("krel.core.menus.root");
const QByteArray kRootToolbar = QByteArrayLiteral("krel.core.toolbars.root");

// The one file that launchInterface() restores and prepareForQuit() writes.
QString layoutPath()
{
    return KrelCore::appDataPath() + QStringLiteral("/startup.layout");
}

// A size along one side: the panel's own for 0 or less, a fraction of the
// screen up to 1, else pixels.
int sideLength(double requested, int panelLength, int screenLength)
{
    // With a panel 300 wide on a screen 1920 wide, 0 gives 300, 0.5 gives 960, 1.0 gives the full
    // 1920 and 400 gives 400. A request of exactly 1 is therefore a whole screen and not one
    // pixel.
    if (requested <= 0.0)
        return panelLength;
    if (requested <= 1.0)
        return int(requested * screenLength);
    return int(requested);
}

// Qt applies a window state without checking it, and a damaged one can
// crash it. A state is only handed over from a file this program wrote
// itself (its digest is kept per path in the settings) or from the layout
// shipped beside the program.
QString digestKey(const QString& path)
{
    // The absolute path makes a relative and a full spelling of one file share a key. Hashing it
    // removes the slashes, which QSettings would otherwise read as nested groups.
    const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
    return QStringLiteral("layout-digests/")
           + QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Sha1).toHex());
}

QByteArray digestOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// True for bytes whose digest saveLayout() stored for this path, or for an exact copy of the
// shipped layout.
bool isOwnLayout(const QString& path, const QByteArray& bytes)
{
    // A path without a stored digest yields an empty array here, which cannot equal the 64 hex
    // digits of a SHA-256 digest.
    if (QSettings().value(digestKey(path)).toByteArray() == digestOf(bytes))
        return true;
    QFile shipped(QCoreApplication::applicationDirPath() + QStringLiteral("/defaults/startup.layout"));
    // Comparing sizes first avoids reading the shipped file when the contents cannot match anyway.
    return shipped.open(QIODevice::ReadOnly) && shipped.size() == bytes.size() && shipped.readAll() == bytes;
}

// Tells restoreLayout() whether the digest check applies. A layout without window states passes
// nothing to Qt's restoreState(), so it may come from elsewhere.
bool hasStates(const LayoutFile& layout)
{
    return std::any_of(layout.windows.begin(), layout.windows.end(),
                       [](const LayoutWindow& window) { return !window.state.isEmpty(); });
}

// `size` centred on `area`, in the integer halves the windows use.
QRect centredOn(const QRect& area, const QSize& size)
{
    // QRect's right and bottom are one less than left plus width and top plus height. For a 1920
    // by 1080 area at the origin and a 1728 by 972 size, left is 959 - 864 = 95 and top is 539 -
    // 486 = 53.
    const int left = (area.left() + area.right()) / 2 - size.width() / 2;
    const int top = (area.top() + area.bottom()) / 2 - size.height() / 2;
    return QRect(QPoint(left, top), size);
}

} // namespace

// The manager's state and the steps its public methods share. Raw pointers to the project and
// library are not owned and must be dropped before those objects go.
struct GuiManager::Impl {
    // An obscure hold: everything, or everything but the listed panels.
    struct ObscureHold {
        // While this is true the list of exceptions is not consulted.
        bool all = true;
        QList<QByteArray> except;
    };

    // In order of creation. Entries can be null for a while after a window dies, so code goes
    // through liveWindows() or tests the pointer.
    QList<LivePointer<Window>> windows;
    QList<LivePointer<Panel>> panels;
    // Owned; the destructor deletes it after the interface, whose menus it filled.
    MenuFactory* menuFactory = nullptr;
    LivePointer<ViewportController> activeViewport;
    QList<LivePointer<ViewportController>> viewports;
    QPointer<ToolFeedbackInfo> toolFeedback;
    QPointer<QWidget> popover;
    QString title;
    bool projectModified = false;
    // Set while destroyInterface() runs, so that closing window 0 there does not quit the
    // application.
    bool destroying = false;
    GuiManager* manager = nullptr;
    LivePointer<Panel> activePanel;
    QPointer<QMenuBar> menuBar;

    // A count and not a flag, so that nested requests to lock do not undo one another.
    int lockHolds = 0;
    // Used as a stack: requests are appended and a release takes the last one off.
    QVector<ObscureHold> obscureHolds;
    int keyboardHolds = 0;
    // The project and library this manager listens to.
    Project* listenedProject = nullptr;
    Library* listenedLibrary = nullptr;
    bool recoveryQuestionOpen = false;
    // Calls handed to whenRecoveryAnswered() while the question is open, run in order of arrival
    // after the answer.
    QList<std::function<void()>> afterRecovery;

    // A snapshot without the cleared entries. A window's position in it is the index by which the
    // rest of the manager addresses it, and callers may close windows while walking the copy.
    QList<Window*> liveWindows() const
    {
        QList<Window*> list;
        for (const LivePointer<Window>& window : windows) {
            if (window)
                list.append(window);
        }
        return list;
    }

    // A window other than window 0 floats over window 0 and goes with it.
    Window* createWindow(QWidget* parent = nullptr)
    {
        auto* window = new Window(nullptr, parent);
        // The window gets its index, its signal connections and the current holds before
        // initialize() runs.
        addWindow(window);
        window->initialize();
        return window;
    }

    void addWindow(Window* window)
    {
        // Counted before the append, so the first window gets 0 and the next one 1.
        window->setIndex(int(liveWindows().size()));
        windows.append(window);
        QObject::connect(window, &QObject::destroyed, manager, &GuiManager::windowDestroyed);
        QObject::connect(window, &Window::closeWindow, manager, &GuiManager::windowClosed);
        // A window opened while a hold is in force must be locked or obscured like the ones
        // already there.
        applyHolds(window);
    }

    // Builds window 0, the one with the root tool bar, the context tool bar and the application
    // menu. Further windows from a layout go through createWindow() instead.
    Window* createAppWindow()
    {
        Window* window = createWindow();
        window->addToolBar(new Toolbar(kRootToolbar, window));
        window->addToolBar(new ContextToolbar(window));
        auto* bar = new QMenuBar(window);
        bar->setNativeMenuBar(true);
        // Without a global menu (X11 without a menu service) the bar is the
        // window's own.
        if (!bar->isNativeMenuBar())
            window->setMenuBar(bar);
        // Stored before filling, because fillMenuBar() works on this member and returns at once
        // when it is null.
        menuBar = bar;
        fillMenuBar();
        return window;
    }

    // The application menu, with "Update" last, as a reload rebuilds it.
    void fillMenuBar()
    {
        // The bar goes with its window, so there may be none between destroyInterface() and the
        // next main window.
        if (!menuBar)
            return;
        menuFactory->populateMenuBar(menuBar, kRootMenu, nullptr);
        QAction* update = menuBar->addAction(QStringLiteral("Update"));
        update->setMenuRole(QAction::ApplicationSpecificRole);
        // The core and its update checker are looked up when the action fires, so the menu can be
        // built before either exists. Using the manager as context ends the connection with it.
        QObject::connect(update, &QAction::triggered, manager, [] {
            KrelCore* core = KrelCore::instance();
            if (core && core->updateChecker())
                core->updateChecker()->update();
        });
    }

    // Nine tenths of the primary screen, centred on it.
    QRect defaultGeometry() const
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        // Without a screen a 1280 by 800 area stands in. A 1920 by 1080 screen gives a window of
        // 1728 by 972.
        const QRect area = screen ? screen->geometry() : QRect(0, 0, 1280, 800);
        return centredOn(area, QSize(int(area.width() * 0.9), int(area.height() * 0.9)));
    }

    void launchInterface()
    {
        Window* window = createAppWindow();
        const QRect geometry = defaultGeometry();
        window->resize(geometry.size());
        window->setGeometry(geometry);
        window->show();
        updateMainWindowTitle();
    }

    void updateMainWindowTitle()
    {
        Window* window = windows.isEmpty() ? nullptr : windows.first().data();
        // The first entry may be a cleared pointer, and the title belongs to window 0 alone, so
        // both are tested.
        if (window && window->index() == 0)
            window->setWindowTitle(title + (projectModified ? QStringLiteral("*") : QString()));
    }

    void setMainWindowTitle(const QString& text)
    {
        title = text;
        updateMainWindowTitle();
    }

    void setProjectModified(bool modified)
    {
        // Repeated change events end here instead of setting the same window title again.
        if (modified == projectModified)
            return;
        projectModified = modified;
        updateMainWindowTitle();
    }

    Panel* createPanel(const QByteArray& id)
    {
        KrelCore* core = KrelCore::instance();
        // With an application core the installed factory is used; without one the current factory
        // serves. Either may be absent, and then no panel is made.
        PluginFactory* plugins = core ? PluginFactory::installed() : PluginFactory::current();
        return plugins ? plugins->createPanel(id) : nullptr;
    }

    // Takes a panel into the manager once; null and a panel already listed are ignored, so callers
    // need not check. The order matters to panels: they have their manager and factory menus when
    // init() runs, and buildMenu() comes last so that it can add to menus that init() may have
    // prepared for.
    void addPanel(Panel* panel)
    {
        if (!panel || panels.contains(panel))
            return;
        QObject::connect(panel, &QObject::destroyed, manager, &GuiManager::panelDestroyed);
        panels.append(panel);
        panel->setGui(manager);
        menuFactory->populateMenuBar(panel->menubar(), panel->id(), panel->commands());
        menuFactory->populateToolBar(panel->toolbar(), panel->id() + ".toolbar", panel->commands());
        panel->init();
        panel->buildMenu(panel->menubar());
    }

    void reloadPanel(Panel* panel)
    {
        // Emptied first, so the rebuilt entries replace the old ones instead of following them.
        // The same two steps as in addPanel() then fill it, without running init() a second time.
        panel->menubar()->clear();
        menuFactory->populateMenuBar(panel->menubar(), panel->id(), panel->commands());
        panel->buildMenu(panel->menubar());
    }

    void activatePanel(Panel* panel)
    {
        // Activating the current panel again must not send it through deactivate() and activate().
        if (panel == activePanel)
            return;
        if (activePanel)
            activePanel->deactivate();
        // Changed between the two calls: during deactivate() the manager still names the old
        // panel, during activate() the new one. Null is accepted and leaves no panel active.
        activePanel = panel;
        if (panel)
            panel->activate();
    }

    void reloadAllPanels(Settings* settings)
    {
        // Walks a copy, since reloading a panel may add or destroy others and change the list. The
        // null test below skips those that died on the way.
        const QList<LivePointer<Panel>> list = panels;
        for (const LivePointer<Panel>& panel : list) {
            if (!panel)
                continue;
            reloadPanel(panel);
            panel->reload(settings);
        }
    }

    // Relies on the snapshot from liveWindows(), so a window may appear or go during the loop
    // without disturbing the iteration.
    void reloadAllWindows(Settings* settings)
    {
        for (Window* window : liveWindows())
            window->reload(settings);
    }

    // What the holds mean for one window.
    void applyHolds(Window* window) const
    {
        window->setIsLocked(lockHolds > 0);
        // One hold on everything outweighs the lists of exceptions, wherever it lies in the stack.
        // With a hold sparing panel A and then a full hold, nothing is spared; once the full hold
        // is released, A is visible again.
        const bool all = std::any_of(obscureHolds.begin(), obscureHolds.end(),
                                     [](const ObscureHold& hold) { return hold.all; });
        if (obscureHolds.isEmpty())
            window->setIsObscured(false);
        else if (all)
            window->obscureAllExcept(QList<QByteArray>());
        else
            window->obscureAllExcept(obscureHolds.last().except);
    }

    void applyHolds() const
    {
        for (Window* window : liveWindows())
            applyHolds(window);
    }

    // May only run while the remembered project and library are alive, since it calls both.
    // Clearing the pointers makes a second call harmless.
    void stopListening()
    {
        if (listenedProject)
            listenedProject->removeEventListener(manager);
        if (listenedLibrary)
            listenedLibrary->removeEventListener(manager);
        listenedProject = nullptr;
        listenedLibrary = nullptr;
    }
};

// The callbacks installed here capture this manager, so the destructor has to replace each of them
// with an empty one. They ask for the active viewport or panel when called, not now.
GuiManager::GuiManager(QObject* parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->manager = this;
    d->menuFactory = new MenuFactory;
    // Removed from the application again when the manager deletes it.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(new ScrollWheelGuard(this));
    // Turning the lock on adds one hold of each kind and turning it off removes one, so the
    // picker's calls must come in pairs.
    LibraryItemPicker::installWindowLock([this](bool on) {
        setIsObscured(on);
        setIsLocked(on);
    });
    RasterMaskGeneratorNode::installActiveViewport([this](NodeCache** cache, Scene** scene) {
        // False means there is no active viewport and the caller's pointers were left unset.
        ViewportController* viewport = activeViewport();
        if (!viewport)
            return false;
        *cache = viewport->cache();
        *scene = viewport->rootScene();
        return true;
    });
    EmptyRasterNode::installViewportBounds([this](bounds_d* bounds) {
        ViewportController* viewport = activeViewport();
        if (!viewport || !bounds)
            return false;
        *bounds = viewport->sceneBounds();
        // The bounds are written even when they are not valid, so the caller has to go by the
        // return value.
        return bounds->isValid();
    });
    GraphBuilder::installRedrawSwitch([this](bool redraw) {
        ViewportController* viewport = activeViewport();
        UberSelectionLayer* layer = viewport ? viewport->selectionLayer() : nullptr;
        if (!layer)
            return false;
        // The earlier setting is returned so that the caller can put it back afterwards. Without a
        // viewport or a selection layer nothing changes and the answer is false.
        const bool was = layer->isSetRedrawAfterSelection();
        layer->setRedrawAfterSelection(redraw);
        return was;
    });
    Command::GuiHooks hooks;
    hooks.activePanel = [this] { return activePanel(); };
    // With no panel active the sequence counts as not handled.
    hooks.handleSequence = [](Panel* panel, const QKeySequence& sequence) {
        return panel && panel->handleSequence(sequence);
    };
    hooks.panelCommands = [](Panel* panel) { return panel ? panel->commands() : nullptr; };
    hooks.insertPanel = [this](const QByteArray& id, unsigned int window) { insertPanel(id, window); };
    hooks.createWindow = [this](const QByteArray& id, double width, double height) {
        createWindow(id, width, height, nullptr);
    };
    Command::installGuiHooks(std::move(hooks));
    ToolbarSwatch::installPopoverShower([this](QWidget* popover) { showPopoverWidget(popover); });
}

// The callbacks are emptied first, because they point at this manager and tearing down windows may
// run code that would use them. Listeners are removed next, then the windows go, and the menu
// factory is deleted last.
GuiManager::~GuiManager()
{
    LibraryItemPicker::installWindowLock({});
    EmptyRasterNode::installViewportBounds({});
    RasterMaskGeneratorNode::installActiveViewport({});
    GraphBuilder::installRedrawSwitch({});
    Command::installGuiHooks({});
    ToolbarSwatch::installPopoverShower({});
    d->stopListening();
    destroyInterface();
    clearToolFeedback();
    // Deleting null is harmless, so this needs no test for a pop-over that was never shown or has
    // already gone.
    delete d->popover.data();
    delete d->menuFactory;
}

namespace {

// Installed when the library loads: the mouse tracker, below the GUI,
// scales by the active viewport of the application's GUI.
const bool trackerViewportInstalled = [] {
    // This callback captures nothing and finds the manager anew at each call, so it needs no
    // removal in the destructor and gives null before a GUI exists.
    MouseTracker::installActiveViewport([]() -> ViewportController* {
        KrelCore* core = KrelCore::instance();
        GuiManager* gui = core ? core->gui() : nullptr;
        return gui ? gui->activeViewport() : nullptr;
    });
    return true;
}();

} // namespace

// Without an application core nothing is connected, so project signals do not reach the title and
// quitting does not save the layout.
void GuiManager::init()
{
    if (auto* core = KrelCore::instance()) {
        connect(ProjectEvents::current(), &ProjectEvents::projectDidOpen, this, &GuiManager::projectDidOpen);
        connect(ProjectEvents::current(), &ProjectEvents::projectDidClose, this, &GuiManager::projectDidClose);
        connect(core, &QCoreApplication::aboutToQuit, this, &GuiManager::prepareForQuit);
    }
}

void GuiManager::launchInterface()
{
    // A missing, damaged or refused layout returns false, and the default window opens instead.
    if (!restoreLayout(layoutPath()))
        d->launchInterface();
    // Asking claims the ended runs' folders for this process, so the welcome
    // setting is read first.
    if (d->recoveryQuestionOpen || applicationSetting("krel.settings.show_welcome").toBool()
        || !hasRecoverableScratchFiles())
        return;
    // Set before the question is shown, so that calls to whenRecoveryAnswered() made while it is
    // open are queued.
    d->recoveryQuestionOpen = true;
    // The answer may arrive after the manager is gone; the lambda checks this pointer before it
    // touches any state.
    QPointer<GuiManager> self(this);
    core::confirm(QStringLiteral("Brevancor was not properly shut down. Would you like to restore the files?"),
                  {DialogButtonType::Yes, DialogButtonType::No},
                  [self](DialogButtonType answer) {
                      if (answer == DialogButtonType::Yes) {
                          // Unreadable records must not look like a quiet
                          // success; the ended run stays for a later start.
                          KrelCore* application = KrelCore::instance();
                          if (!(application ? application->restoreProject() : ScratchManager::restoreProject()))
                              core::alert(QStringLiteral("The files could not be restored."), nullptr);
                      } else {
                          ScratchManager::clearScratchFiles();
                      }
                      if (!self)
                          return;
                      // The flag and the list are reset before the waiting calls run. A call that
                      // comes back to whenRecoveryAnswered() then runs at once, instead of joining
                      // a list that is being walked.
                      self->d->recoveryQuestionOpen = false;
                      const QList<std::function<void()>> waiting = self->d->afterRecovery;
                      self->d->afterRecovery.clear();
                      for (const auto& then : waiting)
                          then();
                  },
                  nullptr);
}

// Leaves no window or panel and can be followed by a new interface, as restoreLayout() does.
void GuiManager::destroyInterface()
{
    d->destroying = true;
    // Floating windows are children of window 0 and go with it.
    QList<QPointer<QObject>> guards;
    // Guarded pointers, because deleting window 0 also deletes its children, which come later in
    // this list and then read as null.
    for (Window* window : d->liveWindows())
        guards.append(window);
    for (const QPointer<QObject>& guard : guards) {
        auto* window = qobject_cast<Window*>(guard.data());
        if (!window)
            continue;
        window->close();
        // Closing hands the window to deferred deletion, or is refused while
        // a question waits; either way nothing of the interface stays.
        delete guard.data();
    }
    d->panels.clear();
    d->windows.clear();
    d->activePanel = nullptr;
    d->destroying = false;
}

// ---- windows ----------------------------------------------------------------

Window* GuiManager::createWindow(Panel* panel, double width, double height, QWidget* parent)
{
    // A window opened while there is no main window gets no parent and becomes window 0 itself.
    if (!parent)
        parent = mainWindow();
    auto* window = new Window(panel, parent);
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    // The cursor may lie on no screen, and then the primary one is used.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const QSize panelSize = panel ? panel->size() : QSize();
    const QSize size(sideLength(width, panelSize.width(), area.width()),
                     sideLength(height, panelSize.height(), area.height()));
    window->setGeometry(centredOn(area, size));
    // Adding accepts a null panel and one that is already registered, so both kinds of window pass
    // through here.
    d->addPanel(panel);
    d->addWindow(window);
    window->show();
    return window;
}

Window* GuiManager::createWindow(const QByteArray& panelId, double width, double height, QWidget* parent)
{
    Panel* panel = d->createPanel(panelId);
    // No window is opened for an id that yields no panel.
    return panel ? createWindow(panel, width, height, parent) : nullptr;
}

void GuiManager::addWindow(Window* window)
{
    // A window listed twice would receive two indices and count double in windowCount().
    if (window && !d->windows.contains(window))
        d->addWindow(window);
}

Window* GuiManager::windowAtIndex(unsigned int index) const
{
    const QList<Window*> windows = d->liveWindows();
    // An index past the end gives null, which is how mainWindow() reports that there is no window.
    return index < unsigned(windows.size()) ? windows.at(int(index)) : nullptr;
}

unsigned int GuiManager::windowCount() const
{
    return unsigned(d->liveWindows().size());
}

QMainWindow* GuiManager::mainWindow() const
{
    return windowAtIndex(0);
}

QList<QWidget*> GuiManager::windows() const
{
    QList<QWidget*> list;
    for (Window* window : d->liveWindows())
        list.append(window);
    return list;
}

QMenuBar* GuiManager::menubar() const
{
    return d->menuBar;
}

MenuFactory* GuiManager::menus() const
{
    return d->menuFactory;
}

void GuiManager::windowDestroyed(QObject* window)
{
    Q_UNUSED(window)
    // The pointer of the window going away is already cleared.
    d->windows.erase(std::remove_if(d->windows.begin(), d->windows.end(),
                                   [](const LivePointer<Window>& w) { return w.isNull(); }),
                    d->windows.end());
    // Renumbers so that index and position agree again: when window 1 of 0, 1 and 2 goes, the
    // former 2 becomes 1.
    int index = 0;
    for (Window* each : d->liveWindows())
        each->setIndex(index++);
}

void GuiManager::windowClosed(Window* window)
{
    // Closing a floating window ends just that window; closing window 0 quits the application,
    // unless the interface is being dismantled by destroyInterface().
    if (d->destroying || !window || window->index() != 0)
        return;
    if (KrelCore* core = KrelCore::instance())
        core->quitApplication();
}

// ---- panels -------------------------------------------------------------------

Panel* GuiManager::createPanel(const QByteArray& id)
{
    return d->createPanel(id);
}

Panel* GuiManager::insertPanel(const QByteArray& id, unsigned int window)
{
    // Checked before the panel is made, because a panel created without a window would have
    // nowhere to go.
    if (windowCount() == 0) {
        qCWarning(lcGui).noquote() << QStringLiteral("No window to insert the panel into: ") + QString::fromUtf8(id);
        return nullptr;
    }
    Panel* panel = d->createPanel(id);
    if (panel)
        insertPanel(panel, window);
    return panel;
}

void GuiManager::insertPanel(Panel* panel, unsigned int window)
{
    const unsigned int count = windowCount();
    if (!panel || count == 0)
        return;
    d->addPanel(panel);
    // A too large index falls back to the last window: 5 with two windows gives 1. The count is at
    // least 1 here, so the subtraction cannot wrap.
    windowAtIndex(std::min(window, count - 1))->addPanel(panel, Qt::RightDockWidgetArea);
}

Panel* GuiManager::findPanel(const QByteArray& id) const
{
    // When several panels share an id, the one added first is returned.
    for (const LivePointer<Panel>& panel : d->panels) {
        if (panel && panel->id() == id)
            return panel;
    }
    return nullptr;
}

int GuiManager::panelCount() const
{
    // Cleared pointers may still be in the list, so its length would not do.
    return int(std::count_if(d->panels.begin(), d->panels.end(), [](const LivePointer<Panel>& p) { return !p.isNull(); }));
}

Panel* GuiManager::activePanel() const
{
    return d->activePanel;
}

void GuiManager::activatePanel(Panel* panel)
{
    d->activatePanel(panel);
}

void GuiManager::panelDestroyed(QObject* panel)
{
    Q_UNUSED(panel)
    d->panels.erase(std::remove_if(d->panels.begin(), d->panels.end(),
                                  [](const LivePointer<Panel>& p) { return p.isNull(); }),
                   d->panels.end());
}

Toolbar* GuiManager::findToolbar(const QByteArray& id) const
{
    for (Window* window : d->liveWindows()) {
        // Only direct children are searched, so a tool bar that sits inside a panel is not
        // mistaken for one of the window's own.
        for (Toolbar* toolbar : window->findChildren<Toolbar*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (toolbar->id() == id)
                return toolbar;
        }
    }
    return nullptr;
}

bool GuiManager::processKeyEvent(QKeyEvent* event)
{
    // False tells the caller that no panel took the key. Whatever is not a press is passed on as a
    // release, so callers should hand in just these two kinds of event.
    Panel* panel = d->activePanel;
    if (!panel || !event)
        return false;
    if (event->type() == QEvent::KeyPress)
        return panel->panelKeyPress(event);
    return panel->panelKeyRelease(event);
}

void GuiManager::reload(Settings* settings)
{
    d->reloadAllPanels(settings);
    d->reloadAllWindows(settings);
    // Menus of panels were rebuilt above; this part renews the application menu, and has nothing
    // to do without a window or a bar.
    if (windowCount() > 0 && d->menuBar) {
        // Clearing the bar takes its actions away but leaves the menus
        // they open: without this every reload kept a whole menu tree.
        // Later, since the reload may come from one of their own actions.
        QList<QMenu*> old;
        for (QAction* action : d->menuBar->actions())
            if (QMenu* menu = action->menu())
                old.append(menu);
        d->menuBar->clear();
        for (QMenu* menu : old)
            menu->deleteLater();
        d->fillMenuBar();
    }
}

// ---- pop-over and tool feedback -------------------------------------------------

void GuiManager::showPopoverWidget(QWidget* widget)
{
    // The pop-over and the tool feedback exclude each other: showing one closes the other, here
    // and in toolFeedback().
    clearToolFeedback();
    if (QWidget* shown = d->popover) {
        // The old widget may be destroyed well after close(). Without the disconnect, its
        // destroyed signal would then clear the pointer to the new pop-over.
        disconnect(shown, &QObject::destroyed, this, &GuiManager::popoverWasClosed);
        shown->close();
    }
    d->popover = widget;
    // Passing null just closes what was shown.
    if (!widget)
        return;
    connect(widget, &QObject::destroyed, this, &GuiManager::popoverWasClosed);
    widget->show();
}

void GuiManager::clearPopoverWidget()
{
    QWidget* shown = d->popover;
    d->popover = nullptr;
    if (shown)
        shown->close();
}

QWidget* GuiManager::popoverWidget() const
{
    return d->popover;
}

void GuiManager::popoverWasClosed()
{
    d->popover = nullptr;
}

// More than a getter: it closes an open pop-over and opens a feedback window if there is none, so
// the result is not null.
ToolFeedbackInfo* GuiManager::toolFeedback()
{
    if (d->popover)
        clearPopoverWidget();
    if (!d->toolFeedback) {
        d->toolFeedback = new ToolFeedbackInfo(nullptr);
        d->toolFeedback->show();
    }
    return d->toolFeedback;
}

void GuiManager::clearToolFeedback()
{
    // Forgotten at once: the next feedback opens a fresh window even while
    // the closed one waits for its deletion.
    ToolFeedbackInfo* feedback = d->toolFeedback;
    d->toolFeedback = nullptr;
    if (feedback) {
        feedback->close();
        feedback->deleteLater();
    }
}

// ---- holds ---------------------------------------------------------------------

void GuiManager::setIsLocked(bool locked)
{
    // Two locks followed by one unlock leave the windows locked. An unlock without a lock is
    // ignored, so the count does not go below 0.
    if (locked)
        ++d->lockHolds;
    else if (d->lockHolds > 0)
        --d->lockHolds;
    d->applyHolds();
}

void GuiManager::setIsObscured(bool obscured)
{
    // A release takes off the latest hold of either kind, so setIsObscured(false) also ends a hold
    // made by obscureAllExcept(). Calls must therefore be nested properly.
    if (obscured)
        d->obscureHolds.append(Impl::ObscureHold());
    else if (!d->obscureHolds.isEmpty())
        d->obscureHolds.removeLast();
    d->applyHolds();
}

void GuiManager::obscureAllExcept(const QList<QByteArray>& panelIds)
{
    Impl::ObscureHold hold;
    hold.all = false;
    hold.except = panelIds;
    // The hold stays until setIsObscured(false) removes it.
    d->obscureHolds.append(hold);
    d->applyHolds();
}

void GuiManager::isolateWindow(Window* window)
{
    // Sets the windows directly and records no hold, so isLocked() does not reflect it and the
    // next applyHolds() sets the locks from the count again. With null every window is locked.
    for (Window* each : d->liveWindows())
        each->setIsLocked(each != window);
}

bool GuiManager::isLocked() const
{
    return d->lockHolds > 0;
}

bool GuiManager::isObscured() const
{
    return !d->obscureHolds.isEmpty();
}

QList<QByteArray> GuiManager::unobscuredPanels() const
{
    // Follows the rule of applyHolds(). An empty list can mean that nothing is obscured or that
    // everything is, which isObscured() tells apart.
    for (const Impl::ObscureHold& hold : d->obscureHolds) {
        if (hold.all)
            return {};
    }
    return d->obscureHolds.isEmpty() ? QList<QByteArray>() : d->obscureHolds.last().except;
}

void GuiManager::setKeyboardOverride(bool on)
{
    // Counted like the locks: the override lasts until as many releases as requests have come, and
    // surplus releases are ignored.
    if (on)
        ++d->keyboardHolds;
    else if (d->keyboardHolds > 0)
        --d->keyboardHolds;
}

bool GuiManager::keyboardOverride() const
{
    return d->keyboardHolds > 0;
}

// ---- viewports -----------------------------------------------------------------

ViewportController* GuiManager::activeViewport() const
{
    return d->activeViewport;
}

void GuiManager::setActiveViewport(ViewportController* viewport)
{
    // Setting the same viewport again sends no signals.
    if (d->activeViewport == viewport)
        return;
    // Sent while the old viewport is still the active one, so listeners can disconnect from it. It
    // is left out when there was none.
    if (d->activeViewport)
        emit activeViewportWillChange(d->activeViewport);
    d->activeViewport = viewport;
    // Also for none: listeners that follow the active viewport must let go
    // of the old one.
    emit activeViewportDidChange(viewport);
}

void GuiManager::addViewport(ViewportController* viewport)
{
    if (!viewport || d->viewports.contains(viewport))
        return;
    // Appended before the signal, so that a listener already finds it in viewports(). Adding does
    // not make it the active one.
    d->viewports.append(viewport);
    emit viewportAdded(viewport);
}

void GuiManager::removeViewport(ViewportController* viewport)
{
    // Cleared entries are dropped first, so the first one chosen below as the new active viewport
    // is a live one.
    d->viewports.erase(std::remove_if(d->viewports.begin(), d->viewports.end(),
                                     [](const LivePointer<ViewportController>& v) { return v.isNull(); }),
                      d->viewports.end());
    const int at = d->viewports.indexOf(viewport);
    if (at < 0)
        return;
    d->viewports.removeAt(at);
    if (viewport != d->activeViewport)
        return;
    // The viewport registered earliest takes over: with A, B and C and B active, removing B
    // activates A.
    if (!d->viewports.isEmpty()) {
        setActiveViewport(d->viewports.first());
    } else {
        emit activeViewportWillChange(viewport);
        d->activeViewport = nullptr;
    }
}

QList<ViewportController*> GuiManager::viewports() const
{
    QList<ViewportController*> list;
    for (const LivePointer<ViewportController>& viewport : d->viewports) {
        if (viewport)
            list.append(viewport);
    }
    return list;
}

// ---- layout file ---------------------------------------------------------------

bool GuiManager::saveLayout(const QString& path)
{
    LayoutFile layout;
    // Window 0 is written first, which restoreLayout() depends on when it gives the first record
    // the application menu and tool bars.
    for (Window* window : d->liveWindows()) {
        LayoutWindow record;
        for (PanelDock* dock : window->docks()) {
            // A dock without a panel has no id to recreate it from and is left out.
            if (Panel* panel = dock->panel())
                record.docks.append({panel->id(), qint32(window->dockWidgetArea(dock))});
        }
        // The version number 0 must match the one given to restoreState(), or Qt refuses the
        // state.
        record.state = window->saveState(0);
        layout.windows.append(record);
    }
    // Written beside the old file and swapped in whole, so a crash or a
    // full disk never leaves a damaged layout behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcGui) << "Could not open layout file for saving.";
        return false;
    }
    const QByteArray bytes = layout.write();
    if (file.write(bytes) != bytes.size() || !commitSaveFile(file)) {
        qCWarning(lcGui).noquote() << QStringLiteral("Could not write layout file: ") + path;
        return false;
    }
    // Recorded after the file is in place, and from the very bytes written. If it is missing or
    // stale, restoreLayout() refuses a file that holds window states.
    QSettings().setValue(digestKey(path), digestOf(bytes));
    qCDebug(lcGui).noquote() << QStringLiteral("Save layout ") + path;
    return true;
}

bool GuiManager::restoreLayout(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcGui) << "Could not open layout file for reading.";
        return false;
    }
    // The whole file is checked before any window is touched: an empty, cut
    // or inconsistent file leaves the interface as it was.
    LayoutFile layout;
    // The size is checked before reading, so a huge file is not loaded into memory; it is treated
    // like an empty one.
    const QByteArray bytes = file.size() <= LayoutFile::MaximumSize ? file.readAll() : QByteArray();
    file.close();
    // The digest is looked up just for a file that parses and carries window states.
    const bool read = LayoutFile::read(bytes, &layout) && (!hasStates(layout) || isOwnLayout(path, bytes));
    if (!read) {
        qCWarning(lcGui).noquote() << QStringLiteral("Could not read layout file: ") + path;
        return false;
    }
    // From here on the old interface is gone, which is why the checks come first.
    if (windowCount() > 0)
        destroyInterface();
    QList<Window*> built;
    bool arranged = true;
    for (int i = 0; i < layout.windows.size() && arranged; ++i) {
        const LayoutWindow& record = layout.windows.at(i);
        // The first window becomes the parent of the later ones, so they float over it and are
        // deleted with it.
        Window* window = i == 0 ? d->createAppWindow() : d->createWindow(built.first());
        built.append(window);
        // The docks must be in the window before its state is restored, since restoreState()
        // arranges existing docks and does not create them.
        for (const LayoutDock& dock : record.docks) {
            Panel* panel = d->createPanel(dock.panelId);
            // A dock whose panel cannot be made is skipped and the rest of the window is still
            // built.
            if (!panel)
                continue;
            d->addPanel(panel);
            window->addPanel(panel, Qt::DockWidgetArea(dock.area));
        }
        // The program always writes a state; one Qt refuses is damage.
        arranged = record.state.isEmpty() || window->restoreState(record.state, 0);
    }
    if (!arranged) {
        qCWarning(lcGui).noquote() << QStringLiteral("Could not read layout file: ") + path;
        // Removes the windows built so far, so that launchInterface() can open the default window
        // on an empty interface.
        destroyInterface();
        return false;
    }
    QSettings settings;
    // Shown in a second pass, once every state was accepted, so a refused layout does not flash up
    // half built.
    for (Window* window : built) {
        // A window that never stored its place opens as the default window.
        if (!settings.contains(window->settingsGroup() + QStringLiteral("/geometry")))
            window->setGeometry(d->defaultGeometry());
        window->show();
    }
    // The new window 0 has no title yet; this gives it the one kept from before the rebuild.
    d->updateMainWindowTitle();
    return true;
}

// Runs on aboutToQuit, and the next launchInterface() reads the file back.
void GuiManager::prepareForQuit()
{
    if (applicationSetting("krel.settings.gui.save_on_exit", true).toBool())
        saveLayout(layoutPath());
}

// ---- project and title -----------------------------------------------------------

void GuiManager::projectDidOpen(Project* project)
{
    KrelCore* core = KrelCore::instance();
    if (!project)
        return;
    d->setMainWindowTitle(QStringLiteral("Brevancor (") + (core ? core->version().toString() : QString())
                          + QStringLiteral(") - ") + project->name());
    // Leaves the previous project and library before joining the new ones, so changes in an old
    // project cannot mark the new title as modified.
    d->stopListening();
    project->addEventListener(this, kListenerKey);
    d->listenedProject = project;
    // The library sends its own change events, so it needs a separate registration; receiveEvent()
    // accepts either sender.
    if (Library* library = project->library()) {
        library->addEventListener(this, kListenerKey);
        d->listenedLibrary = library;
    }
}

void GuiManager::projectDidClose(Project* project)
{
    Q_UNUSED(project)
    // The project is deleted after this signal; its dispatcher goes with it.
    d->listenedProject = nullptr;
    // Both pointers are dropped without removing the listener, so a later stopListening() finds
    // nothing to call.
    d->listenedLibrary = nullptr;
    KrelCore* core = KrelCore::instance();
    d->title = QStringLiteral("Brevancor (") + (core ? core->version().toString() : QString()) + QStringLiteral(")");
    d->projectModified = false;
    d->updateMainWindowTitle();
}

void GuiManager::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(a)
    Q_UNUSED(b)
    Project* project = d->listenedProject;
    // Events that arrive when no project is listened to have no title to change.
    if (!project || !sender)
        return;
    if (code == ProjectSaved && sender == project) {
        KrelCore* core = KrelCore::instance();
        // Rebuilt on saving because the project's name may have changed with it. Title and mark
        // are set first and shown with a single update.
        d->title = QStringLiteral("Brevancor (") + (core ? core->version().toString() : QString())
                   + QStringLiteral(") - ") + project->name();
        d->projectModified = false;
        d->updateMainWindowTitle();
    } else if (code == Modified && (sender == project || sender == d->listenedLibrary)) {
        // A change in the project or its library puts the asterisk behind the title, where it
        // stays until the next save or close.
        d->setProjectModified(true);
    }
}

// ---- recovery ----------------------------------------------------------------------

bool GuiManager::hasRecoverableScratchFiles()
{
    // Without an application core the answer is no, so launchInterface() does not ask.
    return KrelCore::instance() && ScratchManager::recoveryFilesExist();
}

void GuiManager::whenRecoveryAnswered(std::function<void()> then)
{
    // Calling an empty std::function would throw, so it is turned away before it can be queued or
    // run.
    if (!then)
        return;
    // With no question open the call runs before this method returns; otherwise it waits for the
    // answer, whichever it is.
    if (d->recoveryQuestionOpen)
        d->afterRecovery.append(std::move(then));
    else
        then();
}

bool GuiManager::isRecoveryQuestionOpen() const
{
    return d->recoveryQuestionOpen;
}

} // namespace krel
