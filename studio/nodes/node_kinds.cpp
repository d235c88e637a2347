#include "studio/nodes/node_kinds.h"

#include "studio/nodes/builtin_nodes.h"
#include "studio/nodes/set_material_node.h"
#include "studio/nodes/source_nodes.h"
#include "studio/nodes/transform_points_node.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/material_node.h"
#include "studio/nodes/node_library_item.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/document/library.h"

namespace krel {

namespace {

template <class Kind>
NodeInformation builtInKind(const QVector<QByteArray>& categories, qint32 input, qint32 output, qint32 attributes)
{
    NodeInformation info([] { return new Kind(); });
    info.id = Kind::IdType;
    info.categories = categories;
    info.inputType = input;
    info.outputType = output;
    info.attributes = attributes;
    return info;
}

} // namespace

void registerNodeKinds(PluginFactory& registry, KindStage stage)
{
    if (stage == KindStage::BeforePlugins) {
        registry.registerNodeFactory(GraphicScene::TypeName, [] { return new GraphicScene(); });
        registry.registerNodeFactory(RasterMaskGeneratorNode::IdType, [] {
            return new RasterMaskGeneratorNode(RasterMaskGeneratorNode::IdType, 0);
        });
        registry.registerPluginLibraryItem(InternalRasterItem::TypeId, [] { return new InternalRasterItem(); });
        registry.registerPluginLibraryItem(NodeLibraryItem::TypeId,
                                           [] { return new NodeLibraryItem(NodeLibraryItem::TypeId); });
        // Imported files become items of these kinds.
        Library::FileItemMakers makers;
        makers.raster = [](Raster* raster, const QString& name) -> LibraryItem* {
            return new InternalRasterItem(raster, name);
        };
        makers.graphic = [](GraphicScene* scene, const QString& name) -> LibraryItem* {
            return new NodeLibraryItem(scene, NodeLibraryItem::TypeId, name);
        };
        Library::installFileItemMakers(std::move(makers));
        return;
    }
    using C = NodeInformation::NodeCategoryIds;
    registry.registerPluginNode(builtInKind<VirudiToRasterNode>({C::Virudi, C::Modifier}, 2, 1, 1));
    registry.registerPluginNode(builtInKind<TransformPointsNode>({C::Virudi, C::Deformer}, 2, 2, 1));
    registry.registerPluginNode(builtInKind<StaticRasterNode>({}, 0, 1, 0));
    registry.registerPluginNode(builtInKind<StaticVirudiNode>({}, 0, 2, 0));
    registry.registerPluginNode(builtInKind<EmptyRasterNode>({C::Raster, C::Generator}, 0, 1, 1));
    registry.registerPluginNode(builtInKind<EmptyVirudiNode>({C::Virudi, C::Generator}, 0, 2, 1));
    registry.registerPluginNode(builtInKind<SetMaterialNode>({C::Virudi, C::Variable}, 2, 2, 1));
    registry.registerPluginNode(builtInKind<InstanceNode>({C::General}, 26, 26, 1));
    registry.registerPluginNode(builtInKind<GraphInputsNode>({C::General}, 26, 0, 1));
    registry.registerPluginNode(builtInKind<GraphOutputsNode>({C::General}, 0, 26, 1));
    registry.registerPluginNode(builtInKind<MaterialNode>({C::Parameter}, 0, 0, 1));
}

} // namespace krel
