/*
 * Offers a target size in two spin boxes, limited by the source raster, and makes the scaled copy
 * only on acceptance.
 */
#include "studio/widgets/raster_prep_dialog.h"

#include "kernel/raster/raster.h"
#include "studio/widgets/krel_spin_box.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace krel {

RasterPrepDialog::RasterPrepDialog(Raster* raster, QWidget* parent) : DialogWindow(parent), m_source(raster)
{
    // At least 1, so the range stays valid for a null or empty raster. A 640 by 480 raster gives
    // ranges of 1 to 640 and 1 to 480.
    const int width = raster ? std::max(1, int(raster->width())) : 1;
    const int height = raster ? std::max(1, int(raster->height())) : 1;
    auto* form = new QFormLayout;
    auto* row = new QHBoxLayout;
    m_width = new KrelSpinBox(this);
    // The range comes first, since a spin box cuts a new value to its current range.
    m_width->setRange(1, width);
    m_width->setValue(width);
    m_height = new KrelSpinBox(this);
    m_height->setRange(1, height);
    m_height->setValue(height);
    row->addWidget(m_width);
    row->addWidget(new QLabel(QStringLiteral(" X "), this));
    row->addWidget(m_height);
    form->addRow(QStringLiteral("Dimensions"), row);
    setContentLayout(form);
    setMinimumSize(400, 200);
}

QSpinBox* RasterPrepDialog::widthBox() const
{
    return m_width;
}

QSpinBox* RasterPrepDialog::heightBox() const
{
    return m_height;
}

void RasterPrepDialog::acceptDialog()
{
    if (m_source)
        m_result = m_source->scaledToFit(size_i(m_width->value(), m_height->value()));
    // Deletion waits for the event loop, so `raster()` can still be read until then; the result is
    // not freed with the dialog.
    deleteLater();
}

void RasterPrepDialog::rejectDialog()
{
    deleteLater();
}

} // namespace krel
