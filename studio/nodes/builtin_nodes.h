#pragma once
// The node kinds the framework registers itself: graph inputs and outputs,
// instances, the vector-to-raster conversion, point transforms, the
// material setter, the static and empty sources and the raster mask
// generator. Point transforms, the material setter and the sources have
// files of their own, included here.
//
// Instances have files of their own, included here.
//
// Scaffolding: the vector-to-raster conversion and the raster mask
// generator are constructed with their type ids and attribute bits so
// the registry can make them; parameters, ports, evaluation and records
// come with those kinds proper.

#include "studio/nodes/graph_inputs_node.h"
#include "studio/nodes/graph_outputs_node.h"
#include "studio/nodes/instance_node.h"
#include "studio/nodes/scene_node.h"
#include "studio/nodes/set_material_node.h"
#include "studio/nodes/source_nodes.h"
#include "studio/nodes/transform_points_node.h"
#include "studio/nodes/vector_node_bases.h"

namespace krel {

class VirudiToRasterNode : public SceneNode
{
public:
    static const QByteArray IdType;
    VirudiToRasterNode();
};

class RasterMaskGeneratorNode : public SceneNode
{
public:
    static const QByteArray IdType;
    // Adds the raster bit to the given attributes.
    RasterMaskGeneratorNode(const QByteArray& type, int attributes);
};

} // namespace krel
