/*
 * Keeps a main window's docks, lock and obscure states, saved geometry and closing in step. Docks
 * are tracked through guarded pointers and leave the list when their destroyed signal arrives.
 * Geometry is read by initialize and written by prepareForQuit, which the constructor ties to the
 * application's aboutToQuit. Closing window 0 with unsaved work is put off: the event is ignored,
 * a question is shown, and its answer may close the window again.
 */
#include "studio/gui/main_window.h"

#include "studio/gui/krel_core.h"
#include "studio/core/settings.h"
#include "studio/document/project.h"
#include "studio/gui/dialog_pop_over.h"
#include "studio/gui/application.h"
#include "studio/gui/panel.h"
#include "studio/gui/panel_dock.h"
#include "studio/gui/toolbar.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLayout>
#include <QSettings>

#include <algorithm>

namespace krel {

namespace {

// Direct children only, so tool bars nested inside panels are left alone.
QList<Toolbar*> directToolbars(const QMainWindow* window)
{
    return window->findChildren<Toolbar*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

Window::Window(Panel* panel, QWidget* parent) : QMainWindow(parent)
{
    setDockNestingEnabled(true);
    layout()->setContentsMargins(10, 10, 10, 10);
    // An accepted close also deletes the window, so code that runs later must hold it through a
    // guarded pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    if (panel)
        addPanel(panel, Qt::RightDockWidgetArea);
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &Window::prepareForQuit);
}

// The base class deletes the child docks after m_docks is already gone; a dockDeleted call at that
// point would use a dead list.
Window::~Window()
{
    // The docks go with the window; their going is no news to it.
    for (const LivePointer<PanelDock>& dock : m_docks) {
        if (PanelDock* each = dock)
            disconnect(each, &QObject::destroyed, this, &Window::dockDeleted);
    }
}

void Window::addPanel(Panel* panel, Qt::DockWidgetArea area)
{
    if (!panel)
        return;
    auto* dock = new PanelDock(this, panel, this);
    connect(dock, &QObject::destroyed, this, &Window::dockDeleted);
    addDockWidget(area, dock);
    m_docks.append(dock);
}

QVector<PanelDock*> Window::docks() const
{
    QVector<PanelDock*> list;
    for (const LivePointer<PanelDock>& dock : m_docks) {
        if (dock)
            list.append(dock);
    }
    return list;
}

// Index 2 gives "window2". The index must be set before initialize, or the window reads the record
// of window 0.
QString Window::settingsGroup() const
{
    return QStringLiteral("window") + QString::number(m_index);
}

void Window::setIsLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    for (PanelDock* dock : docks())
        dock->setIsLocked(locked);
    for (Toolbar* toolbar : directToolbars(this))
        toolbar->setIsLocked(locked);
}

void Window::setIsObscured(bool obscured)
{
    if (obscured == m_obscured)
        return;
    m_obscured = obscured;
    for (PanelDock* dock : docks())
        dock->setIsObscured(obscured);
    for (Toolbar* toolbar : directToolbars(this))
        toolbar->setIsObscured(obscured);
}

// The window counts as locked although the named panel stays free, so a later setIsLocked(false)
// passes its equality check and unlocks everything.
void Window::lockAllExcept(const QByteArray& panelId)
{
    m_locked = true;
    for (PanelDock* dock : docks())
        dock->setIsLocked(!dock->panel() || dock->panel()->id() != panelId);
    for (Toolbar* toolbar : directToolbars(this))
        toolbar->setIsLocked(toolbar->id() != panelId);
}

void Window::obscureAllExcept(const QByteArray& panelId)
{
    obscureAllExcept(QList<QByteArray>{panelId});
}

void Window::obscureAllExcept(const QList<QByteArray>& panelIds)
{
    m_obscured = true;
    // A dock without a panel has no id to match and is obscured too.
    for (PanelDock* dock : docks())
        dock->setIsObscured(!dock->panel() || !panelIds.contains(dock->panel()->id()));
    for (Toolbar* toolbar : directToolbars(this))
        toolbar->setIsObscured(!panelIds.contains(toolbar->id()));
}

void Window::reload(Settings* settings)
{
    for (PanelDock* dock : docks())
        dock->reload(settings);
}

// When destroyed is emitted the object is no longer a PanelDock, so its guarded pointer already
// reads null and the entry is found without the argument.
void Window::dockDeleted(QObject* dock)
{
    Q_UNUSED(dock)
    m_docks.erase(std::remove_if(m_docks.begin(), m_docks.end(),
                                 [](const LivePointer<PanelDock>& each) { return each.isNull(); }),
                  m_docks.end());
    // Only a window with a parent closes with its last dock; one without a parent stays open,
    // empty.
    if (docks().isEmpty() && parent())
        close();
}

// Each default is the present value, so a missing key changes nothing. Position and size are
// applied after the geometry and override it; maximizing comes last.
void Window::initialize()
{
    QSettings settings;
    settings.beginGroup(settingsGroup());
    restoreGeometry(settings.value(QStringLiteral("geometry"), saveGeometry()).toByteArray());
    move(settings.value(QStringLiteral("pos"), pos()).toPoint());
    resize(settings.value(QStringLiteral("size"), size()).toSize());
    if (settings.value(QStringLiteral("maximized"), isMaximized()).toBool())
        showMaximized();
    settings.endGroup();
}

void Window::prepareForQuit()
{
    QSettings settings;
    settings.beginGroup(settingsGroup());
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("maximized"), isMaximized());
    // A maximized window leaves the stored position and size alone, so those of its last normal
    // state survive.
    if (!isMaximized()) {
        settings.setValue(QStringLiteral("pos"), pos());
        settings.setValue(QStringLiteral("size"), size());
    }
    settings.endGroup();
}

void Window::closeEvent(QCloseEvent* event)
{
    Project* project = Project::current();
    if (m_index != 0 || !project || !project->isModifiedSinceSave()) {
        event->accept();
        QMainWindow::closeEvent(event);
        emit closeWindow(this);
        return;
    }
    // The answer comes later; until then the window stays.
    event->ignore();
    // The window may be deleted before the answer comes; the guarded pointer then reads null and
    // the answer is dropped.
    QPointer<Window> self(this);
    core::confirm(QStringLiteral("Save Project?"),
                  {DialogButtonType::Yes, DialogButtonType::No, DialogButtonType::Cancel},
                  [self](DialogButtonType answer) {
                      KrelCore* app = KrelCore::instance();
                      if (!self || !app || answer == DialogButtonType::Cancel)
                          return;
                      // A save that failed (and said so) or was cancelled
                      // keeps the window and the work.
                      if (answer == DialogButtonType::Yes) {
                          if (app->saveProject() != Command::Acted)
                              return;
                      } else {
                          app->closeProject(false);
                      }
                      // Runs closeEvent again. With the project saved or closed, it should now
                      // take the accepting path; if unsaved changes remain, the question returns.
                      self->close();
                  },
                  nullptr);
}

void Window::contextMenuEvent(QContextMenuEvent* event)
{
    // Doing nothing here suppresses QMainWindow's own popup for showing and hiding docks and tool
    // bars.
    Q_UNUSED(event)
}

} // namespace krel
