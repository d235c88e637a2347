#include "studio/widgets/simple_swatch.h"

#include "studio/core/core.h"
#include "studio/core/settings.h"

#include <QPainter>

namespace krel {

struct SimpleSwatch::Impl
{
    Color color;
};

namespace {

QBrush swatchBackgroundBrush()
{
    if (Settings* settings = core::settings())
        return settings->alphaBackgroundBrush();
    // Without the application's settings (tools, tests) the same tile the
    // settings would give.
    return Settings::createCheckerboardBrush(Qt::white, QSize(10, 10), QColor(200, 200, 200));
}

} // namespace

SimpleSwatch::SimpleSwatch(const Color& color, QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<Impl>())
{
    d->color = color;
}

SimpleSwatch::~SimpleSwatch() = default;

Color SimpleSwatch::color() const
{
    return d->color;
}

void SimpleSwatch::setColor(Color color)
{
    if (color == d->color)
        return;
    d->color = color;
    update();
}

void SimpleSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (d->color.alpha() < 1.0)
        painter.fillRect(rect(), swatchBackgroundBrush());
    // Each form goes to QColor as its own model, with the alpha.
    painter.fillRect(rect(), QBrush(QColor(d->color)));
}

} // namespace krel
