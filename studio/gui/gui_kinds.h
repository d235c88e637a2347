#pragma once
// The GUI's part of the registry: the menus of node kinds and the panel
// made for an unknown id.

#include "studio/plugins/kind_stage.h"

namespace krel {

class PluginFactory;

void registerGuiKinds(PluginFactory& registry, KindStage stage);

} // namespace krel
