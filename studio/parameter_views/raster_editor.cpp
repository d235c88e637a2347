/*
 * Shows a raster parameter's value in a swatch and writes the swatch's raster back through a
 * model. The swatch is filled before its signal is connected, so opening the editor changes
 * nothing.
 */
#include "studio/parameter_views/raster_editor.h"

#include "studio/parameters/abstract_parameter_model.h"
#include "studio/widgets/raster_swatch.h"

#include <QFormLayout>

namespace krel {

Raster RasterEditor::rasterOf(const QVariant& value)
{
    const int type = qMetaTypeId<Raster>();
    if (value.userType() == type)
        return value.value<Raster>();
    // Converted in a copy, because QVariant::convert changes the variant it is called on.
    QVariant converted = value;
    if (converted.canConvert(type) && converted.convert(type))
        return converted.value<Raster>();
    return Raster();
}

RasterEditor::RasterEditor(AbstractParameterModel* model, RasterParameter* parameter)
    : BaseParameterEditor(model, parameter), m_parameter(parameter)
{
    auto* form = new QFormLayout();
    m_swatch = new RasterSwatch(Raster());
    m_swatch->setRaster(rasterOf(parameter ? parameter->value() : QVariant()));
    form->addRow(QStringLiteral("Value"), m_swatch);
    addLayout(form);
    connect(m_swatch, &RasterSwatch::rasterChanged, this, &RasterEditor::setValue);
}

RasterEditor::~RasterEditor() = default;

void RasterEditor::setValue(const Raster& raster)
{
    Q_UNUSED(raster)
    if (!m_parameter)
        return;
    // The parameter's own model comes first and the editor's model is the fallback. With neither,
    // nothing is written.
    AbstractParameterModel* target = m_parameter->model() ? m_parameter->model() : model();
    if (target)
        target->setParameterValue(m_parameter->id(), QVariant::fromValue(m_swatch->raster()));
}

} // namespace krel
