/*
 * Runs a modal card from its opening animation to one answer and its deletion. The constructor
 * makes the buttons, prepares the animation and takes the GUI and keyboard holds; a subclass then
 * sets content and size. The first show builds the layout, fixes the card's place and starts the
 * animation, so whatever is to appear must be set before it. A released button travels through the
 * button group to buttonReleased(), which tells listeners and the subclass, then fades the card
 * out. The holds can be released from several places, and the helpers act once per hold.
 */
#include "studio/gui/abstract_pop_over.h"

#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/core/settings.h"
#include "studio/gui/gui_manager.h"

#include <QButtonGroup>
#include <QCursor>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSequentialAnimationGroup>
#include <QVBoxLayout>

namespace krel {

struct AbstractPopOver::Impl {
    QVector<DialogButton*> buttons;
    QGraphicsOpacityEffect* effect = nullptr;
    // Starts invalid; the first show resizes to it only if setSize() has made it valid.
    QSize size = QSize(-1, -1);
    QWidget* content = nullptr;
    DialogButton* defaultButton = nullptr;

    // Started with DeleteWhenStopped, the group deletes itself, so this pointer has to turn null
    // on its own.
    QPointer<QSequentialAnimationGroup> opening;
    QPropertyAnimation* slide = nullptr;
    bool laidOut = false;
    bool pressed = false;
    // The holds taken at construction, each given back once.
    QPointer<GuiManager> guiHold;
    // The GUI manager whose keyboard override this pop-over holds.
    QPointer<GuiManager> keyboardHold;
};

AbstractPopOver::AbstractPopOver(const QVector<DialogButtonType>& buttons, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>())
{
    // A parent must not turn the card into a child widget.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::ApplicationModal);

    for (DialogButtonType type : buttons)
        addButton(type);
    d->defaultButton = d->buttons.isEmpty() ? nullptr : d->buttons.first();

    d->effect = new QGraphicsOpacityEffect(this);
    d->effect->setOpacity(0.0);
    setGraphicsEffect(d->effect);

    auto* parallel = new QParallelAnimationGroup();
    auto* fade = new QPropertyAnimation(d->effect, "opacity", parallel);
    fade->setDuration(150);
    fade->setEasingCurve(QEasingCurve::OutQuad);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // The start and end values wait for showEvent(), as the resting position is not known until
    // the card has its size.
    d->slide = new QPropertyAnimation(this, "pos", parallel);
    d->slide->setDuration(150);
    d->slide->setEasingCurve(QEasingCurve::OutQuad);
    auto* opening = new QSequentialAnimationGroup(this);
    opening->addAnimation(parallel);
    connect(opening, &QAbstractAnimation::finished, this, &AbstractPopOver::buildAnimationComplete);
    d->opening = opening;

    // Without a core or its GUI manager no hold is taken; both pointers stay null and the release
    // helpers do nothing.
    if (KrelCore* core = KrelCore::instance()) {
        if (GuiManager* gui = core->gui()) {
            gui->setKeyboardOverride(true);
            d->keyboardHold = gui;
            d->guiHold = gui;
            gui->setIsObscured(true);
            gui->setIsLocked(true);
        }
    }
}

AbstractPopOver::~AbstractPopOver()
{
    releaseKeyboardHold();
    releaseGuiHold();
}

void AbstractPopOver::releaseKeyboardHold()
{
    // The member is cleared before the call, so a second or nested release finds null and the
    // override is given back once.
    QPointer<GuiManager> gui = d->keyboardHold;
    d->keyboardHold.clear();
    if (gui)
        gui->setKeyboardOverride(false);
}

void AbstractPopOver::releaseGuiHold()
{
    QPointer<GuiManager> gui = d->guiHold;
    d->guiHold.clear();
    if (gui) {
        gui->setIsObscured(false);
        gui->setIsLocked(false);
    }
}

void AbstractPopOver::addButton(DialogButtonType type)
{
    d->buttons.append(new DialogButton(type, QSize(120, 40), this));
}

DialogButton* AbstractPopOver::getButton(DialogButtonType type) const
{
    for (DialogButton* button : d->buttons)
        if (button->type() == type)
            return button;
    return nullptr;
}

void AbstractPopOver::triggerButton(DialogButtonType type)
{
    // The released signal reaches buttonReleased() through the group built at the first show, so a
    // click before then gives no answer.
    if (DialogButton* button = getButton(type))
        button->click();
}

void AbstractPopOver::setDefaultButton(DialogButton* button)
{
    d->defaultButton = button;
}

void AbstractPopOver::setDefaultButton(DialogButtonType type)
{
    if (DialogButton* button = getButton(type))
        d->defaultButton = button;
}

DialogButton* AbstractPopOver::defaultButton() const
{
    return d->defaultButton;
}

QVector<DialogButton*> AbstractPopOver::buttons() const
{
    return d->buttons;
}

QWidget* AbstractPopOver::content() const
{
    return d->content;
}

void AbstractPopOver::setContent(QWidget* content)
{
    // The card becomes the parent. The layout picks the content up at the first show only, so a
    // later replacement is not placed in it.
    d->content = content;
    if (content)
        content->setParent(this);
}

void AbstractPopOver::setSize(const QSize& size)
{
    d->size = size;
}

QSize AbstractPopOver::sizeHint() const
{
    return d->size;
}

void AbstractPopOver::buildAnimationComplete()
{
    if (d->defaultButton)
        d->defaultButton->setFocus(Qt::OtherFocusReason);
}

// A pop-over closed without an answer (another took its place, the
// interface went) gives its holds back as it leaves the screen; one that
// was answered gave them back at the press.
void AbstractPopOver::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    releaseKeyboardHold();
    releaseGuiHold();
}

void AbstractPopOver::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (d->laidOut)
        return;
    d->laidOut = true;

    if (sizeHint().isValid())
        resize(sizeHint());

    auto* layout = new QVBoxLayout(this);
    // The card keeps its preferred size: a long word is cut rather than
    // widening the window past it.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(12, 12, 12, 12);
    if (d->content)
        layout->addWidget(d->content);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    row->addStretch();
    auto* group = new QButtonGroup(this);
    for (DialogButton* button : qAsConst(d->buttons)) {
        row->addWidget(button);
        group->addButton(button, -1);
    }
    row->addStretch();
    layout->addLayout(row);
    connect(group, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonReleased), this,
            &AbstractPopOver::buttonReleased);

    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // The buttons are never squeezed over each other or cut off: a card
    // too narrow for its row of buttons grows to fit it, and
    // no card grows past the screen it opens on.
    const QMargins margins = layout->contentsMargins();
    // The width the row needs: with three buttons hinting at 120 pixels it is 10 + 360 + 20 + 10 =
    // 400, plus 24 for the layout margins, so a card 300 wide grows to 424.
    const int fittedWidth = qMax(width(), row->sizeHint().width() + margins.left() + margins.right());
    const int fittedHeight = qMax(height(), row->sizeHint().height() + margins.top() + margins.bottom());
    QSize fitted(fittedWidth, fittedHeight);
    if (screen)
        fitted = fitted.boundedTo(screen->availableGeometry().size());
    if (fitted != size())
        resize(fitted);
    if (screen) {
        // The right edge of a QRect is left + width - 1, hence the - 1 on the card as well: on a
        // 1920 wide screen starting at 0, 1919 / 2 = 959, a card 300 wide gives 299 / 2 = 149, and
        // x becomes 810.
        const QRect area = screen->geometry();
        move((area.left() + area.right()) / 2 - (width() - 1) / 2,
             (area.top() + area.bottom()) / 2 - (height() - 1) / 2);
    }

    // Read after the final move: the card slides down 200 pixels onto this point.
    const QPoint resting = pos();
    d->slide->setStartValue(resting - QPoint(0, 200));
    d->slide->setEndValue(resting);
    if (d->opening)
        d->opening->start(QAbstractAnimation::DeleteWhenStopped);
}

void AbstractPopOver::buttonReleased(QAbstractButton* button)
{
    auto* pressed = qobject_cast<DialogButton*>(button);
    // One answer only: a second press during the closing fade is ignored.
    if (!pressed || d->pressed)
        return;
    // Set before any listener runs, so a second answer triggered from within a handler is dropped
    // as well.
    d->pressed = true;

    emit buttonClicked(pressed->type());
    buttonPressed(pressed);
    // Answered: it takes no more input while it fades out.
    setEnabled(false);

    // Two animations would otherwise write the same opacity. Stopping the opening short emits no
    // finished signal, so the default button does not take focus.
    if (d->opening)
        d->opening->stop();
    auto* fade = new QPropertyAnimation(d->effect, "opacity");
    fade->setDuration(150);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    auto* closing = new QSequentialAnimationGroup(this);
    closing->addAnimation(fade);
    // Unless the card is hidden first, the GUI stays obscured and locked until the fade is over,
    // while the keyboard override ends below, as soon as the fade has started.
    connect(closing, &QAbstractAnimation::finished, this, [this] {
        releaseGuiHold();
        deleteLater();
    });
    closing->start(QAbstractAnimation::DeleteWhenStopped);

    releaseKeyboardHold();
}

void AbstractPopOver::keyPressEvent(QKeyEvent* event)
{
    QWidget::keyPressEvent(event);
    QWidget* focused = focusWidget();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto* button = qobject_cast<DialogButton*>(focused))
            button->click();
        break;
    case Qt::Key_Right:
    case Qt::Key_Left: {
        QWidget* next = nullptr;
        if (focused)
            next = event->key() == Qt::Key_Right ? focused->nextInFocusChain() : focused->previousInFocusChain();
        // Focus moves only onto another dialog button, so the arrows stop where the chain leads to
        // the content or back to the card.
        if (qobject_cast<DialogButton*>(next))
            next->setFocus(Qt::OtherFocusReason);
        break;
    }
    default:
        break;
    }
}

void AbstractPopOver::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Settings* settings = core::settings();
    const QColor accent = settings ? settings->accentColor() : QColor(0, 120, 215);
    // A 6 pixel pen centred on a rectangle inset by 5 covers 2 to 8 pixels from the edge. The
    // white card begins at 12, which leaves a clear ring of 4 and matches the layout margins.
    painter.setPen(QPen(QBrush(accent), 6, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(5, 5, width() - 10, height() - 10), 25, 25);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(12, 12, width() - 24, height() - 24), 18, 18);
}

} // namespace krel
