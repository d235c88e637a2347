#pragma once
// The evaluation cache of a bolt. Its parent cache is the cache of the
// bolt's layer; the layer cache marks it whenever the layer cache is
// marked, and marking the bolt cache never reaches the layer cache.
//
// Threading: like every node cache; the bolt's hooks run in the job that
// evaluates the layer's cache.

#include "studio/evaluation/node_cache.h"

namespace krel {

class Bolt;

class BoltCache : public NodeCache
{
public:
    BoltCache(Bolt* bolt, NodeCache* parent);
    ~BoltCache() override;

    void setFrame(double frame) override;
    // Marks this cache only.
    void markDirty(int bits) override;
    // Called by the layer cache for every bolt cache when it is marked;
    // caches that must mark more than themselves override it.
    virtual void markLayerDirty(int bits);
    void receiveEvent(int code, void* sender, void* a, void* b) override;

    // The parent cache: the cache of the bolt's layer.
    NodeCache* layerCache() const { return parentCache(); }
    Bolt* bolt() const;
};

} // namespace krel
