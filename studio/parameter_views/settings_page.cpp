/*
 * Keeps parameters in a hash by id and shows them as form rows, with the page itself as the model
 * behind them. Lookups, row building and writes all go through that one hash, so a parameter has
 * to be added before its row. A write that the parameter accepts is followed by a
 * ParameterValueChanged event.
 */
#include "studio/parameter_views/settings_page.h"

#include "studio/core/qdrawing_utils.h"
#include "studio/parameter_views/parameter_view.h"
#include "studio/parameters/event_code.h"

#include <QFormLayout>
#include <QHash>

#include <vector>

namespace krel {

struct SettingsPage::Impl
{
    // Plain pointers, for adopted and merely added parameters alike; only the adopted list owns
    // anything.
    QHash<unsigned int, Parameter*> parameters;
    QFormLayout* layout = nullptr;
    // Deleted after the destructor has cleared the rows.
    std::vector<std::unique_ptr<Parameter>> adopted;
};

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent), d(new Impl)
{
    d->layout = new QFormLayout();
    d->layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    setLayout(d->layout);
}

SettingsPage::~SettingsPage()
{
    // The views go before the model part announces its deletion.
    QDrawingUtils::clearLayout(d->layout);
}

void SettingsPage::addParameter(Parameter* parameter)
{
    if (!parameter)
        return;
    d->parameters.insert(parameter->id(), parameter);
    parameter->setModel(this);
}

void SettingsPage::adoptParameters(std::initializer_list<Parameter*> parameters)
{
    for (Parameter* parameter : parameters) {
        // Ownership is taken first. A null entry becomes an empty unique_ptr, and addParameter
        // skips it.
        d->adopted.emplace_back(parameter);
        addParameter(parameter);
    }
}

void SettingsPage::removeParameter(Parameter* parameter)
{
    // Only the lookup entry goes, found by id. An adopted parameter stays alive until the page is
    // destroyed, and a row already built stays in the form.
    if (parameter)
        d->parameters.remove(parameter->id());
}

void SettingsPage::addParameterRow(const unsigned int& id)
{
    if (!d->parameters.contains(id))
        return;
    const QString name = parameterData(id, Parameter::NameRole).toString();
    // A kind without a view leaves the row with its name only.
    d->layout->addRow(name, createParameterView(id, SheetTarget, nullptr, 0));
}

void SettingsPage::layoutParameters() {}

Parameter* SettingsPage::parameter(const unsigned int& id) const
{
    return d->parameters.value(id, nullptr);
}

QVariant SettingsPage::parameterValue(const unsigned int& id) const
{
    Parameter* p = parameter(id);
    return p ? p->value() : QVariant();
}

QVariant SettingsPage::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    return AbstractParameterModel::parameterData(id, role);
}

bool SettingsPage::setParameterValue(const unsigned int& id, const QVariant& value)
{
    Parameter* p = parameter(id);
    if (!p || !p->setValue(value))
        return false;
    // Read back after the write, so that listeners get what the parameter now holds and not the
    // argument.
    QVariant stored = p->value();
    dispatchEvent(ParameterValueChanged, p, &stored);
    return true;
}

} // namespace krel
