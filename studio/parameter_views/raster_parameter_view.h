#pragma once
// The view of a raster parameter. Collapsed, a raster swatch that opens the
// raster input dialog; expanded, a tall picker button showing a thumbnail
// and the raster's size (or "Empty"), with a clear button. Every write is
// the whole new raster, one undo step each.
//
// Threading: GUI thread only.

#include "kernel/raster/raster.h"
#include "studio/parameter_views/parameter_view.h"
#include "studio/parameters/value_parameter.h"

#include <memory>

class QPushButton;

namespace krel {

class RasterSwatch;

class RasterParameterView : public ParameterView
{
    Q_OBJECT
public:
    // View flag bit 0x2 keeps the collapsed swatch at its own minimum
    // height.
    RasterParameterView(AbstractParameterModel* model, RasterParameter* parameter, int flags,
                        QWidget* parent = nullptr);
    ~RasterParameterView() override;

    void layoutView() override;
    void metadataDidUpdate() override;
    void valueDidUpdate(const QVariant& value) override;

    // The widgets of the current form; those of the other form are null.
    RasterSwatch* swatch() const;
    QPushButton* pickerButton() const;
    QPushButton* clearButton() const;

public slots:
    bool isExpandable() const override;
    void clearButtonPressed();
    void pickerButtonPressed();
    void picked(const krel::Raster& raster);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
