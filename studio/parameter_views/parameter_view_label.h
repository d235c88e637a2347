#pragma once
// The name cell in front of a parameter row: the parameter's name
// right-aligned against the view, its tool tip, and a disclosure arrow that
// opens a multi-channel view into its channels. Name, tool tip and enabled
// state are read once, when the label is made.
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
    // An empty text shows the model's name for the parameter. The tag is
    // kept for the owner and not read.
    ParameterViewLabel(AbstractParameterModel* model, const unsigned int& id, const QString& text, int tag,
                       QWidget* parent = nullptr);
    ~ParameterViewLabel() override;

    // The view the arrow opens (not owned); the arrow shows only for a view
    // that can open.
    void setParameterView(ParameterView* view);

public slots:
    void expansionToggled(bool open);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
