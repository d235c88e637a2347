#pragma once
// The view of a size parameter (width, height). Collapsed, one point edit
// labelled W and H with the parameter's link toggle; expanded, a Width and
// a Height field, each dragged or typed into. A drag starts from the shown
// numbers and writes both channels at every step.
//
// Threading: GUI thread only.

#include "kernel/geometry/primitives.h"
#include "studio/parameter_views/geometric_parameter_view.h"

#include <memory>

namespace krel {

class SizeDParameter;

class SizeDParameterView : public GeometricParameterView
{
    Q_OBJECT
public:
    SizeDParameterView(AbstractParameterModel* model, SizeDParameter* parameter, int flags,
                       QWidget* parent = nullptr);
    ~SizeDParameterView() override;

    // Null in the layout that does not have them.
    ParameterDoubleSpinBox* widthField() const;
    ParameterDoubleSpinBox* heightField() const;
    PointDEdit* sizeEdit() const;

    void layoutView() override;
    void metadataDidUpdate() override;
    void valueDidUpdate(const QVariant& value) override;

public slots:
    void spinnerBegan();
    void spinnerChanged(krel::point_d delta);
    void spinnerEnded();
    // A press that ended without movement: nothing was dragged.
    void spinnerCancelled();
    void spinnerUpdated();
    void xSpinnerChanged(double value);
    void xViewUpdated();
    void ySpinnerChanged(double value);
    void yViewUpdated();
    void linkToggled(bool value);

private:
    void typed(ParameterDoubleSpinBox* field, int index);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
