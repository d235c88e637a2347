/*
 * Paints a pop-over's answer button from what the constructor fixed (type, caption, size, icon)
 * and from what changes later (hover, focus, enabled). The hover and focus handlers pass the event
 * to QAbstractButton first and then ask for a repaint; paintEvent picks the outline and fill
 * afresh from the current state.
 */
#include "studio/widgets/dialog_button.h"

#include "studio/core/core.h"
#include "studio/core/settings.h"

#include <QFontMetrics>
#include <QPainter>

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
    // Reached only by a value outside the four enumerators, made by a cast; such a button has an
    // empty caption.
    return QString();
}

DialogButton::DialogButton(DialogButtonType type, const QSize& size, QWidget* parent)
    : QAbstractButton(parent), m_type(type), m_size(size), m_text(caption(type))
{
    // Pop-overs read the caption back through text().
    setText(m_text);
    if (type == DialogButtonType::Yes)
        m_pixmap = createPixmapIcon(QByteArrayLiteral("krel.core.accept"), QSize(24, 24));
    else if (type == DialogButtonType::No)
        m_pixmap = createPixmapIcon(QByteArrayLiteral("krel.core.reject"), QSize(24, 24));
    setFocusPolicy(Qt::StrongFocus);
    // Pop-overs lay their rows out from this size.
    setFixedSize(size);
}

DialogButton::~DialogButton() = default;

QSize DialogButton::sizeHint() const
{
    return m_size;
}

void DialogButton::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Settings* store = core::settings();
    const QColor accent = store ? store->accentColor() : QColor(Qt::blue);
    painter.setPen(QPen(hasFocus() ? accent : QColor(Qt::black), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // Disabled is tested before hover, so a button disabled under the pointer turns gray even
    // while m_hovered is still set.
    if (!isEnabled())
        painter.setBrush(QColor(Qt::gray));
    else if (m_hovered)
        painter.setBrush(accent);
    else
        painter.setBrush(QColor(Qt::white));
    // Half the inset height rounds the ends fully: a 36 pixel high button gets a 30 pixel high
    // shape with radius 15.
    const qreal radius = (h - 6) / 2.0;
    painter.drawRoundedRect(QRectF(3, 3, w - 6, h - 6), radius, radius, Qt::AbsoluteSize);

    painter.setPen(QColor(Qt::black));
    QFont font;
    font.setPixelSize(16);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, w, h), Qt::AlignCenter, m_text);

    if (!m_pixmap.isNull()) {
        const QRect bounds = QFontMetrics(font).boundingRect(m_text);
        const int left = bounds.left();
        const int right = bounds.right();
        // The terms before the pixmap width give the left edge of the centred caption, and the
        // icon ends 2 pixels short of it. With w = 101, left = 0, right = 30 and a 24 pixel icon,
        // the caption starts at 50 - 15 = 35 and x is 35 - 24 - 2 = 9.
        const int x = (w - 1) / 2 + left - (left + right) / 2 - m_pixmap.width() - 2;
        const int y = int((h - m_pixmap.height()) / 2.0);
        painter.drawPixmap(x, y, m_pixmap);
    }
}

void DialogButton::enterEvent(QEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void DialogButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void DialogButton::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    update();
}

void DialogButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

} // namespace krel
