/*
 * Keeps one gradient and a ready-made image of it, and paints by copying that image. The image is
 * rebuilt on a resize and on a change of gradient, so paintEvent itself renders nothing. A press
 * opens a modeless dialog whose reports go through setGradient, which renders first and then
 * signals the owner. Accepting and rejecting the dialog both end the edit that the press began.
 */
#include "studio/widgets/gradient_swatch.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/paint/material.h"
#include "kernel/raster/raster.h"
#include "kernel/render/graphic_renderer.h"
#include "studio/core/core.h"
#include "studio/core/settings.h"
#include "studio/widgets/gradient_dialog.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace krel {

namespace {

// The gradient's own equality looks only at the stops and the steps; a
// change of interpolation, dither or layout made in the dialog must still
// reach the swatch's owner.
bool sameSwatchGradient(const Gradient& a, const Gradient& b)
{
    // A setting left out of this list would be lost when it alone changes: setGradient would take
    // the new value for the old one and return.
    return a == b && a.interpolation == b.interpolation && a.dither == b.dither && a.type == b.type
           && a.overshoot == b.overshoot && a.rotation == b.rotation && a.factor == b.factor;
}

} // namespace

struct GradientSwatch::Impl
{
    Gradient gradient;
    QImage strip;

    void renderGradient(const QSize& size);
};

void GradientSwatch::Impl::renderGradient(const QSize& size)
{
    const int w = std::max(0, size.width());
    const int h = std::max(0, size.height());
    // An empty size drops the old image, so strip() does not return a stale one.
    if (w == 0 || h == 0) {
        strip = QImage();
        return;
    }
    Material material;
    material.setFill(GradientFill);
    material.setStrokeFill(NoFill);
    GraphicRenderer renderer;
    Graphic graphic;
    {
        GraphicBuilder builder(&graphic);
        builder.drawRect(0.0, 0.0, double(w), double(h));
        builder.endGraphic();
    }
    // The gradient's unit axis spans the swatch.
    graphic.setFillTransform(trans_affine::scaling(double(w), double(w)));

    strip = QImage(w, h, QImage::Format_ARGB32);
    if (strip.isNull())
        return;
    {
        // The painter must be gone before strip.bits() hands the raw pixels to the renderer, hence
        // the inner block. A new QImage is uninitialised, so the background is filled first.
        QPainter painter(&strip);
        if (Settings* settings = core::settings())
            painter.fillRect(strip.rect(), settings->alphaBackgroundBrush());
        else
            painter.fillRect(strip.rect(), Qt::white);
    }
    // Only a copy is flattened; the stored gradient keeps its own type, spread and rotation for
    // the dialog. In a swatch 200 wide the stop at 0.5 lands at x = 100.
    Gradient shown = gradient;
    shown.overshoot = Gradient::Clamp;
    shown.type = Gradient::Linear;
    shown.rotation = 0.0;
    material.setFillGradient(shown);
    graphic.setMaterial(material);
    // The renderer gets at most MaxDimension each way: in a swatch 20000 wide, the columns from
    // 16384 on keep the plain background.
    row_accessor<unsigned char> rows(strip.bits(), unsigned(std::min(w, MaxDimension)),
                                     unsigned(std::min(h, MaxDimension)), strip.bytesPerLine());
    renderer.render(rows, &graphic, trans_affine(), bounds_d());
}

GradientSwatch::GradientSwatch(const Gradient& gradient, QWidget* parent) : QWidget(parent), d(new Impl)
{
    // The image comes later, with the resize event Qt sends before the widget is first shown.
    d->gradient = gradient;
    setMinimumSize(50, 24);
}

GradientSwatch::~GradientSwatch() = default;

Gradient GradientSwatch::gradient() const
{
    return d->gradient;
}

QImage GradientSwatch::strip() const
{
    return d->strip;
}

void GradientSwatch::setGradient(const Gradient& gradient)
{
    // Also ends the loop when an owner echoes gradientChanged back.
    if (sameSwatchGradient(gradient, d->gradient))
        return;
    d->gradient = gradient;
    d->renderGradient(size());
    emit gradientChanged(d->gradient);
    update();
}

void GradientSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, d->strip);
}

void GradientSwatch::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    d->renderGradient(event->size());
}

void GradientSwatch::mousePressEvent(QMouseEvent*)
{
    emit beganEditing();
    emit swatchClicked();
    auto* dialog = new GradientDialog(d->gradient, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &GradientDialog::selectionChanged, this, &GradientSwatch::setGradient);
    connect(dialog, &DialogWindow::dialogAccepted, this, &GradientSwatch::finishedEditing);
    connect(dialog, &DialogWindow::dialogRejected, this, &GradientSwatch::finishedEditing);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void GradientSwatch::mouseMoveEvent(QMouseEvent*) {}

void GradientSwatch::mouseReleaseEvent(QMouseEvent*) {}

} // namespace krel
