#pragma once
// The nodes folder's built-in kinds: graphic scenes, the mask generator,
// node library items, and the framework's own node kinds with their menu
// entries and commands.

#include "studio/plugins/kind_stage.h"

namespace krel {

class PluginFactory;

void registerNodeKinds(PluginFactory& registry, KindStage stage);

} // namespace krel
