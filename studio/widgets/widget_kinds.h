#pragma once
// The widgets folder's built-in kinds: the palette library item.

#include "studio/plugins/kind_stage.h"

namespace krel {

class PluginFactory;

void registerWidgetKinds(PluginFactory& registry, KindStage stage);

} // namespace krel
