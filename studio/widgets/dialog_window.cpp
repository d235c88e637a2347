/*
 * Turns button clicks and the window's close request into hooks for the derived dialog and signals
 * for its opener. A click runs the permission hook, the outcome hook, QDialog's accept or reject,
 * the signal and at last close(). The `finished` flag links the slots to closeEvent, which
 * otherwise treats a close as a rejection.
 */
#include "studio/widgets/dialog_window.h"

#include "studio/core/core.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QIcon>
#include <QMenuBar>
#include <QPushButton>

namespace krel {

// The widget pointers are borrowed: each widget is a child of the dialog and Qt deletes it with
// its parent.
struct DialogWindow::Impl
{
    QWidget* content = nullptr;
    QPushButton* accept = nullptr;
    QPushButton* cancel = nullptr;
    QMenuBar* menuBar = nullptr;
    // Set by the first acceptance or rejection through a button, so that
    // the close that follows does not reject the dialog a second time.
    bool finished = false;
};

DialogWindow::DialogWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , d(std::make_unique<Impl>())
{
    setWindowModality(Qt::ApplicationModal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    d->menuBar = new QMenuBar(this);
    d->menuBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    // A hidden widget takes no room in the layout, so the content starts at the top edge until
    // setMenubarVisible(true).
    d->menuBar->hide();
    layout->addWidget(d->menuBar);

    d->content = new QWidget(this);
    layout->addWidget(d->content);

    auto* buttons = new QHBoxLayout();
    d->accept = new QPushButton(QStringLiteral("Accept"), this);
    d->accept->setMinimumHeight(36);
    d->accept->setIcon(QIcon(createPixmapIcon("krel.core.accept", QSize(36, 36))));
    d->accept->setDefault(true);
    d->cancel = new QPushButton(QStringLiteral("Cancel"), this);
    d->cancel->setMinimumHeight(36);
    d->cancel->setIcon(QIcon(createPixmapIcon("krel.core.reject", QSize(36, 36))));
    buttons->addWidget(d->accept);
    buttons->addWidget(d->cancel);
    layout->addLayout(buttons);

    connect(d->accept, &QPushButton::clicked, this, &DialogWindow::acceptSlot);
    connect(d->cancel, &QPushButton::clicked, this, &DialogWindow::rejectSlot);
}

DialogWindow::~DialogWindow() = default;

void DialogWindow::setContentLayout(QLayout* layout)
{
    // The content widget takes ownership of the layout. Qt refuses a second layout on a widget
    // that has one, so call this once per dialog.
    d->content->setLayout(layout);
}

void DialogWindow::setAcceptText(const QString& text)
{
    d->accept->setText(text);
}

void DialogWindow::setDeclineText(const QString& text)
{
    d->cancel->setText(text);
}

void DialogWindow::setEnableAcceptance(bool enable)
{
    d->accept->setEnabled(enable);
}

QMenuBar* DialogWindow::menuBar() const
{
    return d->menuBar;
}

void DialogWindow::setMenubarVisible(bool visible)
{
    d->menuBar->setVisible(visible);
}

QPushButton* DialogWindow::acceptButton() const
{
    return d->accept;
}

QPushButton* DialogWindow::cancelButton() const
{
    return d->cancel;
}

void DialogWindow::acceptDialog() {}

void DialogWindow::rejectDialog() {}

bool DialogWindow::allowAccept()
{
    return true;
}

bool DialogWindow::allowReject()
{
    return true;
}

void DialogWindow::acceptSlot()
{
    // A refusal returns before anything has happened: the dialog stays open, no outcome hook runs
    // and no signal is sent.
    if (!allowAccept())
        return;
    // The hook runs while the dialog is still open, before accept() sets the result and hides it.
    // A handler of dialogAccepted therefore finds both the hook's work and result() in place.
    acceptDialog();
    accept();
    emit dialogAccepted();
    // Must come before close(): closeEvent would otherwise run rejectDialog and send
    // dialogRejected after an acceptance.
    d->finished = true;
    close();
}

void DialogWindow::rejectSlot()
{
    if (!allowReject())
        return;
    rejectDialog();
    reject();
    emit dialogRejected();
    d->finished = true;
    close();
}

void DialogWindow::closeEvent(QCloseEvent* event)
{
    if (!d->finished) {
        rejectDialog();
        reject();
        emit dialogRejected();
    }
    QDialog::closeEvent(event);
}

void DialogWindow::showEvent(QShowEvent* event)
{
    // Every show moves the focus back to the accept button, provided it is enabled, whichever
    // widget had it before.
    d->accept->setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(event);
}

} // namespace krel
