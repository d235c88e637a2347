/*
 * Outputs the raster of a chosen library item in two steps. prepareEvaluation looks the item up
 * and copies its raster into an immutable state, and evaluate later copies that state to the
 * output port. Between the two steps the library item may change or go away without affecting the
 * running evaluation.
 */
#include "plugins/standard/nodes/raster_library_item_node.h"

#include "plugins/standard/nodes/library_item_node_support.h"
#include "plugins/standard/nodes/raster_output_port.h"

#include "studio/document/value_items.h"
#include "studio/evaluation/node_cache.h"
#include "studio/nodes/node_library_item.h"

#include "kernel/raster/raster.h"

namespace krel::standard {

namespace {

// Holds its raster by value and const, so it shares no Raster object with the library item it was
// made from.
struct PreparedLibraryRaster : PreparedState
{
    explicit PreparedLibraryRaster(const Raster& copied) : raster(copied) {}
    const Raster raster;
};

} // namespace

const QByteArray RasterLibraryItemNode::IdType = QByteArrayLiteral("krel.plugin.node.raster_library_item");

RasterLibraryItemNode::RasterLibraryItemNode() : LibraryItemNode(IdType, RasterInput) {}

NodeInformation RasterLibraryItemNode::info()
{
    using C = NodeInformation::NodeCategoryIds;
    return kindInformation<RasterLibraryItemNode>({C::Raster, C::Generator}, 0, DataRaster);
}

void RasterLibraryItemNode::init()
{
    LibraryItemNode::init();
    addDataPort(emptyRasterPort(OutputPort, QStringLiteral("Output"), OutputDirection));
}

NodeCache* RasterLibraryItemNode::createCache(NodeCache* parent)
{
    return new PreparedNodeCache(this, parent);
}

// With no item, both casts give null and the function returns null, as it does for another kind of
// item or one without a raster. Evaluate turns that null into an empty output.
std::shared_ptr<const PreparedState> RasterLibraryItemNode::prepareEvaluation(NodeCache* cache) const
{
    LibraryItem* item = library_item_nodes::chosenItem(this, cache, ItemParameter);
    const Raster* raster = nullptr;
    if (auto* internal = dynamic_cast<InternalRasterItem*>(item))
        raster = internal->raster();
    else if (auto* external = dynamic_cast<ExternalRasterItem*>(item))
        raster = external->raster();
    if (!raster)
        return nullptr;
    return std::make_shared<PreparedLibraryRaster>(*raster);
}

void RasterLibraryItemNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    // The library is never read here: this runs on a pool thread.
    const auto state = preparedState<PreparedLibraryRaster>(cache, this);
    // The prepared raster is const and held through a shared pointer, so the output gets a fresh
    // copy instead of the state's own raster.
    cache->setData(OutputPort, state ? new Raster(state->raster) : new Raster(0, 0, RGBA8, Color()), true, 0);
}

} // namespace krel::standard
