/*
 * Runs a guided tour as a frameless card that sits beside one panel or toolbar after another in
 * the first window. The constructor fills the step table, opens a demo project if none is open and
 * shows the first step. Buttons, dots and key presses, caught by an application-wide event filter,
 * lead to showStep(), which loads the page, obscures the rest of the window and places the card.
 * Passing the last step or cancelling leads to finish(), which releases the GUI and closes the
 * card; the destructor then closes the demo project.
 */
#include "studio/gui/quick_start_widget.h"

#include "kernel/paint/material.h"
#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/core/settings.h"
#include "studio/document/project.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/gui/gui_manager.h"
#include "studio/gui/main_window.h"
#include "studio/gui/panel.h"
#include "studio/gui/toolbar.h"
#include "studio/widgets/screen_fit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTextBrowser>
#include <QTimer>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace krel {

// ---- NextButton -------------------------------------------------------------

NextButton::NextButton(double angle, QWidget* parent) : QWidget(parent), m_angle(angle) {}

QSize NextButton::sizeHint() const
{
    return QSize(30, 30);
}

void NextButton::enterEvent(QEvent*)
{
    if (!isEnabled())
        return;
    m_current = m_hover;
    update();
}

void NextButton::leaveEvent(QEvent*)
{
    m_current = m_normal;
    update();
}

void NextButton::mouseReleaseEvent(QMouseEvent*)
{
    emit clicked();
    // If the click ended the tour, the card is only scheduled for deletion, so the button still
    // exists here.
    m_current = m_normal;
    update();
}

void NextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_current);
    // At 30 by 30 the centre is (15, 15); in a wider button the triangle moves to the right end.
    const QPointF centre(width() - height() / 2.0, height() / 2.0);
    const double angle = m_angle * M_PI / 180.0;
    // The corners lie 60, 180 and -60 degrees from the angle, in radians. For angle 0 and radius
    // 14 they are about (7, 12), (-14, 0) and (7, -12) from the centre, so the triangle points
    // left; 180 turns it to the right.
    const double corners[3] = {angle + 1.0472, angle + 3.14159, angle - 1.0472};
    QPolygonF triangle;
    for (double at : corners)
        triangle << centre + QPointF(14 * std::cos(at), 14 * std::sin(at));
    painter.drawPolygon(triangle);
}

// ---- QuickStartProgress -----------------------------------------------------

QuickStartProgress::QuickStartProgress(QuickStartWidget* owner, int index, QWidget* parent)
    : QWidget(parent), m_owner(owner), m_index(index)
{
}

QSize QuickStartProgress::sizeHint() const
{
    return QSize(30, 30);
}

void QuickStartProgress::setVisited(bool visited)
{
    // showStep() sets every dot on each step, so only those that change are repainted.
    if (m_visited == visited)
        return;
    m_visited = visited;
    update();
}

void QuickStartProgress::enterEvent(QEvent*)
{
    if (!isEnabled())
        return;
    m_current = m_hover;
    update();
}

void QuickStartProgress::leaveEvent(QEvent*)
{
    m_current = m_normal;
    update();
}

void QuickStartProgress::mouseReleaseEvent(QMouseEvent*)
{
    // A dot jumps straight to its step, forwards or back.
    if (m_owner)
        m_owner->showStep(m_index);
}

void QuickStartProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_current, 2));
    painter.setBrush(m_visited ? QBrush(QColor(20, 185, 20)) : QBrush(Qt::NoBrush));
    // At 30 by 30 the circle spans pixels 5 to 24 both ways.
    painter.drawEllipse(QRect(QPoint(5, 5), QPoint(width() - 6, height() - 6)));
}

// ---- QuickStartWidget -------------------------------------------------------

struct QuickStartWidget::Impl {
    QTimer* timer = nullptr;
    QTextBrowser* browser = nullptr;
    QPushButton* close = nullptr;
    NextButton* next = nullptr;
    NextButton* previous = nullptr;
    std::vector<std::unique_ptr<QuickStartStep>> steps;
    QVector<QuickStartProgress*> dots;
    // Index of the step on show; it equals the step count once nextStep() has passed the last one.
    int current = 0;
    bool loadedDemo = false;
    // The project the walkthrough opened: only that one is closed at the end.
    QPointer<Project> demo;
    // Set by the first finish(), so that later calls and key presses do nothing more.
    bool finished = false;
};

// Does nothing without a core, a manager or a menu bar, so the destructor can call it at any stage
// of shutdown.
static void setApplicationMenubarEnabled(bool enabled)
{
    KrelCore* core = KrelCore::instance();
    if (core && core->gui() && core->gui()->menubar())
        core->gui()->menubar()->setEnabled(enabled);
}

QuickStartWidget::QuickStartWidget(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint),
      d(std::make_unique<Impl>())
{
    // Lets the corners outside the rounded rectangle that paintEvent() draws stay transparent.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    // Installed on the application, the filter sees key events before the widgets they are meant
    // for, whichever has the focus.
    qApp->installEventFilter(this);
    d->timer = new QTimer(this);
    connect(d->timer, &QTimer::timeout, this, &QuickStartWidget::nextStep);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(15, 2, 15, 15);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addStretch();
    d->close = new QPushButton(this);
    const QPixmap closeIcon = createPixmapIcon("krel.core.close", QSize());
    d->close->setIcon(QIcon(closeIcon));
    // A null pixmap has size 0 by 0, so the button then keeps its default icon size.
    if (!closeIcon.isNull())
        d->close->setIconSize(closeIcon.size());
    d->close->setFlat(true);
    d->close->setToolTip(QStringLiteral("Close"));
    d->close->setStyleSheet(QStringLiteral("border:0px;"));
    connect(d->close, &QPushButton::clicked, this, &QuickStartWidget::cancel);
    top->addWidget(d->close);
    layout->addLayout(top);
    d->browser = new QTextBrowser(this);
    d->browser->setReadOnly(true);
    d->browser->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    layout->addWidget(d->browser);

    // One row per step, in the order shown: page, id of the panel or toolbar to point at, and
    // wanted card size. The dots are counted from this table, so a new row needs no other change
    // here.
    const struct {
        const char* page;
        const char* panel;
        QSize size;
    } table[] = {
        {"viewport.html", "krel.panel.viewport", QSize(600, 400)},
        {"root-toolbar.html", "krel.core.toolbars.root", QSize(600, 400)},
        {"graph.html", "krel.panel.graph", QSize(600, 800)},
        {"layers.html", "krel.panel.layer", QSize(600, 500)},
        {"parameter-editor.html", "krel.panel.parameter-editor", QSize(600, 400)},
        {"library.html", "krel.panel.library", QSize(600, 300)},
    };
    for (const auto& row : table)
        d->steps.push_back(std::make_unique<QuickStartStep>(QString::fromLatin1(row.page), QByteArray(row.panel), row.size));

    KrelCore* core = KrelCore::instance();
    // A project that is already open is used as it is, and the destructor leaves it open.
    if (core && !Project::current())
        loadDemoProject();

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    d->previous = new NextButton(0, this);
    bottom->addWidget(d->previous);
    for (int i = 0; i < int(d->steps.size()); ++i) {
        auto* dot = new QuickStartProgress(this, i, this);
        d->dots.append(dot);
        bottom->addWidget(dot);
    }
    d->next = new NextButton(180, this);
    bottom->addWidget(d->next);
    bottom->addStretch();
    layout->addLayout(bottom);
    connect(d->next, &NextButton::clicked, this, &QuickStartWidget::nextStep);
    connect(d->previous, &NextButton::clicked, this, &QuickStartWidget::previousStep);

    setApplicationMenubarEnabled(false);
    // Comes after the browser, both arrow buttons and the dots exist; showStep() uses the browser,
    // the previous button and the dots unchecked.
    showStep(0);
    resize(600, 400);
    setFocus();

    QSettings settings;
    settings.beginGroup(QStringLiteral("StartPanel"));
    // Stored as soon as the card is built, so a tour that is cancelled early counts as well.
    settings.setValue(QStringLiteral("hideWalkthrough"), true);
    settings.endGroup();
    settings.sync();
}

QuickStartWidget::~QuickStartWidget()
{
    KrelCore* core = KrelCore::instance();
    // Only the demo is closed, and without asking: it was never the user's.
    if (d->loadedDemo && core && d->demo && Project::current() == d->demo.data())
        core->closeProject(false);
    qApp->removeEventFilter(this);
    // Repeated from finish(), because the card can also be closed without it, which would leave
    // the menu bar disabled.
    setApplicationMenubarEnabled(true);
}

QString QuickStartWidget::demoProjectPath()
{
    return QStringLiteral(":/resources/demo-project.brv");
}

void QuickStartWidget::loadDemoProject()
{
    KrelCore* core = KrelCore::instance();
    if (!core)
        return;
    // Set before the outcome of loading is known. If no project results, d->demo is null and the
    // destructor closes nothing.
    d->loadedDemo = true;
    core->loadProject(demoProjectPath());
    d->demo = Project::current();
    if (core::settings())
        core::settings()->setMaterial(Material(), false);
    Graph* graph = core->graph();
    if (!graph)
        return;
    for (Node* node : graph->nodes()) {
        if (node && node->nodeType() == QByteArrayLiteral("krel.plugin.node.chamfer")) {
            // Only the first node of this type is selected, replacing the previous selection.
            core::selection()->setSelection(node, SelectionReplace);
            break;
        }
    }
}

int QuickStartWidget::currentStep() const { return d->current; }
int QuickStartWidget::stepCount() const { return int(d->steps.size()); }
bool QuickStartWidget::loadedDemo() const { return d->loadedDemo; }
QTextBrowser* QuickStartWidget::browser() const { return d->browser; }
QPushButton* QuickStartWidget::closeButton() const { return d->close; }
NextButton* QuickStartWidget::nextButton() const { return d->next; }
NextButton* QuickStartWidget::previousButton() const { return d->previous; }

const QuickStartStep* QuickStartWidget::step(int index) const
{
    // An index out of range gives null.
    return index >= 0 && index < stepCount() ? d->steps.at(size_t(index)).get() : nullptr;
}

QuickStartProgress* QuickStartWidget::progress(int index) const
{
    return index >= 0 && index < d->dots.size() ? d->dots.at(index) : nullptr;
}

void QuickStartWidget::showStep(int index)
{
    if (index < 0 || index >= stepCount())
        return;
    d->current = index;
    d->previous->setVisible(index > 0);
    // Going back clears the dots after the chosen step: at index 2, dots 0 to 2 are filled.
    for (QuickStartProgress* dot : d->dots)
        dot->setVisited(dot->index() <= index);
    const QuickStartStep* current = d->steps.at(size_t(index)).get();
    // With language code "en" the first page is quickstart/en/viewport.html under the
    // application's directory.
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/quickstart/") + core::languageCode()
        + QLatin1Char('/') + current->page;
    d->browser->setSource(QUrl::fromLocalFile(path), QTextDocument::HtmlResource);
    if (current->panelId.isEmpty())
        return;
    KrelCore* core = KrelCore::instance();
    GuiManager* gui = core ? core->gui() : nullptr;
    if (!gui)
        return;
    Window* window = gui->windowAtIndex(0);
    QWidget* target = gui->findPanel(current->panelId);
    if (window) {
        window->setIsLocked(true);
        window->obscureAllExcept(current->panelId);
    }
    // The id may name a toolbar instead of a panel, as in the table's second row.
    if (!target)
        target = gui->findToolbar(current->panelId);
    // The page is already loaded by now; without a target the card just stays where it is.
    if (!target || !window)
        return;
    // The size has to be settled first, since width() and height() enter the placement below.
    resize(current->size.boundedTo(screenArea(target).size()));
    const QRect frame = window->frameGeometry();
    const QPoint topLeft = target->mapToGlobal(QPoint(0, 0));
    const QRect placed(topLeft, target->frameGeometry().size());
    const int leftRoom = placed.left() - frame.left();
    const int rightRoom = frame.right() - placed.right();
    // The card goes to the roomier side with a gap of 40 pixels, and to the right on a tie. In a
    // frame from 0 to 1919, a target from 300 to 899 has 300 pixels on its left and 1020 on its
    // right, so x is 939.
    const int x = leftRoom > rightRoom ? placed.left() - (width() + 40) : placed.right() + 40;
    const double centre = placed.top() + placed.height() / 2.0;
    // Centres the card on the target, but ends it 20 pixels above the frame's bottom and starts it
    // no higher than 20, which wins if both cannot hold. A target at 100 with height 800 has its
    // centre at 500, so a card 400 high starts at 300.
    const int y = int(std::max(20.0, std::min(double(frame.bottom() - (height() + 20)), centre - height() / 2.0)));
    move(fitOnScreen(QRect(QPoint(x, y), size()), target));
}

// The available area of the screen the target is shown on.
QRect QuickStartWidget::screenArea(QWidget* target)
{
    QScreen* screen = target ? target->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the area is as large as Qt allows, so it does not shrink the card.
    return screen ? screen->availableGeometry() : QRect(QPoint(0, 0), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

// Beside a target as wide as the window there is no room on either side:
// the card then covers part of the target rather than leaving the screen
// the target is shown on.
QPoint QuickStartWidget::fitOnScreen(const QRect& card, QWidget* target)
{
    return keptInside(card, screenArea(target));
}

void QuickStartWidget::nextStep()
{
    // With six steps, going on from index 5 gives 6, which ends the tour.
    ++d->current;
    if (d->current < stepCount())
        showStep(d->current);
    else
        finish();
}

void QuickStartWidget::previousStep()
{
    if (d->current > 0)
        showStep(d->current - 1);
}

void QuickStartWidget::cancel()
{
    finish();
}

void QuickStartWidget::finish()
{
    if (d->finished)
        return;
    d->finished = true;
    KrelCore* core = KrelCore::instance();
    if (GuiManager* gui = core ? core->gui() : nullptr) {
        // Undoes the locking and obscuring that showStep() applied.
        gui->setIsLocked(false);
        gui->setIsObscured(false);
    }
    // Done here as well as in the destructor, which runs only after control returns to the event
    // loop.
    setApplicationMenubarEnabled(true);
    close();
}

bool QuickStartWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Releases are swallowed too, so no widget gets a release whose press it did not see.
    if (event->type() == QEvent::KeyRelease)
        return true;
    if (event->type() == QEvent::KeyPress) {
        if (!d->finished) {
            // Escape ends the tour; any other key, modifiers included, moves one step on.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                finish();
            else
                nextStep();
        }
        // Returning true ends delivery, so the same press is not offered to another object and
        // counted twice. Presses are also swallowed between finish() and the card's deletion.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void QuickStartWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(80, 80, 80));
    painter.drawRoundedRect(rect(), 10, 10);
}

} // namespace krel
