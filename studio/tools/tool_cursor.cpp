/*
 * Polls the pointer every 10 ms and moves the window to m_offset from it, by default 20 pixels
 * right and down, painting the current pixmap at the window's top-left corner.
 */
#include "studio/tools/tool_cursor.h"

#include <QCursor>
#include <QPainter>

namespace krel {

ToolCursor::ToolCursor(QWidget* parent) : QWidget(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &ToolCursor::timerFired);
    m_timer.start(10);
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowFlag(Qt::ToolTip);
    setWindowFlag(Qt::WindowTransparentForInput);
    setAttribute(Qt::WA_TranslucentBackground);
    move(QCursor::pos() + m_offset);
}

ToolCursor::~ToolCursor() = default;

QSize ToolCursor::sizeHint() const { return m_sizeHint; }

void ToolCursor::setPixmap(const QPixmap& pixmap)
{
    m_pixmap = pixmap;
    update();
}

void ToolCursor::timerFired() { move(QCursor::pos() + m_offset); }

void ToolCursor::paintEvent(QPaintEvent*)
{
    // Without a pixmap nothing is drawn, and the translucent window shows nothing while it goes on
    // following.
    if (m_pixmap.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(0, 0, m_pixmap);
}

} // namespace krel
