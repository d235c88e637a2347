#pragma once
// The dock a panel sits in: a title bar with the panel's name, menu bar,
// frame widgets and two small buttons, a frame that turns to the accent
// colour while the panel is active, and a shield that covers the dock while
// it is locked or obscured.

#include <QAbstractButton>
#include <QBrush>
#include <QDockWidget>
#include <QIcon>
#include <QPointer>

#include "studio/gui/live_pointer.h"

class QAction;
class QHBoxLayout;
class QMenu;

namespace krel {

class Panel;
class PanelDock;
class Settings;
class Window;

// Swallows presses; paints its tint.
class PanelShield : public QWidget
{
    Q_OBJECT
public:
    explicit PanelShield(QWidget* parent = nullptr);
    QColor tint() const;
    void setTint(const QColor& tint);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_tint = QColor(0, 0, 0, 200);
};

// Draws its icon and nothing else.
class IconButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit IconButton(const QIcon& icon, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon m_icon;
};

class PanelDockTitle : public QWidget
{
    Q_OBJECT
public:
    explicit PanelDockTitle(PanelDock* dock);

    IconButton* menuButton() const { return m_menuButton; }
    IconButton* closeButton() const { return m_closeButton; }
    // The panel menu, built as `menuPressed` shows it.
    QMenu* buildPanelMenu();

signals:
    void closePressed();

public slots:
    void reload(krel::Settings* settings);
    void toggleActivation();
    void menuPressed();
    void helpPressed();
    void menuTriggered(QAction* action);
    void frameWidgetAdded(QWidget* widget);
    void frameWidgetRemoved(QWidget* widget);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutWidgets();

    QBrush m_frameBrush;
    QBrush m_accentBrush;
    IconButton* m_menuButton;
    IconButton* m_closeButton;
    QHBoxLayout* m_layout;
    LivePointer<Panel> m_panel;
    PanelDock* m_dock;
};

class PanelDockMaskWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PanelDockMaskWidget(Panel* panel);

public slots:
    void toggleActivation();
    void reload(krel::Settings* settings);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QBrush m_frameBrush;
    QBrush m_accentBrush;
    LivePointer<Panel> m_panel;
};

class PanelDock : public QDockWidget
{
    Q_OBJECT
public:
    PanelDock(Window* window, Panel* panel, QWidget* parent = nullptr);

    Panel* panel() const;
    Window* window() const;
    PanelShield* shield() const { return m_shield; }
    PanelDockTitle* title() const;

    void setIsLocked(bool locked);
    bool isLocked() const { return m_locked; }
    void setIsObscured(bool obscured);
    bool isObscured() const { return m_obscured; }
    void setTint(const QColor& tint);
    QColor tint() const;

signals:
    void closeDock(krel::Panel* panel);

public slots:
    void closePressed();
    void reload(krel::Settings* settings);

protected:
    void enterEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateShield();

    Window* m_window;
    LivePointer<Panel> m_panel;
    PanelShield* m_shield;
    bool m_locked = false;
    bool m_obscured = false;
};

} // namespace krel
