#pragma once
// The node kinds the framework registers itself: graph inputs and outputs,
// instances, the vector-to-raster conversion, point transforms, the
// material setter, the static and empty sources and the raster mask
// generator.
//
// Scaffolding: each kind is constructed with its type id and attribute bits
// so the registry can make it; parameters, ports, evaluation and records
// come with the built-in node kinds proper.

#include "studio/nodes/graph_inputs_node.h"
#include "studio/nodes/graph_outputs_node.h"
#include "studio/nodes/scene_node.h"
#include "studio/nodes/vector_node_bases.h"

namespace krel {

class InstanceNode : public SceneNode
{
public:
    static const QByteArray IdType;
    InstanceNode();
};

class VirudiToRasterNode : public SceneNode
{
public:
    static const QByteArray IdType;
    VirudiToRasterNode();
};

class TransformPointsNode : public MaskedVirudiModifierNode
{
public:
    static const QByteArray IdType;
    TransformPointsNode();
};

class SetMaterialNode : public MaskedVirudiModifierNode
{
public:
    static const QByteArray IdType;
    SetMaterialNode();
};

class StaticRasterNode : public SceneNode
{
public:
    static const QByteArray IdType;
    StaticRasterNode();
};

class StaticVirudiNode : public GraphicGeneratorNode
{
public:
    static const QByteArray IdType;
    StaticVirudiNode();
};

class EmptyRasterNode : public SceneNode
{
public:
    static const QByteArray IdType;
    EmptyRasterNode();
};

class EmptyVirudiNode : public GraphicGeneratorNode
{
public:
    static const QByteArray IdType;
    EmptyVirudiNode();
};

class RasterMaskGeneratorNode : public SceneNode
{
public:
    static const QByteArray IdType;
    // Adds the raster bit to the given attributes.
    RasterMaskGeneratorNode(const QByteArray& type, int attributes);
};

} // namespace krel
