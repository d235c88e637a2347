#pragma once
// The view of one channel of a decimal parameter: a parameter number field
// the user drags sideways or types into. A drag is one undo step and one
// evaluation preview, with one write of the model per mouse movement; the
// value is shown in the parameter's display unit and stored in the base
// unit of its group.
//
// Threading: GUI thread only.

#include "studio/parameter_views/parameter_view.h"
#include "studio/parameters/unit_manager.h"

#include <memory>

namespace krel {

class DoubleParameter;
class ParameterDoubleSpinBox;

class DoubleParameterView : public ParameterView
{
    Q_OBJECT
public:
    DoubleParameterView(AbstractParameterModel* model, DoubleParameter* parameter, int flags,
                        unsigned int channel, QWidget* parent = nullptr);
    ~DoubleParameterView() override;

    // The unit the value is shown in: the parameter's own, else the open
    // scene's or project's unit for the parameter's unit group, else none.
    Unit unit() const;
    ParameterDoubleSpinBox* field() const;

    void metadataDidUpdate() override;
    void valueDidUpdate(const QVariant& value) override;

public slots:
    void spinnerBegan();
    void spinnerEnded();
    void spinnerCancelled();
    void spinnerChanged(double value);
    void viewUpdated();

private:
    int dpi() const;

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
