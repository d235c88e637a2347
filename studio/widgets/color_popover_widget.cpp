#include "studio/widgets/color_popover_widget.h"

#include "studio/core/core.h"
#include "studio/core/settings.h"
#include "studio/widgets/material_fill_widget.h"
#include "studio/widgets/stroke_editor.h"
#include "studio/widgets/toolbar_swatch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPolygon>
#include <QRegion>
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

} // namespace

struct ColorPopoverWidget::Impl
{
    Material material;
    QPointer<ToolbarSwatch> swatch;
    // The originating swatch's size, kept for the outline should the tool
    // bar rebuild and delete the swatch while the pop-over is open.
    QSize swatchSize;
    ToolbarSwatch* copy = nullptr;
    QTimer closeTimer;
    bool menuOpen = false;
    bool editing = false;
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
    if (swatch)
        move(swatch->mapToGlobal(QPoint(0, 0)));

    Settings* settings = core::settings();
    if (settings) {
        settings->beginMaterialEdit();
        d->editing = true;
        d->material = settings->material();
    }

    auto* outer = new QHBoxLayout(this);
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

bool ColorPopoverWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter)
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
    QPainterPath outline;
    outline.moveTo(0, 0);
    outline.lineTo(w, 0);
    outline.lineTo(w, h);
    outline.lineTo(sw, h);
    outline.lineTo(sw, sh);
    outline.lineTo(0, sh);
    outline.closeSubpath();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.fillPath(outline, QColor(0, 0, 0, 220));
    const QPolygon shape({QPoint(0, 0), QPoint(w, 0), QPoint(w, h), QPoint(sw, h), QPoint(sw, sh), QPoint(0, sh)});
    setMask(QRegion(shape, Qt::OddEvenFill));
}

} // namespace krel
