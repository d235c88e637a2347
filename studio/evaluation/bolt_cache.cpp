#include "studio/evaluation/bolt_cache.h"

#include "studio/core/logging.h"
#include "studio/graph/bolt.h"

namespace krel {

NodeCache* Bolt::createCache(NodeCache* parent)
{
    return new BoltCache(this, parent);
}

BoltCache::BoltCache(Bolt* bolt, NodeCache* parent) : NodeCache(bolt, parent) {}

BoltCache::~BoltCache()
{
    qCDebug(lcEvaluation) << "Delete bolt cache";
}

void BoltCache::setFrame(double frame)
{
    NodeCache::setFrame(frame);
}

void BoltCache::markDirty(int bits)
{
    NodeCache::markDirty(bits);
}

void BoltCache::markLayerDirty(int bits)
{
    markDirty(bits);
}

Bolt* BoltCache::bolt() const
{
    return dynamic_cast<Bolt*>(node());
}

} // namespace krel
