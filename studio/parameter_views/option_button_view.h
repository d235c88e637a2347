#pragma once
// A row of checkable buttons for an option parameter, one per option, for
// plug-ins and custom layouts (the factory makes the drop-down view). A
// click is one undo step.
//
// Threading: GUI thread only.

#include "studio/parameter_views/parameter_view.h"

#include <memory>
#include <vector>

class QPushButton;

namespace krel {

class OptionParameter;

class OptionButtonView : public ParameterView
{
    Q_OBJECT
public:
    OptionButtonView(AbstractParameterModel* model, OptionParameter* parameter, int flags, unsigned int channel,
                     QWidget* parent = nullptr);
    ~OptionButtonView() override;

    const std::vector<QPushButton*>& buttons() const;

    void metadataDidUpdate() override;
    // An index outside the buttons leaves every button unchecked.
    void valueDidUpdate(const QVariant& value) override;

public slots:
    void buttonClicked(QPushButton* button);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
