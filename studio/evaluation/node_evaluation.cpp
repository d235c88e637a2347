// The evaluation part of Node: how a node fills and prepares its cache on
// every pass. It lives with the evaluation, which the node model below
// knows only by name.

#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/node_private.h"
#include "studio/graph/port.h"
#include "studio/core/logging.h"

namespace krel {

void Node::prepareCache(NodeCache* cache, int flags) const
{
    if (!cache)
        return;
    // Links are read from the cache's port records, which change only on
    // the GUI thread between passes, never from the ports themselves.
    const unsigned int dirty = cache->washingDirtyType();
    const QVector<PortCache*>& ports = cache->ports();
    if ((dirty & NodeCache::DirtyEvaluate) || (flags & 4)) {
        for (const PortCache* port : ports) {
            if (!port->isInput() || port->parameterPort)
                continue;
            for (int i = 0; i < port->connections.size(); ++i) {
                const NodeCache* far = port->connections.at(i);
                void* data = far ? far->data(port->connectedPortIds.at(i), 0, 0) : nullptr;
                cache->setData(port->id, data, false, unsigned(i));
            }
        }
    }
    const bool parametersStep = (dirty & NodeCache::DirtyParameters) || (flags & 2)
                                || (dirty & NodeCache::DirtyUpstreamParameters);
    if ((flags & 4) || !parametersStep)
        return;
    for (const PortCache* port : ports) {
        if (!port->parameterPort || !port->isInput() || port->connections.isEmpty())
            continue;
        const NodeCache* farCache = port->connections.first();
        if (!farCache || !port->parameter)
            continue;
        const QVariant value = port->parameter->processValue(farCache->value(port->connectedPortIds.first()));
        if (value != cache->value(port->id))
            cache->setDirtyValue(port->id, value);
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

} // namespace krel
