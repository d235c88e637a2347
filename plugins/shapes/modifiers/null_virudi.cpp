/*
 * Hands a copy of the input graphic on to the output, changing only its id; init marks the input
 * optional so that the node can work with nothing connected.
 */
#include "plugins/shapes/modifiers/null_virudi.h"

#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/evaluation/node_cache.h"
#include "studio/graph/port.h"
#include "studio/nodes/vector_node_bases.h"

#include "kernel/graphic/graphic.h"

namespace krel::shapes {

const QByteArray NullVirudi::IdType = QByteArrayLiteral("krel.plugin.node.null_virudi");

NullVirudi::NullVirudi() : SceneNode(IdType, 0x20) {}

NodeInformation NullVirudi::info()
{
    return shapesNodeInfo(IdType, [] { return new NullVirudi(); }, QByteArray(), 0);
}

void NullVirudi::init()
{
    SceneNode::init();
    Port* input = portWithEmptyData(DataGraphic, InputPort, QStringLiteral("Input"), InputDirection);
    input->setIsOptional(true);
    addDataPort(input);
    addDataPort(portWithEmptyData(DataGraphic, OutputPort, QStringLiteral("Output"), OutputDirection));
}

void NullVirudi::evaluate(NodeCache* cache, const EvaluationContext&) const
{
    if (!cache)
        return;
    // An unconnected input holds the port's own empty graphic.
    const auto* input = static_cast<const Graphic*>(cache->data(InputPort, 0));
    // Null data still yields a graphic, so the output port is filled on either path. The id is set
    // after the copy, so it is this node's whichever branch made the graphic.
    auto* output = input ? new Graphic(*input) : new Graphic();
    output->id = GraphicId(cache->nodeUniqueId());
    cache->setData(OutputPort, output, true, 0);
}

} // namespace krel::shapes
