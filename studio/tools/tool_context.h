#pragma once
// What a tool modifier reads of one viewport event.
//
// Scaffolding (least version): only the fields today's modifiers read, the
// pointer position in scene coordinates and the hit record; the viewport
// controller, press position, travel, keys and buttons come with the tools
// framework.

#include "kernel/geometry/primitives.h"

namespace krel {

class NodeCache;

struct ToolContext
{
    // What the event hit; its first member is the cache of the layer hit.
    struct SceneInfo
    {
        NodeCache* cache = nullptr;
    };

    point_d position {0.0, 0.0};
    SceneInfo sceneInfo;
};

} // namespace krel
