#pragma once
// The definition editor of a whole-number parameter: name, tool tip and
// ports, then optional limits and the value. A limit switched on or off
// rebuilds the form a moment later.
//
// Threading: GUI thread only.

#include "studio/parameter_views/base_parameter_editor.h"

#include <memory>

class QFormLayout;
class QPushButton;

namespace krel {

class IntegerParameter;
class KrelSpinBox;

class IntegerEditor : public BaseParameterEditor
{
    Q_OBJECT
public:
    IntegerEditor(AbstractParameterModel* model, IntegerParameter* parameter);
    ~IntegerEditor() override;

    void relayout();
    void testLimits();

    QFormLayout* formLayout() const;
    QPushButton* hasMinimumButton() const;
    QPushButton* hasMaximumButton() const;
    KrelSpinBox* minimumBox() const;
    KrelSpinBox* maximumBox() const;
    KrelSpinBox* valueBox() const;

public slots:
    void setMin();
    void setMax();
    void setValue();
    void toggleMin(bool on);
    void toggleMax(bool on);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
