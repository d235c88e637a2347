/*
 * Shows the current fill or stroke paint as a small picture and opens a colour popover on a press.
 * The picture is rendered into a cached image when the size or the material changes, and painting
 * only copies it. With application settings present they own the material: setColor writes to
 * them, and their update signal brings the result back through materialUpdated. Without them the
 * swatch keeps its own material.
 */
#include "studio/widgets/toolbar_swatch.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/raster/raster.h"
#include "kernel/render/graphic_renderer.h"
#include "studio/core/core.h"
#include "studio/core/settings.h"
#include "studio/widgets/color_popover_widget.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace krel {

namespace {

// One function shared by every swatch, created on first use; it stays empty until
// installPopoverShower is called.
ToolbarSwatch::PopoverShower& popoverShower()
{
    static ToolbarSwatch::PopoverShower shower;
    return shower;
}

} // namespace

struct ToolbarSwatch::Impl
{
    SwatchMode mode = Fill;
    Material material;
    Graphic graphic;
    QImage image;
};

void ToolbarSwatch::installPopoverShower(PopoverShower shower)
{
    popoverShower() = std::move(shower);
}

ToolbarSwatch::ToolbarSwatch(SwatchMode mode, QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>())
{
    d->mode = mode;
    setMinimumSize(28, 28);
    Settings* settings = core::settings();
    if (settings)
        d->material = settings->material();
    setToolTip(mode == Fill ? QStringLiteral("Fill Material") : QStringLiteral("Line"));
    if (settings)
        connect(settings, &Settings::materialDidUpdate, this, &ToolbarSwatch::materialUpdated);
}

ToolbarSwatch::~ToolbarSwatch() = default;

ToolbarSwatch::SwatchMode ToolbarSwatch::mode() const
{
    return d->mode;
}

Material ToolbarSwatch::material() const
{
    return d->material;
}

QImage ToolbarSwatch::swatchImage() const
{
    return d->image;
}

void ToolbarSwatch::setColor(Color color)
{
    Settings* settings = core::settings();
    // Starts from the full current material, so only the one colour changes.
    Material changed = settings ? settings->material() : d->material;
    if (d->mode == Fill)
        changed.setFillColor(color);
    else
        changed.setStrokeColor(color);
    if (settings)
        settings->setMaterial(changed, false);
    else
        materialUpdated(changed);
    update();
}

void ToolbarSwatch::materialUpdated(const Material& material)
{
    d->material = material;
    renderSwatch();
    update();
}

void ToolbarSwatch::renderSwatch()
{
    QImage& image = d->image;
    // Before the first resize there is no image; the material is already stored and gets drawn
    // when resizeEvent calls this again.
    if (image.isNull())
        return;
    Material paint = d->material;
    // The stroke's paint is copied into the fill slots of a local material, so a single fill
    // rendering serves both modes.
    if (d->mode != Fill) {
        paint.setFill(paint.strokeFill());
        paint.setFillColor(paint.strokeColor());
        paint.setFillGradient(paint.strokeGradient());
        paint.setFillPattern(paint.strokePattern());
    }
    if (paint.fill() == NoFill) {
        // Grey with a red slash: no paint.
        image.fill(Qt::gray);
        QPainter painter(&image);
        painter.setPen(QPen(QBrush(Qt::red), 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawLine(QPoint(0, 0), QPoint(width() - 1, height() - 1));
        return;
    }
    {
        // The inner block ends this painter before the renderer writes straight into the image's
        // memory.
        QPainter painter(&image);
        Settings* settings = core::settings();
        painter.fillRect(image.rect(), settings ? settings->alphaBackgroundBrush() : QBrush(Qt::white));
    }
    // Cleared only now, after the stroke's paint has been copied, so that the rectangle gets no
    // outline.
    paint.setStrokeFill(NoFill);
    // The all-zero fill transform asks the renderer for the fill's own
    // default placement over the graphic's bounds.
    d->graphic.setFillTransform(trans_affine(0, 0, 0, 0, 0, 0));
    d->graphic.setMaterial(paint);
    GraphicRenderer renderer;
    renderer.setMaterial(paint);
    row_accessor<unsigned char> rows(image.bits(), unsigned(std::min(image.width(), int(Raster::MaxDimension))),
                                     unsigned(std::min(image.height(), int(Raster::MaxDimension))),
                                     image.bytesPerLine());
    renderer.render(rows, &d->graphic, trans_affine(), bounds_d());
    if (d->mode != Fill) {
        // Only a frame of 4 pixels shows the stroke.
        QPainter painter(&image);
        // Source mode replaces pixels; with normal blending, filling with a transparent colour
        // would leave the middle as it was. A 20 by 20 image loses its inner 12 by 12.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(image.rect().adjusted(4, 4, -4, -4), Qt::transparent);
    }
}

void ToolbarSwatch::mousePressEvent(QMouseEvent*)
{
    auto* popover = new ColorPopoverWidget(this, nullptr);
    if (popoverShower())
        popoverShower()(popover);
    else
        popover->show();
}

void ToolbarSwatch::enterEvent(QEvent*) {}

void ToolbarSwatch::leaveEvent(QEvent*) {}

void ToolbarSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPoint(4, 4), d->image);
}

void ToolbarSwatch::resizeEvent(QResizeEvent* event)
{
    const QSize size = event->size();
    // Leaves the 4 pixel margin at which paintEvent places the image: a 28 pixel widget gets a 20
    // pixel image. At 8 pixels or less the image is null and nothing is rendered.
    const int w = size.width() - 8;
    const int h = size.height() - 8;
    d->image = w > 0 && h > 0 ? QImage(w, h, QImage::Format_ARGB32) : QImage();
    d->graphic = Graphic();
    GraphicBuilder builder(&d->graphic);
    builder.startGraphic();
    builder.drawRect(0.0, 0.0, double(size.width()), double(size.height()), 1, 0.0);
    builder.endGraphic();
    renderSwatch();
}

} // namespace krel
