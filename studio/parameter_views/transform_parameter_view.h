#pragma once
// The view of a layer transform (tx, ty, sx, sy, rot, px, py). Collapsed,
// a translate edit, a pivot edit, a rotation field and a scale edit in
// percent; expanded, the translation alone as an X and a Y field. Typed
// values replace their component's channels in the current value; a drag
// moves one component of the value taken at the press and writes it whole.
// Translation and pivot show and take numbers in the display unit.
//
// Threading: GUI thread only.

#include "kernel/geometry/primitives.h"
#include "studio/parameter_views/geometric_parameter_view.h"

#include <memory>

namespace krel {

class TransformParameter;

class TransformParameterView : public GeometricParameterView
{
    Q_OBJECT
public:
    TransformParameterView(AbstractParameterModel* model, TransformParameter* parameter, int flags,
                           QWidget* parent = nullptr);
    ~TransformParameterView() override;

    // Null in the layout that does not have them.
    ParameterDoubleSpinBox* xField() const;
    ParameterDoubleSpinBox* yField() const;
    PointDEdit* translateEdit() const;
    PointDEdit* pivotEdit() const;
    PointDEdit* scaleEdit() const;
    ParameterDoubleSpinBox* rotationField() const;

    void layoutView() override;
    void metadataDidUpdate() override;
    void valueDidUpdate(const QVariant& value) override;

public slots:
    void spinnerBegan();
    void spinnerEnded();
    // A press that ended without movement: nothing was dragged.
    void spinnerCancelled();
    void positionChanged(krel::point_d delta);
    void scaleChanged(krel::point_d delta);
    void pivotChanged(krel::point_d delta);
    void positionUpdated();
    void scaleUpdated();
    void pivotUpdated();
    void rotateSpinnerChanged(double value);
    void rotateViewUpdated();
    void xSpinnerChanged(double value);
    void xViewUpdated();
    void ySpinnerChanged(double value);
    void yViewUpdated();

private:
    void shifted(const point_d& delta, int component);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
