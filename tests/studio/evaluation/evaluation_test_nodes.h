#pragma once
// Node kinds for evaluation tests: a raster chain node whose evaluation
// makes a new raster one pixel wider than its input, and helpers to build
// chains in a graph.

#include "kernel/raster/raster.h"
#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/parameters/double_parameter.h"
#include "studio/plugins/value_types.h"

#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

namespace krel::test {

// Records hold parameter values of the registered value types.
inline void ensureValueTypes()
{
    static const bool registered = (registerValueTypes(), true);
    (void)registered;
}

// Parameter 2 (a double, dirty mask 0x82) is copied into the output value
// of port 1 as the raster's height.
class ChainNode : public Node
{
public:
    explicit ChainNode(const QString& name = QStringLiteral("Chain")) : Node("krel.test.chain", 0)
    {
        ensureValueTypes();
        init();
        setName(name);
        addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("In"), InputDirection, Port::Optional));
        addDataPort(new Port(nullptr, DataRaster, 1, QStringLiteral("Out"), OutputDirection));
        addParameter(new DoubleParameter(2, QVariant(1.0), 0x82));
    }

    void evaluate(NodeCache* cache, const EvaluationContext& context) const override
    {
        Q_UNUSED(context)
        evaluations.fetch_add(1, std::memory_order_relaxed);
        if (hook)
            hook(cache);
        const auto* in = static_cast<const Raster*>(cache->data(0, 0));
        const unsigned int width = in ? in->width() + 1 : 1;
        const unsigned int height = unsigned(std::max(1.0, cache->doubleValue(2)));
        cache->setData(1, new Raster(width, height, Gray8, Color()), true, 0);
    }

    // Called at the start of every evaluation (set before jobs start).
    std::function<void(NodeCache*)> hook;
    mutable std::atomic<int> evaluations{0};
};

// A graph holding `count` chain nodes, each fed by the one before.
struct ChainGraph
{
    explicit ChainGraph(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto* node = new ChainNode(QStringLiteral("Chain %1").arg(i));
            graph.insertNode(node);
            if (!nodes.isEmpty())
                graph.connectPorts(nodes.last()->defaultOutputPort(), node->defaultInputPort());
            nodes.append(node);
        }
        cache.reset(static_cast<GraphCache*>(graph.createCache(nullptr)));
    }
    ~ChainGraph()
    {
        cache->destroy();
        cache.reset();
    }
    NodeCache* cacheOf(int i) const { return cache->cacheForNode(nodes.at(i), false); }
    const Raster* output(int i) const { return static_cast<const Raster*>(cacheOf(i)->data(1, 0)); }

    Graph graph{"krel.test.graph", 0};
    QVector<ChainNode*> nodes;
    std::unique_ptr<GraphCache> cache;
};

} // namespace krel::test
