#pragma once
// The viewport folder's built-in kinds: the overlay made for an unknown id
// and the project plug-in that keeps the viewport's state.

#include "studio/plugins/kind_stage.h"

namespace krel {

class PluginFactory;

void registerViewportKinds(PluginFactory& registry, KindStage stage);

} // namespace krel
