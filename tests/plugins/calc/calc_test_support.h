#pragma once
// Graphs of the parameter-node plug-in's kinds, evaluated on an evaluation
// pool running on its own thread as the application runs it; the tests
// read the results from the node caches.

#include "plugins/calc/plugin/calc_nodes.h"
#include "studio/graph/graph.h"
#include "support/graph_pass.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/plugins/value_types.h"

#include <QCoreApplication>

#include <memory>

namespace krel::test {

// Records of the kinds are read through the kind maker; the kinds' texts
// (common words, the option labels of the language file) are the
// program's and the plug-in's, as the application loads them.
inline void ensureCalcKinds()
{
    static const bool done = [] {
        registerValueTypes();
        loadProgramTexts(KREL_SOURCE_DIR, QStringLiteral("plugins/calc/resources/lang/en.json"));
        Node::setKindMaker([](const QByteArray& kind, bool init) -> Node* {
            for (const NodeInformation& info : calc::calcNodeInfos()) {
                if (info.id != kind || !info.factory)
                    continue;
                Node* node = info.factory();
                if (node && init)
                    node->init();
                return node;
            }
            return nullptr;
        });
        return true;
    }();
    (void)done;
}

struct CalcGraph : PoolGraph
{
    CalcGraph() : PoolGraph("krel.test.graph") { ensureCalcKinds(); }

    template <class Kind>
    Kind* add(Kind* node)
    {
        graph.insertNode(node);
        return node;
    }
    template <class Kind>
    Kind* add()
    {
        auto* node = new Kind();
        node->init();
        return add(node);
    }
    // Drives `to`'s parameter `toId` from `from`'s parameter `fromId`.
    bool drive(Node* from, unsigned int fromId, Node* to, unsigned int toId)
    {
        Port* out = from->parameterPort(fromId, OutputDirection);
        Port* in = to->parameterPort(toId, InputDirection);
        return out && in && graph.connectPorts(out, in);
    }


    // A value that reaches the cache without passing the node's parameter
    // (a stored or driven value the parameter would not take), evaluated
    // in the next pass.
    void setCacheValue(Node* node, unsigned int id, const QVariant& value)
    {
        if (!cache)
            cache.reset(static_cast<GraphCache*>(graph.createCache(nullptr)));
        NodeCache* c = cacheOf(node);
        if (!c)
            return;
        // Delivered after the pass's refresh from the node's parameters:
        // nothing pending may read them over it.
        c->clearDirty();
        c->setValue(id, value);
        c->forceDirty(NodeCache::DirtyEvaluate);
    }

    QVariant result(Node* node, unsigned int id) const
    {
        NodeCache* c = cacheOf(node);
        return c ? c->value(id) : QVariant();
    }

};

} // namespace krel::test
