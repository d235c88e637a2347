#pragma once
// The raster text node's cache: the text and font editors of the text
// kinds' caches on the raster kind's parameters.

#include "plugins/lettering/text_node_cache.h"

namespace krel {
namespace lettering {

class RasterTextNodeCache : public TextEditingCache
{
public:
    RasterTextNodeCache(SceneNode* node, NodeCache* parent);
};

} // namespace lettering
} // namespace krel
