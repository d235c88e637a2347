/*
 * Runs a wizard on a stack of pages, where the top page is the current one. The buttons belong to
 * the dialog and act on that page: Next calls its `next()`, which usually pushes a further page,
 * and Finish emits its `finish()` raster. Pages steer the buttons in return through
 * `setAllowNext()` and `setAllowFinish()`.
 */
#include "studio/widgets/raster_input_dialog.h"

#include "studio/widgets/process_raster_widget.h"
#include "studio/widgets/raster_source_widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace krel {

// The dialog is both the Qt parent and the page's way back to the buttons and the page stack.
RasterInputPage::RasterInputPage(RasterInputDialog* dialog) : QWidget(dialog), m_dialog(dialog) {}

// Does nothing by default, for pages that move on by other means, such as the source page with its
// own buttons.
void RasterInputPage::next() {}

Raster RasterInputPage::finish()
{
    return Raster();
}

RasterInputDialog::RasterInputDialog(QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Pick Raster"));
    auto* layout = new QVBoxLayout(this);
    m_pages = new QStackedLayout;
    layout->addLayout(m_pages, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    m_back = new QPushButton(QStringLiteral("Back"), this);
    m_next = new QPushButton(QStringLiteral("Next"), this);
    m_finish = new QPushButton(QStringLiteral("Finish"), this);
    for (QPushButton* button : {m_back, m_next, m_finish}) {
        // Return must not press a button behind the user's back.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    m_back->setEnabled(false);
    m_next->setEnabled(false);
    m_finish->hide();
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(m_finish);
    layout->addLayout(buttons);
    connect(m_next, &QPushButton::clicked, this, &RasterInputDialog::next);
    connect(m_back, &QPushButton::clicked, this, &RasterInputDialog::popPage);
    connect(m_finish, &QPushButton::clicked, this, &RasterInputDialog::finish);
    // Comes after the buttons are made, because `addPage()` sets the state of `m_back`.
    addPage(new RasterSelectSourceWidget(this));
    resize(800, 500);
}

RasterInputDialog::~RasterInputDialog() = default;

void RasterInputDialog::addPage(RasterInputPage* page)
{
    if (!page)
        return;
    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    // The first page has nothing below it, so Back works from the second page on.
    m_back->setEnabled(m_pages->count() > 1);
}

RasterInputPage* RasterInputDialog::currentPage() const
{
    return qobject_cast<RasterInputPage*>(m_pages->currentWidget());
}

int RasterInputDialog::pageCount() const
{
    return m_pages->count();
}

void RasterInputDialog::pushProcessPage(const Raster& raster)
{
    addPage(new ProcessRasterWidget(raster, this));
}

void RasterInputDialog::next()
{
    if (RasterInputPage* page = currentPage())
        page->next();
}

void RasterInputDialog::finish()
{
    RasterInputPage* page = currentPage();
    if (!page || m_finished)
        return;
    // A run of the process stack still under way is waited for, so the
    // raster handed out holds every change the user made.
    if (auto* process = qobject_cast<ProcessRasterWidget*>(page))
        process->waitForProcessing();
    // Set before the signal goes out, so a second Finish, even one from inside a connected slot,
    // emits nothing.
    m_finished = true;
    emit rasterCreated(page->finish());
    // Closing a visible QDialog goes through `reject()`, so the dialog's result code does not tell
    // a finished run from a cancelled one; callers have to rely on the signal.
    close();
}

void RasterInputDialog::popPage()
{
    // The source page at the bottom is never popped, so there is always a current page.
    if (m_pages->count() <= 1)
        return;
    QWidget* page = m_pages->currentWidget();
    m_pages->removeWidget(page);
    page->hide();
    // Popped pages are never shown again; their late callbacks find them
    // gone.
    page->deleteLater();
    // The page pushed just before becomes current: from source, file and processing, Back returns
    // to the file page.
    m_pages->setCurrentIndex(m_pages->count() - 1);
    m_back->setEnabled(m_pages->count() > 1);
    m_finish->hide();
    m_next->show();
}

void RasterInputDialog::setAllowNext(bool allow)
{
    m_next->setEnabled(allow);
}

// Next and Finish take turns in the same place: allowing one hides the other.
void RasterInputDialog::setAllowFinish(bool allow)
{
    m_finish->setVisible(allow);
    m_next->setVisible(!allow);
}

void RasterInputDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape does not close the wizard and Return presses nothing.
    event->accept();
}

} // namespace krel
