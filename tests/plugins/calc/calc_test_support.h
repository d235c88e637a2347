#pragma once
// Graphs of the parameter-node plug-in's kinds, evaluated on an evaluation
// pool running on its own thread as the application runs it; the tests
// read the results from the node caches.

#include "plugins/calc/calc_nodes.h"
#include "studio/core/core.h"
#include "studio/core/localization.h"
#include "studio/core/resource_manager.h"
#include "studio/evaluation/evaluation_pool.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/plugins/value_types.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <memory>

namespace krel::test {

// Records of the kinds are read through the kind maker; the kinds' texts
// (common words, the option labels of the language file) are the
// program's and the plug-in's, as the application loads them.
inline void ensureCalcKinds()
{
    static const bool done = [] {
        registerValueTypes();
        static Localization* localization = new Localization();
        const QString root = QStringLiteral(KREL_SOURCE_DIR "/");
        localization->loadFromResource(
            Resource(root + QStringLiteral("resources/program/lang/en.json"), Resource::LanguageJson));
        localization->loadFromResource(
            Resource(root + QStringLiteral("plugins/calc/resources/lang/en.json"), Resource::LanguageJson));
        core::installServices(nullptr, &localization, nullptr);
        Node::setKindMaker([](const QByteArray& kind, bool init) -> Node* {
            for (const NodeInformation& info : calcNodeInfos()) {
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

struct CalcGraph
{
    CalcGraph()
    {
        ensureCalcKinds();
        pool.moveToThread(&thread);
        thread.start();
    }
    ~CalcGraph()
    {
        pool.cancelAllJobs();
        pool.waitForIdle();
        if (cache)
            cache->destroy();
        cache.reset();
        thread.quit();
        thread.wait();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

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

    // One pass over the dirty caches on the pool; false when it did not end.
    bool run()
    {
        if (!cache)
            cache.reset(static_cast<GraphCache*>(graph.createCache(nullptr)));
        cache->markWashing();
        cache->setIsEvaluating(true);
        pool.createJob(cache.get());
        pool.beginJobs();
        QElapsedTimer timer;
        timer.start();
        bool idle = false;
        while (!(idle = pool.waitForIdle(0)) && timer.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(200);
        }
        QCoreApplication::processEvents();
        cache->setIsEvaluating(false);
        cache->finishPass();
        return idle;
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
        c->setValue(id, value);
        c->forceDirty(NodeCache::DirtyEvaluate);
    }

    NodeCache* cacheOf(Node* node) const { return cache ? cache->cacheForNode(node, false) : nullptr; }
    QVariant result(Node* node, unsigned int id) const
    {
        NodeCache* c = cacheOf(node);
        return c ? c->value(id) : QVariant();
    }

    Graph graph{"krel.test.graph", 0};
    std::unique_ptr<GraphCache> cache;
    QThread thread;
    EvaluationPool pool;
};

} // namespace krel::test
