#pragma once
// The view of a colour parameter: a swatch in the row that opens the colour
// selector, and, expanded, an embedded colour selector. Every switch
// rebuilds the widget from the model's current value.
//
// Undo: the writes of one gesture are one undo step: a swatch's selector
// session (`beganEditing` to `finishedEditing`) or a drag in the embedded
// selector (`beginEditing` to `endEditing`) runs inside the base's gesture
// bracket; a change outside either is a step of its own. The selector's
// wheel reports the pressed colour before its beginEditing, so the gesture
// opens at the press on the wheel itself. While a drag in
// the embedded selector lasts, model echoes do not reset the selector.
//
// Threading: GUI thread only.

#include "kernel/raster/color.h"
#include "studio/parameter_views/parameter_view.h"

#include <memory>

namespace krel {

class ColorParameter;
class ColorSelectorWidget;
class ColorWheelSwatch;

class ColorParameterView : public ParameterView
{
    Q_OBJECT
public:
    // The selector parts of the expanded row: sliders, field choice, menu
    // button and eye dropper.
    static constexpr int ExpandedSelectorParts = 45;

    ColorParameterView(AbstractParameterModel* model, ColorParameter* parameter, int flags,
                       unsigned int channel = 0, QWidget* parent = nullptr);
    ~ColorParameterView() override;

    void layoutView() override;
    void metadataDidUpdate() override;
    void valueDidUpdate(const QVariant& value) override;

    // The widget of the current state; the other is null.
    ColorSelectorWidget* selector() const;
    ColorWheelSwatch* swatch() const;

    // A variant's colour, converted when it holds another type, else the
    // default colour.
    static Color colorOf(const QVariant& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void viewUpdated(const krel::Color& color);
    void beganEditingSlot();
    void finishedEditingSlot();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
