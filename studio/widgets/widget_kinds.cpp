/*
 * Registers a creator for the palette library item, in the stage before plugins and in no other.
 */
#include "studio/widgets/widget_kinds.h"

#include "studio/plugins/plugin_factory.h"
#include "studio/widgets/palette_item.h"

namespace krel {

void registerWidgetKinds(PluginFactory& registry, KindStage stage)
{
    if (stage == KindStage::BeforePlugins)
        registry.registerPluginLibraryItem(PaletteItem::TypeId, [] { return new PaletteItem(); });
}

} // namespace krel
