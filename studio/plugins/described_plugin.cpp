/*
 * Answers a plug-in's identity queries from the record moved in at construction; that record is
 * const, so the answers stay the same for the object's lifetime.
 */
#include "studio/plugins/described_plugin.h"

#include <utility>

namespace krel {

DescribedPlugin::DescribedPlugin(PluginIdentity identity) : m_identity(std::move(identity)) {}

QVersionNumber DescribedPlugin::version()
{
    return m_identity.version;
}

QVersionNumber DescribedPlugin::minimumHostVersion()
{
    return m_identity.minimumHostVersion;
}

QString DescribedPlugin::name()
{
    return m_identity.name;
}

QString DescribedPlugin::description()
{
    return m_identity.description;
}

QString DescribedPlugin::id()
{
    return m_identity.id;
}

} // namespace krel
