/*
 * Paints a rounded panel from one number running between 0 and 1. Entering or leaving starts the
 * animation, which writes animationTime through the Qt property; the setter asks for a repaint,
 * and paintEvent blends the outline colour from the new value.
 */
#include "studio/widgets/fade_button.h"

#include "kernel/raster/color.h"
#include "studio/core/core.h"
#include "studio/core/settings.h"

#include <QPainter>
#include <QPropertyAnimation>

namespace krel {

// The animation finds its target by the property's name as a string, so renaming the property
// means changing it here too.
FadeButton::FadeButton(QWidget* parent)
    : QWidget(parent)
    , m_animation(new QPropertyAnimation(this, "animationTime", this))
{
    Settings* settings = core::settings();
    m_highlightColor = settings ? settings->accentColor() : QColor(0, 120, 215);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    // This is the time for the full range: a leave 40 ms into the fade-in starts back from 0.4 and
    // takes another 40 ms.
    m_animation->setDuration(100);
}

void FadeButton::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    update();
}

void FadeButton::setAnimationTime(double time)
{
    m_animationTime = time;
    update();
}

// Starting a running animation only turns it round, so a quick leave fades
// back from wherever the fade-in had got to.
void FadeButton::enterEvent(QEvent*)
{
    if (!isEnabled())
        return;
    m_animation->setDirection(QAbstractAnimation::Forward);
    m_animation->start();
}

void FadeButton::leaveEvent(QEvent*)
{
    m_animation->setDirection(QAbstractAnimation::Backward);
    m_animation->start();
}

void FadeButton::mousePressEvent(QMouseEvent*)
{
    // Sent on the press, not the release, and for whichever mouse button was pressed.
    emit clicked();
}

void FadeButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor outline = m_outlineColor;
    QColor background = m_backgroundColor;
    if (isEnabled()) {
        Color rest;
        rest.fromQColor(m_outlineColor);
        Color highlight;
        highlight.fromQColor(m_highlightColor);
        outline = rest.blend(highlight, m_animationTime);
    } else {
        Color back;
        back.fromQColor(m_backgroundColor);
        Color white;
        white.fromQColor(Qt::white);
        background = back.blend(white, 0.5);
    }
    painter.setPen(QPen(QBrush(outline), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(background);
    // The 2 pixel pen is centred on the path, so an inset of 1 keeps the whole outline inside the
    // widget.
    painter.drawRoundedRect(QRectF(1, 1, width() - 2, height() - 2), 10, 10);
}

} // namespace krel
