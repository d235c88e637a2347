/*
 * Keeps a plug-in's options in a table keyed by id and tells the owner's listeners when one
 * changes. Writes to the value role go through the owner's virtual setParameterValue, which may
 * lead back to setValue here; other roles use the base model's own storage and announce themselves
 * separately.
 */
#include "studio/plugins/plugin_parameters.h"

#include "studio/parameters/event_code.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/parameter_sheet_builder.h"


namespace krel {

PluginParameters::~PluginParameters()
{
    qDeleteAll(m_parameters);
}

void PluginParameters::add(Parameter* parameter)
{
    if (!parameter)
        return;
    parameter->setModel(m_owner);
    // A new id yields a null slot, so the delete does nothing; adding the same pointer again must
    // not delete it.
    Parameter*& slot = m_parameters[parameter->id()];
    if (slot != parameter)
        delete slot;
    slot = parameter;
}

QVariant PluginParameters::value(unsigned int id) const
{
    const Parameter* p = find(id);
    return p ? p->value() : QVariant();
}

bool PluginParameters::setValue(unsigned int id, const QVariant& value)
{
    Parameter* p = find(id);
    if (!p)
        return false;
    p->setValue(value);
    // Read back so listeners get what the parameter now holds. The event carries a pointer to this
    // local, valid only during the dispatch.
    QVariant now = p->value();
    m_owner->dispatchEvent(ParameterValueChanged, p, &now);
    return true;
}

QVariant PluginParameters::data(unsigned int id, Parameter::ParameterRole role) const
{
    switch (role) {
    case Parameter::ValueRole: return value(id);
    case Parameter::AnimatableRole: return false;
    case Parameter::ViewFlagsRole: return 2;
    // The qualified call skips virtual dispatch; a plain one would come back here through the
    // plug-in's override and recurse without end.
    default: return m_owner->AbstractParameterModel::parameterData(id, role);
    }
}

void PluginParameters::setData(unsigned int id, Parameter::ParameterRole role, const QVariant& value)
{
    if (role == Parameter::ValueRole) {
        m_owner->setParameterValue(id, value);
        return;
    }
    m_owner->AbstractParameterModel::setParameterData(id, role, value);
    unsigned int changedId = id;
    int changedRole = role;
    m_owner->dispatchEvent(ParameterDataChanged, &changedId, &changedRole);
}

QHash<unsigned int, QVariant> PluginParameters::values() const
{
    QHash<unsigned int, QVariant> out;
    // Asks the owner rather than the table, so a plug-in that overrides parameterValue has its
    // answer in the snapshot.
    for (auto it = m_parameters.cbegin(); it != m_parameters.cend(); ++it)
        out.insert(it.key(), m_owner->parameterValue(it.key()));
    return out;
}

void buildOptionsInterface(QWidget* widget, const std::function<void(ParameterLayout*)>& fill)
{
    if (ParameterSheetBuilder* sheets = ParameterSheetBuilder::installed())
        sheets->buildPanel(widget, fill);
}

} // namespace krel
