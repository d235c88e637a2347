#include "studio/parameter_views/parameter_view_kinds.h"

#include "studio/parameter_views/curve_parameter_view.h"
#include "studio/parameter_views/double_parameter_view.h"
#include "studio/parameter_views/parameter_layout_state_saver.h"
#include "studio/parameters/curve_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/parameter_factory.h"
#include "studio/plugins/plugin_factory.h"

namespace krel {

namespace {

// A maker casts to its own kind; a parameter of another kind gets no view.
template <class View, class Kind>
ParameterFactory::ViewMaker viewWithExtra()
{
    return [](AbstractParameterModel* model, Parameter* parameter, int flags) -> ParameterView* {
        auto* kind = dynamic_cast<Kind*>(parameter);
        return kind && model ? new View(model, kind, flags, 0) : nullptr;
    };
}

// Installed when the library loads, so that every factory (the
// application's, and those of tools and tests) knows the built-in views.
const bool builtInParameterViewsInstalled = [] {
    ParameterFactory::installBuiltInMakers(&registerBuiltInParameterViews);
    return true;
}();

} // namespace

void registerBuiltInParameterViews(ParameterFactory& factory)
{
    // Views in the order of types 3, 4, 13, 18, 5, 6, 8, 7, 16, 15, 9, 10,
    // 11, 17, 21, 22, 19, 20, 12, 1, 25, 14, 28, 29; each view adds its
    // maker at its place as it is written.
    factory.registerParameterView(DataCurve, viewWithExtra<CurveParameterView, CurveParameter>());
    factory.registerParameterView(DataDecimal, viewWithExtra<DoubleParameterView, DoubleParameter>());
    // Editors in the order of types 5, 10, 7, 13, 1, 19, 18, 17.
}

void registerParameterViewKinds(PluginFactory& registry, KindStage stage)
{
    // At start-up, before the plug-ins: every project finds the saver.
    if (stage == KindStage::BeforePlugins)
        registry.registerPluginProject(ParameterLayoutStateSaver::PluginIdType,
                                       [] { return new ParameterLayoutStateSaver(); });
}

} // namespace krel
