#include "studio/evaluation/cache_controller.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"
#include "studio/core/logging.h"
#include "studio/document/graph_session.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/project.h"
#include "studio/evaluation/cache_iterator.h"
#include "studio/evaluation/evaluation_pool.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/graph/graph.h"
#include "studio/parameters/event_code.h"

#include <QTimer>
#include <QtGlobal>

#include <cmath>

namespace krel {

CacheController::CacheController(QObject* parent)
    : QObject(parent), m_evalTimer(new QTimer(this)), m_frameTimer(new QTimer(this))
{
    m_evalTimer->setSingleShot(true);
    m_frameTimer->setTimerType(Qt::PreciseTimer);
    connect(m_evalTimer, &QTimer::timeout, this, &CacheController::evalTimerFire);
    connect(m_frameTimer, &QTimer::timeout, this, &CacheController::frameTimerFire);
}

CacheController::~CacheController()
{
    setCache(nullptr);
}

void CacheController::init(GraphSessionManager* sessions)
{
    if (sessions)
        connect(sessions, &GraphSessionManager::activeSessionChanged, this,
                &CacheController::activeSessionChanged, Qt::UniqueConnection);
}

int CacheController::frameInterval(double rate)
{
    if (!(rate > 0) || !std::isfinite(rate))
        rate = DefaultFrameRate;
    return int(1000.0 / rate);
}

int CacheController::frameTimerInterval() const { return m_frameTimer->interval(); }

void CacheController::startEvalTimer(int milliseconds, bool restart)
{
    if (!restart && m_evalTimer->isActive())
        return;
    m_evalTimer->start(milliseconds);
}

void CacheController::stopPlayback()
{
    if (!m_playing)
        return;
    m_frameTimer->stop();
    m_playing = false;
}

void CacheController::setCache(GraphCache* cache)
{
    if (cache == m_cache)
        return;
    GraphCache* old = m_cache;
    if (old) {
        old->removeEventListener(this);
        // A pass of the old cache in flight is cut short and ended here, so
        // that its completion never lands on the new cache.
        if (m_evaluating) {
            if (m_pool) {
                m_pool->cancelJobs(old);
                m_pool->waitForIdle();
            }
            old->finishPass();
            old->setIsEvaluating(false);
            m_evaluating = false;
            m_job = QUuid();
        }
        stopPlayback();
    }
    m_cache = cache;
    m_scene = nullptr;
    if (m_cache) {
        m_cache->addEventListener(this, QByteArrayLiteral("Cache Controller"));
        m_graph = m_cache->graph();
        m_output.destroy();
        m_sharedGraphic.reset();
        ++m_outputSerial;
        if (m_graph && (m_graph->attributes() & Node::SceneAttribute)) {
            m_scene = m_graph;
            m_frameRate = m_scene->parameterValue(FrameRateParameter).toDouble();
            // The frame goes with the controller from scene to scene, and a
            // project opens at frame 0: a scene whose range leaves it out
            // is shown at its first frame instead.
            const double first = firstFrame();
            if (m_requestedFrame < first || m_requestedFrame > lastFrame()) {
                m_requestedFrame = first;
                emit frameChanged(first);
            }
        }
        startEvalTimer(DirtyDelay, true);
    } else {
        m_graph = nullptr;
    }
    emit metadataChanged();
}

void CacheController::activeSessionChanged(GraphSession* session, GraphSession* previous)
{
    Q_UNUSED(previous)
    if (session) {
        NodeCache* cache = session->cache();
        if (auto* graphCache = dynamic_cast<GraphCache*>(cache ? cache->rootCache() : nullptr))
            setCache(graphCache);
        return;
    }
    if (m_cache)
        setCache(nullptr);
}

void CacheController::projectWillClose(Project* project)
{
    Q_UNUSED(project)
}

void CacheController::setQuality(EvaluationQuality quality)
{
    if (quality == m_quality)
        return;
    m_quality = quality;
    CacheIterator it(m_cache);
    while (NodeCache* c = it.next()) {
        if (c->quality() != int(quality))
            c->markDirty(NodeCache::DirtyAny);
    }
}

void CacheController::markTree(unsigned int bits, bool draftOnly)
{
    CacheIterator it(m_cache);
    while (NodeCache* c = it.next()) {
        if (!draftOnly || c->quality() == DraftQuality)
            c->markDirty(int(bits));
    }
}

void CacheController::startPreview()
{
    if (m_preview)
        return;
    m_preview = true;
    setQuality(DraftQuality);
}

void CacheController::endPreview()
{
    if (m_preview) {
        m_preview = false;
        setQuality(FullQuality);
    }
    if (m_draft)
        markTree(NodeCache::DirtyEvaluate, true);
}

void CacheController::play()
{
    if (m_playing || !m_cache || !m_scene)
        return;
    m_frameRate = m_scene->parameterValue(FrameRateParameter).toDouble();
    m_frameTimer->start(frameInterval(m_frameRate));
    m_playing = true;
}

void CacheController::pause()
{
    if (m_playing && m_cache)
        stopPlayback();
}

void CacheController::togglePlay()
{
    if (m_playing) {
        if (m_cache)
            pause();
    } else {
        play();
    }
}

double CacheController::firstFrame() const
{
    return m_graph && m_scene ? m_scene->parameterValue(FirstFrameParameter).toDouble() : 0.0;
}

double CacheController::lastFrame() const
{
    return m_graph && m_scene ? m_scene->parameterValue(LastFrameParameter).toDouble() : 0.0;
}

void CacheController::requestFrame(double frame)
{
    if (!m_graph || !m_scene)
        return;
    // Compared with the frame that will be shown: asking again for the
    // current frame while another is pending must win over that one.
    if (qFuzzyCompare(m_requestedFrame, frame))
        return;
    m_requestedFrame = frame;
    emit frameChanged(frame);
    startEvalTimer(FrameDelay, false);
}

void CacheController::gotoFrame(double frame) { requestFrame(frame); }

void CacheController::gotoNextFrame()
{
    requestFrame(m_currentFrame >= lastFrame() ? firstFrame() : m_currentFrame + 1);
}

void CacheController::gotoPreviousFrame()
{
    requestFrame(m_currentFrame <= firstFrame() ? lastFrame() : m_currentFrame - 1);
}

void CacheController::gotoFirstFrame() { requestFrame(firstFrame()); }
void CacheController::gotoLastFrame() { requestFrame(lastFrame()); }

void CacheController::frameTimerFire()
{
    if (m_graph)
        gotoNextFrame();
}

void CacheController::evalTimerFire() { evaluateCache(); }

void CacheController::evaluateCache()
{
    if (m_evaluating || !m_cache || !m_pool)
        return;
    // Another client's pass holds the cache: wait for it to end.
    if (m_cache->isInPass() || m_cache->isEvaluating()) {
        startEvalTimer(DirtyDelay, false);
        return;
    }
    m_evaluating = true;
    m_currentFrame = m_requestedFrame;
    m_cache->setFrame(m_currentFrame);
    m_cache->markWashing();
    if (m_preview) {
        m_draft = (m_cache->washingDirtyType() & NodeCache::DirtyDraft) != 0;
        m_quality = m_draft ? DraftQuality : FullQuality;
    } else {
        m_draft = false;
        m_quality = FullQuality;
    }
    if (!m_poolConnection)
        m_poolConnection = connect(m_pool, &EvaluationPool::jobFinished, this, &CacheController::jobFinished,
                                   Qt::QueuedConnection);
    m_pool->setContext(EvaluationContext(bounds_base<double>(), m_quality, m_target));
    GraphEvaluationJob* job = m_pool->createJob(m_cache);
    m_job = job ? job->id() : QUuid();
    m_cache->setIsEvaluating(true);
    m_pool->beginJobs();
}

void CacheController::jobFinished(QUuid id, bool cancelled)
{
    if (id.isNull() || id != m_job)
        return;
    completeEvaluation(cancelled);
}

void CacheController::completeEvaluation(bool cancelled)
{
    m_job = QUuid();
    if (!m_cache) {
        m_evaluating = false;
        return;
    }
    m_cache->acquireFromJob();
    if (cancelled) {
        // Only what the pass reached is clean; the rest is pending again.
        m_cache->finishPass();
    } else {
        // A cache taken while clean has its picture already: the pass finds
        // nothing to evaluate and the cache announces nothing, yet the
        // output handed out here is new to the views, which drew nothing
        // since the cache was taken.
        const bool firstOutput = !m_output.data();
        const bool washed = m_cache->washingDirtyType() != 0;
        switch (m_cache->defaultOutputDataType()) {
        case DataRaster:
            if (auto* raster = static_cast<const Raster*>(m_cache->defaultOutputData())) {
                m_output.assign(DataRaster, new Raster(*raster), true);
                m_sharedGraphic.reset();
                ++m_outputSerial;
            }
            break;
        case DataGraphic:
            if (auto* graphic = static_cast<const Graphic*>(m_cache->defaultOutputData())) {
                auto copy = std::make_shared<Graphic>(*graphic);
                m_output.assign(DataGraphic, copy.get(), false);
                // The previous copy goes here, unless a drawing still holds it.
                m_sharedGraphic = std::move(copy);
                ++m_outputSerial;
            }
            break;
        default: break;
        }
        m_cache->markClean();
        if (firstOutput && !washed && m_output.data()) {
            qint32 bits = WholeSceneDirty;
            m_cache->dispatchEvent(CacheClean, &bits, nullptr);
        }
    }
    m_cache->setIsEvaluating(false);
    if (!cancelled)
        emit evalComplete();
    m_evaluating = false;
    if (!m_cache)
        return;
    const bool frameMoved = !(m_requestedFrame == m_currentFrame);
    if (m_cache->isDirty() || frameMoved)
        startEvalTimer(cancelled ? CancelDelay : DirtyDelay, true);
}

void CacheController::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(a)
    Q_UNUSED(b)
    if (!m_cache || sender != static_cast<AbstractParameterModel*>(m_cache))
        return;
    switch (code) {
    case CacheDirty: startEvalTimer(DirtyDelay, false); break;
    case CancelAndReevaluate:
        if (m_pool)
            m_pool->cancelJobs(m_cache);
        if (m_cache->isDirty())
            startEvalTimer(CancelDelay, true);
        break;
    case ModelWillBeDestroyed:
        if (m_pool)
            m_pool->cancelJobs(m_cache);
        // The cache is going. Leaving its listeners as well keeps a cache
        // that outlives this controller from calling it.
        m_cache->removeEventListener(this);
        m_cache = nullptr;
        // Its graph goes with it (a scene deleted from the library while
        // open): the frame range, the playback timer and the views that ask
        // for them must not reach it afterwards.
        stopPlayback();
        m_graph = nullptr;
        m_scene = nullptr;
        emit metadataChanged();
        break;
    default: break;
    }
}

} // namespace krel
