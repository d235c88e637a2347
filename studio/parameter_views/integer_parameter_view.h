#pragma once
// The view of a whole-number parameter: a number field typed into or
// dragged sideways, showing the value in its display unit. A typed value is
// one undo step; a drag is one undo step and one preview-quality
// evaluation, each step going on from the last.
//
// Threading: GUI thread only.

#include "studio/parameter_views/parameter_view.h"

#include <memory>

namespace krel {

class IntegerParameter;
class ParameterSpinBox;

class IntegerParameterView : public ParameterView
{
    Q_OBJECT
public:
    IntegerParameterView(AbstractParameterModel* model, IntegerParameter* parameter, int flags,
                         unsigned int channel, QWidget* parent = nullptr);
    ~IntegerParameterView() override;

    Unit unit() const;
    ParameterSpinBox* field() const;

    void metadataDidUpdate() override;
    void valueDidUpdate(const QVariant& value) override;

public slots:
    void viewUpdated();
    void spinnerBegan();
    void spinnerEnded();
    void spinnerChanged(int delta);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
