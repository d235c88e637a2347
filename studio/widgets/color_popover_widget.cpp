#include "studio/widgets/color_popover_widget.h"

#include "studio/core/core.h"
#include "studio/core/settings.h"
#include "studio/widgets/material_fill_widget.h"
#include "studio/widgets/screen_fit.h"
#include "studio/widgets/stroke_editor.h"
#include "studio/widgets/toolbar_swatch.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPolygon>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace krel {

namespace {

// How long the pop-over waits before closing once the mouse has left it,
// and after one of its menus or lists has closed.
constexpr int LeaveCloseMs = 500;
constexpr int MenuCloseMs = 1000;
constexpr int RefitDelayMs = 20;

void filterRecursively(QWidget* widget, QObject* filter)
{
    widget->installEventFilter(filter);
    const QList<QWidget*> children = widget->findChildren<QWidget*>();
    for (QWidget* child : children)
        child->installEventFilter(filter);
}

// The field a press on `widget` gives the keyboard to, when it takes
// typing: a line of text, or a spin box (whose own line leads to it).
QWidget* typingFieldAt(QWidget* widget)
{
    for (int hops = 0; widget && widget->focusProxy() && hops < 8; ++hops)
        widget = widget->focusProxy();
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget))
        return widget;
    return nullptr;
}

// The field is told it has the keyboard, or has it no more, as a window
// that takes the keyboard tells its fields: a field keeps its text while it
// is typed into only when it knows.
void sendFocus(QWidget* field, QEvent::Type type)
{
    if (!field)
        return;
    QFocusEvent event(type, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(field, &event);
}

} // namespace

struct ColorPopoverWidget::Impl
{
    Material material;
    QPointer<ToolbarSwatch> swatch;
    // The originating swatch's size, kept for the outline should the tool
    // bar rebuild and delete the swatch while the pop-over is open.
    QSize swatchSize;
    // Where the swatch stood on the screen, for the same reason.
    QRect anchor;
    QHBoxLayout* outer = nullptr;
    // Opened leftwards: the swatch's copy at the right end, because the
    // pop-over would have run off the screen's right edge.
    bool mirrored = false;
    ToolbarSwatch* copy = nullptr;
    QTimer closeTimer;
    bool menuOpen = false;
    bool editing = false;
    // The text field of the pop-over pressed last, which the keys typed
    // go to; a press on anything else of the pop-over lets it go.
    QPointer<QWidget> typedField;
};

ColorPopoverWidget::ColorPopoverWidget(ToolbarSwatch* swatch, QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<Impl>())
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::ToolTip);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    d->swatch = swatch;
    const ToolbarSwatch::SwatchMode mode = swatch ? swatch->mode() : ToolbarSwatch::Fill;
    d->swatchSize = swatch ? swatch->size() : QSize(28, 28);
    d->copy = new ToolbarSwatch(mode, this);
    d->copy->setEnabled(false);
    d->copy->setMaximumSize(d->swatchSize);
    d->copy->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (swatch) {
        d->anchor = QRect(swatch->mapToGlobal(QPoint(0, 0)), d->swatchSize);
        move(d->anchor.topLeft());
    }

    Settings* settings = core::settings();
    if (settings) {
        settings->beginMaterialEdit();
        d->editing = true;
        d->material = settings->material();
    }

    auto* outer = new QHBoxLayout(this);
    d->outer = outer;
    outer->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(d->copy);
    left->addStretch();
    outer->addLayout(left);
    auto* right = new QVBoxLayout;
    right->setContentsMargins(10, 10, 10, 10);
    outer->addLayout(right);

    const Material& m = d->material;
    if (mode == ToolbarSwatch::Stroke) {
        auto* fill = new MaterialFillWidget(QStringLiteral("Stroke"), m.strokeFill(), m.strokeColor(),
                                           m.strokeGradient(), m.strokePattern(), true, this);
        connect(fill, &MaterialFillWidget::colorChanged, this, &ColorPopoverWidget::strokeColorUpdated);
        connect(fill, &MaterialFillWidget::gradientChanged, this, &ColorPopoverWidget::strokeGradientUpdated);
        connect(fill, &MaterialFillWidget::fillTypeChanged, this, &ColorPopoverWidget::strokeTypeUpdated);
        connect(fill, &MaterialFillWidget::patternChanged, this, &ColorPopoverWidget::strokePatternUpdated);
        connect(fill, &MaterialFillWidget::menuOpened, this, &ColorPopoverWidget::menuOpened);
        connect(fill, &MaterialFillWidget::menuClosed, this, &ColorPopoverWidget::menuClosed);
        connect(fill, &MaterialFillWidget::resized, this, &ColorPopoverWidget::resizedSlot);
        right->addWidget(fill);
        auto* stroke = new StrokeEditor(m.stroke(), this);
        connect(stroke, &StrokeEditor::strokeChanged, this, &ColorPopoverWidget::strokeUpdated);
        connect(stroke, &StrokeEditor::menuOpened, this, &ColorPopoverWidget::menuOpened);
        connect(stroke, &StrokeEditor::menuClosed, this, &ColorPopoverWidget::menuClosed);
        connect(stroke, &StrokeEditor::resized, this, &ColorPopoverWidget::resizedSlot);
        right->addWidget(stroke);
        filterRecursively(fill, this);
        filterRecursively(stroke, this);
    } else {
        auto* fill = new MaterialFillWidget(QStringLiteral("Fill"), m.fill(), m.fillColor(), m.fillGradient(),
                                           m.fillPattern(), false, this);
        fill->setShowAutoClose(true);
        fill->setAutoClose(m.autoClose());
        connect(fill, &MaterialFillWidget::colorChanged, this, &ColorPopoverWidget::fillColorUpdated);
        connect(fill, &MaterialFillWidget::gradientChanged, this, &ColorPopoverWidget::fillGradientUpdated);
        connect(fill, &MaterialFillWidget::fillTypeChanged, this, &ColorPopoverWidget::fillTypeUpdated);
        connect(fill, &MaterialFillWidget::patternChanged, this, &ColorPopoverWidget::fillPatternUpdated);
        connect(fill, &MaterialFillWidget::menuOpened, this, &ColorPopoverWidget::menuOpened);
        connect(fill, &MaterialFillWidget::menuClosed, this, &ColorPopoverWidget::menuClosed);
        connect(fill, &MaterialFillWidget::resized, this, &ColorPopoverWidget::resizedSlot);
        connect(fill, &MaterialFillWidget::autoCloseChanged, this, &ColorPopoverWidget::autoCloseUpdated);
        right->addWidget(fill);
        filterRecursively(fill, this);
    }
    right->addStretch(1);

    connect(&d->closeTimer, &QTimer::timeout, this, &QWidget::close);
    d->closeTimer.setSingleShot(true);
}

ColorPopoverWidget::~ColorPopoverWidget()
{
    // Children still report while the widget base tears them down; by then
    // this object is no longer one of ours to receive them.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    sendFocus(d->typedField, QEvent::FocusOut);
    if (d->editing)
        if (Settings* settings = core::settings())
            settings->endMaterialEdit();
    d->closeTimer.stop();
}

Material ColorPopoverWidget::material() const
{
    return d->material;
}

const QTimer* ColorPopoverWidget::closeTimer() const
{
    return &d->closeTimer;
}

QSize ColorPopoverWidget::sizeHint() const
{
    return QSize(500, 200);
}

void ColorPopoverWidget::apply()
{
    if (Settings* settings = core::settings())
        settings->setMaterial(d->material, true);
}

void ColorPopoverWidget::fillColorUpdated(Color color)
{
    d->material.setFillColor(color);
    apply();
}

void ColorPopoverWidget::fillGradientUpdated(Gradient gradient)
{
    d->material.setFillGradient(gradient);
    apply();
}

void ColorPopoverWidget::fillTypeUpdated(FillType type)
{
    d->material.setFill(type);
    apply();
}

void ColorPopoverWidget::fillPatternUpdated(Pattern pattern)
{
    d->material.setFillPattern(pattern);
    apply();
}

void ColorPopoverWidget::strokeColorUpdated(Color color)
{
    d->material.setStrokeColor(color);
    apply();
}

void ColorPopoverWidget::strokeGradientUpdated(Gradient gradient)
{
    d->material.setStrokeGradient(gradient);
    apply();
}

void ColorPopoverWidget::strokeTypeUpdated(FillType type)
{
    d->material.setStrokeFill(type);
    apply();
}

void ColorPopoverWidget::strokePatternUpdated(Pattern pattern)
{
    d->material.setStrokePattern(pattern);
    apply();
}

void ColorPopoverWidget::strokeUpdated(Stroke stroke)
{
    d->material.setStroke(stroke);
    apply();
}

void ColorPopoverWidget::autoCloseUpdated(bool on)
{
    d->material.setAutoClose(on);
    apply();
}

void ColorPopoverWidget::menuOpened()
{
    d->menuOpen = true;
}

void ColorPopoverWidget::menuClosed()
{
    d->menuOpen = false;
    d->closeTimer.start(MenuCloseMs);
}

void ColorPopoverWidget::resizedSlot()
{
    QPointer<ColorPopoverWidget> self(this);
    QTimer::singleShot(RefitDelayMs, this, [self] {
        if (self)
            self->adjustSize();
    });
}

// The copy of the swatch lies over the swatch itself, and the pop-over
// opens rightwards from it; where that would run past the screen's right
// edge it opens leftwards instead, and it is kept inside the screen's
// free area either way, so no part of it is out of reach.
void ColorPopoverWidget::placeOnScreen()
{
    if (d->swatch)
        d->anchor = QRect(d->swatch->mapToGlobal(QPoint(0, 0)), d->swatch->size());
    if (!d->anchor.isValid())
        return;
    QScreen* screen = QGuiApplication::screenAt(d->anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const int w = width();
    const int h = height();
    const bool mirrored = d->anchor.left() + w > area.right() + 1 && d->anchor.right() + 1 - w >= area.left();
    if (mirrored != d->mirrored) {
        d->mirrored = mirrored;
        if (d->outer)
            d->outer->setDirection(mirrored ? QBoxLayout::RightToLeft : QBoxLayout::LeftToRight);
        update();
    }
    const QPoint opened(mirrored ? d->anchor.right() + 1 - w : d->anchor.left(), d->anchor.top());
    const QPoint placed = keptInside(QRect(opened, QSize(w, h)), area);
    if (pos() != placed)
        move(placed);
}

bool ColorPopoverWidget::isMirrored() const
{
    return d->mirrored;
}

void ColorPopoverWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeOnScreen();
    // The pop-over never takes the keyboard focus, which stays with the
    // window below: Escape is looked for on its way there.
    qApp->installEventFilter(this);
}

// Escape pressed in the pop-over or in the swatch's window closes it as a
// click outside does; while one of its lists, another pop-up or a modal
// dialog is open, or in another window, the key is left to that one.
bool ColorPopoverWidget::closesOnEscape(QObject* watched, QEvent* event) const
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
        return false;
    if (d->menuOpen || QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    QWidget* window = widget->window();
    return window == this || (d->swatch && window == d->swatch->window());
}

// The pop-over itself, or a widget whose parents lead to it (its lists'
// windows among them).
bool ColorPopoverWidget::isOwnWidget(QObject* watched) const
{
    for (QObject* at = watched; at; at = at->parent())
        if (at == this)
            return true;
    return false;
}

void ColorPopoverWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOnScreen();
}

// The keyboard focus stays with the window below (see `showEvent`), so what
// is typed after a press on one of the pop-over's fields (a colour's name,
// a channel, the line width) reaches that window; it is handed to the field
// instead, as it would be in a window that takes the keyboard, and no tool
// or shortcut below acts on it.
bool ColorPopoverWidget::handsKeyToField(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    QWidget* field = d->typedField;
    if (!field || !field->isVisible() || !field->isEnabled())
        return false;
    if (d->menuOpen || QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return false;
    // Only a widget's own delivery is taken, once: not the window's that
    // leads to it, and not a key already on its way to the pop-over.
    if (!qobject_cast<QWidget*>(watched) || isOwnWidget(watched))
        return false;
    event->ignore();
    QCoreApplication::sendEvent(field, event);
    // A shortcut's question keeps the field's answer; a key is the field's.
    if (type != QEvent::ShortcutOverride)
        event->accept();
    return true;
}

bool ColorPopoverWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (closesOnEscape(watched, event)) {
        // Taken here, so that no tool or shortcut below acts on the key too.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            close();
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && isOwnWidget(watched)) {
        QWidget* field = typingFieldAt(qobject_cast<QWidget*>(watched));
        if (field != d->typedField) {
            sendFocus(d->typedField, QEvent::FocusOut);
            d->typedField = field;
            sendFocus(field, QEvent::FocusIn);
        }
    }
    if (handsKeyToField(watched, event))
        return true;
    // The filter also sees every widget of the program while the pop-over
    // is shown (for Escape): only the mouse coming back over the pop-over
    // or one of its own widgets keeps it.
    if (event->type() == QEvent::Enter && isOwnWidget(watched))
        d->closeTimer.stop();
    return QWidget::eventFilter(watched, event);
}

void ColorPopoverWidget::enterEvent(QEvent*)
{
    d->closeTimer.stop();
}

void ColorPopoverWidget::leaveEvent(QEvent*)
{
    if (!d->menuOpen)
        d->closeTimer.start(LeaveCloseMs);
}

void ColorPopoverWidget::paintEvent(QPaintEvent*)
{
    if (d->swatch)
        d->swatchSize = d->swatch->size();
    const int w = width();
    const int h = height();
    const int sw = d->swatchSize.width();
    const int sh = d->swatchSize.height();
    // An L: the strip under the swatch's copy is cut away, on the left or,
    // opened leftwards, on the right.
    const QPolygon shape = d->mirrored ? QPolygon({QPoint(0, 0), QPoint(w, 0), QPoint(w, sh), QPoint(w - sw, sh),
                                                   QPoint(w - sw, h), QPoint(0, h)})
                                       : QPolygon({QPoint(0, 0), QPoint(w, 0), QPoint(w, h), QPoint(sw, h),
                                                   QPoint(sw, sh), QPoint(0, sh)});
    QPainterPath outline;
    outline.addPolygon(shape);
    outline.closeSubpath();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.fillPath(outline, QColor(0, 0, 0, 220));
    setMask(QRegion(shape, Qt::OddEvenFill));
}

} // namespace krel
