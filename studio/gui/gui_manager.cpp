#include "studio/gui/gui_manager.h"

#include "studio/core/logging.h"
#include "studio/core/application.h"
#include "studio/core/core.h"
#include "studio/core/krel_core.h"
#include "studio/core/scratch_manager.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/core/settings.h"
#include "studio/document/project.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/gui/dialog_pop_over.h"
#include "studio/gui/main_window.h"
#include "studio/gui/menu_factory.h"
#include "studio/gui/panel.h"
#include "studio/commands/command.h"
#include "studio/commands/command_container.h"
#include "studio/commands/graph_builder.h"
#include "studio/nodes/raster_mask_generator_node.h"
#include "studio/tools/tool_feedback_info.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_controller.h"
#include "studio/widgets/mouse_tracker.h"
#include "studio/widgets/library_item_picker.h"

#include <QApplication>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QDockWidget>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace krel {

GuiManager::GuiManager(QObject* parent) : QObject(parent), m_menus(new MenuFactory)
{
    LibraryItemPicker::installWindowLock([this](bool on) {
        setIsObscured(on);
        setIsLocked(on);
    });
    RasterMaskGeneratorNode::installActiveViewport([this](NodeCache** cache, Scene** scene) {
        ViewportController* viewport = activeViewport();
        if (!viewport)
            return false;
        *cache = viewport->cache();
        *scene = viewport->rootScene();
        return true;
    });
    GraphBuilder::installRedrawSwitch([this](bool redraw) {
        ViewportController* viewport = activeViewport();
        UberSelectionLayer* layer = viewport ? viewport->selectionLayer() : nullptr;
        if (!layer)
            return false;
        const bool was = layer->isSetRedrawAfterSelection();
        layer->setRedrawAfterSelection(redraw);
        return was;
    });
    Command::GuiHooks hooks;
    hooks.activePanel = [this] { return activePanel(); };
    hooks.handleSequence = [](Panel* panel, const QKeySequence& sequence) {
        return panel && panel->handleSequence(sequence);
    };
    hooks.panelCommands = [](Panel* panel) { return panel ? panel->commands() : nullptr; };
    hooks.insertPanel = [this](const QByteArray& id, unsigned int window) { insertPanel(id, window); };
    hooks.createWindow = [this](const QByteArray& id, double width, double height) {
        createWindow(id, width, height, nullptr);
    };
    Command::installGuiHooks(std::move(hooks));
}

Panel* GuiManager::activePanel() const
{
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget())
        if (auto* panel = qobject_cast<Panel*>(widget))
            return panel;
    return nullptr;
}

Panel* GuiManager::insertPanel(const QByteArray& id, unsigned int window)
{
    KrelCore* core = KrelCore::instance();
    QList<QMainWindow*> mainWindows;
    for (const QPointer<QWidget>& w : qAsConst(m_windows))
        if (auto* main = qobject_cast<QMainWindow*>(w.data()))
            mainWindows.append(main);
    if (mainWindows.isEmpty() || !core || !core->plugins())
        return nullptr;
    Panel* panel = core->plugins()->createPanel(id);
    if (!panel)
        return nullptr;
    QMainWindow* target = mainWindows.at(int(qMin<unsigned int>(window, unsigned(mainWindows.size() - 1))));
    auto* dock = new QDockWidget(translateString(id), target);
    dock->setObjectName(QString::fromLatin1(id));
    dock->setWidget(panel);
    target->addDockWidget(Qt::RightDockWidgetArea, dock);
    return panel;
}

ViewportController* GuiManager::activeViewport() const
{
    return m_activeViewport;
}

void GuiManager::setActiveViewport(ViewportController* viewport)
{
    if (m_activeViewport == viewport)
        return;
    if (m_activeViewport)
        emit activeViewportWillChange(m_activeViewport);
    m_activeViewport = viewport;
    if (viewport)
        emit activeViewportDidChange(viewport);
}

// The tracker lives below the GUI; the viewport list is the GUI's.
ViewportController* MouseTracker::activeViewport()
{
    KrelCore* core = KrelCore::instance();
    GuiManager* gui = core ? core->gui() : nullptr;
    return gui ? gui->activeViewport() : nullptr;
}

GuiManager::~GuiManager()
{
    LibraryItemPicker::installWindowLock({});
    RasterMaskGeneratorNode::installActiveViewport({});
    GraphBuilder::installRedrawSwitch({});
    Command::installGuiHooks({});
    destroyInterface();
    delete m_menus;
}

void GuiManager::init()
{
    if (auto* core = KrelCore::instance()) {
        connect(core, &KrelCore::projectDidOpen, this, &GuiManager::projectDidOpen);
        connect(core, &KrelCore::projectDidClose, this, &GuiManager::projectDidClose);
        connect(core, &QCoreApplication::aboutToQuit, this, &GuiManager::prepareForQuit);
    }
}

void GuiManager::launchInterface()
{
    if (!restoreLayout(KrelCore::appDataPath() + QStringLiteral("/startup.layout")))
        buildDefaultWindow();
    offerRecovery();
}

MainWindow* GuiManager::createAppWindow()
{
    auto* window = new MainWindow(this);
    window->setWindowTitle(QStringLiteral("Brevancor"));

    auto* central = new QWidget(window);
    central->setProperty("styleClass", QStringLiteral("viewport"));
    auto* layout = new QVBoxLayout(central);
    auto* label = new QLabel(QStringLiteral("Brevancor"), central);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    window->setCentralWidget(central);

    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const QSize size(int(available.width() * 0.9), int(available.height() * 0.9));
    window->resize(size);
    window->move(available.center() - QPoint(size.width() / 2, size.height() / 2));

    m_mainWindow = window;
    m_windows.append(window);
    return window;
}

void GuiManager::buildDefaultWindow()
{
    createAppWindow()->show();
}

namespace {

// The docks of a window that hold panels, in the order they were added.
QList<QDockWidget*> panelDocks(const QMainWindow* window)
{
    QList<QDockWidget*> docks;
    for (QDockWidget* dock : window->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<Panel*>(dock->widget()))
            docks.append(dock);
    }
    return docks;
}

Qt::DockWidgetArea dockArea(qint32 area)
{
    switch (area) {
    case Qt::LeftDockWidgetArea:
    case Qt::RightDockWidgetArea:
    case Qt::TopDockWidgetArea:
    case Qt::BottomDockWidgetArea:
        return Qt::DockWidgetArea(area);
    default:
        return Qt::RightDockWidgetArea;
    }
}

} // namespace

bool GuiManager::saveLayout(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcGui) << "Could not open layout file for saving.";
        return false;
    }
    QList<QMainWindow*> windows;
    for (const QPointer<QWidget>& window : m_windows) {
        if (auto* main = qobject_cast<QMainWindow*>(window.data()))
            windows.append(main);
    }
    QDataStream out(&file);
    out << qint32(windows.size());
    for (QMainWindow* window : windows) {
        const QList<QDockWidget*> docks = panelDocks(window);
        out << qint32(docks.size());
        for (QDockWidget* dock : docks)
            out << static_cast<Panel*>(dock->widget())->id() << qint32(window->dockWidgetArea(dock));
        out << window->saveState(0);
    }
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
    if (!windows().isEmpty())
        destroyInterface();

    KrelCore* core = KrelCore::instance();
    QDataStream in(&file);
    qint32 windowCount = 0;
    in >> windowCount;
    // Every window record takes at least eight bytes, so a damaged count
    // ends with the data instead of making windows from nothing.
    for (qint32 i = 0; i < windowCount && in.status() == QDataStream::Ok; ++i) {
        qint32 dockCount = 0;
        in >> dockCount;
        if (in.status() != QDataStream::Ok)
            break;
        QMainWindow* window = nullptr;
        if (i == 0) {
            window = createAppWindow();
        } else {
            window = new QMainWindow();
            window->setAttribute(Qt::WA_DeleteOnClose);
            m_windows.append(window);
        }
        for (qint32 j = 0; j < dockCount && in.status() == QDataStream::Ok; ++j) {
            QByteArray id;
            qint32 area = 0;
            in >> id >> area;
            if (in.status() != QDataStream::Ok || !core)
                break;
            Panel* panel = core->plugins()->createPanel(id);
            if (!panel)
                continue;
            auto* dock = new QDockWidget(translateString(id), window);
            dock->setObjectName(QString::fromLatin1(id));
            dock->setWidget(panel);
            window->addDockWidget(dockArea(area), dock);
        }
        QByteArray state;
        in >> state;
        if (in.status() != QDataStream::Ok)
            break;
        window->restoreState(state, 0);
        window->show();
    }
    if (in.status() != QDataStream::Ok || windows().isEmpty()) {
        // A damaged file must not leave the program without its window.
        qCWarning(lcGui).noquote() << QStringLiteral("Could not read layout file: ") + path;
        destroyInterface();
        return false;
    }
    return true;
}

bool GuiManager::hasRecoverableScratchFiles()
{
    return KrelCore::instance() && ScratchManager::recoveryFilesExist();
}

void GuiManager::offerRecovery()
{
    // Asking claims the ended runs' folders for this process, so the welcome
    // setting is read first.
    if (m_recoveryQuestionOpen || applicationSetting("krel.settings.show_welcome").toBool() ||
        !hasRecoverableScratchFiles())
        return;
    m_recoveryQuestionOpen = true;
    core::confirm(QStringLiteral("Brevancor was not properly shut down. Would you like to restore the files?"),
                  {DialogButtonType::Yes, DialogButtonType::No},
                  [this](DialogButtonType answer) {
                      if (answer == DialogButtonType::Yes) {
                          // Unreadable records must not look like a quiet
                          // success; the ended run stays for a later start.
                          if (!ScratchManager::restoreProject())
                              core::alert(QStringLiteral("The files could not be restored."), m_mainWindow);
                      } else
                          ScratchManager::clearScratchFiles();
                      m_recoveryQuestionOpen = false;
                      const QList<std::function<void()>> waiting = m_afterRecovery;
                      m_afterRecovery.clear();
                      for (const auto& then : waiting)
                          then();
                  },
                  m_mainWindow);
}

void GuiManager::whenRecoveryAnswered(std::function<void()> then)
{
    if (!then)
        return;
    if (m_recoveryQuestionOpen)
        m_afterRecovery.append(std::move(then));
    else
        then();
}

void GuiManager::destroyInterface()
{
    m_destroying = true;
    for (const QPointer<QWidget>& window : qAsConst(m_windows)) {
        if (window) {
            window->hide();
            delete window.data();
        }
    }
    m_windows.clear();
    if (m_feedback && !m_feedback->parent())
        delete m_feedback.data();
    m_destroying = false;
}

MenuFactory* GuiManager::menus() const
{
    return m_menus;
}

void GuiManager::reload(Settings* settings)
{
    Q_UNUSED(settings)
}

bool GuiManager::processKeyEvent(QKeyEvent* event)
{
    Q_UNUSED(event)
    return false;
}

ToolFeedbackInfo* GuiManager::toolFeedback() const
{
    // One floating window, made and shown on first use.
    if (!m_feedback) {
        auto* self = const_cast<GuiManager*>(this);
        self->m_feedback = new ToolFeedbackInfo();
        self->m_feedback->setAttribute(Qt::WA_DeleteOnClose);
        self->m_feedback->show();
    }
    return m_feedback;
}

void GuiManager::clearToolFeedback()
{
    // Forgotten at once: the next feedback opens a fresh window even while
    // the closed one waits for its deletion.
    ToolFeedbackInfo* feedback = m_feedback;
    m_feedback = nullptr;
    if (feedback)
        feedback->close();
}

void GuiManager::windowClosed(QWidget* window)
{
    if (m_destroying || window != m_mainWindow)
        return;
    if (auto* core = KrelCore::instance())
        core->quitApplication();
}

QMainWindow* GuiManager::mainWindow() const
{
    return m_mainWindow;
}

void GuiManager::setIsLocked(bool locked)
{
    if (locked)
        ++m_lockHolds;
    else if (m_lockHolds > 0)
        --m_lockHolds;
    locked = m_lockHolds > 0;
    m_locked = locked;
    for (QWidget* window : windows())
        window->setProperty("locked", locked);
}

void GuiManager::setIsObscured(bool obscured)
{
    if (obscured)
        ++m_obscureHolds;
    else if (m_obscureHolds > 0)
        --m_obscureHolds;
    obscured = m_obscureHolds > 0;
    m_obscured = obscured;
    m_visiblePanels.clear();
    for (QWidget* window : windows()) {
        window->setProperty("obscured", obscured);
        for (QDockWidget* dock : window->findChildren<QDockWidget*>())
            dock->setProperty("obscured", obscured);
    }
}

void GuiManager::obscureAllExcept(const QList<QByteArray>& panelIds)
{
    m_obscured = true;
    m_visiblePanels = panelIds;
    for (QWidget* window : windows()) {
        window->setProperty("obscured", true);
        for (QDockWidget* dock : window->findChildren<QDockWidget*>())
            dock->setProperty("obscured", !panelIds.contains(dock->objectName().toUtf8()));
    }
}

bool GuiManager::isLocked() const
{
    return m_locked;
}

bool GuiManager::isObscured() const
{
    return m_obscured;
}

QList<QWidget*> GuiManager::windows() const
{
    QList<QWidget*> list;
    for (const QPointer<QWidget>& window : m_windows)
        if (window)
            list.append(window);
    return list;
}

void GuiManager::prepareForQuit()
{
    if (applicationSetting("krel.settings.gui.save_on_exit", true).toBool())
        saveLayout(KrelCore::appDataPath() + QStringLiteral("/startup.layout"));
}

void GuiManager::projectDidOpen(Project* project)
{
    auto* core = KrelCore::instance();
    if (m_mainWindow && project && core)
        m_mainWindow->setWindowTitle(QStringLiteral("Brevancor (") + core->version().toString()
                                     + QStringLiteral(") - ") + project->name());
}

void GuiManager::projectDidClose(Project* project)
{
    Q_UNUSED(project)
    if (m_mainWindow)
        m_mainWindow->setWindowTitle(QStringLiteral("Brevancor"));
}

} // namespace krel
