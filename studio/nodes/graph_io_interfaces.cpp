// The parameter panels of the nodes that mirror a graph's own inputs and
// outputs, laid out through the parameter views' installed sheet builder.

#include "studio/nodes/graph_inputs_node.h"
#include "studio/nodes/graph_outputs_node.h"
#include "studio/parameters/parameter_sheet_builder.h"

#include <algorithm>

namespace krel {

namespace {

// One group of the node's parameters above `lastOwn`, in id order: the
// mirrored graph parameters, which keep the graph's ids shifted.
void layoutMirroredParameters(Node* node, unsigned int lastOwn, NodeCache* cache, ParameterLayout* layout)
{
    if (!layout)
        return;
    QVector<unsigned int> ids;
    for (Parameter* parameter : node->parameters())
        if (parameter && parameter->id() > lastOwn)
            ids.append(parameter->id());
    std::sort(ids.begin(), ids.end());
    SheetGroup(cache, QStringLiteral("Graph Parameters")).addAll(ids).addTo(layout);
}

} // namespace

void GraphInputsNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    layoutMirroredParameters(this, UniqueIndexParameter, cache, layout);
}

void GraphOutputsNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    layoutMirroredParameters(this, EnabledParameter, cache, layout);
}

} // namespace krel
