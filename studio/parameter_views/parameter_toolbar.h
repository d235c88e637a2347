#pragma once
// The tool options bar: tools fill it with the compact views of their
// parameters, each with its name in front unless the view stands alone.
//
// Threading: GUI thread only.

#include <QToolBar>

namespace krel {

class AbstractParameterModel;

class ParameterToolbar : public QToolBar
{
    Q_OBJECT
public:
    explicit ParameterToolbar(QWidget* parent = nullptr);

    // The view of the model's parameter in tool-bar form, its name label
    // (not for buttons, nor for views flagged to stand alone) and a 6-pixel
    // gap; nothing at all when the model makes no view.
    void addParameter(AbstractParameterModel* model, const unsigned int& id);
    // A fixed gap of `width` pixels; below 0 a stretch.
    void addSpacer(int width);
    // Deletes everything on the bar.
    void clearParameters();
};

} // namespace krel
