// The parameter panels of the nodes that mirror a graph's own inputs and
// outputs. They live with the parameter views, which the node kinds below
// know only by name.

#include "studio/evaluation/node_cache.h"
#include "studio/nodes/graph_inputs_node.h"
#include "studio/nodes/graph_outputs_node.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"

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
    auto* group = new ParameterViewGroup(cache, QStringLiteral("Graph Parameters"));
    for (unsigned int id : ids)
        group->addParameter(id);
    layout->addGroup(group);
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
