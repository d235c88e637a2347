#include "studio/core/process_raster_plugin.h"

#include "studio/graph/parameter.h"

namespace krel {

struct ProcessRasterPlugin::Impl {
    QHash<unsigned int, Parameter*> parameters;
    QByteArray id;
    bool enabled = true;
};

ProcessRasterPlugin::ProcessRasterPlugin(const QByteArray& id) : d(std::make_unique<Impl>())
{
    d->id = id;
}

ProcessRasterPlugin::~ProcessRasterPlugin()
{
    qDeleteAll(d->parameters);
}

QByteArray ProcessRasterPlugin::id() const
{
    return d->id;
}

bool ProcessRasterPlugin::isEnabled() const
{
    return d->enabled;
}

void ProcessRasterPlugin::setIsEnabled(bool enabled)
{
    d->enabled = enabled;
}

void ProcessRasterPlugin::addParameter(Parameter* parameter)
{
    if (!parameter)
        return;
    parameter->setModel(this);
    Parameter* previous = d->parameters.value(parameter->id(), nullptr);
    d->parameters.insert(parameter->id(), parameter);
    if (previous && previous != parameter)
        delete previous;
}

Parameter* ProcessRasterPlugin::parameter(const unsigned int& id) const
{
    return d->parameters.value(id, nullptr);
}

QVariant ProcessRasterPlugin::parameterValue(const unsigned int& id) const
{
    Parameter* held = parameter(id);
    return held ? held->value() : QVariant();
}

bool ProcessRasterPlugin::setParameterValue(const unsigned int& id, const QVariant& value)
{
    Parameter* held = parameter(id);
    if (!held)
        return false;
    held->setValue(value);
    QVariant current = held->value();
    dispatchEvent(6, held, &current);
    return true;
}

QVariant ProcessRasterPlugin::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    switch (int(role)) {
    case 0:
        return parameterValue(id);
    case 6:
        return false;
    case 8:
        return 2;
    default:
        return AbstractParameterModel::parameterData(id, role);
    }
}

void ProcessRasterPlugin::setParameterData(const unsigned int& id, Parameter::ParameterRole role,
                                           const QVariant& value)
{
    if (int(role) == 0) {
        setParameterValue(id, value);
        return;
    }
    AbstractParameterModel::setParameterData(id, role, value);
    unsigned int changedId = id;
    int changedRole = int(role);
    dispatchEvent(32, &changedId, &changedRole);
}

QHash<unsigned int, QVariant> ProcessRasterPlugin::parameterValues() const
{
    QHash<unsigned int, QVariant> values;
    for (auto it = d->parameters.constBegin(); it != d->parameters.constEnd(); ++it)
        values.insert(it.key(), parameterValue(it.key()));
    return values;
}

} // namespace krel
