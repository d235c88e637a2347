#pragma once
// The view of a point parameter. Compact, one row with both numbers and a
// link toggle; expanded, an "X: " and a "Y: " field of their own. Values
// show in the display unit and are stored in the base unit. A typed value
// is one undo step; a drag is one undo step and one preview-quality
// evaluation, each step going on from the last.
//
// Threading: GUI thread only.

#include "kernel/geometry/primitives.h"
#include "studio/parameter_views/parameter_view.h"

#include <memory>

namespace krel {

class ParameterDoubleSpinBox;
class PointDEdit;
class PointDParameter;

class PointDParameterView : public ParameterView
{
    Q_OBJECT
public:
    PointDParameterView(AbstractParameterModel* model, PointDParameter* parameter, int flags,
                        QWidget* parent = nullptr);
    ~PointDParameterView() override;

    Unit unit() const;
    // Null in the layout that does not have them.
    ParameterDoubleSpinBox* xField() const;
    ParameterDoubleSpinBox* yField() const;
    PointDEdit* pointEdit() const;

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
    void xSpinnerChanged(double delta);
    void xViewUpdated();
    void ySpinnerChanged(double delta);
    void yViewUpdated();
    void linkToggled(bool linked);

private:
    void shiftBy(const point_d& delta);
    void typedChannel(int channel, double shown);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
