/*
 * Supplies the defaults a plug-in inherits and passes its node and tool records on to the
 * installed registry.
 */
#include "studio/plugins/iplugin.h"

#include "studio/core/help_manager.h"
#include "studio/plugins/plugin_factory.h"

namespace krel {

namespace {

// Installed when the library loads: the help manager reads a plug-in's
// help table in the plug-in's folder.
const bool pluginFolderInstalled = [] {
    HelpManager::installPluginFolder([](IPlugin* plugin) { return plugin->folderPath(); });
    return true;
}();

} // namespace

IPlugin::~IPlugin() = default;

QVersionNumber IPlugin::minimumHostVersion()
{
    // The lowest release number, so a plug-in that doesn't override this sets no lower bound.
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
    // Stamping a copy leaves the caller's record alone and replaces any pluginId it already
    // carried. With no registry installed, the record goes nowhere.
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
