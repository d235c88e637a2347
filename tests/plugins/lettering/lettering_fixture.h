#pragma once
// Graphs of the text plug-in's kinds, evaluated on an evaluation pool on its
// own thread as the application runs it; outputs are read from the node
// caches. The labels are the program's and the plug-in's texts.

#include "plugins/lettering/text_node.h"

#include "studio/core/core.h"
#include "studio/core/localization.h"
#include "studio/core/resource_manager.h"
#include "studio/evaluation/evaluation_pool.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/plugins/value_types.h"

#include "kernel/graphic/graphic.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <memory>

namespace krel::test {

// The font every reference names, so that outlines and metrics agree on
// every machine.
inline QString dejaVuSans(double size = 72.0)
{
    return QStringLiteral("DejaVu Sans,%1,-1,5,50,0,0,0,0,0").arg(size);
}

inline void ensureLetteringKinds()
{
    static const bool done = [] {
        registerValueTypes();
        static Localization* localization = new Localization();
        const QString root = QStringLiteral(KREL_SOURCE_DIR "/");
        localization->loadFromResource(
            Resource(root + QStringLiteral("resources/program/lang/en.json"), Resource::LanguageJson));
        localization->loadFromResource(
            Resource(root + QStringLiteral("plugins/lettering/resources/lang/en.json"), Resource::LanguageJson));
        core::installServices(nullptr, &localization, nullptr);
        Node::setKindMaker([](const QByteArray& kind, bool init) -> Node* {
            Node* node = nullptr;
            if (kind == TextNode::IdType)
                node = new TextNode();
            if (node && init)
                node->init();
            return node;
        });
        return true;
    }();
    (void)done;
}

struct LetteringGraph
{
    LetteringGraph()
    {
        ensureLetteringKinds();
        pool.moveToThread(&thread);
        thread.start();
    }
    ~LetteringGraph()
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

    Node* add(const QByteArray& kind)
    {
        Node* node = Node::makeKind(kind, true);
        if (node)
            graph.insertNode(node);
        return node;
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
        while (!(idle = pool.waitForIdle(0)) && timer.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(200);
        }
        QCoreApplication::processEvents();
        cache->setIsEvaluating(false);
        cache->finishPass();
        return idle;
    }

    NodeCache* cacheOf(Node* node) const { return cache ? cache->cacheForNode(node, false) : nullptr; }
    const Graphic* output(Node* node) const
    {
        NodeCache* c = cacheOf(node);
        return c ? static_cast<const Graphic*>(c->defaultOutputData()) : nullptr;
    }

    Graph graph {"krel.test.lettering", 0};
    std::unique_ptr<GraphCache> cache;
    QThread thread;
    EvaluationPool pool;
};

} // namespace krel::test
