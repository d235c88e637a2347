/*
 * Shows one raster scaled into a small widget and lets a press replace it through a dialog. The
 * dialog's result arrives at `setRaster`, the same slot outside callers use, which drops the kept
 * thumbnail and asks for a repaint. Scaling waits until `paintEvent`, so several changes before a
 * paint cost one conversion.
 */
#include "studio/widgets/raster_swatch.h"

#include "studio/core/core.h"
#include "studio/core/settings.h"
#include "studio/widgets/raster_input_dialog.h"

#include <QMouseEvent>
#include <QPainter>

namespace krel {

struct RasterSwatch::Impl
{
    Raster raster;
    // The raster scaled to `thumbnailSize`; rebuilt only when either changes.
    QImage thumbnail;
    // The widget's size at the last scaling, not the thumbnail's own. A 100 x 50 raster in a 50 x
    // 50 swatch gives a 50 x 25 thumbnail, so comparing that with the widget would rescale at
    // every paint.
    QSize thumbnailSize;
};

RasterSwatch::RasterSwatch(const Raster& raster, QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>())
{
    d->raster = raster;
    setMinimumSize(50, 24);
}

RasterSwatch::~RasterSwatch() = default;

Raster RasterSwatch::raster() const
{
    return d->raster;
}

void RasterSwatch::setRaster(const Raster& raster)
{
    d->raster = raster;
    d->thumbnail = QImage();
    d->thumbnailSize = QSize();
    // Sent even when the same raster is set again, so a connected slot that calls back here must
    // end the loop itself.
    emit rasterChanged(d->raster);
    update();
}

void RasterSwatch::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    emit swatchClicked();
    auto* dialog = new RasterInputDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    // The dialog belongs to the window and can outlive the swatch; with the swatch as receiver, Qt
    // drops the connection when it goes.
    connect(dialog, &RasterInputDialog::rasterCreated, this, &RasterSwatch::setRaster);
}

void RasterSwatch::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (Settings* s = core::settings())
        painter.fillRect(rect(), s->alphaBackgroundBrush());
    if (d->raster.isNull())
        return;
    if (d->thumbnail.isNull() || d->thumbnailSize != size()) {
        d->thumbnail = d->raster.toQImage().scaled(size(), Qt::KeepAspectRatio, Qt::FastTransformation);
        d->thumbnailSize = size();
    }
    painter.drawImage(QPoint(0, 0), d->thumbnail);
}

} // namespace krel
