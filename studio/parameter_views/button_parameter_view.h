#pragma once
// The view of a button parameter, whose value counts the presses: each
// click adds one. A press is an action, not an edit, so it leaves no undo
// step.
//
// Threading: GUI thread only.

#include "studio/parameter_views/parameter_view.h"

#include <memory>

class QPushButton;

namespace krel {

class ButtonParameter;

class ButtonParameterView : public ParameterView
{
    Q_OBJECT
public:
    ButtonParameterView(AbstractParameterModel* model, ButtonParameter* parameter, int flags,
                        QWidget* parent = nullptr);
    ~ButtonParameterView() override;

    QPushButton* button() const;

    void metadataDidUpdate() override;

public slots:
    void viewUpdated();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
