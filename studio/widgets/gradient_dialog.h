#pragma once
// A dialog window around a gradient editor. It reports every intermediate
// gradient through `selectionChanged`; cancelling (the button, Escape or
// the window's close) reports the gradient it was opened with.
//
// Threading: GUI thread only.

#include "kernel/paint/gradient.h"
#include "studio/widgets/dialog_window.h"

namespace krel {

class GradientEditor;

class GradientDialog : public DialogWindow
{
    Q_OBJECT
public:
    explicit GradientDialog(const Gradient& gradient, QWidget* parent = nullptr);
    ~GradientDialog() override;

    GradientEditor* editor() const { return m_editor; }

public slots:
    void dialogCancelled();
    void resizeContent();

signals:
    void selectionChanged(const krel::Gradient& gradient);

private:
    GradientEditor* m_editor = nullptr;
    const Gradient m_opening;
};

} // namespace krel
