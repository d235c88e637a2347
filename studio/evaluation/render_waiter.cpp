#include "studio/evaluation/render_waiter.h"

#include "studio/core/pool_task.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/evaluation_pool.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/graph_render_utils.h"
#include "studio/evaluation/graphic_size.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/event_code.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"
#include "kernel/render/graphic_renderer.h"

#include <QThreadPool>
#include <QTimer>

#include <atomic>

namespace krel {

namespace {

std::size_t workerGraphicSize = WorkerGraphicSize;
QThreadPool* workerPool = nullptr;
std::atomic<int> stoppedDrawings {0};

} // namespace

// A drawing on a worker: it holds what it reads and what it makes, so that
// a waiter gone meanwhile leaves nothing behind. `cancel` stops it once its
// picture is no longer wanted; a stopped drawing keeps no raster. `phase`
// says who may touch the output copy: the worker once it claimed it, the
// waiter when it stopped the drawing before any worker began it (the copy
// goes at once, not when a busy pool gets round to the drawing).
struct RenderWaiterDrawing
{
    enum Phase { Waiting, Claimed, StoppedWaiting };
    std::atomic<int> phase {Waiting};
    std::shared_ptr<const Graphic> graphic;
    GraphicOutputPage page;
    bounds_base<double> bounds;
    PixelFormat format = RGBA8;
    quint64 serial = 0;
    RenderCancel cancel;
    std::unique_ptr<Raster> raster;
};

void RenderWaiter::setLargeGraphicSize(std::size_t workerFrom) { workerGraphicSize = workerFrom; }
void RenderWaiter::setWorkerPool(QThreadPool* pool) { workerPool = pool; }
int RenderWaiter::stoppedDrawingCount() { return stoppedDrawings.load(std::memory_order_relaxed); }

RenderWaiter::RenderWaiter(Node* node, const bounds_base<double>& bounds, std::function<void(Raster*)> callback,
                           PixelFormat format)
    : m_callback(std::move(callback)), m_bounds(bounds), m_format(format)
{
    m_manager = GraphRenderUtils::cacheManager();
    m_pool = m_manager && m_manager->evaluationPool() ? m_manager->evaluationPool() : EvaluationPool::applicationPool();
    connectProjectClosing();
    m_cache = m_manager ? m_manager->createCache(node) : nullptr;
    if (!m_cache || !m_pool) {
        // Nothing can be evaluated: inert, as after a cancel.
        cancel();
        return;
    }
    m_cache->addEventListener(this, QByteArrayLiteral("Render Waiter"));
    if (auto* graphCache = dynamic_cast<GraphCache*>(m_cache)) {
        m_controller = new CacheController();
        m_controller->setEvaluationPool(m_pool);
        connect(m_controller, &CacheController::evalComplete, this, &RenderWaiter::renderComplete);
        m_controller->setCache(graphCache);
    } else {
        // A controller drives graph caches only; a plain node's cache is one
        // job of the pool.
        evaluateThroughPool();
    }
}

RenderWaiter::RenderWaiter(NodeCache* borrowed, const bounds_base<double>& bounds,
                           std::function<void(Raster*)> callback, PixelFormat format)
    : m_borrowed(true), m_callback(std::move(callback)), m_bounds(bounds), m_format(format), m_cache(borrowed)
{
    connectProjectClosing();
    m_cache->addEventListener(this, QByteArrayLiteral("Render Waiter"));
    m_poll = new QTimer(this);
    m_poll->setInterval(10);
    connect(m_poll, &QTimer::timeout, this, &RenderWaiter::pollBorrowed);
    m_poll->start();
}

RenderWaiter::~RenderWaiter()
{
    stopDrawing();
    releaseCache();
    delete m_controller;
}

void RenderWaiter::waitForCache(Node* node, const bounds_base<double>& bounds, std::function<void(Raster*)> callback,
                                PixelFormat format)
{
    CacheManager* manager = GraphRenderUtils::cacheManager();
    NodeCache* cache = manager ? manager->cacheForNode(node, true, false) : nullptr;
    if (cache)
        new RenderWaiter(cache, bounds, std::move(callback), format);
}

void RenderWaiter::connectProjectClosing()
{
    if (QObject* application = GraphRenderUtils::application())
        connect(application, SIGNAL(projectWillClose(krel::Project*)), this, SLOT(cancel()));
}

void RenderWaiter::evaluateThroughPool()
{
    connect(m_pool, &EvaluationPool::jobFinished, this, &RenderWaiter::poolJobFinished, Qt::QueuedConnection);
    m_cache->markWashing();
    const EvaluationContext saved = m_pool->context();
    m_pool->setContext(EvaluationContext(bounds_base<double>(), FullQuality, DefaultTarget));
    GraphEvaluationJob* job = m_pool->createJob(m_cache);
    m_pool->setContext(saved);
    m_job = job ? job->id() : QUuid();
    m_cache->setIsEvaluating(true);
    m_pool->beginJobs();
}

void RenderWaiter::poolJobFinished(QUuid id, bool cancelled)
{
    if (id.isNull() || id != m_job)
        return;
    m_job = QUuid();
    if (!m_cache)
        return;
    if (cancelled)
        m_cache->finishPass();
    else
        m_cache->markClean();
    m_cache->setIsEvaluating(false);
    if (!cancelled)
        renderComplete();
}

void RenderWaiter::pollBorrowed()
{
    if (m_cancelled || !m_cache) {
        m_poll->stop();
        return;
    }
    if (m_cache->isInPass() || m_cache->isEvaluating())
        return;
    m_poll->stop();
    renderComplete();
}

void RenderWaiter::renderComplete()
{
    if (m_cancelled || !m_cache)
        return;
    if (m_delivered) {
        // A newer output completed while a worker draws an older one: that
        // drawing is stopped and the newer output drawn in its place.
        if (!m_drawing || !m_controller || m_controller->outputSerial() == m_drawing->serial)
            return;
        stopDrawing();
    }
    m_delivered = true;
    m_cache->acquireFromJob();
    if (drawOnWorker())
        return;
    bool owned = false;
    Raster* raster = renderCache(m_cache, m_bounds, &owned, m_format);
    if (m_callback)
        m_callback(raster);
    if (owned)
        delete raster;
    finish();
}

bool RenderWaiter::drawOnWorker()
{
    if (!m_controller || m_cache->defaultOutputDataType(0) != DataGraphic)
        return false;
    // The controller's copy of the output it has just completed: the
    // graphic the GUI thread would draw, shared and written by nobody.
    std::shared_ptr<const Graphic> shared = m_controller->sharedGraphicOutput();
    if (!shared || static_cast<const void*>(shared.get()) != m_controller->cacheData().data()
        || graphicHierarchySize(*shared) < workerGraphicSize)
        return false;
    auto drawing = std::make_shared<RenderWaiterDrawing>();
    drawing->graphic = std::move(shared);
    drawing->page = graphicOutputPage(m_cache);
    drawing->bounds = m_bounds;
    drawing->format = m_format;
    drawing->serial = m_controller->outputSerial();
    m_drawing = drawing;

    QThreadPool* pool = workerPool ? workerPool : QThreadPool::globalInstance();
    startPoolTask(
        pool,
        [drawing] {
            int waiting = RenderWaiterDrawing::Waiting;
            if (!drawing->phase.compare_exchange_strong(waiting, RenderWaiterDrawing::Claimed)) {
                stoppedDrawings.fetch_add(1, std::memory_order_relaxed);
                return;
            }
            if (!drawing->cancel.isCancelled())
                drawing->raster.reset(renderGraphicOnPage(drawing->page,
                                                          const_cast<Graphic*>(drawing->graphic.get()),
                                                          drawing->bounds, drawing->format, &drawing->cancel));
            if (drawing->cancel.isCancelled()) {
                drawing->raster.reset();
                stoppedDrawings.fetch_add(1, std::memory_order_relaxed);
            }
            // The output copy may be the last holder's: let it go here.
            drawing->graphic.reset();
        },
        this, [this, drawing] { drawingDone(drawing); });
    return true;
}

void RenderWaiter::drawingDone(const std::shared_ptr<RenderWaiterDrawing>& done)
{
    if (done != m_drawing)
        return;
    m_drawing.reset();
    if (m_cancelled || !m_cache || !m_controller)
        return;
    const bool settled = !m_controller->isEvaluating() && !m_cache->isDirty() && !m_cache->isInPass();
    if (m_controller->outputSerial() != done->serial || !settled) {
        // The output changed, or is changing, since the copy was taken: its
        // picture is stale. The completion of the change draws the new
        // output; one that has already come and gone is drawn now.
        m_delivered = false;
        if (settled)
            renderComplete();
        return;
    }
    if (m_callback)
        m_callback(done->raster.get());
    finish();
}

void RenderWaiter::finish()
{
    // After the controller has finished handling the completion that
    // brought us here.
    QMetaObject::invokeMethod(
        this,
        [this] {
            releaseCache();
            deleteLater();
        },
        Qt::QueuedConnection);
}

void RenderWaiter::stopDrawing()
{
    if (!m_drawing)
        return;
    m_drawing->cancel.cancel();
    int waiting = RenderWaiterDrawing::Waiting;
    if (m_drawing->phase.compare_exchange_strong(waiting, RenderWaiterDrawing::StoppedWaiting))
        m_drawing->graphic.reset();
    m_drawing.reset();
    m_delivered = false;
}

void RenderWaiter::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    stopDrawing();
    if (m_poll)
        m_poll->stop();
    releaseCache();
    deleteLater();
}

void RenderWaiter::endOwnPass()
{
    if (!m_cache || m_borrowed)
        return;
    if (m_controller) {
        // Cancels the controller's own job and ends its pass.
        m_controller->setCache(nullptr);
        return;
    }
    if (!m_job.isNull() && m_pool) {
        m_pool->cancelJobs(m_cache);
        m_pool->waitForIdle();
        m_cache->finishPass();
        m_cache->setIsEvaluating(false);
        m_job = QUuid();
    }
}

void RenderWaiter::releaseCache()
{
    NodeCache* cache = m_cache;
    if (!cache)
        return;
    cache->removeEventListener(this);
    endOwnPass();
    m_cache = nullptr;
    if (!m_borrowed && m_manager)
        m_manager->destroyCache(cache);
}

void RenderWaiter::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(a)
    Q_UNUSED(b)
    if (code != ModelWillBeDestroyed || !m_cache || sender != static_cast<AbstractParameterModel*>(m_cache))
        return;
    // Someone else destroyed the cache: there is nothing left to read.
    if (m_controller)
        m_controller->setCache(nullptr);
    m_cache = nullptr;
    m_cancelled = true;
    stopDrawing();
    if (m_poll)
        m_poll->stop();
    deleteLater();
}

} // namespace krel
