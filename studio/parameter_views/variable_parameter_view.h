#pragma once
// The view of a variable parameter: a button with the chosen variable's
// name that opens a menu of the matching variables of the graphic at the
// node's input, "Clear", and a "Create" sub-menu of the variable-generator
// kinds (which appends a generator making a variable of the asked name),
// and a small button that clears the name.
//
// Threading: GUI thread only.

#include "studio/parameter_views/parameter_view.h"

#include <QByteArray>

#include <memory>

class QMenu;
class QPushButton;

namespace krel {

class VariableParameter;

class VariableParameterView : public ParameterView
{
    Q_OBJECT
public:
    VariableParameterView(AbstractParameterModel* model, VariableParameter* parameter, int flags,
                          QWidget* parent = nullptr);
    ~VariableParameterView() override;

    QPushButton* nameButton() const;
    QPushButton* clearButton() const;
    // The menu openMenu runs, built afresh; the caller owns it.
    QMenu* buildMenu();

    void metadataDidUpdate() override;
    void valueDidUpdate(const QVariant& value) override;

public slots:
    void openMenu();
    void clearVariable();
    void addVariableGenerator(const QByteArray& type);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
