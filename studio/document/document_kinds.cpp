/*
 * Registers a creating function for each built-in kind, node kinds by type name and library items
 * by type id, so that the registry can make objects from a stored identifier.
 */
#include "studio/document/document_kinds.h"

#include "studio/document/folder_item.h"
#include "studio/graph/layer.h"
#include "studio/document/raster_scene.h"
#include "studio/document/value_items.h"
#include "studio/plugins/plugin_factory.h"

namespace krel {

void registerDocumentKinds(PluginFactory& registry, KindStage stage)
{
    // Other stages register nothing, so a call for each stage still registers these kinds once.
    if (stage != KindStage::BeforePlugins)
        return;
    registry.registerNodeFactory(RasterScene::TypeName, [] { return new RasterScene(); });
    // Layer takes its type name and attribute flags as arguments, so they are supplied here; the
    // other kinds are default constructed.
    registry.registerNodeFactory(Layer::TypeName, [] {
        return new Layer(Layer::TypeName, Node::LayerAttribute | Node::ReducedQuality);
    });
    registry.registerPluginLibraryItem(FolderItem::TypeId, [] { return new FolderItem(); });
    registry.registerPluginLibraryItem(ExternalRasterItem::TypeId, [] { return new ExternalRasterItem(); });
    registry.registerPluginLibraryItem(InternalGraphicItem::TypeId, [] { return new InternalGraphicItem(); });
    registry.registerPluginLibraryItem(MaterialItem::TypeId, [] { return new MaterialItem(); });
    registry.registerPluginLibraryItem(ColorItem::TypeId, [] { return new ColorItem(); });
    registry.registerPluginLibraryItem(GradientItem::TypeId, [] { return new GradientItem(); });
    registry.registerPluginLibraryItem(PatternItem::TypeId, [] { return new PatternItem(); });
}

} // namespace krel
