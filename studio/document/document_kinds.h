#pragma once
// The document folder's built-in kinds: raster scenes, layers and the
// library item kinds of folders, external rasters, graphics and values.

#include "studio/plugins/kind_stage.h"

namespace krel {

class PluginFactory;

void registerDocumentKinds(PluginFactory& registry, KindStage stage);

} // namespace krel
