#pragma once
// The value editor of a curve user parameter: a curve editor whose every
// change is stored straight into the parameter (no model event; a locked
// parameter keeps its value).
//
// Threading: GUI thread only.

#include "studio/parameter_views/base_parameter_editor.h"
#include "studio/widgets/curve_editor.h"

namespace krel {

class CurveParameter;

class CurveParameterEditor : public BaseParameterEditor
{
    Q_OBJECT
public:
    CurveParameterEditor(AbstractParameterModel* model, CurveParameter* parameter);
    ~CurveParameterEditor() override;

    CurveEditor* editor() const { return m_editor; }

public slots:
    void splineUpdated(UniqueId index);

private:
    CurveParameter* m_parameter = nullptr;
    CurveEditor* m_editor = nullptr;
};

} // namespace krel
