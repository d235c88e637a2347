/*
 * Builds a form of name, tool tip and port mode, read from the model once at construction, and
 * writes each field back to the model under the parameter's id. The fields are filled before their
 * signals are connected, so opening the editor writes nothing. Name and tool tip are written as
 * soon as their editing finishes, the port mode by a two-second timer. Rows from addLayout and
 * addWidget land below the form, in the order they are added.
 */
#include "studio/parameter_views/base_parameter_editor.h"

#include "studio/core/core.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/parameter.h"
#include "studio/widgets/krel_line_edit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace krel {

struct BaseParameterEditor::Impl
{
    QVBoxLayout* body = nullptr;
    QComboBox* ports = nullptr;
    KrelLineEdit* name = nullptr;
    KrelLineEdit* tooltip = nullptr;
    AbstractParameterModel* model = nullptr;
    Parameter* parameter = nullptr;

    // Without a model or a parameter this gives an invalid QVariant, which the constructor turns
    // into empty texts and port index 0, "No Ports".
    QVariant data(Parameter::ParameterRole role) const
    {
        return model && parameter ? model->parameterData(parameter->id(), role) : QVariant();
    }
};

BaseParameterEditor::BaseParameterEditor(AbstractParameterModel* model, Parameter* parameter)
    : QWidget(nullptr), d(std::make_unique<Impl>())
{
    d->model = model;
    d->parameter = parameter;
    setProperty("styleClass", QStringLiteral("base-parameter-editor"));

    d->body = new QVBoxLayout();
    d->body->setContentsMargins(0, 0, 0, 0);
    d->body->setSpacing(10);

    auto* form = new QFormLayout();
    form->setSpacing(2);
    form->setHorizontalSpacing(4);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    d->name = new KrelLineEdit(nullptr);
    d->name->setText(d->data(Parameter::NameRole).toString());
    d->name->setProperty("styleClass", QStringLiteral("parameterField"));
    d->tooltip = new KrelLineEdit(nullptr);
    d->tooltip->setText(d->data(Parameter::TooltipRole).toString());
    d->tooltip->setProperty("styleClass", QStringLiteral("parameterField"));
    d->ports = new QComboBox(nullptr);
    d->ports->addItems({QStringLiteral("No Ports"), QStringLiteral("Input"), QStringLiteral("Output"),
                        QStringLiteral("Input & Output")});
    // The position of an item is the stored port mode: 2 selects "Output" here, and portComboSet
    // writes the chosen index back unchanged. Reordering the items would change the meaning of
    // stored modes.
    d->ports->setCurrentIndex(d->data(Parameter::PortModeRole).toInt());
    d->ports->setProperty("styleClass", QStringLiteral("parameterField"));

    form->addRow(QStringLiteral("Name"), d->name);
    form->addRow(QStringLiteral("Tooltip"), d->tooltip);
    form->addRow(QStringLiteral("Ports"), d->ports);
    d->body->addLayout(form);
    // The fields were made without a parent; installing the layout makes them children of this
    // editor, which then deletes them.
    setLayout(d->body);

    // QComboBox emits activated only for a choice by the user, so setting the index from code
    // starts no write.
    connect(d->ports, QOverload<int>::of(&QComboBox::activated), this, &BaseParameterEditor::portComboSet);
    connect(d->tooltip, &QLineEdit::editingFinished, this, &BaseParameterEditor::tooltipEdited);
    connect(d->name, &QLineEdit::editingFinished, this, &BaseParameterEditor::nameEdited);
}

// findChildren searches recursively, so the fields that derived editors appended are silenced
// along with the three built here.
BaseParameterEditor::~BaseParameterEditor()
{
    // A field that has the focus finishes editing while QWidget deletes it,
    // after this editor has already gone: its signals must not reach us.
    for (QWidget* child : findChildren<QWidget*>())
        child->blockSignals(true);
}

void BaseParameterEditor::addLayout(QLayout* layout)
{
    d->body->addLayout(layout);
}

void BaseParameterEditor::addWidget(QWidget* widget)
{
    d->body->addWidget(widget);
}

AbstractParameterModel* BaseParameterEditor::model() const
{
    return d->model;
}

Parameter* BaseParameterEditor::parameter() const
{
    return d->parameter;
}

QComboBox* BaseParameterEditor::portsCombo() const
{
    return d->ports;
}

KrelLineEdit* BaseParameterEditor::nameEdit() const
{
    return d->name;
}

KrelLineEdit* BaseParameterEditor::tooltipEdit() const
{
    return d->tooltip;
}

// The state is set before the button is returned, so a caller that then connects to toggled gets
// no signal for the initial value.
QPushButton* BaseParameterEditor::createLimitButton(QWidget* parent, bool on)
{
    auto* button = new QPushButton(createIcon("krel.core.parameter.bool", QSize(24, 24)), QString(), parent);
    button->setProperty("styleClass", QStringLiteral("parameterField"));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    button->setMinimumWidth(50);
    button->setCheckable(true);
    button->setChecked(on);
    return button;
}

// Each choice starts a timer of its own that carries its index. A second choice within the two
// seconds does not cancel the first: both are written.
void BaseParameterEditor::portComboSet(int index)
{
    // The editor is the timer's context: an editor closed before the write
    // is due takes the write with it.
    QTimer::singleShot(2000, Qt::CoarseTimer, this, [this, index] {
        if (d->model && d->parameter)
            d->model->setParameterData(d->parameter->id(), Parameter::PortModeRole, index);
    });
}

void BaseParameterEditor::tooltipEdited()
{
    if (d->model && d->parameter)
        d->model->setParameterData(d->parameter->id(), Parameter::TooltipRole, d->tooltip->text());
}

void BaseParameterEditor::nameEdited()
{
    if (d->model && d->parameter)
        d->model->setParameterData(d->parameter->id(), Parameter::NameRole, d->name->text());
}

} // namespace krel
