#pragma once
// Answers the next modal file dialog as a person does: once it is shown,
// notes what it offers, types a file name into its name field key by key
// and presses Return (or cancels when no name is given). Runs from the
// dialog's own event loop, so the code under test opens the dialog the way
// the program does.

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace krel::test {

class FileDialogDriver
{
public:
    // Qt's own dialog is the one a test can type into.
    FileDialogDriver() : m_hadNativeDialogs(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs))
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    }
    ~FileDialogDriver() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, m_hadNativeDialogs); }
    FileDialogDriver(const FileDialogDriver&) = delete;
    FileDialogDriver& operator=(const FileDialogDriver&) = delete;

    // `name` typed over the proposed one; empty: cancel. `whileShown` runs
    // once the dialog is up, before anything is typed.
    void arm(const QString& name, std::function<void(QFileDialog*)> whileShown = {})
    {
        m_name = name;
        m_whileShown = std::move(whileShown);
        seen = false;
        m_polls = std::make_unique<QObject>();
        m_clock.start();
        poll();
    }

    bool seen = false;
    QString caption;
    QString directory;
    // The name field's text as the dialog opened.
    QString proposedName;
    QString typedName;
    QStringList filters;

private:
    void poll() { QTimer::singleShot(10, m_polls.get(), [this] { step(); }); }
    void step()
    {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (m_clock.elapsed() < 20000)
                poll();
            return;
        }
        seen = true;
        caption = dialog->windowTitle();
        directory = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        proposedName = edit ? edit->text() : QString();
        if (m_whileShown)
            m_whileShown(dialog);
        if (m_name.isEmpty() || !edit) {
            dialog->reject();
            return;
        }
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, m_name);
        typedName = edit->text();
        QTest::keyClick(edit, Qt::Key_Return);
        // A dialog that refused the name (it stays open) is not left behind.
        if (QPointer<QFileDialog> still = dialog; still && still->isVisible())
            still->reject();
    }

    bool m_hadNativeDialogs = false;
    QString m_name;
    std::function<void(QFileDialog*)> m_whileShown;
    std::unique_ptr<QObject> m_polls;
    QElapsedTimer m_clock;
};

} // namespace krel::test
