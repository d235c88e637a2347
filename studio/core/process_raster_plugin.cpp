/*
 * Stores the id and the enabled flag behind a private struct and answers the parameter interface
 * as an empty model.
 */
#include "studio/core/process_raster_plugin.h"


namespace krel {

struct ProcessRasterPlugin::Impl {
    QByteArray id;
    bool enabled = true;
};

ProcessRasterPlugin::ProcessRasterPlugin(const QByteArray& id) : d(std::make_unique<Impl>())
{
    d->id = id;
}

// Defaulted here, where Impl is complete, as unique_ptr requires.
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

Parameter* ProcessRasterPlugin::parameter(const unsigned int& id) const
{
    Q_UNUSED(id)
    return nullptr;
}

QVariant ProcessRasterPlugin::parameterValue(const unsigned int& id) const
{
    Q_UNUSED(id)
    return QVariant();
}

// False tells the caller that nothing was stored; likewise, lookups give null or an invalid
// QVariant for any id.
bool ProcessRasterPlugin::setParameterValue(const unsigned int& id, const QVariant& value)
{
    Q_UNUSED(id)
    Q_UNUSED(value)
    return false;
}

QHash<unsigned int, QVariant> ProcessRasterPlugin::parameterValues() const
{
    return {};
}

} // namespace krel
