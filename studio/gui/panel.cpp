/*
 * Gives dockable panels their shared state, layout and event handling. The constructor builds the
 * tool bar, menu bar and command container and connects project and session signals to slots that
 * forward to virtual hooks, so a subclass overrides a hook without connecting anything. init()
 * then feeds the current graph and address through the same hooks. Key presses are matched against
 * the panel's own commands, while handleSequence() sends a command's shortcut back through the GUI
 * manager under a guard flag.
 */
#include "studio/gui/panel.h"

#include "studio/commands/command.h"
#include "studio/commands/command_container.h"
#include "studio/commands/command_manager.h"
#include "studio/core/core.h"
#include "studio/core/project_events.h"
#include "studio/gui/krel_core.h"
#include "studio/core/settings.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/project.h"
#include "studio/graph/graph.h"
#include "studio/gui/gui_manager.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QToolBar>
#include <QVBoxLayout>

namespace krel {

struct Panel::Impl {
    QByteArray id;
    GuiManager* gui = nullptr;
    QBrush background;
    // Plain pointers in the order added, without duplicates; the panel does not delete the widgets
    // through this list.
    QVector<QWidget*> frameWidgets;
    QToolBar* toolbar = nullptr;
    QMenuBar* menubar = nullptr;
    QVBoxLayout* layout = nullptr;
    CommandContainer* commands = nullptr;
    QWidget* panelWidget = nullptr;
    Qt::Orientation orientation = Qt::Horizontal;
    bool activated = false;
    // The requested state, kept apart from QWidget::isVisible(), which is also false while the
    // panel itself is not shown. It starts true to match the hide() in the constructor.
    bool toolbarHidden = true;
    bool scrollIfPossible = true;
    bool frameHidden = false;
    Panel* owner = nullptr;
    // A command's own shortcut is being offered back to the panel.
    bool offeringSequence = false;
};

Panel::Panel(const QByteArray& id, QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>())
{
    d->id = id;
    d->owner = this;
    d->layout = new QVBoxLayout();
    d->layout->setContentsMargins(0, 0, 0, 0);
    d->layout->setSpacing(0);
    d->toolbar = new QToolBar();
    d->layout->addWidget(d->toolbar);
    // An explicit hide keeps the tool bar hidden when the panel is first shown; otherwise Qt would
    // show it along with its parent.
    d->toolbar->hide();
    d->menubar = new QMenuBar(this);
    // On macOS a native menu bar would move to the top of the screen instead of staying with the
    // panel.
    d->menubar->setNativeMenuBar(false);
    d->menubar->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    // The menus sit in the dock's title; a narrow dock folds them into the
    // menu bar's extension button instead of widening the whole dock area.
    d->menubar->setMinimumWidth(1);
    d->commands = new CommandContainer(this, id);
    d->background = QBrush(applicationSetting("krel.settings.ui.color.viewport.bg").value<QColor>());

    setLayout(d->layout);
    setMinimumSize(100, 20);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    setProperty("styleClass", QStringLiteral("panel"));

    // The connections are made only if the core already exists at this point, and the session ones
    // only if there is a session manager.
    if (KrelCore::instance()) {
        connect(ProjectEvents::current(), &ProjectEvents::projectDidOpen, this, &Panel::projectDidOpenSlot);
        connect(ProjectEvents::current(), &ProjectEvents::projectWillClose, this, &Panel::projectWillCloseSlot);
        if (GraphSessionManager* sessions = core::sessions()) {
            connect(sessions, &GraphSessionManager::activeAddressChanged, this, &Panel::activeAddressChangedSlot);
            connect(sessions, &GraphSessionManager::activeGraphChanged, this, &Panel::activeGraphChangedSlot);
        }
    }
}

Panel::~Panel()
{
    // The tool bar was handed to the layout, which does not own widgets.
    if (d->toolbar && !d->toolbar->parent())
        delete d->toolbar;
}

QByteArray Panel::id() const { return d->id; }
QString Panel::name() const { return translateString(d->id); }
GuiManager* Panel::gui() const { return d->gui; }
void Panel::setGui(GuiManager* gui) { d->gui = gui; }
QToolBar* Panel::toolbar() const { return d->toolbar; }
QMenuBar* Panel::menubar() const { return d->menubar; }
CommandContainer* Panel::commands() const { return d->commands; }

QAction* Panel::actionForCommandId(const QByteArray& id) const
{
    return d->commands->actionForCommandId(id);
}

// Appends below what is already there, so a second call adds a layout and does not replace the
// first.
void Panel::setPanelLayout(QLayout* layout)
{
    d->layout->addLayout(layout);
}

void Panel::setPanelWidget(QWidget* widget)
{
    d->layout->addWidget(widget);
    // Only the latest widget is remembered; one set earlier stays in the layout but is no longer
    // returned by panelWidget().
    d->panelWidget = widget;
}

QWidget* Panel::panelWidget() const { return d->panelWidget; }
void Panel::setOrientation(Qt::Orientation orientation) { d->orientation = orientation; }
Qt::Orientation Panel::orientation() const { return d->orientation; }
void Panel::setIsFrameHidden(bool hidden) { d->frameHidden = hidden; }
bool Panel::isFrameHidden() const { return d->frameHidden; }

void Panel::setToolbarIsHidden(bool hidden)
{
    if (hidden == d->toolbarHidden)
        return;
    d->toolbar->setVisible(!hidden);
    d->toolbarHidden = hidden;
}

void Panel::showToolbar()
{
    if (!d->toolbarHidden)
        return;
    d->toolbar->show();
    d->toolbarHidden = false;
}

void Panel::hideToolbar()
{
    if (d->toolbarHidden)
        return;
    d->toolbar->hide();
    d->toolbarHidden = true;
}

bool Panel::toolbarIsHidden() const { return d->toolbarHidden; }
void Panel::setScrollIfPossible(bool scroll) { d->scrollIfPossible = scroll; }
bool Panel::scrollIfPossible() const { return d->scrollIfPossible; }

// Null and repeated widgets are ignored without a signal. The list changes before the signal goes
// out, so a listener that reads windowFrameWidgets() sees the new state; removal works the same
// way.
void Panel::addWindowFrameWidget(QWidget* widget)
{
    if (!widget || d->frameWidgets.contains(widget))
        return;
    d->frameWidgets.append(widget);
    emit frameWidgetAdded(widget);
}

void Panel::removeWindowFrameWidget(QWidget* widget)
{
    if (!d->frameWidgets.removeOne(widget))
        return;
    emit frameWidgetRemoved(widget);
}

QVector<QWidget*> Panel::windowFrameWidgets() const { return d->frameWidgets; }

// The flag is set first, so listeners and the hook both see the panel as active. Listeners hear of
// it before didActivate() runs; deactivate() reverses that order and runs its hook before the
// signal.
void Panel::activate()
{
    d->activated = true;
    emit activationToggled(true);
    didActivate();
    update();
}

void Panel::deactivate()
{
    d->activated = false;
    didDeactivate();
    emit activationToggled(false);
    update();
}

bool Panel::isActivated() const { return d->activated; }

// Calls the hooks with the current graph and address and an empty previous value, so a panel made
// after a graph was opened still starts from it. This cannot move to the constructor, where
// virtual calls do not reach a subclass's overrides.
void Panel::init()
{
    d->commands->init();
    KrelCore* core = KrelCore::instance();
    activeGraphChanged(core ? core->graph() : nullptr, nullptr);
    activeAddressChanged(core ? core->graphAddress() : GraphAddress(), GraphAddress());
}

// Turns the sequence into a key press with the modifiers held now and offers it to the GUI
// manager, returning whether it was handled. An empty sequence, a key of 0 or a missing manager
// gives false.
bool Panel::handleSequence(const QKeySequence& sequence)
{
    if (sequence.isEmpty())
        return false;
    const int key = CommandManager::keyFromSequence(sequence);
    if (key == 0 || !d->gui)
        return false;
    QKeyEvent event(QEvent::KeyPress, key, QGuiApplication::keyboardModifiers(), QString(), false, 1);
    // The old value is restored instead of plain false, so calls can nest: an inner call finds
    // true and puts true back, and the outer one stays guarded until it returns.
    const bool wasOffering = d->offeringSequence;
    d->offeringSequence = true;
    const bool handled = d->gui->processKeyEvent(&event);
    d->offeringSequence = wasOffering;
    return handled;
}

void Panel::projectDidOpen(Project* project) { Q_UNUSED(project) }
void Panel::projectWillClose(Project* project) { Q_UNUSED(project) }

void Panel::activeAddressChanged(const GraphAddress& address, const GraphAddress& previous)
{
    Q_UNUSED(address)
    Q_UNUSED(previous)
}

void Panel::activeGraphChanged(Graph* graph, Graph* previous)
{
    Q_UNUSED(graph)
    Q_UNUSED(previous)
}

// Null settings keep the current brush. A new colour shows at the next paint.
void Panel::reload(Settings* settings)
{
    if (settings)
        d->background = QBrush(settings->backgroundColor());
}

bool Panel::panelKeyPress(QKeyEvent* event)
{
    // A shortcut the panel's command offers back while it fires must not
    // fire the command again: that command then runs itself.
    if (d->offeringSequence)
        return false;
    // The match uses the core's active sequence, not the event's key. Without a core or a matching
    // command the result is false and the key counts as unhandled here.
    KrelCore* core = KrelCore::instance();
    Command* command = core ? d->commands->commandForSequence(core->activeSequence()) : nullptr;
    if (!command)
        return false;
    command->action()->activate(QAction::Trigger);
    Q_UNUSED(event)
    return true;
}

bool Panel::panelKeyRelease(QKeyEvent* event)
{
    Q_UNUSED(event)
    return false;
}

void Panel::buildMenu(QMenuBar* menubar) { Q_UNUSED(menubar) }
void Panel::didActivate() {}
void Panel::didDeactivate() {}

void Panel::projectDidOpenSlot(Project* project) { projectDidOpen(project); }
void Panel::projectWillCloseSlot(Project* project) { projectWillClose(project); }

void Panel::activeAddressChangedSlot(const GraphAddress& address, const GraphAddress& previous)
{
    activeAddressChanged(address, previous);
}

void Panel::activeGraphChangedSlot(Graph* graph, Graph* previous)
{
    activeGraphChanged(graph, previous);
}

void Panel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Fills only the area that needs repainting, not the whole panel.
    painter.fillRect(event->rect(), d->background);
}

// QWidget's own handlers ignore mouse events and so pass them to the parent. These empty overrides
// leave the event accepted, and clicks on the panel's bare area stop here.
void Panel::mousePressEvent(QMouseEvent* event) { Q_UNUSED(event) }
void Panel::mouseReleaseEvent(QMouseEvent* event) { Q_UNUSED(event) }

} // namespace krel
