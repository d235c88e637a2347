/*
 * Wraps items into rows with one walk, doLayout, used both for measuring and for placing.
 * heightForWidth runs it without touching the items, and setGeometry runs it again to set their
 * rectangles, so the reported height and the real rows follow the same rules. Gaps come from the
 * constructor, else from the parent, else from each item's own style. The layout owns the items in
 * its list until takeAt hands one to the caller.
 */
#include "studio/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace krel {

FlowLayout::FlowLayout(QWidget* parent, int margin, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), m_horizontalSpacing(horizontalSpacing), m_verticalSpacing(verticalSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::FlowLayout(int margin, int horizontalSpacing, int verticalSpacing)
    : m_horizontalSpacing(horizontalSpacing), m_verticalSpacing(verticalSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout()
{
    // takeAt(0) moves the remaining items down by one and returns null on an empty list, which
    // ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int FlowLayout::horizontalSpacing() const
{
    // Zero is a real spacing; only a negative value falls back to the parent, and the result may
    // still be negative.
    return m_horizontalSpacing >= 0 ? m_horizontalSpacing : smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacing() const
{
    return m_verticalSpacing >= 0 ? m_verticalSpacing : smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int FlowLayout::count() const
{
    return m_items.size();
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // The rectangle needs no height, because the walk reads only its position and width.
    return doLayout(QRect(0, 0, width, 0), true);
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

// Room for the largest item is enough, as every item can have a row to itself. Items with minimum
// sizes 80x20 and 50x30 and a margin of 9 give 80x30 plus 18 each way, or 98x48.
QSize FlowLayout::minimumSize() const
{
    QSize size(-1, -1);
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    // Every side carries the same margin.
    const int margin = contentsMargins().left();
    return size + QSize(2 * margin, 2 * margin);
}

int FlowLayout::doLayout(const QRect& rect, bool testOnly) const
{
    int left = 0, top = 0, right = 0, bottom = 0;
    getContentsMargins(&left, &top, &right, &bottom);
    const int startX = rect.x() + left;
    int x = startX;
    int y = rect.y() + top;
    const int limit = rect.right() - right;
    int rowHeight = 0;
    const int storedX = horizontalSpacing();
    const int storedY = verticalSpacing();
    for (QLayoutItem* item : m_items) {
        int gapX = storedX;
        int gapY = storedY;
        // Without an answer from the parent the item's own style decides;
        // an item without a widget has no style and gets no gap.
        if (gapX < 0 || gapY < 0) {
            const QWidget* widget = item->widget();
            if (gapX < 0)
                gapX = widget ? widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                                               Qt::Horizontal)
                              : 0;
            if (gapY < 0)
                gapY = widget ? widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                                               Qt::Vertical)
                              : 0;
        }
        const QSize hint = item->sizeHint();
        // With limit 199, a gap of 6 and items 90 wide, the second starts at 96 and ends within
        // the limit; the third would start at 192 and reach 282, so it wraps. The rowHeight test
        // keeps an item wider than the limit from leaving an empty row above it.
        if (x + hint.width() > limit && rowHeight > 0) {
            x = startX;
            y = y + rowHeight + gapY;
            rowHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x = x + hint.width() + gapX;
        rowHeight = std::max(rowHeight, hint.height());
    }
    // y is the top of the last row. Two rows of 20 with a gap of 6 and margins of 5, from rect.y()
    // 0, give y = 31 and a height of 31 + 20 + 5 = 56.
    return y + rowHeight - rect.y() + bottom;
}

int FlowLayout::smartSpacing(QStyle::PixelMetric metric) const
{
    QObject* owner = parent();
    // Without a parent there is nobody to ask; -1 makes doLayout turn to each item's style.
    if (!owner)
        return -1;
    if (owner->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(owner);
        return widget->style()->pixelMetric(metric, nullptr, widget);
    }
    // A layout's parent is either a widget or another layout, which is what makes this cast valid.
    return static_cast<QLayout*>(owner)->spacing();
}

} // namespace krel
