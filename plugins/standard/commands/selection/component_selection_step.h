#pragma once
// One step of growing or shrinking the component selection, shared by the
// grow and shrink commands, and the walk over the selected vector nodes'
// component selections that it and the select-all commands make.
//
// GUI thread only.

#include "kernel/geometry/component.h"
#include "studio/commands/command.h"

#include <functional>

namespace krel {
class Graph;
class Graphic;
class GraphicMask;
class Node;
class SelectionManager;
class SelectionSet;
} // namespace krel

namespace krel::standard {

// The graphic a render node's cache holds; null before its first
// evaluation (the cache hands out a blank placeholder until then).
Graphic* cachedRenderGraphic(Node* render);

// For every selected node of `graph` whose render node draws a graphic:
// its stored component selection of `mode`, changed by `change` (given the
// render node), goes into `set`.
void changeSelectedMasks(Graph* graph, SelectionManager* selection, Component mode, SelectionSet& set,
                         const std::function<void(GraphicMask& mask, Node* render)>& change);

// Rebuilds the point or span selection of the selected vector nodes one
// span wider (`grow`) or narrower, from the stored masks and the graphics
// their caches hold now; in any other selection mode the selection stays
// as it is. Always Acted.
Command::Result stepComponentSelection(const CommandContext& context, bool grow);

} // namespace krel::standard
