/*
 * Holds the helpers the node kinds share: filling a registration record, the default colour, and
 * adding the parameter group to a layout.
 */
#include "plugins/calc/nodes/calc_node_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/node.h"
#include "studio/parameter_views/rows_group.h"

namespace krel {
namespace calc {

NodeInformation nodeInfo(const QByteArray& id, std::function<Node*()> factory,
                         const QVector<QByteArray>& categories, qint32 menuBits, qint32 dataType)
{
    NodeInformation info;
    info.id = id;
    info.factory = std::move(factory);
    info.categories = categories;
    info.attributes = menuBits;
    // One data type serves both directions, so a kind described here cannot differ between input
    // and output.
    info.inputType = dataType;
    info.outputType = dataType;
    return info;
}

Color opaqueRed()
{
    return Color(1.0, 0.0, 0.0, 0.0, 1.0, Color::RGB, false);
}

void addParameterGroup(const Node* node, NodeCache* cache, ParameterLayout* layout,
                       std::initializer_list<unsigned int> ids)
{
    // The node supplies the title and the cache the values, so without either no group is added.
    if (node && cache)
        addIdsGroup(cache, layout, node->nodeType(), ids);
}

} // namespace calc
} // namespace krel
