#include "studio/parameter_views/parameter_view_kinds.h"

#include "studio/parameter_views/parameter_layout_state_saver.h"
#include "studio/plugins/plugin_factory.h"

namespace krel {

void registerParameterViewKinds(PluginFactory& registry, KindStage stage)
{
    if (stage == KindStage::AfterPlugins)
        registry.registerPluginProject(ParameterLayoutStateSaver::PluginId,
                                       [] { return new ParameterLayoutStateSaver(); });
}

} // namespace krel
