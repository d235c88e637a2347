/*
 * Follows the pointer with a timer, samples the screen beside it and turns a sample into the
 * picked colour. Both the tick and the final pick go through `sample`, which reads from the
 * installed sampler or, without one, from Qt's screens. Ticks keep their result in `m_patch` and
 * `m_color`, which painting draws and the pick falls back on. Both endings stop the timer first
 * and call `close` last, because closing schedules the deletion.
 */
#include "studio/widgets/screen_eye_dropper.h"

#include "studio/core/logging.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace krel {

namespace {

constexpr int kDropperPatchSide = 20;
constexpr int kDropperWindowSide = 300;

const ScreenSampler& defaultScreenSampler()
{
    static const ScreenSampler sampler;
    return sampler;
}

// Shared by every dropper and not owned, so an installed sampler must stay alive until another or
// null replaces it. A running dropper uses the new one from its next sample.
const ScreenSampler* installedScreenSampler = nullptr;

const ScreenSampler& currentScreenSampler()
{
    return installedScreenSampler ? *installedScreenSampler : defaultScreenSampler();
}

} // namespace

ScreenSampler::~ScreenSampler() = default;

bool ScreenSampler::availableGeometry(const QPoint& pos, QRect* area) const
{
    QScreen* screen = QGuiApplication::screenAt(pos);
    if (!screen)
        return false;
    *area = screen->availableGeometry();
    return true;
}

QPixmap ScreenSampler::grab(const QPoint& pos, const QRect& patch) const
{
    QScreen* screen = QGuiApplication::screenAt(pos);
    if (!screen)
        return QPixmap();
    return screen->grabWindow(0, patch.x(), patch.y(), patch.width(), patch.height());
}

void ScreenEyeDropper::installSampler(const ScreenSampler* sampler)
{
    installedScreenSampler = sampler;
}

ScreenEyeDropper::ScreenEyeDropper(QWidget* parent)
    : QWidget(parent)
{
    m_timer.setInterval(30);
    connect(&m_timer, &QTimer::timeout, this, &ScreenEyeDropper::timerFired);
    m_timer.start();

    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::ToolTip);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(sizeHint());
    // Puts the pointer at (50, 50) inside the window, clear of the magnifier that starts at (70,
    // 70).
    move(QCursor::pos() - QPoint(50, 50));
    grabMouse();
    grabKeyboard();
}

ScreenEyeDropper::~ScreenEyeDropper()
{
    // A dropper deleted by its owner mid-pick must not leave the
    // application without input.
    releaseGrabs();
}

QSize ScreenEyeDropper::sizeHint() const
{
    return QSize(kDropperWindowSide, kDropperWindowSide);
}

void ScreenEyeDropper::setText(const QString& text)
{
    m_text = text;
    update();
}

void ScreenEyeDropper::releaseGrabs()
{
    // Checked because this runs again from the destructor after a pick or cancel; by then another
    // widget may hold the grab and must keep it.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    if (QWidget::keyboardGrabber() == this)
        releaseKeyboard();
}

bool ScreenEyeDropper::sample(QPixmap* patch, Color* color) const
{
    const QPoint p = QCursor::pos();
    const ScreenSampler& sampler = currentScreenSampler();
    QRect area;
    if (!sampler.availableGeometry(p, &area))
        return false;
    const int dx = p.x() - area.x();
    const int dy = p.y() - area.y();
    // The patch starts 13 left of and 11 below the pointer, then is pushed back inside the area.
    // In an area 1920 wide, a pointer at 1915 gives 1902, cut to 1900, so the patch covers 1900 to
    // 1919.
    int x = std::max(dx - 13, 0);
    int y = std::max(dy + 11, 0);
    x = std::min(x, area.width() - kDropperPatchSide);
    y = std::min(y, area.height() - kDropperPatchSide);
    const QPixmap grabbed = sampler.grab(p, QRect(x, y, kDropperPatchSide, kDropperPatchSide));
    if (grabbed.isNull())
        return false;
    const QImage image = grabbed.toImage();
    const int centre = kDropperPatchSide / 2;
    // Pixel (10, 10) is read below, so the image needs at least 11 pixels each way.
    if (image.width() <= centre || image.height() <= centre)
        return false;
    Color sampled;
    sampled.fromQColor(QColor::fromRgba(image.pixel(centre, centre)));
    *patch = grabbed;
    *color = sampled;
    return true;
}

void ScreenEyeDropper::timerFired()
{
    move(QCursor::pos() - QPoint(50, 50));
    QPixmap patch;
    Color color;
    // A failed tick still moves the window but keeps the previous patch and colour and emits
    // nothing.
    if (!sample(&patch, &color))
        return;
    m_patch = patch;
    m_color = color;
    emit colorUpdated(m_color);
    update();
}

void ScreenEyeDropper::grabColorAndClose()
{
    // The order matters: no tick may replace the sample from here on, the grabs are free before
    // any slot runs, and the window hides before the last sample to keep its own pixels out. A
    // slot on `colorPicked` must not delete the dropper directly, since `close` still follows.
    m_timer.stop();
    releaseGrabs();
    hide();
    QPixmap patch;
    // With nothing to sample now, the last good sample is the pick.
    Color picked = m_color;
    sample(&patch, &picked);
    emit colorPicked(picked);
    close();
}

void ScreenEyeDropper::mousePressEvent(QMouseEvent*)
{
    qCDebug(lcWidgets) << "Click";
    grabColorAndClose();
}

void ScreenEyeDropper::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        grabColorAndClose();
        break;
    case Qt::Key_Escape:
        m_timer.stop();
        emit pickCancelled();
        releaseGrabs();
        close();
        break;
    default:
        break;
    }
    // Every key stays with the dropper while it holds the keyboard.
    event->accept();
}

void ScreenEyeDropper::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Alpha 1 of 255 is all but invisible, yet not fully transparent; some window systems let
    // clicks fall through pixels of alpha 0.
    painter.fillRect(QRect(0, 0, kDropperWindowSide, kDropperWindowSide), QColor(0, 0, 0, 1));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    const QRect magnifier(70, 70, 120, 120);
    painter.drawPixmap(magnifier, m_patch, QRect(0, 0, kDropperPatchSide, kDropperPatchSide));
    painter.setPen(Qt::white);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(magnifier);

    const QRect chip(169, 169, 40, 40);
    painter.fillRect(chip, QColor(m_color));
    painter.drawRect(chip);

    // Exclusion with white inverts what lies beneath, so the cross shows on dark and light patches
    // alike. At six times, sampled pixel (10, 10) covers 130 to 135 both ways; the bars run along
    // its middle, 132 and 133, and leave 131 to 134 open between their ends.
    painter.setCompositionMode(QPainter::CompositionMode_Exclusion);
    painter.fillRect(QRect(132, 111, 2, 20), Qt::white);
    painter.fillRect(QRect(132, 135, 2, 20), Qt::white);
    painter.fillRect(QRect(111, 132, 20, 2), Qt::white);
    painter.fillRect(QRect(135, 132, 20, 2), Qt::white);
}

} // namespace krel
