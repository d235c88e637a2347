/*
 * Hands the plugin factory the function objects that build, fill and delete node menus and that
 * make its fallback panel, so the factory reaches these GUI classes through callbacks.
 */
#include "studio/gui/gui_kinds.h"

#include "studio/gui/create_node_menu.h"
#include "studio/gui/default_panel.h"
#include "studio/plugins/plugin_factory.h"

namespace krel {

void registerGuiKinds(PluginFactory& registry, KindStage stage)
{
    // Other stages leave the registry as it is; the menus and the fallback panel are set at this
    // one.
    if (stage != KindStage::BeforePlugins)
        return;
    PluginFactory::NodeMenus menus;
    menus.make = [](const QByteArray& category) { return new CreateNodeMenu(QString(), category); };
    menus.addEntry = [](CreateNodeMenu* menu, const QByteArray& id, const QVector<QByteArray>& categories) {
        menu->addNode(id, categories);
    };
    menus.addNode = [](CreateNodeMenu* menu, const NodeInformation& info) { menu->addNode(info); };
    menus.destroy = [](CreateNodeMenu* menu) { delete menu; };
    registry.setNodeMenus(std::move(menus));
    registry.setFallbackPanel([](const QByteArray& id) { return new DefaultPanel(id); });
}

} // namespace krel
