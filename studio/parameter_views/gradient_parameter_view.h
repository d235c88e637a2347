#pragma once
// The view of a gradient parameter: a swatch in the row that opens the
// gradient dialog, and, expanded, a full gradient editor. Every switch
// rebuilds the widget from the model's current value.
//
// Undo: the writes of one gesture are one undo step: a swatch's dialog
// session (`beganEditing` to `finishedEditing`) or an editor edit
// (`beginEditing` to `endEditing`) runs inside the base's gesture bracket;
// a change outside either is a step of its own.
//
// Threading: GUI thread only.

#include "kernel/paint/gradient.h"
#include "studio/parameter_views/parameter_view.h"
#include "studio/parameters/value_parameter.h"

#include <memory>

namespace krel {

class GradientEditor;
class GradientSwatch;

class GradientParameterView : public ParameterView
{
    Q_OBJECT
public:
    GradientParameterView(AbstractParameterModel* model, GradientParameter* parameter, int flags,
                          QWidget* parent = nullptr);
    ~GradientParameterView() override;

    bool isExpandable() const override;
    void layoutView() override;
    void metadataDidUpdate() override;
    void valueDidUpdate(const QVariant& value) override;

    // The widget of the current state; the other is null.
    GradientEditor* editor() const;
    GradientSwatch* swatch() const;

public slots:
    void gradientUpdated(const krel::Gradient& gradient);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
