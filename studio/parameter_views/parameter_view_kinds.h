#pragma once
// The parameter views' built-in kinds: the views and editors of the
// built-in parameter kinds in every parameter factory, and the project
// plug-in that keeps the parameter layouts' state.

#include "studio/plugins/kind_stage.h"

namespace krel {

class ParameterFactory;
class PluginFactory;

void registerParameterViewKinds(PluginFactory& registry, KindStage stage);
// The view and editor makers of the built-in kinds, in the order of their
// types; every parameter factory runs it after its parameter makers.
void registerBuiltInParameterViews(ParameterFactory& factory);

} // namespace krel
