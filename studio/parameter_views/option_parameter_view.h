#pragma once
// The view of an option parameter: a drop-down of the translated option
// labels, or a row of exclusive buttons when a label names an icon. A
// choice is one undo step.
//
// Threading: GUI thread only.

#include "studio/parameter_views/parameter_view.h"

#include <memory>

class QComboBox;

namespace krel {

class ButtonGroup;
class OptionParameter;

// True when the option label, as Latin-1, names an icon of the
// application's set (such options are drawn with it).
bool optionLabelIsIcon(const QString& label);

class OptionParameterView : public ParameterView
{
    Q_OBJECT
public:
    OptionParameterView(AbstractParameterModel* model, OptionParameter* parameter, int flags, unsigned int channel,
                        QWidget* parent = nullptr);
    ~OptionParameterView() override;

    // Exactly one of the two is not null.
    ButtonGroup* buttonGroup() const;
    QComboBox* comboBox() const;

    void metadataDidUpdate() override;
    void valueDidUpdate(const QVariant& value) override;

public slots:
    void currentIndexChanged(int index);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
