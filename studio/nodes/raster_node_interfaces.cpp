// The parameter panels of the built-in raster nodes: the vector-to-raster
// conversion and the raster mask generator.

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/nodes/raster_mask_generator_node.h"
#include "studio/nodes/virudi_to_raster_node.h"
#include "studio/parameters/parameter_sheet_builder.h"

namespace krel {

void VirudiToRasterNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    if (!layout)
        return;
    SheetGroup group(cache, translateString(IdType));
    group.add(OverrideParameter);
    // The material is shown only while it overrides the layer's.
    if (cache && cache->boolValue(OverrideParameter))
        group.add(MaterialParameter);
    group.add({GammaParameter, OffsetParameter, TrimParameter}).addTo(layout);
}

void RasterMaskGeneratorNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    if (!layout)
        return;
    SheetGroup(cache, translate(2)).add({ReselectParameter, RestoreSelectionParameter}).addTo(layout);
}

} // namespace krel
