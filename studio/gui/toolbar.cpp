#include "studio/gui/toolbar.h"

#include "studio/core/core.h"

#include <QPaintEvent>
#include <QPainter>

namespace krel {

ToolbarShield::ToolbarShield(QWidget* parent) : QWidget(parent) {}

void ToolbarShield::setTint(const QColor& tint)
{
    m_tint = tint;
    update();
}

void ToolbarShield::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), m_tint);
}

Toolbar::Toolbar(const QByteArray& id, QWidget* parent) : QToolBar(parent), m_id(id), m_shield(new ToolbarShield(this))
{
    setObjectName(translateString(id));
    m_shield->hide();
}

void Toolbar::setIsLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    updateShield();
}

void Toolbar::setIsObscured(bool obscured)
{
    if (obscured == m_obscured)
        return;
    m_obscured = obscured;
    updateShield();
}

void Toolbar::updateShield()
{
    m_shield->setVisible(m_locked || m_obscured);
    m_shield->setTint(m_obscured ? QColor(0, 0, 0, 200) : QColor(Qt::transparent));
    m_shield->raise();
    m_shield->update();
}

void Toolbar::resizeEvent(QResizeEvent* event)
{
    QToolBar::resizeEvent(event);
    m_shield->resize(size());
}

} // namespace krel
