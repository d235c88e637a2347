// The dialog window: what Accept, Cancel, the close button, Escape and
// Return emit, in which order, and when the dialog refuses to close.

#include "studio/widgets/dialog_window.h"
#include "widget_fixture.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace krel::test {
namespace dialog_window_test {

// Records what a dialog window does on each way of closing it. A derived dialog appends a word to
// a shared list for every hook that runs and every signal emitted, so one comparison checks both
// the set of events and their order. Two flags decide whether the dialog agrees to be accepted or
// rejected. The tests then press buttons and keys or close the native window, and compare the list
// and the visibility.
class RecordingDialog : public DialogWindow
{
public:
    explicit RecordingDialog(QStringList* log)
        : m_log(log)
    {
        connect(this, &QDialog::accepted, [this] { *m_log << QStringLiteral("accepted"); });
        connect(this, &QDialog::rejected, [this] { *m_log << QStringLiteral("rejected"); });
        connect(this, &DialogWindow::dialogAccepted, [this] { *m_log << QStringLiteral("dialogAccepted"); });
        connect(this, &DialogWindow::dialogRejected, [this] { *m_log << QStringLiteral("dialogRejected"); });
    }

    bool acceptAllowed = true;
    bool rejectAllowed = true;

protected:
    void acceptDialog() override { *m_log << QStringLiteral("acceptDialog"); }
    void rejectDialog() override { *m_log << QStringLiteral("rejectDialog"); }
    // This and the next override only answer the question and log nothing, so an empty log after a
    // refusal means that no hook ran and no signal was emitted.
    bool allowAccept() override { return acceptAllowed; }
    bool allowReject() override { return rejectAllowed; }

private:
    // Borrowed from the fixture and not owned. It has to outlive the dialog, which writes to it
    // while closing.
    QStringList* m_log;
};

// Keeps the log outside the dialog, so it can still be read after the dialog has deleted itself.
class DialogWindowTest : public WidgetTest
{
protected:
    RecordingDialog* open()
    {
        dialog = show(new RecordingDialog(&log), QSize(300, 200));
        return dialog;
    }

    QStringList log;
    RecordingDialog* dialog = nullptr;
};

TEST_F(DialogWindowTest, ItIsAModalDialogWithAcceptAndCancel)
{
    open();
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(dialog->acceptButton()->text(), QStringLiteral("Accept"));
    EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(dialog->acceptButton()->isDefault());
    EXPECT_EQ(dialog->acceptButton()->minimumHeight(), 36);
    EXPECT_FALSE(dialog->menuBar()->isVisible());
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
    dialog->setMenubarVisible(true);
    EXPECT_TRUE(dialog->menuBar()->isVisible());
    dialog->setAcceptText(QStringLiteral("Use"));
    dialog->setDeclineText(QStringLiteral("Drop"));
    EXPECT_EQ(dialog->acceptButton()->text(), QStringLiteral("Use"));
    EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Drop"));
    dialog->setEnableAcceptance(false);
    EXPECT_FALSE(dialog->acceptButton()->isEnabled());
}

// Permission is asked before anything else happens: a refusal leaves out the hook as well as both
// signals, and the dialog stays open.
TEST_F(DialogWindowTest, AcceptOnADialogThatRefusesDoesNothing)
{
    open();
    dialog->acceptAllowed = false;
    QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(DialogWindowTest, AcceptRunsTheHookThenAcceptsAndTheCloseThatFollowsDoesNotReject)
{
    open();
    QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    settle();
    // The hook comes first, so a derived dialog can store its result before anyone listening to
    // accepted or dialogAccepted reads it.
    EXPECT_EQ(log, QStringList({"acceptDialog", "accepted", "dialogAccepted"}));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // A later close request rejects nothing either.
    dialog->close();
    EXPECT_EQ(log, QStringList({"acceptDialog", "accepted", "dialogAccepted"}));
}

// Refuses once and then allows, on the same dialog, so the log also proves that the refused
// attempt left nothing behind to be reported later.
TEST_F(DialogWindowTest, CancelRejectsOnceUnlessRefused)
{
    open();
    dialog->rejectAllowed = false;
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(dialog->isVisible());
    dialog->rejectAllowed = true;
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(log, QStringList({"rejectDialog", "rejected", "dialogRejected"}));
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(DialogWindowTest, TheCloseButtonRejectsOnceWithoutAsking)
{
    open();
    // Set to refuse on purpose: this route does not honour the answer, yet it still runs the hook
    // and emits both signals.
    dialog->rejectAllowed = false;
    // A widget has a window handle only once its native window exists, so this guards the close
    // call below.
    ASSERT_NE(dialog->windowHandle(), nullptr);
    // What the window manager's close button does: a close request on the
    // native window.
    dialog->windowHandle()->close();
    settle();
    EXPECT_EQ(log, QStringList({"rejectDialog", "rejected", "dialogRejected"}));
    EXPECT_FALSE(dialog->isVisible());
}

// Escape ends the dialog with QDialog's own signal alone. Neither rejectDialog() nor
// dialogRejected follows, so work placed there does not happen on this route.
TEST_F(DialogWindowTest, EscapeRejectsOnlyAsADialog)
{
    open();
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    EXPECT_EQ(log, QStringList({"rejected"}));
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(DialogWindowTest, AcceptHasTheFocusAndReturnPressesIt)
{
    open();
    EXPECT_EQ(dialog->focusWidget(), dialog->acceptButton());
    // The key goes to the dialog, not to the button; the log must match that of a mouse click on
    // Accept.
    QTest::keyClick(dialog, Qt::Key_Return);
    settle();
    EXPECT_EQ(log, QStringList({"acceptDialog", "accepted", "dialogAccepted"}));
}

TEST_F(DialogWindowTest, ADialogDeletedOnCloseGoesAwayAfterAccept)
{
    // Turns null once the dialog is gone, unlike the fixture's plain pointer, so the test works
    // through this one.
    QPointer<RecordingDialog> d = open();
    d->setAttribute(Qt::WA_DeleteOnClose);
    QTest::mouseClick(d->acceptButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(log, QStringList({"acceptDialog", "accepted", "dialogAccepted"}));
}

TEST_F(DialogWindowTest, TheContentLayoutGoesBetweenMenuAndButtons)
{
    open();
    auto* layout = new QVBoxLayout();
    auto* label = new QLabel(QStringLiteral("content"));
    layout->addWidget(label);
    dialog->setContentLayout(layout);
    // Lets the layout assign positions before they are compared.
    settle();
    EXPECT_TRUE(label->isVisible());
    // Both positions are mapped into the dialog's coordinates, because label and button need not
    // share a parent.
    EXPECT_LT(label->mapTo(dialog, QPoint(0, 0)).y(), dialog->acceptButton()->mapTo(dialog, QPoint(0, 0)).y());
}

} // namespace dialog_window_test
} // namespace krel::test
