// The parameter panel of instances: the link, Edit and the time offset,
// then the parameters copied from the mirrored node.

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/nodes/instance_node.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"

#include <algorithm>

namespace krel {

void InstanceNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    if (!layout)
        return;
    auto* own = new ParameterViewGroup(cache, translateString(IdType));
    own->addParameter(LinkParameter);
    own->addParameter(EditParameter);
    own->addParameter(TimeOffsetParameter);
    layout->addGroup(own);
    if (!containedNode())
        return;
    // Copies of the mirrored node's own parameter 0 (its address) are not
    // shown.
    QList<unsigned int> ids;
    for (const Parameter* p : parameters())
        if (p->id() > MirroredParameterShift)
            ids.append(p->id());
    std::sort(ids.begin(), ids.end());
    auto* custom = new ParameterViewGroup(cache, QStringLiteral("Custom Parameters"));
    for (unsigned int id : qAsConst(ids))
        custom->addParameter(id);
    layout->addGroup(custom);
}

} // namespace krel
