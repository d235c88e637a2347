// The parameter panels of the built-in raster nodes: the vector-to-raster
// conversion and the raster mask generator. They live with the parameter
// views, which the node kinds below know only by name.

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/nodes/raster_mask_generator_node.h"
#include "studio/nodes/virudi_to_raster_node.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"

namespace krel {

void VirudiToRasterNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    if (!layout)
        return;
    auto* group = new ParameterViewGroup(cache, translateString(IdType));
    group->addParameter(OverrideParameter);
    // The material is shown only while it overrides the layer's.
    if (cache && cache->boolValue(OverrideParameter))
        group->addParameter(MaterialParameter);
    group->addParameter(GammaParameter);
    group->addParameter(OffsetParameter);
    group->addParameter(TrimParameter);
    layout->addGroup(group);
}

void RasterMaskGeneratorNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    if (!layout)
        return;
    auto* group = new ParameterViewGroup(cache, translate(2));
    group->addParameter(ReselectParameter);
    group->addParameter(RestoreSelectionParameter);
    layout->addGroup(group);
}

} // namespace krel
