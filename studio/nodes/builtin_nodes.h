#pragma once
// The node kinds the framework registers itself: graph inputs and outputs,
// instances, the vector-to-raster conversion, point transforms, the
// material setter, the static and empty sources and the raster mask
// generator. Each has files of its own, included here.

#include "studio/nodes/graph_inputs_node.h"
#include "studio/nodes/graph_outputs_node.h"
#include "studio/nodes/instance_node.h"
#include "studio/nodes/raster_mask_generator_node.h"
#include "studio/nodes/scene_node.h"
#include "studio/nodes/set_material_node.h"
#include "studio/nodes/source_nodes.h"
#include "studio/nodes/transform_points_node.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/nodes/virudi_to_raster_node.h"
