/*
 * Every resize rebuilds the frame and nine anchor squares, laid out row by row so that an anchor's
 * index is also its alignment type. Painting and clicks use the same squares. Both the setter and
 * a click act only when the type changes: they store the alignment, emit the signal and schedule a
 * repaint.
 */
#include "studio/widgets/alignment_widget.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace krel {

// An even size cannot be centred exactly: 8 pixels around 4 start at 4 - 3 = 1 and cover 1 to 8.
AlignmentWidget::RectData::RectData(const QPoint& center, const QSize& size, const SceneAlignment& alignment_)
    : rect(center.x() - (size.width() - 1) / 2, center.y() - (size.height() - 1) / 2, size.width(), size.height()),
      alignment(alignment_)
{
}

AlignmentWidget::AlignmentWidget(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(60, 60);
}

void AlignmentWidget::setAlignment(const SceneAlignment& alignment)
{
    if (alignment.type == m_alignment.type)
        return;
    m_alignment = alignment;
    emit alignmentUpdated(m_alignment);
    update();
}

void AlignmentWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int m = std::min(width(), height()) - 5;
    // At 60 by 60, m is 55 and c is 29, so the squares cover 1 to 8, 26 to 33 and 52 to 59, ending
    // on the last pixel.
    const int c = (m + 4) / 2;
    m_grid = QRect(QPoint(4, 4), QPoint(m, m));
    const int positions[3] = {4, c, m};
    m_anchors.clear();
    for (int i = 0; i < 9; ++i) {
        SceneAlignment alignment;
        alignment.type = i;
        // Index 5 gives column 2 and row 1, the middle of the right edge.
        m_anchors.append(RectData(QPoint(positions[i % 3], positions[i / 3]), QSize(8, 8), alignment));
    }
}

void AlignmentWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.translate(1.0, 1.0);
    painter.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::transparent);
    painter.drawRect(m_grid);
    const int middleY = (m_grid.top() + m_grid.bottom()) / 2;
    const int middleX = (m_grid.left() + m_grid.right()) / 2;
    painter.drawLine(m_grid.left(), middleY, m_grid.right(), middleY);
    painter.drawLine(middleX, m_grid.top(), middleX, m_grid.bottom());
    // The shift is for the frame and cross only. Undoing it keeps the painted squares on the
    // rectangles that clicks are tested against.
    painter.translate(-1.0, -1.0);

    painter.setPen(QPen(Qt::black, 1.0));
    painter.setBrush(Qt::white);
    for (const RectData& anchor : qAsConst(m_anchors))
        if (anchor.alignment.type != m_alignment.type)
            painter.drawRect(anchor.rect);
    painter.setBrush(Qt::green);
    for (const RectData& anchor : qAsConst(m_anchors))
        if (anchor.alignment.type == m_alignment.type)
            painter.drawRect(anchor.rect);
}

void AlignmentWidget::mousePressEvent(QMouseEvent* event)
{
    for (const RectData& anchor : qAsConst(m_anchors)) {
        // From 60 pixels up the squares lie apart, so a click matches at most one and the loop
        // needs no break.
        if (anchor.rect.contains(event->pos()) && anchor.alignment.type != m_alignment.type) {
            m_alignment = anchor.alignment;
            emit alignmentUpdated(m_alignment);
            update();
        }
    }
}

} // namespace krel
