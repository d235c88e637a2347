/*
 * Draws a saturation and value field into a cached image and turns mouse positions on it into a
 * colour. Setting the colour and resizing both end in `renderBox`, while painting only copies the
 * image. Press and drag share `pickAt`, which changes the held colour and emits it; a press
 * announces the start of the edit before its first colour, a release announces the end.
 */
#include "studio/widgets/color_box.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace krel {

namespace {

// A move event names no button of its own, so the buttons held down are tested as well.
bool boxMiddleButton(const QMouseEvent* event)
{
    return event->button() == Qt::MiddleButton || (event->buttons() & Qt::MiddleButton);
}

} // namespace

ColorBox::ColorBox(QWidget* parent)
    // Picking sets saturation and value in place, which means HSV only when
    // the colour is held in HSV form.
    : QWidget(parent), m_color(Color().convertedTo(Color::HSV))
{
    setMinimumSize(25, 25);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
}

void ColorBox::setValue(const Color& color)
{
    m_color = color.format == Color::HSV ? color : color.convertedTo(Color::HSV);
    renderBox();
    update();
}

void ColorBox::renderBox()
{
    if (m_image.isNull())
        return;
    const int w = m_image.width();
    const int h = m_image.height();
    const double hue = m_color.getHue() * 360.0;
    // Premultiplied with alpha 255 is the same bytes as straight colour.
    uchar* out = m_image.bits();
    const qsizetype stride = m_image.bytesPerLine();
    for (int i = 0; i < h; ++i) {
        uchar* px = out + i * stride;
        // The bottom row and right column stop one step short of the end: with 100 rows the last
        // value is 0.01, not 0.
        const double value = 1.0 - double(i) / h;
        for (int j = 0; j < w; ++j) {
            double r = 0.0, g = 0.0, b = 0.0;
            Color::hsvToRGB(hue, double(j) / w, value, &r, &g, &b);
            *px++ = uchar(int(b * 255.0));
            *px++ = uchar(int(g * 255.0));
            *px++ = uchar(int(r * 255.0));
            *px++ = 255;
        }
    }
}

void ColorBox::pickAt(const QPoint& pos)
{
    if (m_image.isNull())
        return;
    // A drag may leave the widget: at y = 150 over 100 rows the clamp gives 1, hence value 0.
    m_color.setValue(1.0 - std::clamp(double(pos.y()) / m_image.height(), 0.0, 1.0));
    m_color.setSaturation(std::clamp(double(pos.x()) / m_image.width(), 0.0, 1.0));
    emit colorChange(m_color);
}

void ColorBox::mousePressEvent(QMouseEvent* event)
{
    if (boxMiddleButton(event)) {
        QWidget::mousePressEvent(event);
        return;
    }
    emit beginEditing();
    pickAt(event->pos());
}

void ColorBox::mouseMoveEvent(QMouseEvent* event)
{
    if (boxMiddleButton(event)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    pickAt(event->pos());
}

void ColorBox::mouseReleaseEvent(QMouseEvent*)
{
    emit endEditing();
}

void ColorBox::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_image);
}

void ColorBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_image = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    renderBox();
}

} // namespace krel
