#include "studio/evaluation/cache_sequence_exporter.h"

#include "studio/evaluation/evaluation_pool.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/event_code.h"

#include <QTimer>

#include <cmath>

namespace krel {

CacheSequenceExporter::CacheSequenceExporter(NodeCache* cache, double start, double end, EvaluationPool* pool)
    : m_cache(cache), m_startFrame(start), m_endFrame(end), m_currentFrame(start),
      m_pool(pool ? pool : EvaluationPool::applicationPool()), m_waitTimer(new QTimer(this))
{
    m_waitTimer->setSingleShot(true);
    connect(m_waitTimer, &QTimer::timeout, this, &CacheSequenceExporter::startFrame);
    if (m_pool)
        connect(m_pool, &EvaluationPool::jobFinished, this, &CacheSequenceExporter::frameCompleteSlot,
                Qt::QueuedConnection);
    if (m_cache)
        m_cache->addEventListener(this, QByteArrayLiteral("CacheSequenceExporter"));
    startFrame();
}

CacheSequenceExporter::~CacheSequenceExporter()
{
    if (m_cache)
        m_cache->removeEventListener(this);
}

void CacheSequenceExporter::cancel()
{
    // The frame in flight still finishes and is reported.
    m_cancelled = true;
}

void CacheSequenceExporter::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(a)
    Q_UNUSED(b)
    if (code != ModelWillBeDestroyed || !m_cache || sender != static_cast<AbstractParameterModel*>(m_cache))
        return;
    // The cache is going: nothing more can be evaluated. The frame in
    // flight is drained by whoever deletes the cache.
    m_cache->removeEventListener(this);
    m_cache = nullptr;
    m_cancelled = true;
    if (m_job.isNull())
        finish();
}

void CacheSequenceExporter::finish()
{
    if (m_done)
        return;
    m_done = true;
    m_waitTimer->stop();
    emit exportComplete();
    deleteLater();
}

void CacheSequenceExporter::startFrame()
{
    if (m_done)
        return;
    if (!m_cache || !m_pool || m_cancelled) {
        // From the constructor nobody listens yet: the end is told later.
        QTimer::singleShot(0, this, &CacheSequenceExporter::finish);
        return;
    }
    // Another pass holds the cache: its state is not ours to change.
    if (m_cache->isInPass() || m_cache->isEvaluating()) {
        m_waitTimer->start(WaitInterval);
        return;
    }
    m_cache->markClean();
    m_cache->setFrame(m_currentFrame);
    m_cache->markWashing();
    m_cache->setIsEvaluating(true);
    GraphEvaluationJob* job = m_pool->createJob(m_cache);
    if (job)
        job->setOwner(this);
    m_job = job ? job->id() : QUuid();
    m_pool->beginJobs();
}

void CacheSequenceExporter::frameCompleteSlot(QUuid id, bool cancelled)
{
    if (id.isNull() || id != m_job)
        return;
    m_job = QUuid();
    if (!m_cache) {
        finish();
        return;
    }
    // The frame's results are published for the client; a frame cut short
    // publishes only what it reached and leaves the rest pending.
    if (cancelled)
        m_cache->finishPass();
    else
        m_cache->markClean();
    m_cache->setIsEvaluating(false);
    if (cancelled)
        emit frameCancelled(m_cache, m_currentFrame);
    else
        emit frameComplete(m_cache, m_currentFrame);
    // One frame (end not above start) is all of the range.
    const double span = m_endFrame - m_startFrame;
    m_progress = span > 0 ? (m_currentFrame - m_startFrame) / span : 1.0;
    emit progressUpdated(m_progress);
    if (m_cancelled || !(m_endFrame > m_currentFrame)) {
        finish();
        return;
    }
    m_currentFrame += 1.0;
    startFrame();
}

} // namespace krel
