#pragma once
// The colour selector with every part shown, in a dialog window. Every edit
// is reported through `selectionChanged`; a cancel reports the colour the
// dialog was opened with once more, an accept changes nothing further.
//
// Threading: GUI thread only.

#include "kernel/raster/color.h"
#include "studio/widgets/dialog_window.h"

namespace krel {

class ColorSelectorWidget;

class ColorSelectorDialog : public DialogWindow
{
    Q_OBJECT
public:
    ColorSelectorDialog(const Color& color, QWidget* parent = nullptr);
    ~ColorSelectorDialog() override;

    ColorSelectorWidget* selector() const { return m_selector; }
    Color startingColor() const { return m_start; }

public slots:
    void dialogCancelled();

signals:
    void selectionChanged(krel::Color color);

private:
    ColorSelectorWidget* m_selector = nullptr;
    Color m_start;
};

} // namespace krel
