// The evaluation part of Node and Graph: how a node fills, prepares and
// makes its cache. It lives with the evaluation, which the node model
// below knows only by name.

#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/node_private.h"
#include "studio/graph/port.h"
#include "studio/core/logging.h"

namespace krel {

void Node::initAfterUserAdded()
{
    Port* input = defaultInputPort();
    if (!input || !input->isConnected())
        return;
    Port* far = input->firstConnection();
    NodeCache* cache = nullptr;
    if (services().cacheForNode)
        cache = services().cacheForNode(far->node());
    if (!cache) {
        qCDebug(lcGraph) << "No cache";
        return;
    }
    initDefaultConnection(cache->data(far->id(), 0, 0), cache);
}

void Node::prepareCache(NodeCache* cache, int flags) const
{
    if (!cache)
        return;
    const unsigned int dirty = cache->washingDirtyType();
    GraphCache* graphCache = cache->graphCache();
    if (!graphCache)
        return;
    if ((dirty & NodeCache::DirtyEvaluate) || (flags & 4)) {
        for (const Port* port : d->dataInputs) {
            unsigned int index = 0;
            for (const Port* far : port->connections()) {
                void* data = far ? graphCache->dataFromNode(far->node(), far->id()) : nullptr;
                cache->setData(port->id(), data, false, index++);
            }
        }
    }
    const bool parametersStep = (dirty & NodeCache::DirtyParameters) || (flags & 2)
                                || (dirty & NodeCache::DirtyUpstreamParameters);
    if ((flags & 4) || !parametersStep)
        return;
    for (const Port* port : d->parameterPorts) {
        if (!port->isInput() || !port->isConnected())
            continue;
        const Port* far = port->firstConnection();
        auto* parameter = static_cast<const Parameter*>(port->data());
        if (!far || !parameter)
            continue;
        const NodeCache* farCache = graphCache->cacheForNode(far->node(), false);
        if (!farCache)
            continue;
        const QVariant value = parameter->processValue(farCache->value(far->id()));
        if (value != cache->value(port->id()))
            cache->setDirtyValue(port->id(), value);
    }
}

void Node::disabledEvaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    if (d->dataInputs.isEmpty()) {
        for (const Port* port : d->dataOutputs)
            cache->setData(port->id(), port->data(), false, 0);
        return;
    }
    if (d->dataOutputs.isEmpty())
        return;
    const Port* input = d->dataInputs.first();
    const Port* output = d->dataOutputs.first();
    if (input->dataType() == output->dataType())
        cache->setData(output->id(), cache->data(input->id(), 0, 0), false, 0);
}

NodeCache* Node::createCache(NodeCache* parent)
{
    auto* cache = new NodeCache(this, parent);
    cache->init();
    return cache;
}

NodeCache* Graph::createCache(NodeCache* parent)
{
    auto* cache = new GraphCache(this, parent);
    cache->init();
    return cache;
}

} // namespace krel
