/*
 * Walks the root layers from last to first and returns the first cache whose family bounds contain
 * the point, so where two overlap the later one wins.
 */
#include "studio/evaluation/scene_cache.h"

#include "studio/document/scene.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/graph/layer.h"

namespace krel {

LayerCache* SceneCache::topLayerAtPoint(const point_d& point, unsigned int bits, int flags) const
{
    Q_UNUSED(flags)
    Scene* s = scene();
    if (!s)
        return nullptr;
    const QVector<Layer*> roots = s->rootLayers();
    for (int i = roots.size() - 1; i >= 0; --i) {
        LayerCache* cache = cacheForLayer(roots.at(i));
        // A layer without a cache is passed over.
        if (cache && cache->globalFamilyBounds(bits).contains(point))
            return cache;
    }
    return nullptr;
}

} // namespace krel
