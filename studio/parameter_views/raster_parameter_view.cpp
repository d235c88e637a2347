/*
 * Presents a raster in one of two forms, rebuilt from scratch by layoutView, and keeps the form in
 * step with the value and the lock state. Rasters from the swatch and from the dialog both arrive
 * in picked, and the clear button writes an empty raster through the same setValue. valueDidUpdate
 * only displays and never writes.
 */
#include "studio/parameter_views/raster_parameter_view.h"

#include "studio/core/core.h"
#include "studio/parameter_views/raster_editor.h"
#include "studio/widgets/raster_input_dialog.h"
#include "studio/widgets/raster_swatch.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

namespace krel {

struct RasterParameterView::Impl
{
    QPointer<RasterSwatch> swatch;
    QPointer<QPushButton> picker;
    QPointer<QPushButton> clear;
    RasterParameter* parameter = nullptr;
    int flags = 0;
};

RasterParameterView::RasterParameterView(AbstractParameterModel* model, RasterParameter* parameter, int flags,
                                         QWidget* parent)
    : ParameterView(model, parameter, flags), d(std::make_unique<Impl>())
{
    Q_UNUSED(parent)
    d->parameter = parameter;
    // layoutView reads the flags when it builds the swatch, so they are stored before it is
    // called.
    d->flags = flags;
    layoutView();
}

RasterParameterView::~RasterParameterView() = default;

bool RasterParameterView::isExpandable() const
{
    return true;
}

RasterSwatch* RasterParameterView::swatch() const
{
    return d->swatch;
}

QPushButton* RasterParameterView::pickerButton() const
{
    return d->picker;
}

QPushButton* RasterParameterView::clearButton() const
{
    return d->clear;
}

void RasterParameterView::layoutView()
{
    ParameterView::layoutView();
    // A QPointer turns null only once its widget is really deleted. Clearing by hand makes the
    // accessors return null for the other form even if the old widgets linger.
    d->swatch = nullptr;
    d->picker = nullptr;
    d->clear = nullptr;
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    if (isExpanded()) {
        auto* picker = new QPushButton(QStringLiteral("Empty"));
        picker->setProperty("styleClass", QStringLiteral("parameterField"));
        picker->setStyleSheet(QStringLiteral("qproperty-iconSize: 58px;"));
        picker->setMinimumHeight(60);
        picker->setMaximumHeight(60);
        auto* clear = new QPushButton(QIcon(createPixmapIcon("krel.core.parameter.library_item.clear", QSize(24, 24))),
                                      QString());
        clear->setProperty("styleClass", QStringLiteral("parameterField"));
        clear->setMaximumWidth(30);
        clear->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        layout->setSpacing(2);
        layout->addWidget(picker);
        layout->addWidget(clear);
        connect(picker, &QPushButton::clicked, this, &RasterParameterView::pickerButtonPressed);
        connect(clear, &QPushButton::clicked, this, &RasterParameterView::clearButtonPressed);
        d->picker = picker;
        d->clear = clear;
    } else {
        auto* swatch = new RasterSwatch(Raster());
        if (!(d->flags & 0x2))
            swatch->setMinimumHeight(50);
        layout->addWidget(swatch);
        // Connected before the first fill below, which is why valueDidUpdate has to block the
        // swatch's signals.
        connect(swatch, &RasterSwatch::rasterChanged, this, &RasterParameterView::picked);
        d->swatch = swatch;
    }
    setLayout(layout);
    valueDidUpdate(value());
    metadataDidUpdate();
}

void RasterParameterView::valueDidUpdate(const QVariant& value)
{
    const Raster raster = RasterEditor::rasterOf(value);
    if (isExpanded()) {
        if (d->picker && d->clear) {
            // With no raster there is no thumbnail and nothing to clear, so the clear button is
            // hidden. A raster 640 wide and 480 high is labelled "(640 x 480)".
            if (raster.isNull()) {
                d->picker->setText(QStringLiteral("Empty"));
                d->picker->setIcon(QIcon());
                d->clear->hide();
            } else {
                d->picker->setIcon(QIcon(QPixmap::fromImage(raster.toQImage())));
                d->picker->setText(QStringLiteral("(%1 x %2)").arg(raster.width()).arg(raster.height()));
                d->clear->show();
            }
        }
    } else if (d->swatch) {
        // The earlier blocking state is put back instead of plain false, so a block set by a
        // caller stays in force.
        const bool blocked = d->swatch->blockSignals(true);
        d->swatch->setRaster(raster);
        d->swatch->blockSignals(blocked);
    }
    // Emitted on every refresh, including the one at the end of each layoutView, and not only when
    // the raster differs.
    emit valueChanged();
}

void RasterParameterView::metadataDidUpdate()
{
    // The cast gives both branches one pointer type. The result is null if the current form's
    // widget is gone.
    QWidget* main = isExpanded() ? static_cast<QWidget*>(d->picker.data()) : d->swatch.data();
    if (main)
        main->setEnabled(!isReadOnly() && !isLocked());
}

void RasterParameterView::pickerButtonPressed()
{
    // The dialog is not run modally: show returns at once and the dialog deletes itself when
    // closed. If this view is destroyed first, Qt drops the connection and a later raster goes
    // nowhere.
    auto* dialog = new RasterInputDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    // Connecting after show is early enough, since the user's input is handled only after control
    // returns to the event loop.
    connect(dialog, &RasterInputDialog::rasterCreated, this, &RasterParameterView::picked);
}

void RasterParameterView::picked(const Raster& raster)
{
    setValue(QVariant::fromValue(raster));
}

void RasterParameterView::clearButtonPressed()
{
    setValue(QVariant::fromValue(Raster()));
}

} // namespace krel
