#pragma once
// The node kinds the graph builder's tests build with: a vector scene node
// and a raster modifier, registered once beside the converter and the mask
// generator that the builder puts in by itself.

#include "tests/studio/undo/node_records_support.h"
#include "tests/support/node_kinds.h"

#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"
#include "studio/nodes/raster_mask_generator_node.h"
#include "studio/nodes/raster_modifier_node.h"
#include "studio/nodes/virudi_to_raster_node.h"
#include "studio/plugins/plugin_factory.h"

#include <functional>
#include <memory>

namespace krel::test::graph_builder_kinds {

inline const QByteArray VectorKind = QByteArrayLiteral("krel.test.builder.vector");
inline const QByteArray ModifierKind = QByteArrayLiteral("krel.test.builder.modifier");

// A vector scene node: input 0, output 1.
class VectorNode : public SceneNode
{
public:
    VectorNode() : SceneNode(VectorKind, 0)
    {
        addDataPort(new Port(nullptr, DataGraphic, 0, QStringLiteral("In"), InputDirection));
        addDataPort(new Port(nullptr, DataGraphic, 1, QStringLiteral("Out"), OutputDirection));
    }
};

class ModifierNode : public RasterModifierNode
{
public:
    ModifierNode() : RasterModifierNode(ModifierKind, 0, StraightAlpha, MaskBlend) {}
};

// Registers each kind once per process, leaving kinds another test
// registered first as they are.
inline void registerBuilderKinds()
{
    registerNodeRecordKinds();
    static bool done = false;
    if (done)
        return;
    done = true;
    auto add = [](const QByteArray& id, std::function<Node*()> make) {
        if (std::unique_ptr<Node>(PluginFactory::current()->createNode(id, false)))
            return;
        registerNodeKind(id, std::move(make));
    };
    add(VectorKind, [] { return new VectorNode; });
    add(ModifierKind, [] { return new ModifierNode; });
    add(VirudiToRasterNode::IdType, [] { return new VirudiToRasterNode; });
    add(RasterMaskGeneratorNode::IdType,
        [] { return new RasterMaskGeneratorNode(RasterMaskGeneratorNode::IdType, 0); });
}

} // namespace krel::test::graph_builder_kinds
