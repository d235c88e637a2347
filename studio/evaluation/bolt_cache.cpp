#include "studio/evaluation/bolt_cache.h"

#include "studio/core/logging.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/graph/bolt.h"
#include "studio/parameters/event_code.h"

namespace krel {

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

void BoltCache::receiveEvent(int code, void* sender, void* a, void* b)
{
    NodeCache::receiveEvent(code, sender, a, b);
    if (code != ParameterValueChanged || !node() || sender != node())
        return;
    // The bolts move and scale their layer and its children by writing over
    // the cached values, starting from what they find there: a bolt that is
    // switched off or set to place differently must start again from where
    // the layers' own parameters put them.
    auto* layer = dynamic_cast<LayerCache*>(layerCache());
    if (!layer)
        return;
    layer->refreshValuesFromNode();
    for (LayerCache* child : layer->children())
        child->refreshValuesFromNode();
}

Bolt* BoltCache::bolt() const
{
    return dynamic_cast<Bolt*>(node());
}

} // namespace krel
