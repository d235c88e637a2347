#pragma once
// The scene cache of a raster scene: a scene cache that also re-dirties the
// vector layers drawn with the scene's gamma when that gamma changes.

#include "studio/evaluation/scene_cache.h"

namespace krel {

class RasterScene;

class RasterSceneCache : public SceneCache
{
public:
    RasterSceneCache(Scene* scene, NodeCache* parent, unsigned int channelId);
    ~RasterSceneCache() override;

    void receiveEvent(int code, void* sender, void* a, void* b) override;
};

} // namespace krel
