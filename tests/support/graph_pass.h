#pragma once
// Evaluating a graph's cache from tests, benchmarks and fuzz targets.
//
// `runGraphPass` evaluates every dirty node cache once, on the calling
// thread; `runControllerPass` runs the steps of the program's own pass.
// `PoolGraph` holds a graph whose passes run on an evaluation pool on a
// thread of its own, as the application runs them; the plug-ins' kind
// tests build on it and read the results from the node caches.
// `loadProgramTexts` gives those tests the program's language file and a
// plug-in's, as the application loads them.

#include "studio/core/core.h"
#include "studio/core/localization.h"
#include "studio/core/resource_manager.h"
#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/evaluation_pool.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <memory>

namespace krel::test {

inline void runGraphPass(GraphCache* cache)
{
    cache->setIsEvaluating(true);
    cache->markWashing();
    GraphEvaluationJob job(QStringLiteral("pass"));
    cache->addEvaluationJob(nullptr, &job, nullptr);
    job.run();
    cache->setIsEvaluating(false);
    cache->finishPass();
}

// One pass as the cache controller runs it, on the calling thread: what is
// dirty marked washing, the job built and then run. `Finish` ends it as a
// cancelled pass is ended (each cache clean, or dirty again where its steps
// did not all run); `Clean` as the controller ends a pass that ran through.
enum class PassEnd { Finish, Clean };
inline void runControllerPass(NodeCache* cache, PassEnd end = PassEnd::Finish)
{
    cache->markWashing();
    GraphEvaluationJob job(QStringLiteral("pass"));
    cache->addEvaluationJob(nullptr, &job, nullptr);
    cache->setIsEvaluating(true);
    job.run();
    if (end == PassEnd::Clean) {
        cache->acquireFromJob();
        cache->markClean();
    } else {
        cache->finishPass();
    }
    cache->setIsEvaluating(false);
}

// Installs, once per process, a localisation holding the program's texts
// and those of the language file at `pluginLanguageFile` (relative to the
// source root).
inline void loadProgramTexts(const char* sourceRoot, const QString& pluginLanguageFile)
{
    static Localization* localization = new Localization();
    const QString root = QString::fromUtf8(sourceRoot) + QLatin1Char('/');
    localization->loadFromResource(
        Resource(root + QStringLiteral("resources/program/lang/en.json"), Resource::LanguageJson));
    localization->loadFromResource(Resource(root + pluginLanguageFile, Resource::LanguageJson));
    core::installServices(nullptr, &localization, nullptr);
}

struct PoolGraph
{
    explicit PoolGraph(const QByteArray& graphId) : graph(graphId, 0)
    {
        pool.moveToThread(&thread);
        thread.start();
    }
    ~PoolGraph()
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
    PoolGraph(const PoolGraph&) = delete;
    PoolGraph& operator=(const PoolGraph&) = delete;

    // The graph's cache, made on first use.
    GraphCache* graphCache()
    {
        if (!cache)
            cache.reset(static_cast<GraphCache*>(graph.createCache(nullptr)));
        return cache.get();
    }

    // One pass over the dirty caches on the pool; false when it did not end
    // within `limitMilliseconds`. A pass that did not end is cancelled and
    // waited for before the pass is closed: its job would otherwise go on
    // writing into caches the caller reads, or deletes, next.
    bool run(int limitMilliseconds = 20000)
    {
        graphCache()->markWashing();
        cache->setIsEvaluating(true);
        pool.createJob(cache.get());
        pool.beginJobs();
        QElapsedTimer timer;
        timer.start();
        bool idle = false;
        while (!(idle = pool.waitForIdle(0)) && timer.elapsed() < limitMilliseconds) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(200);
        }
        if (!idle) {
            pool.cancelAllJobs();
            pool.waitForIdle();
        }
        QCoreApplication::processEvents();
        cache->setIsEvaluating(false);
        cache->finishPass();
        return idle;
    }

    NodeCache* cacheOf(Node* node) const { return cache ? cache->cacheForNode(node, false) : nullptr; }

    Graph graph;
    std::unique_ptr<GraphCache> cache;
    QThread thread;
    EvaluationPool pool;
};

} // namespace krel::test
