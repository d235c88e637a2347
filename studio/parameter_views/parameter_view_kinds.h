#pragma once
// The parameter views' built-in kinds: the project plug-in that keeps the
// parameter layouts' state.

#include "studio/plugins/kind_stage.h"

namespace krel {

class PluginFactory;

void registerParameterViewKinds(PluginFactory& registry, KindStage stage);

} // namespace krel
