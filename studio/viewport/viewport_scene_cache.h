#pragma once
// The viewport's reach into the scene cache it shows. Scaffolding until the
// scene cache class lands: a SceneCache pointer is carried as the graph
// cache of a scene, and the cache's own isolation mode and channel are not
// set yet. Once the class exists these become direct calls.
//
// Threading: GUI thread only.

namespace krel {

class NodeCache;
class Scene;
class SceneCache;

namespace viewport_scene_cache {

// The node cache a scene cache is; null for null.
NodeCache* asNodeCache(SceneCache* cache);
// The scene cache a node cache is, or null when it is not a scene's cache.
SceneCache* fromNodeCache(NodeCache* cache);
Scene* scene(SceneCache* cache);
void setIsolationMode(SceneCache* cache, int mode);
void setChannelId(SceneCache* cache, unsigned int channel);

} // namespace viewport_scene_cache

} // namespace krel
