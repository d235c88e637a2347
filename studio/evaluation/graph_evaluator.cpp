/*
 * Refreshes a single cache from its direct neighbours and then runs its node. Data inputs are set
 * first, then track values at the cache's frame, then values from linked parameter ports, so where
 * a track and a link feed the same id the link is written last and wins. Upstream caches are read
 * as they stand and are not evaluated here, so whoever walks a chain evaluates the sources first.
 */
#include "studio/evaluation/graph_evaluator.h"

#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/parameters/parameter.h"
#include "studio/parameters/track.h"

namespace krel {

GraphEvaluator::GraphEvaluator(QObject* parent) : QObject(parent) {}

void GraphEvaluator::evaluate(NodeCache* cache)
{
    if (!cache)
        return;
    cache->prepareForEvaluation();
    Node* node = cache->node();
    if (!node)
        return;
    GraphCache* graphCache = cache->graphCache();
    if (graphCache) {
        for (const Port* in : node->dataInputPorts()) {
            const Port* out = in->firstConnection();
            if (!out)
                continue;
            // A source without a cache in this graph yields null, and that null is passed on as
            // the input.
            cache->setData(in->id(), graphCache->dataFromNode(out->node(), out->id()), false, 0);
        }
    }
    if ((cache->dirtyType() & NodeCache::DirtyTrackKeys) && (node->attributes() & 0x100)) {
        const QHash<unsigned int, Track*> tracks = node->parameterTracks();
        for (auto it = tracks.constBegin(); it != tracks.constEnd(); ++it)
            cache->setValue(it.value()->parameterId(), it.value()->valueAtFrame(cache->frame()));
    }
    if (graphCache) {
        for (const Port* p : node->parameterPorts()) {
            const Port* out = p->isInput() ? p->firstConnection() : nullptr;
            if (!out)
                continue;
            NodeCache* up = graphCache->cacheForNode(out->node(), false);
            // Unlike a data input, a parameter whose source has no cache keeps its present value.
            if (!up)
                continue;
            // Held to the receiving parameter's bounds, as a pass holds it.
            const QVariant value = up->value(out->id());
            const auto* parameter = static_cast<const Parameter*>(p->data());
            cache->setValue(p->id(), parameter ? parameter->processValue(value) : value);
        }
    }
    node->evaluate(cache, EvaluationContext(bounds_base<double>(), DraftQuality, DefaultTarget));
}

} // namespace krel
