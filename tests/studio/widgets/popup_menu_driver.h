#pragma once
// Drives a modal popup menu as a person does: once the menu is open, the
// entries of the path are taken in turn (a submenu is entered with the
// arrow key from its entry, the last entry is clicked) or the menu is
// dismissed with Escape. Arm it before the click that opens the menu.

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace krel::test {

struct PopupMenuDriver
{
    // What the open menus showed, one list of entry texts per menu reached.
    QList<QStringList> seen;
    // The checked entries' texts, in the order of `seen`.
    QList<QStringList> checked;
    // The entries a person could take, in the order of `seen`.
    QList<QStringList> enabled;
    bool finished = false;

    // An empty path dismisses the menu.
    void arm(const QStringList& path)
    {
        // A new arming ends the polls of the last one.
        m_polls = std::make_unique<QObject>();
        m_path = path;
        m_step = 0;
        m_waiting.start();
        seen.clear();
        checked.clear();
        enabled.clear();
        finished = false;
        m_previous = nullptr;
        poll();
    }

private:
    // The polls belong to this driver: one of an earlier test that never
    // saw its menu must not wake up later and close another test's menu.
    void poll()
    {
        QTimer::singleShot(10, m_polls.get(), [this] { step(); });
    }

    void step()
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || menu == m_previous || !menu->isVisible()) {
            // A loaded machine can take seconds to show a menu: wait by
            // the clock, not by a count of polls.
            if (m_waiting.elapsed() < 20000)
                poll();
            return;
        }
        m_previous = menu;
        QStringList texts, on, active;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            texts << action->text();
            if (action->isChecked())
                on << action->text();
            if (action->isEnabled())
                active << action->text();
        }
        seen << texts;
        checked << on;
        enabled << active;
        if (m_step >= m_path.size()) {
            QTest::keyClick(menu, Qt::Key_Escape);
            // Every menu of the chain closes.
            while (auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                open->close();
            finished = true;
            return;
        }
        QAction* target = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == m_path.at(m_step))
                target = action;
        }
        if (!target) {
            while (auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                open->close();
            finished = true;
            return;
        }
        ++m_step;
        if (target->menu()) {
            menu->setActiveAction(target);
            QTest::keyClick(menu, Qt::Key_Right);
            m_waiting.start();
            poll();
            return;
        }
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(target).center());
        finished = true;
    }

    QStringList m_path;
    int m_step = 0;
    QElapsedTimer m_waiting;
    QPointer<QMenu> m_previous;
    std::unique_ptr<QObject> m_polls = std::make_unique<QObject>();
};

// Answers the next popup menu once it is open, as a person does who reads
// it first: `answer` gets the menu and must take an entry or close it.
// Arm it before whatever opens the menu. The polls end with this object,
// so a menu that never opened leaves nothing behind to act on another
// test's menu.
struct PopupMenuAnswer
{
    bool answered = false;

    void arm(std::function<void(QMenu*)> answer)
    {
        m_polls = std::make_unique<QObject>();
        m_answer = std::move(answer);
        m_waiting.start();
        answered = false;
        poll();
    }

private:
    void poll()
    {
        QTimer::singleShot(10, m_polls.get(), [this] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible()) {
                if (m_waiting.elapsed() < 20000)
                    poll();
                return;
            }
            answered = true;
            m_answer(menu);
        });
    }

    std::function<void(QMenu*)> m_answer;
    QElapsedTimer m_waiting;
    std::unique_ptr<QObject> m_polls = std::make_unique<QObject>();
};

// The open text prompt whose title is `title`, answered with `text`; false
// when no such prompt is waiting for an answer.
inline bool answerTextPrompt(const QString& title, const QString& text)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // An answered prompt stays on screen, disabled, while it fades out.
        if (!top->isVisible() || !top->isEnabled())
            continue;
        bool titled = false;
        for (QLabel* label : top->findChildren<QLabel*>())
            titled = titled || label->text() == title;
        if (!titled)
            continue;
        auto* edit = top->findChild<QLineEdit*>();
        if (!edit)
            continue;
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        return true;
    }
    return false;
}

} // namespace krel::test
