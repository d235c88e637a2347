// The caches of the scenes, made by the makers the evaluation installs.

#include "studio/document/raster_scene.h"
#include "studio/document/scene.h"
#include "studio/graph/cache_maker.h"

namespace krel {

NodeCache* Scene::createCache(NodeCache* parent)
{
    return makeInstalledCache(this, parent);
}

NodeCache* RasterScene::createCache(NodeCache* parent)
{
    return makeInstalledCache(this, parent);
}

} // namespace krel
