/*
 * Draws and edits one channel of a colour as a rounded gradient track with a two-pixel value line.
 * The channel mode picks the colour format, and the colour setters turn a colour into gradient
 * stops in that format, which painting then converts to RGB. The mouse handlers turn a position
 * into a value from 0 to 1 and report it by signal, while values set from code only repaint. Hit
 * testing and painting share the track rectangle and end radius, so the two mappings must remain
 * inverses of each other.
 */
#include "studio/widgets/color_slider.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace krel {

namespace {

// Both tests are needed: a move event has no button() of its own, and a release no longer lists
// its button in buttons().
bool sliderMiddleButton(const QMouseEvent* event)
{
    return event->button() == Qt::MiddleButton || (event->buttons() & Qt::MiddleButton);
}

// Two black squares on the diagonal of a white 6 by 6 tile become a checkerboard when the brush
// repeats it. The painter is ended before the pixmap is handed to the brush.
QBrush sliderCheckerBrush()
{
    QPixmap tile(6, 6);
    tile.fill(Qt::white);
    QPainter painter(&tile);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRect(0, 0, 3, 3);
    painter.drawRect(3, 3, 3, 3);
    painter.end();
    return QBrush(tile);
}

QColor sliderStopColor(const Color& color)
{
    return QColor(color.format == Color::RGB ? color : color.convertedTo(Color::RGB));
}

} // namespace

ColorSlider::ColorSlider(const Color& color, ColorMode mode, double value, QWidget* parent)
    : QWidget(parent)
    , m_checker(sliderCheckerBrush())
    , m_value(value)
    , m_mode(mode)
{
    setMinimumHeight(20);
    setMaximumHeight(20);
    setMinimumWidth(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    setColor(color);
}

ColorSlider::ColorSlider(ColorMode mode, double value, QWidget* parent)
    : QWidget(parent)
    , m_value(value)
    , m_mode(mode)
{
}

// Relies on the order of the mode enumerators: the RGB modes up to RgbAlpha, then the HSV modes up
// to HsvAlpha, then HSL. A mode added in the wrong place gets the wrong format.
Color::ColorFormat ColorSlider::modeFormat() const
{
    if (m_mode <= RgbAlpha)
        return Color::RGB;
    if (m_mode <= HsvAlpha)
        return Color::HSV;
    return Color::HSL;
}

// The stops keep the colour's other channels and run the edited one over its range, so the track
// previews what each position would give. No signal is emitted, so an owner can call this while
// handling valueChange without a loop.
void ColorSlider::setColor(const Color& color)
{
    const Color::ColorFormat form = modeFormat();
    m_start = color.format == form ? color : color.convertedTo(form);
    // Opaque stops keep the checker hidden in every mode but the alpha ones, which is why alpha is
    // read from the argument below.
    m_start.setAlpha(1.0);
    m_second = m_start;
    switch (m_mode) {
    case RgbRed:
        m_value = color.red();
        m_start.setRed(0.0);
        m_second.setRed(1.0);
        break;
    case RgbBlue:
        m_value = color.blue();
        m_start.setBlue(0.0);
        m_second.setBlue(1.0);
        break;
    case RgbGreen:
        m_value = color.green();
        m_start.setGreen(0.0);
        m_second.setGreen(1.0);
        break;
    case RgbAlpha:
    case HsvAlpha:
    case HslAlpha:
        m_value = color.alpha();
        m_start.setAlpha(0.0);
        break;
    case HsvHue:
    case HslHue:
        m_value = m_start.getHue();
        m_start.setHue(0.0);
        m_second.setHue(1.0);
        break;
    case HsvSaturation:
    case HslSaturation:
        m_value = m_start.getSaturation();
        m_start.setSaturation(0.0);
        m_second.setSaturation(1.0);
        break;
    case HsvValue:
        m_value = m_start.getValue();
        m_start.setValue(0.0);
        m_second.setValue(1.0);
        break;
    case HslLightness:
        m_value = m_start.getLightness();
        // Copied before the lightness of m_start is zeroed. Lightness needs three stops, because a
        // blend straight from black to white would miss the full colour at 0.5.
        m_third = m_start;
        m_start.setLightness(0.0);
        m_second.setLightness(0.5);
        m_third.setLightness(1.0);
        break;
    }
    // A grey's hue arrives as -1; the value line stays on the track.
    m_value = std::clamp(m_value, 0.0, 1.0);
    update();
}

// Replaces the end stops but leaves the value line where it is. In RgbAlpha mode the alphas passed
// in are overridden by 0 and 1.
void ColorSlider::setColors(const Color& start, const Color& second)
{
    const Color::ColorFormat form = modeFormat();
    m_start = start.format == form ? start : start.convertedTo(form);
    m_second = second.format == form ? second : second.convertedTo(form);
    if (m_mode == RgbAlpha) {
        m_start.setAlpha(0.0);
        m_second.setAlpha(1.0);
    }
    update();
}

void ColorSlider::setValue(const double& value)
{
    if (qFuzzyCompare(value, m_value))
        return;
    m_value = std::clamp(value, 0.0, 1.0);
    update();
}

int ColorSlider::automaticRadius() const
{
    return m_orientation == Qt::Horizontal ? m_track.height() / 2 : m_track.width() / 2;
}

// A negative radius means automatic: half the track's thickness, so a track 16 high gets 8, worked
// out again on every resize. Zero or more is used as given.
void ColorSlider::setTrackRadius(int radius)
{
    if (radius == m_trackRadius)
        return;
    m_trackRadius = radius;
    m_radiusInUse = radius >= 0 ? radius : automaticRadius();
    update();
}

void ColorSlider::setOrientation(Qt::Orientation orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    if (orientation == Qt::Horizontal) {
        setMinimumHeight(20);
        setMaximumHeight(20);
        setMinimumWidth(40);
        // Lifts the limit of 20 that the vertical layout put on this axis; without it the slider
        // could not stretch.
        setMaximumWidth(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    } else {
        setMinimumWidth(20);
        setMaximumWidth(20);
        setMinimumHeight(40);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Expanding);
    }
    update();
}

// The rounded ends lie outside the value range. With a track at x 0, 216 wide and radius 8, the
// span is 200, so a press at 58 gives 50 / 200 = 0.25. Presses beyond the span clamp to 0 or 1,
// and a zero span skips the division.
void ColorSlider::handleMouse(const QPoint& pos)
{
    const int e = m_radiusInUse;
    double v = 0.0;
    if (m_orientation == Qt::Horizontal) {
        const int span = m_track.width() - 2 * e;
        v = span != 0 ? double(pos.x() - m_track.x() - e) / span : 0.0;
    } else {
        const int span = m_track.height() - 2 * e;
        v = span != 0 ? double(pos.y() - m_track.y() - e) / span : 0.0;
    }
    v = std::clamp(v, 0.0, 1.0);
    // Widget y grows downwards, so the vertical value is flipped to put 1 at the top.
    m_value = m_orientation == Qt::Vertical ? 1.0 - v : v;
    emit valueChange(m_value);
    update();
}

void ColorSlider::mousePressEvent(QMouseEvent* event)
{
    if (sliderMiddleButton(event)) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Sent before handleMouse so that the first valueChange already falls inside the gesture.
    emit beginEditing();
    setFocus(Qt::OtherFocusReason);
    handleMouse(event->pos());
}

void ColorSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (sliderMiddleButton(event)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    handleMouse(event->pos());
}

void ColorSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (sliderMiddleButton(event)) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    emit endEditing();
}

void ColorSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(m_track);
    const double e = m_radiusInUse;

    // The checker goes down first so that it shows through translucent stops.
    painter.setBrush(m_checker);
    painter.drawRoundedRect(track, e, e, Qt::AbsoluteSize);

    // The vertical gradient starts at the bottom, matching the flipped value in handleMouse.
    QLinearGradient gradient = m_orientation == Qt::Horizontal
                                   ? QLinearGradient(track.left(), track.top(), track.right(), track.top())
                                   : QLinearGradient(track.left(), track.bottom(), track.left(), track.top());
    if (m_mode == HsvHue || m_mode == HslHue) {
        // The rainbow is the channel's own range, whatever the colour.
        for (double x = 0.0; x < 1.0; x += 1.0 / 23.0)
            gradient.setColorAt(x, QColor::fromHsvF(x, 1.0, 1.0, 1.0));
        // Hue 0 again closes the colour circle; it is set apart because the summed steps of 1/23
        // need not land exactly on 1.
        gradient.setColorAt(1.0, QColor::fromHsvF(0.0, 1.0, 1.0, 1.0));
    } else if (m_mode == HslLightness) {
        gradient.setColorAt(0.0, sliderStopColor(m_start));
        gradient.setColorAt(0.5, sliderStopColor(m_second));
        gradient.setColorAt(1.0, sliderStopColor(m_third));
    } else {
        gradient.setColorAt(0.0, sliderStopColor(m_start));
        gradient.setColorAt(1.0, sliderStopColor(m_second));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(track, e, e, Qt::AbsoluteSize);

    if (m_orientation == Qt::Horizontal) {
        // The inverse of handleMouse: value 0.25 on that 216 wide track gives 8 + 50 - 1 = 57, so
        // the white and black columns fall at 57 and 58.
        const int x = int(track.x() + e + m_value * (track.width() - 2.0 * e) - 1.0);
        painter.fillRect(QRect(x, 0, 1, height()), Qt::white);
        painter.fillRect(QRect(x + 1, 0, 1, height()), Qt::black);
    } else {
        const int y = int(track.y() + e + (1.0 - m_value) * (track.height() - 2.0 * e) - 1.0);
        painter.fillRect(QRect(0, y, width(), 1), Qt::white);
        painter.fillRect(QRect(0, y + 1, width(), 1), Qt::black);
    }
}

void ColorSlider::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // QRect takes both corners as inclusive, hence the extra 1: width 100 with a margin of 4 spans
    // 4 to 95, which is 92 pixels.
    m_track = QRect(QPoint(m_marginX, m_marginY), QPoint(width() - 1 - m_marginX, height() - 1 - m_marginY));
    if (m_trackRadius < 0)
        m_radiusInUse = automaticRadius();
}

} // namespace krel
