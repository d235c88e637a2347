/*
 * Gives a raster process its id, its enabled flag and its options. The parameter calls forward to
 * a PluginParameters table, which holds this object as owner and calls back into it for values and
 * events. buildInterface makes the options sheet and leaves its rows to the layoutParameters
 * override.
 */
#include "studio/plugins/process_raster_plugin.h"

#include "studio/core/core.h"
#include "studio/parameters/parameter_sheet_builder.h"
#include "studio/plugins/plugin_parameters.h"

namespace krel {

struct ProcessRasterPlugin::Impl {
    explicit Impl(AbstractParameterModel* owner) : parameters(owner) {}
    PluginParameters parameters;
    QByteArray id;
    bool enabled = true;
};

// The table receives `this` before construction has finished, which works because its constructor
// only stores the pointer.
ProcessRasterPlugin::ProcessRasterPlugin(const QByteArray& id) : d(std::make_unique<Impl>(this))
{
    d->id = id;
}

// Defaulted here because deleting the unique_ptr needs the complete Impl; the options go with it.
ProcessRasterPlugin::~ProcessRasterPlugin() = default;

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
    d->parameters.add(parameter);
}

Parameter* ProcessRasterPlugin::parameter(const unsigned int& id) const
{
    return d->parameters.find(id);
}

QVariant ProcessRasterPlugin::parameterValue(const unsigned int& id) const
{
    return d->parameters.value(id);
}

bool ProcessRasterPlugin::setParameterValue(const unsigned int& id, const QVariant& value)
{
    return d->parameters.setValue(id, value);
}

QVariant ProcessRasterPlugin::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    return d->parameters.data(id, role);
}

void ProcessRasterPlugin::setParameterData(const unsigned int& id, Parameter::ParameterRole role,
                                           const QVariant& value)
{
    d->parameters.setData(id, role, value);
}

QHash<unsigned int, QVariant> ProcessRasterPlugin::parameterValues() const
{
    return d->parameters.values();
}

void ProcessRasterPlugin::layoutParameters(ParameterViewGroup* group)
{
    Q_UNUSED(group)
}

void ProcessRasterPlugin::buildInterface(QWidget* widget, AbstractParameterModel* model)
{
    // The lambda captures locals by reference, so it must run before buildInterface returns. Rows
    // are laid out before the group joins the sheet.
    buildOptionsInterface(widget, [&](ParameterLayout* sheet) {
        SheetGroup group(model, translateString(id()));
        layoutParameters(group.group());
        group.addTo(sheet);
    });
}

} // namespace krel
