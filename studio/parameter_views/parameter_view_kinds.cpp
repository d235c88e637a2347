#include "studio/parameter_views/parameter_view_kinds.h"

#include "studio/parameter_views/double_parameter_view.h"
#include "studio/parameter_views/parameter_layout_state_saver.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/parameter_factory.h"
#include "studio/plugins/plugin_factory.h"

namespace krel {

void registerParameterViewKinds(PluginFactory& registry, KindStage stage)
{
    // After the plug-ins: the application's factory is installed by then.
    if (stage == KindStage::AfterPlugins) {
        ParameterFactory::current()->registerParameterView(
            DataDecimal, [](AbstractParameterModel* model, Parameter* parameter, int flags) -> ParameterView* {
                auto* decimal = dynamic_cast<DoubleParameter*>(parameter);
                return decimal ? new DoubleParameterView(model, decimal, flags, 0) : nullptr;
            });
    }
    if (stage == KindStage::AfterPlugins)
        registry.registerPluginProject(ParameterLayoutStateSaver::PluginId,
                                       [] { return new ParameterLayoutStateSaver(); });
}

} // namespace krel
