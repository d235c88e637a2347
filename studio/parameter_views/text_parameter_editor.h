#pragma once
// The value editor of a text user parameter: an optional length limit and
// the text. Switching the limit or changing it rebuilds the form a moment
// later, so that the control that sent the change outlives its handler.
// The limit changes only the maximum length; the text is written through
// the parameter's model when its field finishes editing.
//
// Threading: GUI thread only.

#include "studio/parameter_views/base_parameter_editor.h"

class QFormLayout;

namespace krel {

class KrelLineEdit;
class KrelSpinBox;
class StringParameter;

class TextParameterEditor : public BaseParameterEditor
{
    Q_OBJECT
public:
    TextParameterEditor(AbstractParameterModel* model, StringParameter* parameter);
    ~TextParameterEditor() override;

    void relayout();

    QPushButton* limitButton() const { return m_limitButton; }
    KrelSpinBox* maxLengthField() const { return m_maxLength; }
    KrelLineEdit* textField() const { return m_text; }
    QFormLayout* formLayout() const { return m_form; }

public slots:
    void toggleLimit(bool value);
    void setLimit();
    void setValue();

private:
    StringParameter* m_parameter = nullptr;
    QPushButton* m_limitButton = nullptr;
    KrelSpinBox* m_maxLength = nullptr;
    KrelLineEdit* m_text = nullptr;
    QFormLayout* m_form = nullptr;
    QWidget* m_formHolder = nullptr;
    QWidget* m_holder = nullptr;
};

} // namespace krel
