#pragma once
// The value editor of a raster user parameter: a raster swatch; a raster
// picked through it is written through the parameter's model.
//
// Threading: GUI thread only.

#include "kernel/raster/raster.h"
#include "studio/parameter_views/base_parameter_editor.h"
#include "studio/parameters/value_parameter.h"

namespace krel {

class RasterSwatch;

class RasterEditor : public BaseParameterEditor
{
    Q_OBJECT
public:
    RasterEditor(AbstractParameterModel* model, RasterParameter* parameter);
    ~RasterEditor() override;

    RasterSwatch* swatch() const { return m_swatch; }

    // A variant's raster, converted when it holds another type, else the
    // empty raster.
    static Raster rasterOf(const QVariant& value);

public slots:
    // Writes the swatch's own raster, whatever the signal carried.
    void setValue(const krel::Raster& raster);

private:
    RasterParameter* m_parameter = nullptr;
    RasterSwatch* m_swatch = nullptr;
};

} // namespace krel
