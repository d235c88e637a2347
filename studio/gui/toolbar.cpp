/*
 * Fills a tool bar from the menu definitions for its id and covers it with a shield while it is
 * locked or obscured. reload rebuilds the actions when the GUI is created, the settings change or
 * the id changes, and it needs the GUI manager's menus to put anything on the bar. Project events
 * switch the enabled state, which is kept apart from the locked and obscured flags that
 * updateShield turns into the shield's visibility and tint.
 */
#include "studio/gui/toolbar.h"

#include "studio/commands/command_container.h"
#include "studio/commands/command_manager.h"
#include "studio/core/core.h"
#include "studio/core/project_events.h"
#include "studio/gui/krel_core.h"
#include "studio/core/settings.h"
#include "studio/document/project.h"
#include "studio/gui/gui_manager.h"
#include "studio/gui/menu_factory.h"

#include <QAction>
#include <QPaintEvent>
#include <QPainter>

namespace krel {

ToolbarShield::ToolbarShield(QWidget* parent) : QWidget(parent) {}

void ToolbarShield::setTint(const QColor& tint)
{
    m_tint = tint;
    update();
}

void ToolbarShield::paintEvent(QPaintEvent* event)
{
    // Drawn over the bar: a clear tint leaves the bar as it is, where
    // replacing the pixels would punch a black hole in the window.
    if (m_tint.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), m_tint);
}

struct Toolbar::Impl {
    QByteArray id;
    CommandContainer* commands = nullptr;
    ToolbarShield* shield = nullptr;
    bool locked = false;
    bool obscured = false;
    bool useRootCommandContainer = false;
};

Toolbar::Toolbar(const QByteArray& id, QWidget* parent) : QToolBar(parent), d(std::make_unique<Impl>())
{
    d->id = id;
    d->shield = new ToolbarShield(this);
    d->commands = new CommandContainer(this, id);
    KrelCore* core = KrelCore::instance();
    if (core && core::commands())
        core::commands()->addContainer(d->commands);

    setObjectName(translateString(id));
    setEnabled(core && Project::current());

    if (core) {
        connect(core, &KrelCore::guiCreated, this, &Toolbar::reload);
        if (core::settings())
            connect(core::settings(), &Settings::settingsChanged, this, &Toolbar::reload);
        connect(ProjectEvents::current(), &ProjectEvents::projectWillClose, this, &Toolbar::lockToolbar);
        connect(ProjectEvents::current(), &ProjectEvents::projectDidOpen, this, &Toolbar::unlockToolbar);
        // A bar made after the GUI cannot count on guiCreated, so it is filled here.
        if (core->gui())
            reload();
    }
    // A child that was not hidden explicitly would appear together with the bar.
    d->shield->hide();
}

Toolbar::~Toolbar() = default;

QByteArray Toolbar::id() const
{
    return d->id;
}

void Toolbar::setId(const QByteArray& id)
{
    if (id == d->id)
        return;
    d->id = id;
    setObjectName(translateString(id));
    KrelCore* core = KrelCore::instance();
    // Without a GUI the new id waits for guiCreated, which is connected to reload.
    if (core && core->gui())
        reload();
}

// Takes effect at the next reload: with true, populateToolBar gets null in place of this bar's own
// container.
void Toolbar::setUseRootCommandContainer(bool use)
{
    d->useRootCommandContainer = use;
}

CommandContainer* Toolbar::commands() const
{
    return d->commands;
}

ToolbarShield* Toolbar::shield() const
{
    return d->shield;
}

bool Toolbar::canClearAction(QAction* action)
{
    Q_UNUSED(action)
    return true;
}

void Toolbar::reload()
{
    if (d->id.isEmpty())
        return;
    // A copy, because removeAction changes the bar's own list during the loop.
    const QList<QAction*> current = actions();
    for (QAction* action : current) {
        if (!canClearAction(action))
            continue;
        removeAction(action);
        // Separators, placeholders and widget entries were made for this
        // bar; command and tool actions belong to their owners.
        if (action->parent() == this)
            delete action;
    }
    beforeActionsLoaded();
    KrelCore* core = KrelCore::instance();
    GuiManager* gui = core ? core->gui() : nullptr;
    if (gui && gui->menus())
        gui->menus()->populateToolBar(this, d->id, d->useRootCommandContainer ? nullptr : d->commands);
    afterActionsLoaded();
    // Entries added under a visible shield must not cover it.
    if (d->shield->isVisible())
        d->shield->raise();
}

// Leaves d->locked alone, so isLocked can be false while a closed project keeps the bar disabled.
void Toolbar::lockToolbar()
{
    setEnabled(false);
}

void Toolbar::unlockToolbar()
{
    setEnabled(true);
}

void Toolbar::setIsLocked(bool locked)
{
    if (locked == d->locked)
        return;
    d->locked = locked;
    updateShield();
}

bool Toolbar::isLocked() const
{
    return d->locked;
}

void Toolbar::setIsObscured(bool obscured)
{
    if (obscured == d->obscured)
        return;
    d->obscured = obscured;
    updateShield();
}

bool Toolbar::isObscured() const
{
    return d->obscured;
}

void Toolbar::updateShield()
{
    d->shield->setGeometry(rect());
    // A bar that is locked but not obscured gets a visible, fully transparent shield: it paints
    // nothing, yet lies over the items and takes the mouse. Obscured wins when both flags are set,
    // giving black at alpha 200 of 255.
    d->shield->setVisible(d->locked || d->obscured);
    d->shield->setTint(d->obscured ? QColor(0, 0, 0, 200) : QColor(Qt::transparent));
    d->shield->raise();
    d->shield->update();
}

void Toolbar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The shield sits at the bar's origin, so its size is what has to follow.
    d->shield->resize(size());
}

} // namespace krel
