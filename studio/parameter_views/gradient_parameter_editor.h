#pragma once
// The value editor of a gradient user parameter: a gradient editor whose
// every change is stored straight into the parameter (no model event; a
// locked parameter keeps its value).
//
// Threading: GUI thread only.

#include "kernel/paint/gradient.h"
#include "studio/parameter_views/base_parameter_editor.h"
#include "studio/parameters/value_parameter.h"

namespace krel {

class GradientEditor;

class GradientParameterEditor : public BaseParameterEditor
{
    Q_OBJECT
public:
    GradientParameterEditor(AbstractParameterModel* model, GradientParameter* parameter);
    ~GradientParameterEditor() override;

    GradientEditor* editor() const { return m_editor; }

    // A variant's gradient, converted when it holds another type, else the
    // default gradient.
    static Gradient gradientOf(const QVariant& value);

public slots:
    void gradientUpdated(const krel::Gradient& gradient);

private:
    GradientParameter* m_parameter = nullptr;
    GradientEditor* m_editor = nullptr;
};

} // namespace krel
