/*
 * Keeps its own copy of the pattern; setPattern only queues a repaint, so several calls in a row
 * are normally drawn once, with the last pattern.
 */
#include "studio/widgets/pattern_preview.h"

#include "studio/core/qdrawing_utils.h"

#include <QPainter>

namespace krel {

PatternPreview::PatternPreview(QWidget* parent) : QWidget(parent) {}

PatternPreview::~PatternPreview() = default;

void PatternPreview::setPattern(const Pattern& pattern)
{
    m_pattern = pattern;
    update();
}

void PatternPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QDrawingUtils::paintPatternSwatch(&painter, QRectF(0, 0, width(), height()), m_pattern);
}

} // namespace krel
