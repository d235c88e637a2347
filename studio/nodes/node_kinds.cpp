/*
 * Enters the built-in node and library item kinds into the plugin registry, in two stages. The
 * first stage registers plain factories and the makers for imported files, then returns; any other
 * stage registers the node kinds that carry category information. One call covers one stage, so a
 * full set needs a call for each.
 */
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

void registerNodeKinds(PluginFactory& registry, KindStage stage)
{
    if (stage == KindStage::BeforePlugins) {
        registry.registerNodeFactory(GraphicScene::TypeName, [] { return new GraphicScene(); });
        registry.registerNodeFactory(RasterMaskGeneratorNode::IdType, [] {
            return new RasterMaskGeneratorNode(RasterMaskGeneratorNode::IdType, 0);
        });
        // These factories make empty items: the raster item has no raster yet and the node item no
        // scratch file. Their content arrives later, through readFromStream() for the first and a
        // lookup by unique id for the second.
        registry.registerPluginLibraryItem(InternalRasterItem::TypeId, [] { return new InternalRasterItem(); });
        registry.registerPluginLibraryItem(NodeLibraryItem::TypeId,
                                           [] { return new NodeLibraryItem(NodeLibraryItem::TypeId); });
        // Imported files become items of these kinds.
        Library::FileItemMakers makers;
        // The new item takes ownership of the raster, so the importer must not delete it.
        makers.raster = [](Raster* raster, const QString& name) -> LibraryItem* {
            return new InternalRasterItem(raster, name);
        };
        // The scene moves into a scratch file owned by the item, and the item takes over the
        // scene's unique id.
        makers.graphic = [](GraphicScene* scene, const QString& name) -> LibraryItem* {
            return new NodeLibraryItem(scene, NodeLibraryItem::TypeId, name);
        };
        Library::installFileItemMakers(std::move(makers));
        // Ends the first stage, which keeps the registrations below from being made during it.
        return;
    }
    using C = NodeInformation::NodeCategoryIds;
    // GraphicScene and the mask generator are not repeated here; they were entered as plain
    // factories in the first stage.
    registry.registerPluginNode(kindInformation<VirudiToRasterNode>({C::Virudi, C::Modifier}, 2, 1, 1));
    registry.registerPluginNode(kindInformation<TransformPointsNode>({C::Virudi, C::Deformer}, 2, 2, 1));
    registry.registerPluginNode(kindInformation<StaticRasterNode>({}, 0, 1, 0));
    registry.registerPluginNode(kindInformation<StaticVirudiNode>({}, 0, 2, 0));
    registry.registerPluginNode(kindInformation<EmptyRasterNode>({C::Raster, C::Generator}, 0, 1, 1));
    registry.registerPluginNode(kindInformation<EmptyVirudiNode>({C::Virudi, C::Generator}, 0, 2, 1));
    registry.registerPluginNode(kindInformation<SetMaterialNode>({C::Virudi, C::Variable}, 2, 2, 1));
    registry.registerPluginNode(kindInformation<InstanceNode>({C::General}, 26, 26, 1));
    registry.registerPluginNode(kindInformation<GraphInputsNode>({C::General}, 26, 0, 1));
    registry.registerPluginNode(kindInformation<GraphOutputsNode>({C::General}, 0, 26, 1));
    registry.registerPluginNode(kindInformation<MaterialNode>({C::Parameter}, 0, 0, 1));
}

} // namespace krel
