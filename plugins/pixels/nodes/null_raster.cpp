/*
 * Hands its optional input raster on to its output. init declares the two ports, and evaluate
 * fills the output with a new Raster in either case, so an unconnected node yields an empty raster
 * and not a null pointer.
 */
#include "plugins/pixels/nodes/null_raster.h"

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/evaluation/node_cache.h"
#include "studio/graph/port.h"
#include "studio/nodes/vector_node_bases.h"

#include "kernel/raster/raster.h"

namespace krel::pixels {

const QByteArray NullRaster::IdType = QByteArrayLiteral("krel.plugin.node.null_raster");

NullRaster::NullRaster() : SceneNode(IdType, NotNestable) {}

NodeInformation NullRaster::info()
{
    return rasterNodeInfo(IdType, [] { return new NullRaster(); }, QByteArray(), 0);
}

void NullRaster::init()
{
    SceneNode::init();
    addDataPort(portWithEmptyData(DataRaster, InputPort, QStringLiteral("Input"), InputDirection, Port::Optional));
    addDataPort(portWithEmptyData(DataRaster, OutputPort, QStringLiteral("Output"), OutputDirection));
}


void NullRaster::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
}

void NullRaster::evaluate(NodeCache* cache, const EvaluationContext&) const
{
    if (!cache)
        return;
    // The cast relies on init having declared this port as DataRaster. The pointer may be null
    // even when connected, so both are checked before it is used.
    const auto* input = static_cast<const Raster*>(cache->data(InputPort, 0));
    const bool connected = cache->isDataInputConnected(InputPort);
    cache->setData(OutputPort, connected && input ? new Raster(input) : new Raster(), true, 0);
}

} // namespace krel::pixels
