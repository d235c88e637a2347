/*
 * Draws a frame ruler and turns mouse positions on it into the current frame. The first and last
 * frame set the range from which cell width, label spacing and tick offset are derived at each
 * paint. Mouse input goes through pick, which shares the current frame with setCurrentFrame; both
 * announce a change only when the frame really differs.
 */
#include "plugins/standard/panels/frames_bar.h"

#include "studio/core/core.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace krel::standard {
namespace {

// Converts to int with saturation; NaN fails the first test and gives the lowest int.
int framesBarClamped(double v)
{
    if (!(v > double(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (!(v < double(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return int(std::trunc(v));
}

} // namespace

FramesBar::FramesBar(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    // Read once: the ruler does not follow later changes of the setting.
    m_background = applicationSetting("krel.settings.ui.color.viewport.bg").value<QColor>();
}

void FramesBar::setStartFrame(int frame)
{
    if (frame == m_firstFrame)
        return;
    m_firstFrame = frame;
    update();
}

void FramesBar::setEndFrame(int frame)
{
    if (frame == m_lastFrame)
        return;
    m_lastFrame = frame;
    update();
}

// The early return also ends a loop in which a listener of frameChanged sets the same frame again.
void FramesBar::setCurrentFrame(int frame)
{
    if (frame == m_currentFrame)
        return;
    m_currentFrame = frame;
    update();
    emit frameChanged(frame);
}

double FramesBar::frameCount() const
{
    // In doubles: a range spanning the whole int range must not overflow.
    const double span = double(m_lastFrame) - double(m_firstFrame);
    return std::max(span + 1.0, 1.0);
}

// A cell is at least 2 pixels wide, so a long range runs past the right edge instead of shrinking
// to fit: 1000 frames in 500 pixels take 2000.
double FramesBar::cellWidth() const
{
    return std::max(double(width()) / frameCount(), 2.0);
}

// Aims at about twenty labels but no closer than every 5 frames: 100 frames give 5, 200 give 10.
int FramesBar::labelStep() const
{
    return framesBarClamped(std::max(frameCount() / 20.0, 5.0));
}

// Half a cell in whole pixels, to centre ticks on their cells. The division is an integer one:
// 1000 pixels over a span of 99 give 10, so 5. A single frame would divide by zero and gets 0.
int FramesBar::tickOffset() const
{
    const long long span = static_cast<long long>(m_lastFrame) - m_firstFrame;
    if (span == 0)
        return 0;
    return int((width() / span) * 0.5);
}

int FramesBar::handleMouse(const QPoint& position) const
{
    const int w = width();
    double f = w > 0 ? double(position.x()) / double(w) : 0.0;
    f = std::clamp(f, 0.0, 1.0);
    const double span = double(m_lastFrame) - double(m_firstFrame);
    // The extra half lets the last frame be reached just before the right edge: for 0 to 9 the far
    // end gives 9.5, cut to 9. Truncating the offset before adding the first frame keeps the
    // rounding the same for negative ranges.
    return framesBarClamped(double(m_firstFrame) + std::trunc((span + 0.5) * f));
}

void FramesBar::pick(const QPoint& position)
{
    const int frame = handleMouse(position);
    if (frame == m_currentFrame)
        return;
    m_currentFrame = frame;
    update();
    emit frameChanged(frame);
}

void FramesBar::mousePressEvent(QMouseEvent* event)
{
    pick(event->localPos().toPoint());
}

void FramesBar::mouseMoveEvent(QMouseEvent* event)
{
    // With mouse tracking on, moves arrive without a button held; those must not change the frame.
    if (event->buttons() != Qt::NoButton)
        pick(event->localPos().toPoint());
}

void FramesBar::mouseReleaseEvent(QMouseEvent* event)
{
    pick(event->localPos().toPoint());
}

void FramesBar::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), m_background);
    if (!isEnabled())
        return;
    const int w = width();
    const double frames = frameCount();
    const double px = cellWidth();
    // The marker is placed relative to the first frame, so a current frame outside the range falls
    // outside the drawn cells.
    painter.fillRect(QRectF((double(m_currentFrame) - double(m_firstFrame)) * px, 0.0, px, 10.0), Qt::green);
    painter.setPen(QPen(QBrush(Qt::white), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const int half = tickOffset();
    const int step = std::max(labelStep(), 1);
    // Ticks and labels past the right edge cannot be seen; stopping there
    // keeps a huge range from costing a tick per five frames.
    for (double i = 0; i <= frames; i += 5) {
        const double x = std::trunc(i * px) + half;
        if (x > w)
            break;
        // With a label step of 10, the ticks at offsets 0, 10 and 20 are long and those at 5 and
        // 15 short.
        const bool major = std::fmod(i, double(step)) == 0.0;
        painter.drawLine(QPointF(x, 0), QPointF(x, major ? 10 : 5));
    }
    for (double j = 0; j <= frames; j += step) {
        const double x = std::trunc(j * px) + half;
        if (x - 10 > w)
            break;
        // Labelled with the frame the cell shows, as the range boxes and the
        // current frame's box count: a range need not start at frame 0.
        painter.drawText(QRectF(x - 10, 10, 20, 18), Qt::AlignCenter,
                         QString::number(qint64(double(m_firstFrame) + j)));
    }
}

} // namespace krel::standard
