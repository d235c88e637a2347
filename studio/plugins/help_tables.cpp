// The help manager's part that knows plug-ins: a plug-in's help table
// sits in its folder. The help service below knows plug-ins only by name.

#include "studio/core/help_manager.h"
#include "studio/plugins/iplugin.h"

namespace krel {

void HelpManager::pluginAdded(IPlugin* plugin)
{
    if (plugin)
        readHelpTable(plugin->folderPath());
}

} // namespace krel
