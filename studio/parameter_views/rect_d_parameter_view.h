#pragma once
// The view of a rectangle parameter (x, y, width, height). Collapsed, a
// position edit and a size edit, each dragged in two dimensions or typed
// into; expanded, four labelled fields that take typed values only.
//
// Threading: GUI thread only.

#include "kernel/geometry/primitives.h"
#include "studio/parameter_views/geometric_parameter_view.h"

#include <memory>

namespace krel {

class RectDParameter;

class RectDParameterView : public GeometricParameterView
{
    Q_OBJECT
public:
    RectDParameterView(AbstractParameterModel* model, RectDParameter* parameter, int flags,
                       QWidget* parent = nullptr);
    ~RectDParameterView() override;

    // Null in the layout that does not have them; fields 0 to 3 are X, Y,
    // Width and Height.
    ParameterDoubleSpinBox* field(int index) const;
    PointDEdit* positionEdit() const;
    PointDEdit* sizeEdit() const;

    void layoutView() override;
    void metadataDidUpdate() override;
    void valueDidUpdate(const QVariant& value) override;

public slots:
    void uiUpdatedX();
    void uiUpdatedY();
    void uiUpdatedX2();
    void uiUpdatedY2();
    void spinnerBegan();
    void positionSpinnerChanged(krel::point_d delta);
    void sizeSpinnerChanged(krel::point_d delta);
    void spinnerEnded();
    void positionSpinnerUpdated();
    void sizeSpinnerUpdated();

private:
    void typed(int index);
    void shifted(const point_d& delta, int selector);
    void editUpdated(PointDEdit* edit, int first);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
