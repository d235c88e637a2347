/*
 * Hands the raster kind's parameter ids to the shared editing cache.
 */
#include "plugins/lettering/raster_text_node_cache.h"

#include "plugins/lettering/raster_text_node.h"

namespace krel {
namespace lettering {

// Text id first, then font: both share one enum, so a swap compiles.
RasterTextNodeCache::RasterTextNodeCache(SceneNode* node, NodeCache* parent)
    : TextEditingCache(node, parent, RasterTextNode::TextParameter, RasterTextNode::FontParameter)
{
}

} // namespace lettering
} // namespace krel
