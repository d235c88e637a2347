#pragma once
// The view of a material parameter: the fill, the stroke style and the
// stroke fill of a material, each in its own sub-editor. An edit replaces
// only the part it touched; every other part keeps the stored value.
//
// Undo: the sub-editors bracket each change with beginEditing and
// endEditing; everything written inside one bracket is one undo step (the
// base's gesture bracket). A write outside any bracket is a step of its own.
//
// Threading: GUI thread only.

#include "kernel/paint/material.h"
#include "studio/parameter_views/parameter_view.h"
#include "studio/parameters/value_parameter.h"

#include <memory>

namespace krel {

class MaterialFillWidget;
class StrokeEditor;

class MaterialParameterView : public ParameterView
{
    Q_OBJECT
public:
    MaterialParameterView(AbstractParameterModel* model, MaterialParameter* parameter, int flags,
                          QWidget* parent = nullptr);
    ~MaterialParameterView() override;

    void metadataDidUpdate() override;
    void valueDidUpdate(const QVariant& value) override;

    MaterialFillWidget* fillWidget() const;
    MaterialFillWidget* strokeFillWidget() const;
    StrokeEditor* strokeEditor() const;

    // A variant's material, else the default material.
    static Material materialOf(const QVariant& value);

public slots:
    void autoCloseChanged(bool on);
    void fillColorUpdated(const krel::Color& color);
    void fillGradientUpdated(const krel::Gradient& gradient);
    void fillTypeUpdated(krel::FillType type);
    void fillPatternUpdated(const krel::Pattern& pattern);
    void strokeColorUpdated(const krel::Color& color);
    void strokeGradientUpdated(const krel::Gradient& gradient);
    void strokeTypeUpdated(krel::FillType type);
    void strokePatternUpdated(const krel::Pattern& pattern);
    void strokeUpdated(const krel::Stroke& stroke);
    void editBegan();
    void editEnded();

private:
    template <class Change>
    void change(Change&& apply);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
