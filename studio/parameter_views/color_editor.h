#pragma once
// The definition editor of a colour user parameter: one "Value" row with a
// swatch whose every change is stored straight into the parameter (no model
// write, event or undo step).
//
// Threading: GUI thread only.

#include "kernel/raster/color.h"
#include "studio/parameter_views/base_parameter_editor.h"

namespace krel {

class ColorParameter;
class ColorWheelSwatch;

class ColorEditor : public BaseParameterEditor
{
    Q_OBJECT
public:
    ColorEditor(AbstractParameterModel* model, ColorParameter* parameter);
    ~ColorEditor() override;

    ColorWheelSwatch* swatch() const { return m_swatch; }

public slots:
    void setValue(const krel::Color& color);

private:
    ColorParameter* m_parameter = nullptr;
    ColorWheelSwatch* m_swatch = nullptr;
};

} // namespace krel
