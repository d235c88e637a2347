// The parameter panel of instances: the link, Edit and the time offset,
// then the parameters copied from the mirrored node.

#include "studio/core/core.h"
#include "studio/nodes/instance_node.h"
#include "studio/parameters/parameter_sheet_builder.h"

#include <algorithm>

namespace krel {

void InstanceNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    if (!layout)
        return;
    SheetGroup(cache, translateString(IdType))
        .add({LinkParameter, EditParameter, TimeOffsetParameter})
        .addTo(layout);
    if (!containedNode())
        return;
    // Copies of the mirrored node's own parameter 0 (its address) are not
    // shown.
    QList<unsigned int> ids;
    for (const Parameter* p : parameters())
        if (p->id() > MirroredParameterShift)
            ids.append(p->id());
    std::sort(ids.begin(), ids.end());
    SheetGroup(cache, QStringLiteral("Custom Parameters")).addAll(ids).addTo(layout);
}

} // namespace krel
