#include "studio/widgets/color_wheel.h"

#include "kernel/render/adv_span_gouraud_rgba.h"
#include "kernel/render/scanline_rasterizer.h"

#include <agg_basics.h>
#include <agg_gamma_functions.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_sl_clip.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>

#include <QConicalGradient>
#include <QImage>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace krel {

namespace {

constexpr double kWheelDegreesPerRadian = 57.29577951308232;
constexpr double kWheelRadiansPerDegree = 0.017453292519943295;
// The cosine and sine of 120 and 240 degrees as double arithmetic gives
// them; the corners sit exactly where these put them.
constexpr double kWheelCos120 = -0.4999999999999998;
constexpr double kWheelSin120 = 0.8660254037844388;
constexpr double kWheelCos240 = -0.5000000000000004;
constexpr double kWheelSin240 = -0.8660254037844384;
constexpr int kWheelMaxBufferSide = 16384;

double wheelClamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

bool wheelMiddleButton(const QMouseEvent* event)
{
    return event->button() == Qt::MiddleButton || (event->buttons() & Qt::MiddleButton);
}

} // namespace

// Straight-alpha BGRA matches QImage::Format_ARGB32 on little-endian hosts.
struct ColorWheel::Pipeline
{
    using PixelFormat = agg::pixfmt_alpha_blend_rgba<agg::blender_rgba_plain<agg::rgba8, agg::order_bgra>,
                                                     agg::row_accessor<agg::int8u>>;
    using BaseRenderer = agg::renderer_base<PixelFormat>;

    agg::row_accessor<agg::int8u> buffer;
    // AGG's scanline rasterizer with its integer clipper, as the kernel
    // sweeps it: AGG's own sweep shifts negative winding covers left.
    ScanlineRasterizer<agg::rasterizer_sl_clip<agg::ras_conv_int>> rasterizer;
    agg::scanline_u8 scanline;
    agg::span_allocator<agg::rgba8> allocator;
    // AGG's Gouraud generator, stepping its colours without shifting
    // negative differences.
    adv_span_gouraud_rgba<agg::rgba8> gouraud;
};

ColorWheel::ColorWheel(QWidget* parent)
    : QWidget(parent)
    , m_triangle(std::make_unique<QImage>())
    , m_pipeline(std::make_unique<Pipeline>())
{
    // Narrows the anti-aliased fringe so that the triangle's edges stay
    // crisp against the ring's inner circle.
    m_pipeline->rasterizer.gamma(agg::gamma_linear(0.2, 0.7));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
}

ColorWheel::~ColorWheel()
{
    m_pipeline.reset();
    m_triangle.reset();
}

const QImage& ColorWheel::triangleImage() const
{
    return *m_triangle;
}

Color ColorWheel::value() const
{
    return Color(wheelClamp01(m_hue / 360.0), wheelClamp01(m_saturation), wheelClamp01(m_lightness), 0.0, 1.0,
                 Color::HSL, false);
}

void ColorWheel::setValue(const Color& color)
{
    const Color hsl = color.format == Color::HSL ? color : color.convertedTo(Color::HSL);
    m_hue = hsl.getHue() * 360.0;
    if (m_hue < 0.0)
        m_hue += 360.0;
    m_saturation = hsl.getSaturation();
    m_lightness = hsl.getLightness();
    renderTriangle();
    update();
}

void ColorWheel::wheelPress(const QPointF& p)
{
    m_dragMode = 1;
    hueFromPoint(p);
    update();
    emit colorChange(value());
}

void ColorWheel::trianglePress(const QPointF& p)
{
    m_dragMode = 2;
    saturationLightnessFromPoint(p);
    update();
    emit colorChange(value());
}

void ColorWheel::renderWheel()
{
    const int side = int(2.0 * m_outerRadius);
    if (m_outerRadius <= 0.0 || side <= 0) {
        m_ring = QPixmap();
        return;
    }
    m_ring = QPixmap(side, side);
    m_ring.fill(Qt::transparent);
    QPainter painter(&m_ring);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Source);

    QConicalGradient gradient(0.0, 0.0, 0.0);
    for (double p = 1.0; p > 0.0; p -= 1.0 / 23.0)
        gradient.setColorAt(p, QColor::fromHsvF(p, 1.0, 1.0, 1.0));
    // Closes the circle on red: the stop at 1.0 would otherwise be hue 1,
    // which QColor also reads as red but through the wrap of its hue range.
    gradient.setColorAt(1.0, QColor::fromHsvF(0.0, 1.0, 1.0, 1.0));

    const double R = m_outerRadius;
    const double r = m_innerRadius;
    painter.translate(R, R);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QRectF(-R, -R, 2.0 * R, 2.0 * R));
    painter.setBrush(QBrush(Qt::transparent));
    painter.drawEllipse(QRectF(-r, -r, 2.0 * r, 2.0 * r));
}

void ColorWheel::renderTriangle()
{
    if (m_outerRadius <= 0.0 || m_triangle->isNull())
        return;
    m_triangle->fill(Qt::transparent);
    Pipeline& pl = *m_pipeline;
    // A copy of the image handed out since the last render (a grab, an
    // owner's copy) makes fill() detach into new pixels; the buffer follows.
    attachBuffer();

    Pipeline::PixelFormat pixels(pl.buffer);
    Pipeline::BaseRenderer base(pixels);
    base.clip_box(0, 0, int(pl.buffer.width()) - 1, int(pl.buffer.height()) - 1);

    double red = 0.0, green = 0.0, blue = 0.0;
    Color::hslToRGB(m_hue, 1.0, 0.5, &red, &green, &blue);
    const auto channel = [](double v) { return agg::int8u(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    const agg::rgba8 pure(channel(red), channel(green), channel(blue), 255);

    const QPoint c = m_triangle->rect().center();
    const double r = m_innerRadius;
    const QPointF p0(c.x() + r, c.y());
    const QPointF p1(c.x() + r * kWheelCos120, c.y() + r * kWheelSin120);
    const QPointF p2(c.x() + r * kWheelCos240, c.y() + r * kWheelSin240);
    m_outline = QPolygonF({p0, p1, p2});
    m_xL = r * kWheelCos120;
    m_yB = r * kWheelSin120;

    pl.gouraud.colors(pure, agg::rgba8(0, 0, 0, 255), agg::rgba8(255, 255, 255, 255));
    pl.gouraud.triangle(p0.x(), p0.y(), p1.x(), p1.y(), p2.x(), p2.y(), 0.5);
    // The kernel's sweep needs cells at x, y >= 0; the image is the whole
    // picture anyway.
    pl.rasterizer.clip_box(0, 0, pl.buffer.width(), pl.buffer.height());
    pl.rasterizer.add_path(pl.gouraud);
    agg::render_scanlines_aa(pl.rasterizer, pl.scanline, base, pl.allocator, pl.gouraud);
}

void ColorWheel::attachBuffer()
{
    if (m_triangle->isNull()) {
        m_pipeline->buffer.attach(nullptr, 0, 0, 0);
        return;
    }
    const int width = std::min(m_triangle->width(), kWheelMaxBufferSide);
    const int height = std::min(m_triangle->height(), kWheelMaxBufferSide);
    m_pipeline->buffer.attach(m_triangle->bits(), unsigned(width), unsigned(height), 4 * width);
}

void ColorWheel::hueFromPoint(const QPointF& p)
{
    double a = std::atan2(p.y(), p.x()) * kWheelDegreesPerRadian;
    if (a < 0.0)
        a += 360.0;
    m_hue = 360.0 - a;
    renderTriangle();
}

void ColorWheel::saturationLightnessFromPoint(const QPointF& p)
{
    const double r = m_innerRadius;
    // A degenerate triangle (no resize yet) has no extent to map onto.
    if (r - m_xL == 0.0 || m_yB == 0.0)
        return;
    const double s = wheelClamp01((p.x() - m_xL) / (r - m_xL));
    m_saturation = s;
    const double c = (1.0 - s) * 0.5;
    double t = (p.y() + m_yB) / (2.0 * m_yB);
    t = std::min(t, c + 0.5);
    t = std::max(t, 0.5 - c);
    m_lightness = 1.0 - t;
}

void ColorWheel::mousePressEvent(QMouseEvent* event)
{
    if (wheelMiddleButton(event)) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF centre(width() / 2, height() / 2);
    const QPointF p = QPointF(event->pos()) - centre;
    const double d = QLineF(centre, QPointF(event->pos())).length();
    if (m_innerRadius < d && d < m_outerRadius) {
        m_dragMode = 1;
        hueFromPoint(p);
    } else if (m_outline.containsPoint(p + QPointF(m_triangle->rect().center()), Qt::WindingFill)) {
        m_dragMode = 2;
        saturationLightnessFromPoint(p);
    } else {
        emit beginEditing();
        return;
    }
    update();
    emit colorChange(value());
    emit beginEditing();
}

void ColorWheel::mouseMoveEvent(QMouseEvent* event)
{
    if (wheelMiddleButton(event)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPointF p = QPointF(event->pos()) - QPointF(width() / 2, height() / 2);
    if (m_dragMode == 2)
        saturationLightnessFromPoint(p);
    else if (m_dragMode == 1)
        hueFromPoint(p);
    else
        return;
    update();
    emit colorChange(value());
}

void ColorWheel::mouseReleaseEvent(QMouseEvent* event)
{
    if (wheelMiddleButton(event)) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragMode = 0;
    emit endEditing();
}

void ColorWheel::paintEvent(QPaintEvent*)
{
    if (m_outerRadius <= 0.0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QPointF ringOrigin(m_centreX - m_ring.rect().center().x(), m_centreY - m_ring.rect().center().y());
    painter.drawPixmap(ringOrigin, m_ring);

    const double R = m_outerRadius;
    const double r = m_innerRadius;
    const double middle = (R - r) * 0.5 + r;
    const double a = (360.0 - m_hue) * kWheelRadiansPerDegree;
    const QPointF marker = ringOrigin + QPointF(R, R) + middle * QPointF(std::cos(a), std::sin(a));
    const int l = int(0.08 * R);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().brush(palette().currentColorGroup(), QPalette::Window));
    painter.drawEllipse(marker, l + 2, l + 2);
    painter.setBrush(QColor::fromHslF(wheelClamp01(m_hue / 360.0), 1.0, 0.5, 1.0));
    painter.drawEllipse(marker, l, l);

    const QPointF triangleOrigin(m_centreX - m_triangle->rect().center().x(),
                                 m_centreY - m_triangle->rect().center().y());
    painter.drawImage(triangleOrigin, *m_triangle);
}

void ColorWheel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    m_outerRadius = 0.5 * std::min(w, h) - 10.0;
    m_centreX = w / 2;
    m_centreY = h / 2;
    m_innerRadius = 0.9 * m_outerRadius;

    const int side = m_outerRadius > 0.0 ? int(2.0 * m_outerRadius) : 0;
    auto image = std::make_unique<QImage>();
    if (side > 0) {
        image = std::make_unique<QImage>(side, side, QImage::Format_ARGB32);
        image->fill(Qt::transparent);
    }
    m_triangle = std::move(image);
    attachBuffer();
    m_outline.clear();
    renderWheel();
    renderTriangle();
}

} // namespace krel
