#pragma once
// The "Dimensions" dialog that scales a raster down: a width and a height
// no larger than the raster's. Accepting stores the scaled copy, which the
// caller then owns; the dialog deletes itself when accepted or rejected.
//
// Threading: GUI thread only.

#include "studio/widgets/dialog_window.h"

class QSpinBox;

namespace krel {

class KrelSpinBox;
class Raster;

class RasterPrepDialog : public DialogWindow
{
    Q_OBJECT
public:
    // The raster stays the caller's and must outlive the dialog.
    RasterPrepDialog(Raster* raster, QWidget* parent = nullptr);

    // The scaled raster; null until accepted. The caller owns it.
    Raster* raster() const { return m_result; }
    QSpinBox* widthBox() const;
    QSpinBox* heightBox() const;

protected:
    void acceptDialog() override;
    void rejectDialog() override;

private:
    Raster* m_source = nullptr;
    Raster* m_result = nullptr;
    KrelSpinBox* m_width = nullptr;
    KrelSpinBox* m_height = nullptr;
};

} // namespace krel
