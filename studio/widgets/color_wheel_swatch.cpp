#include "studio/widgets/color_wheel_swatch.h"

#include "studio/core/core.h"
#include "studio/core/qdrawing_utils.h"
#include "studio/core/settings.h"
#include "studio/widgets/color_selector_dialog.h"

#include <QConicalGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace krel {

struct ColorWheelSwatch::Impl {
    Color color;
    QPixmap wheel;

    // A ring 4 pixels wide whose hue rises clockwise from red at 3 o'clock.
    static QPixmap renderWheel()
    {
        QPixmap pixmap(18, 18);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        QConicalGradient gradient(0.0, 0.0, 0.0);
        for (double x = 0.0; x < 1.0; x += 0.043478260869565216)
            gradient.setColorAt(1.0 - x, QColor::fromHsvF(x, 1.0, 1.0, 1.0));
        gradient.setColorAt(1.0, QColor::fromHsvF(0.0, 1.0, 1.0, 1.0));
        painter.translate(9, 9);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(QRectF(-9, -9, 18, 18));
        painter.setBrush(QColor(Qt::transparent));
        painter.drawEllipse(QRectF(-5, -5, 10, 10));
        return pixmap;
    }
};

ColorWheelSwatch::ColorWheelSwatch(const Color& color, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>())
{
    d->color = color;
    d->wheel = Impl::renderWheel();
    setMinimumSize(50, 24);
}

ColorWheelSwatch::~ColorWheelSwatch() = default;

Color ColorWheelSwatch::color() const
{
    return d->color;
}

QPixmap ColorWheelSwatch::wheelIcon() const
{
    return d->wheel;
}

void ColorWheelSwatch::setColor(Color color)
{
    if (color == d->color)
        return;
    d->color = color;
    emit colorChanged(color);
    update();
}

void ColorWheelSwatch::mousePressEvent(QMouseEvent*)
{
    emit beganEditing();
    emit swatchClicked();
    auto* dialog = new ColorSelectorDialog(d->color, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ColorSelectorDialog::selectionChanged, this, &ColorWheelSwatch::setColor);
    connect(dialog, &DialogWindow::dialogAccepted, this, &ColorWheelSwatch::finishedEditing);
    connect(dialog, &DialogWindow::dialogRejected, this, &ColorWheelSwatch::finishedEditing);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void ColorWheelSwatch::mouseReleaseEvent(QMouseEvent*) {}

void ColorWheelSwatch::mouseMoveEvent(QMouseEvent*) {}

void ColorWheelSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = width();
    const int h = height();
    QPainterPath area;
    area.addRect(QRectF(0, 0, w, h));
    QPainterPath notch;
    notch.addEllipse(QRectF(-2, h - 20, 22, 22));
    QPainterPath corner;
    corner.addRect(QRectF(0, h - 11, 11, 11));
    area = area.subtracted(notch).subtracted(corner);

    if (d->color.alpha() < 1.0) {
        Settings* settings = core::settings();
        painter.fillPath(area, settings ? settings->alphaBackgroundBrush()
                                        : Settings::createCheckerboardBrush(Qt::white, QSize(10, 10), Qt::lightGray));
    }
    painter.fillPath(area, QColor(d->color.convertedTo(Color::RGB)));
    if (isEnabled()) {
        painter.drawPixmap(0, h - 18, d->wheel);
        return;
    }
    painter.fillPath(area, Settings::createHashBrush(palette().color(QPalette::Current, QPalette::Window),
                                                     QSize(20, 20), 8.0, Qt::transparent));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawPixmap(0, h - 18, QDrawingUtils::tintPixmap(d->wheel, Qt::gray));
}

} // namespace krel
