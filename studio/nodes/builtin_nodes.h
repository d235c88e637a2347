#pragma once
// The node kinds the framework registers itself: graph inputs and outputs,
// instances, the vector-to-raster conversion, point transforms, the
// material setter, the static and empty sources and the raster mask
// generator. Point transforms, the material setter and the sources have
// files of their own, included here.
//
// The vector-to-raster conversion and the raster mask generator have
// files of their own, included here.
//
// Scaffolding: instances are constructed with their type id and attribute
// bits so the registry can make them; parameters, ports, evaluation and
// records come with that kind proper.

#include "studio/nodes/graph_inputs_node.h"
#include "studio/nodes/graph_outputs_node.h"
#include "studio/nodes/raster_mask_generator_node.h"
#include "studio/nodes/scene_node.h"
#include "studio/nodes/set_material_node.h"
#include "studio/nodes/source_nodes.h"
#include "studio/nodes/transform_points_node.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/nodes/virudi_to_raster_node.h"

namespace krel {

class InstanceNode : public SceneNode
{
public:
    static const QByteArray IdType;
    InstanceNode();
};

} // namespace krel
