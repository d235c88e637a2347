/*
 * Draws a grey area with the panel's message, in which paintEvent asks message() for the text on
 * each repaint.
 */
#include "studio/gui/default_panel.h"

#include <QPainter>
#include <QPaintEvent>

namespace krel {

DefaultPanel::DefaultPanel(const QByteArray& id, QWidget* parent) : Panel(id, parent) {}

QString DefaultPanel::message() const
{
    // The id is cut at its first null byte, or taken whole if it has none.
    const QByteArray panelId = id();
    return QStringLiteral("Plugin not loaded: ")
           + QString::fromLatin1(panelId.constData(), int(qstrnlen(panelId.constData(), uint(panelId.size()))));
}

void DefaultPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(150, 150, 150));
    painter.drawText(QRectF(event->rect()), message(), QTextOption());
}

} // namespace krel
