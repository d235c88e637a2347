#pragma once
// The interface: windows, menus and the floating tool-feedback window.
//
// Scaffolding: this least version shows one main window at 90 % of the
// screen (or the windows and docked panels that "startup.layout" records)
// and asks about restoring after an unclean shutdown; panel activation,
// the menu bar and the start page come with the GUI shell.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QMainWindow;
class QWidget;

namespace krel {

class MainWindow;
class MenuFactory;
class Panel;
class Project;
class Settings;
class ToolFeedbackInfo;
class ViewportController;

class GuiManager : public QObject
{
    Q_OBJECT
public:
    explicit GuiManager(QObject* parent = nullptr);
    ~GuiManager() override;

    void init();
    void launchInterface();
    void destroyInterface();

    MenuFactory* menus() const;
    void reload(Settings* settings);
    bool processKeyEvent(QKeyEvent* event);
    ToolFeedbackInfo* toolFeedback() const;
    void clearToolFeedback();

    // Called when a main window closes: quits the application unless the
    // interface itself is being torn down.
    void windowClosed(QWidget* window);

    // Opens the panel with the id in a new floating window at the position
    // and gives the window; null when no panel of that id can be made.
    // Scaffolding: a window with the panel docked; the saved placement of
    // floating windows comes with the GUI shell.
    QMainWindow* createWindow(const QByteArray& id, double x, double y, QWidget* parent);

    // The panel that has the focus; null when none has. Scaffolding: found
    // from the focus widget; panel activation comes with the GUI shell.
    Panel* activePanel() const;
    // Makes the panel with the id and docks it at the right of the window
    // of that index (the last one when the index is too large). Scaffolding:
    // the panel registry comes with the GUI shell.
    Panel* insertPanel(const QByteArray& id, unsigned int window);

    // The arrangement of windows and docked panels: per window its panels
    // (id and dock area) and its saved state.
    bool saveLayout(const QString& path) const;
    bool restoreLayout(const QString& path);

    // Every window's locked and obscured flags, set while a modal picker is
    // open. Scaffolding: the flags are kept on the windows as properties;
    // what a locked or obscured window shows comes with the GUI shell.
    void setIsLocked(bool locked);
    void setIsObscured(bool obscured);
    // Obscures every panel of every window whose id is not listed.
    // Scaffolding: the flag is kept on each panel as a property.
    void obscureAllExcept(const QList<QByteArray>& panelIds);
    // The panels left clear by the last `obscureAllExcept`.
    QList<QByteArray> unobscuredPanels() const { return m_visiblePanels; }
    bool isLocked() const;
    bool isObscured() const;

    // The viewport that tools and drag fields work in; null when none is
    // active. Scaffolding: the least version of the viewport list keeps
    // only the active one; adding and removing viewports come with the
    // GUI shell.
    ViewportController* activeViewport() const;
    void setActiveViewport(ViewportController* viewport);

    QMainWindow* mainWindow() const;
    QList<QWidget*> windows() const;

    // Whether scratch files of an unclean shutdown wait to be restored.
    static bool hasRecoverableScratchFiles();
    // Runs `then` once the question about restoring an unclean shutdown's
    // files is answered, or at once when no question is open: a project
    // named on the command line must not be opened (and the files it would
    // displace cleared) before the user has chosen.
    void whenRecoveryAnswered(std::function<void()> then);
    bool isRecoveryQuestionOpen() const { return m_recoveryQuestionOpen; }

signals:
    void activeViewportWillChange(krel::ViewportController* viewport);
    void activeViewportDidChange(krel::ViewportController* viewport);

public slots:
    void prepareForQuit();
    void projectDidOpen(krel::Project* project);
    void projectDidClose(krel::Project* project);

private:
    void buildDefaultWindow();
    MainWindow* createAppWindow();
    void offerRecovery();

    MenuFactory* m_menus;
    QList<QPointer<QWidget>> m_windows;
    QPointer<QMainWindow> m_mainWindow;
    QPointer<ToolFeedbackInfo> m_feedback;
    QPointer<ViewportController> m_activeViewport;
    bool m_destroying = false;
    bool m_locked = false;
    bool m_obscured = false;
    // Scaffolding: counted holds, so one pop-over closing leaves another's
    // lock and shade in place.
    int m_lockHolds = 0;
    int m_obscureHolds = 0;
    QList<QByteArray> m_visiblePanels;
    bool m_recoveryQuestionOpen = false;
    QList<std::function<void()>> m_afterRecovery;
};

} // namespace krel
