#pragma once
// What the conductor and the sessions of the whole-job test share: which
// session a process runs, the home folder every session uses, the folder
// where sessions leave what the next one checks, and the hands that drive
// the running program as a person does (clicks on buttons and menus, drags
// on the canvas, typing into fields and into the program's own file
// dialogs).

#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace krel::test::scenario {

inline const char* sessionVariable() { return "KREL_SCENARIO_SESSION"; }
inline const char* homeVariable() { return "KREL_SCENARIO_HOME"; }
inline const char* sharedVariable() { return "KREL_SCENARIO_SHARED"; }

// 0 in the conductor, else the number of the program's session.
inline int session()
{
    return qEnvironmentVariableIntValue(sessionVariable());
}

// Where sessions leave records and marks for the conductor and the next
// session.
inline QString sharedFolder()
{
    return QString::fromLocal8Bit(qgetenv(sharedVariable()));
}

// Every session of the program lives in the same home folder, as one
// person's program does.
inline bool restoreSharedHome()
{
    const QString home = QString::fromLocal8Bit(qgetenv(homeVariable()));
    if (home.isEmpty() || !QDir(home).exists())
        return false;
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", (home + QStringLiteral("/.local/state")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home + QStringLiteral("/.runtime")).toLocal8Bit());
    return true;
}

// Waits long enough for a loaded machine; every wait is for a condition.
constexpr int kPatience = 120000;

inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The pointer goes to a point of a widget first, as a hand moves it there.
inline void hover(QWidget* target, const QPoint& local, Qt::MouseButtons held = Qt::NoButton)
{
    QCursor::setPos(target->mapToGlobal(local));
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(target->mapToGlobal(local)), Qt::NoButton, held,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

inline void clickAt(QWidget* target, const QPoint& local, Qt::MouseButton button = Qt::LeftButton)
{
    hover(target, local);
    QTest::mouseClick(target, button, Qt::NoModifier, local);
}

inline void click(QWidget* target)
{
    clickAt(target, target->rect().center());
}

// A press, a drag in steps with the button held, a release.
inline void drag(QWidget* target, const QPoint& from, const QPoint& to)
{
    hover(target, from);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 6; ++step)
        hover(target, from + (to - from) * step / 6, Qt::LeftButton);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, to);
}

// Selects what a field holds and types over it, then Return.
inline void typeInto(QLineEdit* edit, const QString& text)
{
    click(edit);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The visible pop-up menu on top, if any.
inline QMenu* openMenu()
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu && menu->isVisible() ? menu : nullptr;
}

// Clicks an entry of an open menu where it is shown.
inline void clickEntry(QMenu* menu, QAction* action)
{
    const QPoint at = menu->actionGeometry(action).center();
    hover(menu, at);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
}

// The path of menus and the entry that leads to the entry `matches`
// accepts; empty when the menu has none.
inline QList<QAction*> pathTo(QMenu* menu, const std::function<bool(QAction*)>& matches)
{
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        if (matches(action))
            return {action};
        if (action->menu()) {
            QList<QAction*> below = pathTo(action->menu(), matches);
            if (!below.isEmpty()) {
                below.prepend(action);
                return below;
            }
        }
    }
    return {};
}

// Chooses an entry of the menu that is open now, opening the sub-menus on
// the way with clicks; false when the entry is not offered or a sub-menu
// did not open.
inline bool chooseFromOpenMenu(const std::function<bool(QAction*)>& matches)
{
    QMenu* menu = openMenu();
    if (!menu)
        return false;
    const QList<QAction*> path = pathTo(menu, matches);
    if (path.isEmpty())
        return false;
    for (int i = 0; i < path.size(); ++i) {
        QAction* entry = path[i];
        if (!entry->isEnabled())
            return false;
        clickEntry(menu, entry);
        if (i + 1 < path.size()) {
            QMenu* sub = entry->menu();
            if (!spinUntil([sub] { return sub->isVisible(); }, kPatience))
                return false;
            menu = sub;
        }
    }
    return true;
}

// Runs `then` once a modal pop-up menu or dialog is up, from inside its own
// event loop, as a person answers what the program opens with exec().
class WhenShown
{
public:
    void arm(std::function<QWidget*()> shown, std::function<void(QWidget*)> then)
    {
        m_shown = std::move(shown);
        m_then = std::move(then);
        done = false;
        m_polls = std::make_unique<QObject>();
        poll();
    }
    bool done = false;

private:
    void poll()
    {
        QTimer::singleShot(10, m_polls.get(), [this] {
            QWidget* widget = m_shown();
            if (!widget) {
                poll();
                return;
            }
            done = true;
            m_then(widget);
        });
    }
    std::function<QWidget*()> m_shown;
    std::function<void(QWidget*)> m_then;
    std::unique_ptr<QObject> m_polls;
};

// The program's file dialog once it is up and ready for typing.
inline QFileDialog* shownFileDialog()
{
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible() || !dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        return nullptr;
    return dialog;
}

// What a person saw in a file dialog and typed into it.
struct DialogAnswer {
    bool seen = false;
    bool isSaveDialog = false;
    QString directory;
    QStringList filters;
    QString typed;
    QString shownAfterTyping;
    // The dialog did not take the name: it was cancelled.
    bool stayedOpen = false;
    bool hadFocus = false;
    bool exposed = false;
};

// Answers the next file dialog by typing `name` into its name field, key
// by key, and pressing Return; a dialog that stays open is cancelled so
// that the session goes on to report it.
class FileDialogAnswer
{
public:
    void arm(const QString& name)
    {
        answer = DialogAnswer();
        m_when.arm([] { return shownFileDialog(); },
                   [this, name](QWidget* widget) {
                       auto* dialog = static_cast<QFileDialog*>(widget);
                       answer.seen = true;
                       answer.isSaveDialog = dialog->acceptMode() == QFileDialog::AcceptSave;
                       answer.directory = dialog->directory().absolutePath();
                       answer.filters = dialog->nameFilters();
                       auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                       answer.typed = name;
                       // The window a person types into is the active one
                       // (a window manager activates a new dialog; a bare X
                       // server leaves it to the program): the name field
                       // follows the selection of the file list only while
                       // it has the focus.
                       answer.exposed = QTest::qWaitForWindowExposed(dialog, kPatience);
                       dialog->activateWindow();
                       spinUntil([dialog] { return QApplication::activeWindow() == dialog; }, kPatience);
                       click(edit);
                       spinUntil([edit] { return edit->hasFocus(); }, kPatience);
                       answer.hadFocus = edit->hasFocus();
                       QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                       QTest::keyClick(edit, Qt::Key_Backspace);
                       QTest::keyClicks(edit, name);
                       answer.shownAfterTyping = edit->text();
                       QTest::keyClick(edit, Qt::Key_Return);
                       QPointer<QFileDialog> still(dialog);
                       answer.stayedOpen = still && still->isVisible();
                       if (still && still->isVisible())
                           still->reject();
                   });
    }
    bool done() const { return m_when.done; }
    DialogAnswer answer;

private:
    WhenShown m_when;
};

} // namespace krel::test::scenario
