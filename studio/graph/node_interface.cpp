// The parameter panel of a node: the groups every node adds to its sheet,
// laid out through the parameter views' installed sheet builder.

#include "studio/graph/node.h"
#include "studio/graph/node_private.h"
#include "studio/parameters/parameter_sheet_builder.h"

namespace krel {

void Node::buildInterface(NodeCache* cache, ParameterLayout* layout)
{
    layoutParameters(cache, layout);
    if (!layout || (d->attributes & NoNodeGroup))
        return;
    SheetGroup(cache, QStringLiteral("Node")).add(EnabledParameter).contract(true).addTo(layout);
}

void Node::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (!layout || d->userParameters.isEmpty())
        return;
    SheetGroup group(cache, QStringLiteral("User Parameters"));
    for (const UserParameterEntry& entry : qAsConst(d->userParameters))
        group.add(entry.id);
    group.contract(true).addTo(layout);
}

} // namespace krel
