// The parameter panels of a node: the groups a node adds to a parameter
// layout. They live with the parameter views, which the node model below
// knows only by name.

#include "studio/evaluation/node_cache.h"
#include "studio/graph/node.h"
#include "studio/graph/node_private.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"

namespace krel {

void Node::buildInterface(NodeCache* cache, ParameterLayout* layout)
{
    layoutParameters(cache, layout);
    if (!layout || (d->attributes & NoNodeGroup))
        return;
    auto* group = new ParameterViewGroup(cache, QStringLiteral("Node"));
    group->addParameter(EnabledParameter);
    group->contractGroup(true);
    layout->addGroup(group);
}

void Node::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (!layout || d->userParameters.isEmpty())
        return;
    auto* group = new ParameterViewGroup(cache, QStringLiteral("User Parameters"));
    for (const UserParameterEntry& entry : qAsConst(d->userParameters))
        group->addParameter(entry.id);
    group->contractGroup(true);
    layout->addGroup(group);
}

} // namespace krel
