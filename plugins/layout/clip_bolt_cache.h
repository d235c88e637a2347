#pragma once
// The cache of a clip bolt: whenever the clipping layer is marked dirty,
// the renderings of its direct children are marked too, so that they are
// clipped again from fresh rasters.

#include "studio/evaluation/bolt_cache.h"

namespace krel {
namespace layout {

class ClipBoltCache : public BoltCache
{
public:
    ClipBoltCache(Bolt* bolt, NodeCache* parent);

    void markLayerDirty(int bits) override;
};

} // namespace layout
} // namespace krel
