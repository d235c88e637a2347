/*
 * Wraps each panel in a dock made of a title bar, a mask widget that draws the frame around the
 * panel, and a shield on top. Title bar and mask take their colours from the settings through
 * reload() and repaint when the panel's activation changes. Closing runs from the title bar's
 * signal to PanelDock::closePressed(), which announces the close, deletes the mask and closes the
 * dock. Moving a panel to another window takes the same steps, but only after the panel has been
 * handed to its new dock.
 */
#include "studio/gui/panel_dock.h"
#include "studio/core/core.h"

#include "studio/core/help_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/core/qdrawing_utils.h"
#include "studio/core/settings.h"
#include "studio/gui/gui_manager.h"
#include "studio/gui/main_window.h"
#include "studio/gui/panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSpacerItem>

namespace krel {

namespace {

// The manager the panel was registered with, else the application's.
GuiManager* managerOf(const Panel* panel)
{
    if (panel && panel->gui())
        return panel->gui();
    // Without a core the result is null, so callers have to check it.
    KrelCore* core = KrelCore::instance();
    return core ? core->gui() : nullptr;
}

Settings* coreSettings()
{
    return core::settings();
}

// The largest size a widget may take, as Qt spells "unbounded".
constexpr int kUnbounded = QWIDGETSIZE_MAX;

} // namespace

// ---- PanelShield --------------------------------------------------------------

PanelShield::PanelShield(QWidget* parent) : QWidget(parent) {}

QColor PanelShield::tint() const { return m_tint; }

void PanelShield::setTint(const QColor& tint)
{
    m_tint = tint;
    // While hidden, storing the colour is enough, because showing the shield paints it anyway.
    if (isVisible())
        update();
}

void PanelShield::mousePressEvent(QMouseEvent* event)
{
    // An accepted press stops here; an ignored one would travel on to the parent dock.
    event->accept();
}

void PanelShield::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The fill blends over what lies below: alpha 200 of 255 lets about a fifth of it show
    // through, alpha 0 leaves it unchanged.
    painter.fillRect(event->rect(), m_tint);
}

// ---- IconButton ---------------------------------------------------------------

IconButton::IconButton(const QIcon& icon, QWidget* parent) : QAbstractButton(parent), m_icon(icon) {}

QSize IconButton::sizeHint() const { return QSize(10, 10); }

void IconButton::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    const QPixmap pixmap = m_icon.pixmap(frameSize(), isEnabled() ? QIcon::Normal : QIcon::Disabled,
                                         isChecked() ? QIcon::On : QIcon::Off);
    painter.drawPixmap(0, 0, pixmap);
}

// ---- PanelDockTitle -----------------------------------------------------------

PanelDockTitle::PanelDockTitle(PanelDock* dock)
    : QWidget(nullptr),
      m_menuButton(new IconButton(QIcon(QStringLiteral(":/resources/icons/panel-menu-96.png")), this)),
      m_closeButton(new IconButton(QIcon(QStringLiteral(":/resources/icons/panel-close-96.png")), this)),
      m_layout(new QHBoxLayout(this)),
      m_panel(dock->panel()),
      m_dock(dock)
{
    setStyleSheet(QStringLiteral("QLabel{font-weight:bold;color:black;}"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_menuButton->setToolTip(QStringLiteral("Panel Menu"));
    // The menu is built on each click, so its window list is current.
    connect(m_menuButton, &QAbstractButton::clicked, this, &PanelDockTitle::menuPressed);
    m_closeButton->setToolTip(QStringLiteral("Close the Panel"));
    // Signal is chained to signal, so the button and the menu's Close entry both end in the dock's
    // closePressed().
    connect(m_closeButton, &QAbstractButton::clicked, this, &PanelDockTitle::closePressed);
    if (m_panel) {
        connect(m_panel, &Panel::frameWidgetAdded, this, &PanelDockTitle::frameWidgetAdded);
        connect(m_panel, &Panel::frameWidgetRemoved, this, &PanelDockTitle::frameWidgetRemoved);
        connect(m_panel, &Panel::activationToggled, this, &PanelDockTitle::toggleActivation);
    }
    reload(coreSettings());
    layoutWidgets();
}

// Rebuilds the whole row each time, so frame widgets added or removed later still appear in the
// order windowFrameWidgets() gives.
void PanelDockTitle::layoutWidgets()
{
    QDrawingUtils::removeAllFromLayout(m_layout);
    // The name label is made afresh each time; the one taken out goes.
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("panelName"), Qt::FindDirectChildrenOnly))
        delete label;
    if (!m_panel)
        return;
    // A vertical title bar holds the menu button alone; closing stays possible through the menu's
    // Close entry.
    if (m_panel->orientation() == Qt::Vertical) {
        m_layout->addSpacing(10);
        m_layout->addWidget(m_menuButton);
        m_closeButton->hide();
        return;
    }
    m_layout->addSpacing(6);
    auto* name = new QLabel(m_panel->name(), this);
    name->setObjectName(QStringLiteral("panelName"));
    m_layout->addWidget(name);
    m_layout->addSpacing(8);
    // Adding the menu bar to this layout makes it a child of the title bar. A title bar that laid
    // itself out again after its panel had moved would therefore pull the menu bar back.
    m_layout->addWidget(m_panel->menubar());
    // The stretch pushes the frame widgets and both buttons to the right end.
    m_layout->addStretch();
    for (QWidget* widget : m_panel->windowFrameWidgets()) {
        m_layout->addWidget(widget);
        m_layout->addSpacing(4);
    }
    m_layout->addWidget(m_menuButton);
    m_layout->addSpacing(4);
    m_layout->addWidget(m_closeButton);
    m_layout->addSpacing(4);
}

void PanelDockTitle::reload(Settings* settings)
{
    // Null settings keep the brushes as they are.
    if (!settings)
        return;
    m_frameBrush = QBrush(settings->frameColor());
    m_accentBrush = QBrush(settings->accentColor());
    update();
}

void PanelDockTitle::toggleActivation()
{
    update();
}

// The menu has no parent, so the caller owns it and must delete it; the submenu goes with it.
QMenu* PanelDockTitle::buildPanelMenu()
{
    auto* menu = new QMenu();
    QMenu* move = menu->addMenu(QStringLiteral("Move To Window"));
    GuiManager* gui = managerOf(m_panel);
    Window* own = m_dock->window();
    if (gui) {
        for (unsigned int i = 0; i < gui->windowCount(); ++i) {
            Window* window = gui->windowAtIndex(i);
            // The panel's own window is left out without renumbering the rest: with three windows
            // and the panel in the second, the entries read "Window 1" and "Window 3".
            if (window == own)
                continue;
            QAction* entry = move->addAction(QStringLiteral("Window ") + QString::number(i + 1));
            // The number is stored from 1 upwards, because an entry without data reads back as 0,
            // which menuTriggered() takes for "New Window".
            entry->setData(int(i + 1));
        }
    }
    // Offered only when another dock would stay behind in the window.
    if (own && own->docks().size() > 1) {
        move->addSeparator();
        move->addAction(QStringLiteral("New Window"));
    }
    // Connected to the submenu alone, so Help and Close do not reach menuTriggered().
    connect(move, &QMenu::triggered, this, &PanelDockTitle::menuTriggered);
    connect(menu->addAction(QStringLiteral("Help")), &QAction::triggered, this, &PanelDockTitle::helpPressed);
    connect(menu->addAction(QStringLiteral("Close")), &QAction::triggered, this, &PanelDockTitle::closePressed);
    return menu;
}

void PanelDockTitle::menuPressed()
{
    QMenu* menu = buildPanelMenu();
    // exec() blocks until the menu closes, which is why it can be deleted on the next line.
    menu->exec(m_menuButton->mapToGlobal(QPoint(0, 0)));
    delete menu;
}

void PanelDockTitle::helpPressed()
{
    KrelCore* core = KrelCore::instance();
    if (core && core::help() && m_panel)
        core::help()->showHelp(m_panel->id());
}

void PanelDockTitle::menuTriggered(QAction* action)
{
    GuiManager* gui = managerOf(m_panel);
    Panel* panel = m_panel;
    if (!action || !gui || !panel)
        return;
    // Stored 3 means window index 2; 0 means a new window.
    const int number = action->data().toInt();
    if (number > 0) {
        // The number was taken when the menu was built, so it is checked against the present
        // window count.
        if (unsigned(number - 1) >= gui->windowCount())
            return;
        gui->windowAtIndex(unsigned(number - 1))->addPanel(panel, Qt::RightDockWidgetArea);
    } else {
        gui->createWindow(panel, 0.0, 0.0, nullptr);
    }
    // The panel lives in the new dock now; the old one goes without it and
    // must not take its menu bar back meanwhile.
    disconnect(panel, nullptr, this, nullptr);
    PanelDock* dock = m_dock;
    emit dock->closeDock(panel);
    // The mask deletes its children with it, so the panel must have left it before this line.
    delete dock->widget();
    dock->close();
}

void PanelDockTitle::frameWidgetAdded(QWidget* widget)
{
    Q_UNUSED(widget)
    layoutWidgets();
}

void PanelDockTitle::frameWidgetRemoved(QWidget* widget)
{
    Q_UNUSED(widget)
    layoutWidgets();
}

void PanelDockTitle::mousePressEvent(QMouseEvent* event)
{
    // The base class ignores the event, which lets QDockWidget receive it and drag the dock by its
    // title bar.
    QWidget::mousePressEvent(event);
}

void PanelDockTitle::mouseReleaseEvent(QMouseEvent* event)
{
    // Passed on for the same reason as the press, so that the dock can end a drag.
    QWidget::mouseReleaseEvent(event);
}

void PanelDockTitle::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    const int w = width();
    const int h = height();
    if (!m_panel || m_panel->isFrameHidden()) {
        painter.fillRect(rect(), m_frameBrush);
        return;
    }
    const QBrush& brush = m_panel->isActivated() ? m_accentBrush : m_frameBrush;
    // QRect built from two points includes both. At 200 by 20 the horizontal bar fills x 2 to 197
    // and y 0 to 19: two pixels stay free at each side, and the colour meets the mask below. The
    // vertical bar leaves its gaps at top and bottom instead.
    if (m_panel->orientation() == Qt::Horizontal)
        painter.fillRect(QRect(QPoint(2, 0), QPoint(w - 3, h - 1)), brush);
    else
        painter.fillRect(QRect(QPoint(0, 2), QPoint(w - 1, h - 3)), brush);
}

// ---- PanelDockMaskWidget ------------------------------------------------------

PanelDockMaskWidget::PanelDockMaskWidget(Panel* panel) : QWidget(nullptr), m_panel(panel)
{
    // The spacers leave room for the painted frame on the three sides the title bar does not
    // cover: left, right and below for a horizontal panel, above, below and right for a vertical
    // one. Adding the panel to the grid also makes it a child of this widget.
    auto* grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    auto corner = [] { return new QSpacerItem(4, 4, QSizePolicy::Maximum, QSizePolicy::Maximum); };
    if (panel->isFrameHidden()) {
        grid->addWidget(panel, 0, 0);
    } else if (panel->orientation() == Qt::Horizontal) {
        grid->addItem(corner(), 0, 0);
        grid->addWidget(panel, 0, 1);
        grid->addItem(corner(), 0, 2);
        grid->addItem(new QSpacerItem(20, 4, QSizePolicy::Minimum, QSizePolicy::Minimum), 1, 0, 1, 3);
    } else {
        grid->addItem(corner(), 0, 0);
        grid->addWidget(panel, 1, 0);
        grid->addItem(corner(), 2, 0);
        grid->addItem(new QSpacerItem(4, 12, QSizePolicy::Minimum, QSizePolicy::Minimum), 0, 1, 3, 1);
    }
    // A limited panel passes its limit on with 8 pixels added for the frame, so 100 becomes 108.
    // An unbounded one is skipped, since the sum would exceed Qt's maximum.
    if (panel->maximumHeight() < kUnbounded)
        setMaximumHeight(panel->maximumHeight() + 8);
    if (panel->maximumWidth() < kUnbounded)
        setMaximumWidth(panel->maximumWidth() + 8);
    connect(panel, &Panel::activationToggled, this, &PanelDockMaskWidget::toggleActivation);
    reload(coreSettings());
}

void PanelDockMaskWidget::toggleActivation()
{
    update();
}

void PanelDockMaskWidget::reload(Settings* settings)
{
    if (!settings)
        return;
    m_frameBrush = QBrush(settings->frameColor());
    m_accentBrush = QBrush(settings->accentColor());
    update();
}

void PanelDockMaskWidget::mousePressEvent(QMouseEvent* event)
{
    // Accepting keeps a press on the frame from reaching the dock, unlike a press on the title
    // bar.
    event->accept();
}

void PanelDockMaskWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // The panel may already have moved to another dock.
    Panel* panel = m_panel && m_panel->parentWidget() == this ? m_panel : nullptr;
    if (!panel || panel->isFrameHidden()) {
        painter.fillRect(rect(), m_frameBrush);
        return;
    }
    const QBrush& brush = panel->isActivated() ? m_accentBrush : m_frameBrush;
    // At 200 by 100 the horizontal frame fills x 2 to 197 and y 0 to 97, which continues the title
    // bar's edges and leaves two pixels free at the bottom.
    if (panel->orientation() == Qt::Horizontal)
        painter.fillRect(QRect(QPoint(2, 0), QPoint(w - 3, h - 3)), brush);
    else
        painter.fillRect(QRect(QPoint(0, 2), QPoint(w - 3, h - 3)), brush);
}

// ---- PanelDock ----------------------------------------------------------------

PanelDock::PanelDock(Window* window, Panel* panel, QWidget* parent)
    : QDockWidget(panel->name(), parent), m_window(window), m_panel(panel), m_shield(new PanelShield(this))
{
    // The title bar asks the dock for its panel while being built, so m_panel has to be set in the
    // initialiser list.
    setTitleBarWidget(new PanelDockTitle(this));
    setWidget(new PanelDockMaskWidget(panel));
    // close() therefore also deletes the dock, once control is back in the event loop.
    setAttribute(Qt::WA_DeleteOnClose);
    // QMainWindow identifies docks by object name when it saves and restores its layout.
    setObjectName(QString::fromUtf8(panel->id()));
    // Floatable is left out, so the dock can be moved between areas but not detached.
    DockWidgetFeatures features = DockWidgetClosable | DockWidgetMovable;
    if (panel->orientation() == Qt::Vertical)
        features |= DockWidgetVerticalTitleBar;
    setFeatures(features);
    if (panel->isFrameHidden()) {
        if (panel->orientation() == Qt::Vertical)
            setMaximumHeight(panel->sizeHint().height());
        else
            setMaximumWidth(panel->sizeHint().width());
    }
    connect(title(), &PanelDockTitle::closePressed, this, &PanelDock::closePressed);
    // A dock without its panel would stay in the window as an empty frame
    // that the window keeps shielding and laying out: it goes with it.
    connect(panel, &QObject::destroyed, this, &QObject::deleteLater);
    reload(coreSettings());
    m_shield->hide();
}

Panel* PanelDock::panel() const { return m_panel; }
Window* PanelDock::window() const { return m_window; }

PanelDockTitle* PanelDock::title() const
{
    return qobject_cast<PanelDockTitle*>(titleBarWidget());
}

void PanelDock::reload(Settings* settings)
{
    if (PanelDockTitle* bar = title())
        bar->reload(settings);
    // The cast gives null when the mask has already been deleted.
    if (auto* mask = qobject_cast<PanelDockMaskWidget*>(widget()))
        mask->reload(settings);
    // The shield is created before the title bar and the mask, and later siblings stack above
    // earlier ones, so it has to be raised.
    m_shield->raise();
}

void PanelDock::setIsLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    updateShield();
}

void PanelDock::setIsObscured(bool obscured)
{
    if (obscured == m_obscured)
        return;
    m_obscured = obscured;
    updateShield();
}

void PanelDock::updateShield()
{
    // Obscuring darkens the dock; a lock alone gets a transparent shield that still swallows
    // presses. If both are set and obscuring ends, the shield stays, now clear.
    m_shield->setTint(m_obscured ? QColor(0, 0, 0, 200) : QColor(0, 0, 0, 0));
    const bool shown = m_locked || m_obscured;
    m_shield->setVisible(shown);
    if (shown) {
        m_shield->raise();
        m_shield->update();
    }
}

// Holds until the lock or obscured state next changes, when updateShield() sets its own colour.
void PanelDock::setTint(const QColor& tint) { m_shield->setTint(tint); }
QColor PanelDock::tint() const { return m_shield->tint(); }

void PanelDock::closePressed()
{
    // Emitted while the panel still sits in the mask. A receiver that wants to keep the panel must
    // take it out now, because the next line deletes the mask with its children.
    emit closeDock(m_panel);
    delete widget();
    close();
}

void PanelDock::enterEvent(QEvent* event)
{
    QDockWidget::enterEvent(event);
    // Activation follows the pointer: entering the dock is enough, without a click.
    if (GuiManager* gui = managerOf(m_panel))
        gui->activatePanel(m_panel);
}

void PanelDock::resizeEvent(QResizeEvent* event)
{
    QDockWidget::resizeEvent(event);
    // The shield belongs to no layout, so it is fitted to the dock by hand.
    m_shield->resize(size());
}

} // namespace krel
