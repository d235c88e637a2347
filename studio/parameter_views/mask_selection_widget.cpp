/*
 * Keeps one bool per index in a flag array and maps mouse positions to indexes through the cell
 * size and the column count. A press sets an anchor, each move while the anchor is set rebuilds
 * the selected range from it, and the release emits selectionChanged and drops the anchor. Range
 * changes go through selectRange, which clips them to the existing flags. Painting reads the same
 * flags, so a handler that changes them ends with update().
 */
#include "studio/parameter_views/mask_selection_widget.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace krel {

MaskSelectionWidget::MaskSelectionWidget(QWidget* parent) : QWidget(parent)
{
    // Tracking delivers move events with no button held, which the hover outline depends on.
    setMinimumHeight(100);
    setMouseTracking(true);
}

MaskSelectionWidget::~MaskSelectionWidget() = default;

void MaskSelectionWidget::resetFlags()
{
    // A negative maximum keeps the current size.
    if (m_maximum >= 0)
        m_selected.resize(m_maximum);
    std::fill(m_selected.begin(), m_selected.end(), false);
}

// A real change of the maximum drops the whole selection, not just the indexes that vanish, and
// emits no selectionChanged.
void MaskSelectionWidget::setMaximum(int maximum)
{
    if (maximum == m_maximum)
        return;
    m_maximum = maximum;
    resetFlags();
    if (m_hoverIndex >= std::max(m_maximum, 0))
        m_hoverIndex = -1;
    update();
}

// With 20 by 20 cells and 10 columns, the point (45, 25) gives 2 + 1 * 10 = 12. The divisors are
// kept at 1 or more so that the division is defined.
int MaskSelectionWidget::pointToIndex(QPoint point) const
{
    const int width = std::max(m_cellWidth, 1);
    const int height = std::max(m_cellHeight, 1);
    return point.x() / width + (point.y() / height) * m_columns;
}

QVector<unsigned int> MaskSelectionWidget::selectedIndices() const
{
    QVector<unsigned int> out;
    for (int i = 0; i < m_selected.size(); ++i)
        if (m_selected.at(i))
            out.append(unsigned(i));
    return out;
}

void MaskSelectionWidget::setSelectedIndices(const QVector<unsigned int>& indices)
{
    resetFlags();
    for (unsigned int index : indices)
        if (index < unsigned(m_selected.size()))
            m_selected[int(index)] = true;
    emit selectionChanged();
    update();
}

void MaskSelectionWidget::toggleIndex(unsigned int index)
{
    // An index that does not exist has no flag to flip and reports nothing.
    if (index >= unsigned(m_selected.size()))
        return;
    m_selected[int(index)] = !m_selected.at(int(index));
    emit indexToggled(index);
    if (m_selected.at(int(index)))
        emit indexSelected(index);
    else
        emit indexDeselected(index);
}

// Clips the range to the existing indexes: with a maximum of 12, the range 10 to 25 selects 10 and
// 11. It neither emits nor repaints; that is left to the caller.
void MaskSelectionWidget::selectRange(unsigned int first, unsigned int last, SelectMode mode)
{
    // The reset comes before the early returns, so a Replace with a range that lies outside still
    // clears the selection.
    if (mode == Replace)
        resetFlags();
    if (m_maximum <= 0)
        return;
    if (last >= unsigned(m_maximum))
        last = unsigned(m_maximum) - 1;
    last = std::min(last, unsigned(m_selected.size()) - 1);
    if (m_selected.isEmpty() || last < first)
        return;
    for (unsigned int i = first; i <= last; ++i) {
        if (mode == Toggle)
            m_selected[int(i)] = !m_selected.at(int(i));
        else
            m_selected[int(i)] = true;
    }
}

void MaskSelectionWidget::setHoverIndex(int index)
{
    if (index >= m_maximum)
        index = -1;
    if (index == m_hoverIndex)
        return;
    emit hoverIndex(m_hoverIndex);
    m_hoverIndex = index;
    update();
}

// Only the cell width follows the widget; the height stays fixed. A widget 205 wide with 10
// columns gets cells 20 wide, and a height of 100 gives 5 rows.
void MaskSelectionWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_cellWidth = std::max(width() / std::max(m_columns, 1), 1);
    m_rows = height() / std::max(m_cellHeight, 1);
}

void MaskSelectionWidget::mousePressEvent(QMouseEvent* event)
{
    m_pressSnapshot = m_selected;
    const int index = pointToIndex(event->localPos().toPoint());
    m_anchor = index;
    // A press on a cell past the last index clears and selects nothing.
    selectRange(unsigned(std::max(index, 0)), unsigned(std::max(index, 0)), Replace);
    update();
}

void MaskSelectionWidget::mouseMoveEvent(QMouseEvent* event)
{
    const int index = pointToIndex(event->localPos().toPoint());
    const int hover = index >= 0 && index < m_maximum ? index : -1;
    if (hover != m_hoverIndex) {
        emit hoverIndex(m_hoverIndex);
        m_hoverIndex = hover;
        update();
    }
    // An anchor of -1 means no press is under way. Replace rebuilds the range on every move, so
    // cells drop out again when the drag shrinks. Pressing 7 and dragging to 3 selects 3 to 7.
    if (m_anchor != -1 && index >= 0) {
        // Dragging back before the pressed cell selects the range between.
        const int first = std::min(m_anchor, index);
        const int last = std::max(m_anchor, index);
        // A range that begins past the last index holds nothing.
        if (first < m_maximum)
            selectRange(unsigned(first), unsigned(last), Replace);
        else
            resetFlags();
        update();
    }
}

void MaskSelectionWidget::mouseReleaseEvent(QMouseEvent* event)
{
    Q_UNUSED(event)
    emit selectionChanged();
    m_anchor = -1;
}

void MaskSelectionWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (m_hoverIndex == -1)
        return;
    emit hoverIndex(m_hoverIndex);
    m_hoverIndex = -1;
    update();
}

// Layers are drawn bottom up: green fills, grid lines, hover outline, then the numbers, so a fill
// never covers a number.
void MaskSelectionWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    auto cellRect = [this](int k) {
        return QRect(m_cellWidth * (k % m_columns), m_cellHeight * (k / m_columns), m_cellWidth, m_cellHeight);
    };
    for (int k = 0; k < m_selected.size(); ++k)
        if (m_selected.at(k))
            painter.fillRect(cellRect(k), Qt::green);
    painter.setPen(Qt::black);
    for (int column = 1; column < m_columns; ++column)
        painter.drawLine(column * m_cellWidth, 0, column * m_cellWidth, height());
    for (int row = 1; row < m_rows; ++row)
        painter.drawLine(0, row * m_cellHeight, width(), row * m_cellHeight);
    if (m_hoverIndex >= 0) {
        painter.setPen(Qt::red);
        painter.setBrush(Qt::NoBrush);
        // drawRect's outline extends one pixel past the rectangle's size, so shrinking it by one
        // keeps the outline inside its cell.
        painter.drawRect(cellRect(m_hoverIndex).adjusted(0, 0, -1, -1));
    }
    painter.setPen(Qt::black);
    for (int k = 0; k < m_maximum; ++k)
        painter.drawText(cellRect(k), Qt::AlignCenter, QString::number(k));
}

} // namespace krel
