#pragma once
// The definition editor of a decimal parameter: name, tool tip and ports,
// then optional limits, the value and the display unit. A limit switched
// on or off rebuilds the form a moment later.
//
// Threading: GUI thread only.

#include "studio/parameter_views/base_parameter_editor.h"

#include <memory>

class QComboBox;
class QFormLayout;
class QPushButton;

namespace krel {

class DoubleParameter;
class KrelDoubleSpinBox;

class DoubleEditor : public BaseParameterEditor
{
    Q_OBJECT
public:
    DoubleEditor(AbstractParameterModel* model, DoubleParameter* parameter);
    ~DoubleEditor() override;

    // Rebuilds the rows from the parameter's current settings.
    void relayout();
    // Clamps the value box into the minimum and maximum boxes.
    void testLimits();

    QFormLayout* formLayout() const;
    QPushButton* hasMinimumButton() const;
    QPushButton* hasMaximumButton() const;
    KrelDoubleSpinBox* minimumBox() const;
    KrelDoubleSpinBox* maximumBox() const;
    KrelDoubleSpinBox* valueBox() const;
    QComboBox* unitCombo() const;

public slots:
    void setMin();
    void setMax();
    void setValue();
    void toggleMin(bool on);
    void toggleMax(bool on);
    void unitChanged(int index);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
