#pragma once
// The commands folder's part of the registry: the command a node kind
// without a command factory of its own gets, and the command made for an
// unknown id.

#include "studio/plugins/kind_stage.h"

namespace krel {

class PluginFactory;

void registerCommandKinds(PluginFactory& registry, KindStage stage);

} // namespace krel
