#pragma once
// A main window of the shell: panels in docks and, for the application
// window (index 0), the tool bars. It remembers its geometry per index in
// the settings, passes lock and obscure states on to its docks and tool
// bars, and as window 0 asks to save a modified project before it closes.

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include "studio/gui/live_pointer.h"
#include <QVector>

namespace krel {

class Panel;
class PanelDock;
class Settings;

class Window : public QMainWindow
{
    Q_OBJECT
public:
    explicit Window(Panel* panel = nullptr, QWidget* parent = nullptr);
    ~Window() override;

    void addPanel(Panel* panel, Qt::DockWidgetArea area);
    QVector<PanelDock*> docks() const;

    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }

    bool isLocked() const { return m_locked; }
    bool isObscured() const { return m_obscured; }
    void lockAllExcept(const QByteArray& panelId);
    void obscureAllExcept(const QByteArray& panelId);
    void obscureAllExcept(const QList<QByteArray>& panelIds);

    // The settings group the position is kept under: "window" and the index.
    QString settingsGroup() const;

signals:
    void closeWindow(krel::Window* window);

public slots:
    virtual void setIsLocked(bool locked);
    virtual void setIsObscured(bool obscured);
    void reload(krel::Settings* settings);
    void dockDeleted(QObject* dock);
    virtual void initialize();
    void prepareForQuit();

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QVector<LivePointer<PanelDock>> m_docks;
    int m_index = 0;
    bool m_locked = false;
    bool m_obscured = false;
};

} // namespace krel
