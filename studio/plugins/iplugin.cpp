#include "studio/plugins/iplugin.h"

#include "studio/plugins/plugin_factory.h"

namespace krel {

IPlugin::~IPlugin() = default;

QVersionNumber IPlugin::minimumHostVersion()
{
    return QVersionNumber(0, 0, 0);
}

QHash<QString, QString> IPlugin::licenses() const
{
    return {};
}

QVariant IPlugin::credits()
{
    return {};
}

void IPlugin::registerNode(const NodeInformation& info)
{
    NodeInformation record = info;
    record.pluginId = id().toLatin1();
    if (PluginFactory* registry = PluginFactory::installed())
        registry->registerPluginNode(record);
}

void IPlugin::registerTool(const ToolInformation& info)
{
    ToolInformation record = info;
    record.pluginId = id().toLatin1();
    if (PluginFactory* registry = PluginFactory::installed())
        registry->registerPluginTool(record);
}

} // namespace krel
