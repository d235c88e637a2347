#pragma once
// The name cell in front of a parameter row: the parameter's name with its
// tool tip, and a disclosure arrow that expands a multi-channel view into
// its channels.
//
// Scaffolding: the name, tool tip, enabled state, arrow and expansion
// toggle; the full row label comes with the parameter layout.
//
// Threading: GUI thread only.

#include <QString>
#include <QWidget>

#include <memory>

namespace krel {

class AbstractParameterModel;
class ParameterView;

class ParameterViewLabel : public QWidget
{
    Q_OBJECT
public:
    // An empty text shows the model's name of the parameter.
    ParameterViewLabel(AbstractParameterModel* model, const unsigned int& id, const QString& text, int tag,
                       QWidget* parent = nullptr);
    ~ParameterViewLabel() override;

    void setParameterView(ParameterView* view);

public slots:
    void expansionToggled(bool open);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
