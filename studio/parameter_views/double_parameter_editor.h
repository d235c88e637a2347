#pragma once
// The limits form of a decimal parameter: switches and fields for its
// minimum and maximum and whether each is inclusive. The form is the
// layout only; it neither reads nor writes the parameter.
//
// Threading: GUI thread only.

#include <QWidget>

class QCheckBox;
class QFormLayout;

namespace krel {

class DoubleParameter;
class KrelDoubleSpinBox;

class DoubleParameterEditor : public QWidget
{
    Q_OBJECT
public:
    explicit DoubleParameterEditor(DoubleParameter* parameter, QWidget* parent = nullptr);
    ~DoubleParameterEditor() override;

    QFormLayout* formLayout() const { return m_form; }
    DoubleParameter* parameter() const { return m_parameter; }

private:
    DoubleParameter* m_parameter = nullptr;
    QFormLayout* m_form = nullptr;
    KrelDoubleSpinBox* m_minimum = nullptr;
    KrelDoubleSpinBox* m_maximum = nullptr;
    QCheckBox* m_hasMinimum = nullptr;
    QCheckBox* m_minimumInclusive = nullptr;
    QCheckBox* m_hasMaximum = nullptr;
    QCheckBox* m_maximumInclusive = nullptr;
};

} // namespace krel
