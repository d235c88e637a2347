#include "studio/widgets/dialog_button.h"

#include "studio/core/core.h"
#include "studio/core/icon_factory.h"

#include <QPainter>
#include <QPainterPath>

namespace krel {

QString DialogButton::caption(DialogButtonType type)
{
    switch (type) {
    case DialogButtonType::Yes:
        return QStringLiteral("Yes");
    case DialogButtonType::No:
        return QStringLiteral("No");
    case DialogButtonType::Cancel:
        return QStringLiteral("Cancel");
    case DialogButtonType::Ok:
        return QStringLiteral("Ok");
    }
    return QString();
}

DialogButton::DialogButton(DialogButtonType type, QSize size, QWidget* parent)
    : QAbstractButton(parent), m_type(type), m_size(size)
{
    setText(caption(type));
    QByteArray icon;
    if (type == DialogButtonType::Yes)
        icon = QByteArrayLiteral("krel.core.accept");
    else if (type == DialogButtonType::No)
        icon = QByteArrayLiteral("krel.core.reject");
    IconFactory* icons = core::icons();
    if (!icon.isEmpty() && icons && icons->containsIcon(icon)) {
        setIcon(createIcon(icon, QSize(24, 24)));
        setIconSize(QSize(24, 24));
    }
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(size);
}

void DialogButton::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool lit = m_hovered || hasFocus() || isDown();
    QColor fill = lit ? QColor(225, 225, 225) : QColor(245, 245, 245);
    if (!isEnabled())
        fill = QColor(250, 250, 250);
    painter.setPen(QPen(hasFocus() ? QColor(60, 60, 60) : QColor(190, 190, 190), 1.5));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);

    QRect area = rect().adjusted(8, 0, -8, 0);
    if (!icon().isNull()) {
        const QSize size = iconSize();
        const QRect iconRect(area.left(), (height() - size.height()) / 2, size.width(), size.height());
        icon().paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        area.setLeft(iconRect.right() + 4);
    }
    painter.setPen(isEnabled() ? QColor(Qt::black) : QColor(160, 160, 160));
    painter.drawText(area, Qt::AlignCenter, text());
}

void DialogButton::enterEvent(QEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DialogButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void DialogButton::focusInEvent(QFocusEvent* event)
{
    update();
    QAbstractButton::focusInEvent(event);
}

void DialogButton::focusOutEvent(QFocusEvent* event)
{
    update();
    QAbstractButton::focusOutEvent(event);
}

} // namespace krel
