/*
 * Keeps one current colour, which pointer events switch and painting reads. The colours are read
 * from the application settings once, at construction, so a later change of settings does not
 * reach an existing button. Press, enter and leave call the base class first, then store their
 * colour and repaint at once.
 */
#include "studio/widgets/menu_button.h"

#include "kernel/raster/color.h"
#include "studio/core/core.h"

#include <QColor>
#include <QPainter>

namespace krel {

namespace {

// A setting that is absent or cannot convert to a QColor yields a default-constructed Color.
Color menuButtonColor(const char* key)
{
    const QVariant value = applicationSetting(QByteArray(key), QVariant());
    Color colour;
    if (value.canConvert<QColor>())
        colour.fromQColor(value.value<QColor>());
    return colour;
}

} // namespace

struct MenuButton::Impl {
    Color current;
    Color highlight;
    Color accent;
    Color normal;
};

MenuButton::MenuButton(QWidget* parent) : QAbstractButton(parent), d(std::make_unique<Impl>())
{
    d->highlight = menuButtonColor("krel.settings.ui.color.parameter.menu.highlight");
    d->accent = menuButtonColor("krel.settings.ui.color.accent");
    d->normal = menuButtonColor("krel.settings.ui.color.parameter.menu.default");
    d->current = d->normal;
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    setAttribute(Qt::WA_MouseTracking);
}

MenuButton::~MenuButton() = default;

QSize MenuButton::sizeHint() const
{
    return QSize(20, 20);
}

QColor MenuButton::currentColor() const
{
    return d->current;
}

void MenuButton::mousePressEvent(QMouseEvent* event)
{
    QAbstractButton::mousePressEvent(event);
    d->current = d->accent;
    repaint();
}

void MenuButton::enterEvent(QEvent* event)
{
    QWidget::enterEvent(event);
    d->current = d->highlight;
    repaint();
}

void MenuButton::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    d->current = d->normal;
    repaint();
}

void MenuButton::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Without a pen each bar fills exactly 12 by 2 pixels: rows 5-6, 10-11 and 15-16, with three
    // empty rows between neighbours.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(d->current));
    for (int top : {5, 10, 15})
        painter.drawRect(QRect(2, top, 12, 2));
}

} // namespace krel
