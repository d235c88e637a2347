#pragma once
// The definition editor of a point parameter: name, tool tip and ports,
// then the shared minimum and maximum of both channels and the two values.
// Every change of a box is written at once to the parameter.
//
// Threading: GUI thread only.

#include "studio/parameter_views/base_parameter_editor.h"

#include <memory>

namespace krel {

class KrelDoubleSpinBox;
class PointDParameter;

class PointDEditor : public BaseParameterEditor
{
    Q_OBJECT
public:
    PointDEditor(AbstractParameterModel* model, PointDParameter* parameter);
    ~PointDEditor() override;

    KrelDoubleSpinBox* minimumBox() const;
    KrelDoubleSpinBox* maximumBox() const;
    KrelDoubleSpinBox* xBox() const;
    KrelDoubleSpinBox* yBox() const;

public slots:
    void setMin(double value);
    void setMax(double value);
    void setXValue(double value);
    void setYValue(double value);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
