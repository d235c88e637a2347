#include "studio/gui/gui_manager.h"

#include "studio/core/core.h"
#include "studio/core/krel_core.h"
#include "studio/core/settings.h"
#include "studio/document/project.h"
#include "studio/gui/dialog_pop_over.h"
#include "studio/gui/main_window.h"
#include "studio/gui/menu_factory.h"
#include "studio/tools/tool_feedback_info.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace krel {

GuiManager::GuiManager(QObject* parent) : QObject(parent), m_menus(new MenuFactory) {}

GuiManager::~GuiManager()
{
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
    // Restoring "startup.layout" needs the panel registry of the GUI shell;
    // until then every launch builds the default window.
    buildDefaultWindow();
    offerRecovery();
}

void GuiManager::buildDefaultWindow()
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

    auto* dock = new QDockWidget(translateString("krel.panel.tool_feedback"), window);
    dock->setObjectName(QStringLiteral("krel.panel.tool_feedback"));
    m_feedback = new ToolFeedbackInfo(dock);
    dock->setWidget(m_feedback);
    window->addDockWidget(Qt::BottomDockWidgetArea, dock);

    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const QSize size(int(available.width() * 0.9), int(available.height() * 0.9));
    window->resize(size);
    window->move(available.center() - QPoint(size.width() / 2, size.height() / 2));
    window->show();

    m_mainWindow = window;
    m_windows.append(window);
}

bool GuiManager::hasRecoverableScratchFiles()
{
    auto* core = KrelCore::instance();
    if (!core)
        return false;
    const QString folder =
        applicationSetting("krel.settings.scratch", core->appDataPath() + QStringLiteral("/scratch/")).toString();
    return !QDir(folder).entryList({QStringLiteral("*.project")}, QDir::Files).isEmpty();
}

void GuiManager::offerRecovery()
{
    if (!hasRecoverableScratchFiles() || applicationSetting("krel.settings.show_welcome").toBool())
        return;
    core::confirm(QStringLiteral("Brevancor was not properly shut down. Would you like to restore the files?"),
                  {DialogButtonType::Yes, DialogButtonType::No},
                  [](DialogButtonType) {
                      // Restoring needs the scratch manager of the document
                      // model; the files stay where they are until then.
                  },
                  m_mainWindow);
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
    return m_feedback;
}

void GuiManager::clearToolFeedback()
{
    if (m_feedback)
        m_feedback->clear();
}

void GuiManager::windowClosed(QWidget* window)
{
    Q_UNUSED(window)
    if (m_destroying)
        return;
    if (auto* core = KrelCore::instance())
        core->quitApplication();
}

QMainWindow* GuiManager::mainWindow() const
{
    return m_mainWindow;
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
    // Saving "startup.layout" needs the layout format of the GUI shell.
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
