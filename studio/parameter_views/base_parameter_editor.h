#pragma once
// The base of the editors of a parameter's definition (what it is rather
// than its value): its name, tool tip and port exposure in a form, with a
// body below that derived editors append their own rows to. Every editor
// writes its changes itself.
//
// Threading: GUI thread only.

#include <QWidget>

#include <memory>

class QComboBox;
class QLayout;
class QPushButton;
class QVBoxLayout;

namespace krel {

class AbstractParameterModel;
class KrelLineEdit;
class Parameter;

class BaseParameterEditor : public QWidget
{
    Q_OBJECT
public:
    BaseParameterEditor(AbstractParameterModel* model, Parameter* parameter);
    ~BaseParameterEditor() override;

    void addLayout(QLayout* layout);
    void addWidget(QWidget* widget);

    AbstractParameterModel* model() const;
    Parameter* parameter() const;
    QComboBox* portsCombo() const;
    KrelLineEdit* nameEdit() const;
    KrelLineEdit* tooltipEdit() const;

public slots:
    // The port choice is written a moment later, so that the model's
    // rebuild of the node's ports does not run inside the pop-up's click.
    void portComboSet(int index);
    void tooltipEdited();
    void nameEdited();

protected:
    // The switch of an optional limit in the number editors: the bool
    // icon, no text, checkable.
    static QPushButton* createLimitButton(QWidget* parent, bool on);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
