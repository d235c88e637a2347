#pragma once
// The base of every dockable tool window: its id, its own commands, a menu
// bar and a tool bar filled from the menu definitions, hooks that follow
// the open project and the active graph, activation by the GUI manager and
// key handling through its commands.

#include "studio/parameters/graph_address.h"

#include <QByteArray>
#include <QKeySequence>
#include <QVector>
#include <QWidget>

#include <memory>

class QAction;
class QKeyEvent;
class QLayout;
class QMenuBar;
class QToolBar;

namespace krel {

class CommandContainer;
class Graph;
class GuiManager;
class Project;
class Settings;

class Panel : public QWidget
{
    Q_OBJECT
public:
    explicit Panel(const QByteArray& id, QWidget* parent = nullptr);
    ~Panel() override;

    QByteArray id() const;
    // The translated title of the id.
    QString name() const;

    GuiManager* gui() const;
    void setGui(GuiManager* gui);
    QToolBar* toolbar() const;
    QMenuBar* menubar() const;
    CommandContainer* commands() const;
    QAction* actionForCommandId(const QByteArray& id) const;

    // Content below the tool bar.
    void setPanelLayout(QLayout* layout);
    void setPanelWidget(QWidget* widget);
    QWidget* panelWidget() const;

    // Read by the dock when it is built: set them before docking.
    void setOrientation(Qt::Orientation orientation);
    Qt::Orientation orientation() const;
    void setIsFrameHidden(bool hidden);
    bool isFrameHidden() const;

    void setToolbarIsHidden(bool hidden);
    void showToolbar();
    void hideToolbar();
    bool toolbarIsHidden() const;

    void setScrollIfPossible(bool scroll);
    bool scrollIfPossible() const;

    // Extra widgets shown in the dock's title bar.
    void addWindowFrameWidget(QWidget* widget);
    void removeWindowFrameWidget(QWidget* widget);
    QVector<QWidget*> windowFrameWidgets() const;

    // Only the GUI manager activates and deactivates panels.
    void activate();
    void deactivate();
    bool isActivated() const;

    virtual void init();
    virtual bool handleSequence(const QKeySequence& sequence);
    virtual void projectDidOpen(krel::Project* project);
    virtual void projectWillClose(krel::Project* project);
    virtual void activeAddressChanged(const krel::GraphAddress& address, const krel::GraphAddress& previous);
    virtual void activeGraphChanged(krel::Graph* graph, krel::Graph* previous);
    virtual void reload(krel::Settings* settings);
    virtual bool panelKeyPress(QKeyEvent* event);
    virtual bool panelKeyRelease(QKeyEvent* event);
    virtual void buildMenu(QMenuBar* menubar);
    virtual void didActivate();
    virtual void didDeactivate();

signals:
    void activationToggled(bool activated);
    void frameWidgetAdded(QWidget* widget);
    void frameWidgetRemoved(QWidget* widget);

public slots:
    void projectDidOpenSlot(krel::Project* project);
    void projectWillCloseSlot(krel::Project* project);
    void activeAddressChangedSlot(const krel::GraphAddress& address, const krel::GraphAddress& previous);
    void activeGraphChangedSlot(krel::Graph* graph, krel::Graph* previous);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
