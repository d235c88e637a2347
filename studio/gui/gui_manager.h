#pragma once
// The interactive shell: the windows (window 0 is the application window
// with the menu bar and the main tool bars), the registry of panels and the
// active panel that receives keys, the viewports, one pop-over and one tool
// feedback at a time, the application window's title, the interface-wide
// lock and obscure holds, and the window layout file.
//
// GUI thread only.


#include "studio/core/event_dispatcher.h"
#include <QByteArray>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class QKeyEvent;
class QLayout;
class QMainWindow;
class QMenuBar;
class QWidget;

namespace krel {

class MenuFactory;
class Panel;
class Project;
class Settings;
class ToolFeedbackInfo;
class Toolbar;
class ViewportController;
class Window;

class GuiManager : public QObject, public IEventListener
{
    Q_OBJECT
public:
    explicit GuiManager(QObject* parent = nullptr);
    ~GuiManager() override;

    void init();
    // The layout of "startup.layout", else one window of 90 % of the
    // screen; then the offer to restore an unclean shutdown's files.
    void launchInterface();
    // Closes every window (window 0 without quitting) and empties the
    // window and panel lists.
    void destroyInterface();

    // ---- windows
    // A floating window holding the panel: width and height of 0 or less
    // keep the panel's size, up to 1 are a fraction of the screen under the
    // cursor, above 1 pixels. A null parent is the application window.
    Window* createWindow(Panel* panel, double width, double height, QWidget* parent);
    Window* createWindow(const QByteArray& panelId, double width, double height, QWidget* parent);
    void addWindow(Window* window);
    // The index must be below `windowCount`.
    Window* windowAtIndex(unsigned int index) const;
    unsigned int windowCount() const;
    // Window 0; null while no window exists.
    QMainWindow* mainWindow() const;
    QList<QWidget*> windows() const;
    QMenuBar* menubar() const;
    MenuFactory* menus() const;

    // ---- panels
    Panel* createPanel(const QByteArray& id);
    Panel* insertPanel(const QByteArray& id, unsigned int window);
    void insertPanel(Panel* panel, unsigned int window);
    Panel* findPanel(const QByteArray& id) const;
    int panelCount() const;
    Panel* activePanel() const;
    // Makes the panel the one that receives keys; the docks call it when
    // the mouse enters them.
    void activatePanel(Panel* panel);
    Toolbar* findToolbar(const QByteArray& id) const;
    bool processKeyEvent(QKeyEvent* event);

    // ---- pop-over and tool feedback: at most one of each, never both
    void showPopoverWidget(QWidget* widget);
    void clearPopoverWidget();
    QWidget* popoverWidget() const;
    ToolFeedbackInfo* toolFeedback();
    void clearToolFeedback();

    // ---- holds: every `true` is a hold that one `false` gives back; the
    // interface stays locked, obscured or without keyboard handling while
    // any hold remains, so two modal pop-overs never undo each other.
    void setIsLocked(bool locked);
    void setIsObscured(bool obscured);
    // An obscure hold that leaves the listed panels and tool bars clear;
    // given back with `setIsObscured(false)`.
    void obscureAllExcept(const QList<QByteArray>& panelIds);
    // Locks every window but the given one, which is unlocked.
    void isolateWindow(Window* window);
    bool isLocked() const;
    bool isObscured() const;
    // The panels left clear while only partial obscure holds remain.
    QList<QByteArray> unobscuredPanels() const;
    // While held, the application's key handling neither tracks keys nor
    // routes them to panels or shortcuts.
    void setKeyboardOverride(bool on);
    bool keyboardOverride() const;

    // ---- viewports
    ViewportController* activeViewport() const;
    void setActiveViewport(ViewportController* viewport);
    void addViewport(ViewportController* viewport);
    void removeViewport(ViewportController* viewport);
    QList<ViewportController*> viewports() const;

    // ---- layout file
    bool saveLayout(const QString& path);
    bool restoreLayout(const QString& path);

    void receiveEvent(int code, void* sender, void* a, void* b) override;

    // Whether scratch files of an unclean shutdown wait to be restored.
    static bool hasRecoverableScratchFiles();
    // Runs `then` once the question about restoring an unclean shutdown's
    // files is answered, or at once when no question is open: a project
    // named on the command line must not be opened (and the files it would
    // displace cleared) before the user has chosen.
    void whenRecoveryAnswered(std::function<void()> then);
    bool isRecoveryQuestionOpen() const;

signals:
    void activeViewportWillChange(krel::ViewportController* viewport);
    void activeViewportDidChange(krel::ViewportController* viewport);
    void viewportAdded(krel::ViewportController* viewport);

public slots:
    void reload(krel::Settings* settings);
    void panelDestroyed(QObject* panel);
    void windowDestroyed(QObject* window);
    void windowClosed(krel::Window* window);
    void popoverWasClosed();
    void projectDidOpen(krel::Project* project);
    void projectDidClose(krel::Project* project);
    void prepareForQuit();

public:
    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace krel
