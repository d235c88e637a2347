#pragma once
// Node kinds include the scene-node base from here; the class itself lives
// with the node model, since a layer is a scene node.

#include "studio/graph/scene_node.h"
