/*
 * Passes a layer's dirty mark on to the cached renderings of its direct children, once the bolt
 * cache has taken the bits itself.
 */
#include "plugins/layout/clip_bolt_cache.h"

#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"

namespace krel {
namespace layout {

ClipBoltCache::ClipBoltCache(Bolt* bolt, NodeCache* parent) : BoltCache(bolt, parent) {}

void ClipBoltCache::markLayerDirty(int bits)
{
    BoltCache::markDirty(bits);
    auto* layer = dynamic_cast<LayerCache*>(layerCache());
    if (!layer)
        return;
    SceneCache* scene = layer->sceneCache();
    // Without a scene cache the lookup falls back to channel 0; children with no rendering there
    // are skipped.
    const unsigned int channel = scene ? scene->channelId() : 0;
    for (LayerCache* child : layer->children())
        if (SceneNodeCache* render = child->renderCache(channel))
            render->markDirty(0x80);
}

} // namespace layout
} // namespace krel
