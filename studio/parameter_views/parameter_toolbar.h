#pragma once
// The tool options bar: a row of parameter views of the active tool.
//
// Scaffolding (least version): the views are made by the parameter
// factory and put in a row after their name label; spacing, grouping and
// saved state come with the parameter views.
//
// Threading: GUI thread only.

#include <QWidget>

class QHBoxLayout;

namespace krel {

class AbstractParameterModel;

class ParameterToolbar : public QWidget
{
    Q_OBJECT
public:
    explicit ParameterToolbar(QWidget* parent = nullptr);
    ~ParameterToolbar() override;

    // The view of the model's parameter, preceded by a label with its name
    // unless it is a button or asks for no label (view flags 1).
    void addParameter(AbstractParameterModel* model, const unsigned int& id);
    void addSpacer(int width);

private:
    QHBoxLayout* m_layout;
};

} // namespace krel
