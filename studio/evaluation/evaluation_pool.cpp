/*
 * Moves each evaluation job from m_waiting to m_running once it is ready, hands it to Qt's global
 * thread pool and disposes of it when its completion is handled. Two counts follow a started job:
 * m_active falls when its run ends, m_runningCount only in jobCompleted, so the pool can be idle
 * with completions still outstanding. m_lock guards the tables, logs and context, m_activeLock
 * guards m_active, and workers update the step counters as atomics. Cancelling flags the running
 * jobs first, then takes back those no worker has picked up.
 */
#include "studio/evaluation/evaluation_pool.h"

#include "studio/core/logging.h"
#include "studio/evaluation/node_cache.h"

#include <QDateTime>
#include <QDebug>
#include <QThreadPool>

#include <chrono>

namespace krel {

// Progress is told at most this often (milliseconds) while steps run.
static constexpr qint64 kProgressInterval = 40;

EvaluationPool::EvaluationPool(QObject* parent) : QObject(parent) {}

namespace {
// Borrowed, not owned: the destructor resets it when the pool it names goes, so applicationPool()
// then answers null.
EvaluationPool* s_applicationPool = nullptr;
} // namespace

EvaluationPool::~EvaluationPool()
{
    if (s_applicationPool == this)
        s_applicationPool = nullptr;
    QVector<EvaluationJob*> unstarted;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        for (EvaluationJob* job : qAsConst(m_running))
            job->cancelEvaluation();
        unstarted = takeBackCancelled();
        qDeleteAll(m_waiting);
        m_waiting.clear();
    }
    runUnstarted(unstarted);
    // Flags only ask a run to stop, so the jobs and the members their workers use must outlive
    // this wait.
    waitForIdle();
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Runs that ended but whose completion never reached the pool.
    for (EvaluationJob* job : qAsConst(m_running)) {
        job->waitUntilRunLeft();
        delete job;
    }
    m_running.clear();
}

EvaluationContext EvaluationPool::context() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_context;
}

// Only createJob hands the context on, so nothing is passed from here to jobs made earlier.
void EvaluationPool::setContext(const EvaluationContext& context)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_context = context;
}

GraphEvaluationJob* EvaluationPool::createJob(const QString& description)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto* job = new GraphEvaluationJob(description);
    job->setContext(m_context);
    addJob(job);
    return job;
}

EvaluationPool* EvaluationPool::applicationPool()
{
    return s_applicationPool;
}

void EvaluationPool::setApplicationPool(EvaluationPool* pool)
{
    s_applicationPool = pool;
}

GraphEvaluationJob* EvaluationPool::createJob(NodeCache* cache)
{
    // Held until the cache has added its steps: the job cannot start half
    // built.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto* job = new GraphEvaluationJob(QStringLiteral("Root job"));
    job->setContext(m_context);
    job->setOwner(cache);
    addJob(job);
    if (!cache)
        return job;
    return cache->addEvaluationJob(this, job, nullptr);
}

// The connections are of Qt's automatic kind: a signal emitted on a worker is queued to the pool's
// thread, while one emitted on that thread calls the slot at once, inside the emitting call.
void EvaluationPool::connectJob(EvaluationJob* job)
{
    job->setPool(this);
    connect(this, &EvaluationPool::cancelled, job, &EvaluationJob::cancelEvaluation);
    connect(job, &EvaluationJob::readyForEvaluation, this, &EvaluationPool::waitingJobReady);
    connect(job, &EvaluationJob::updateEvaluation, this, &EvaluationPool::updateEvaluation);
    connect(job, &EvaluationJob::evaluationCompleted, this, &EvaluationPool::jobCompleted);
}

void EvaluationPool::addJob(EvaluationJob* job)
{
    if (!job)
        return;
    connectJob(job);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    EvaluationJob* previous = m_waiting.value(job->id());
    // Another job waiting under the same id is replaced and disposed of unrun. The same job added
    // again must not be, hence the comparison.
    if (previous && previous != job) {
        previous->releaseForDisposal();
        previous->deleteLater();
    }
    m_waiting.insert(job->id(), job);
}

void EvaluationPool::addJobAndStart(EvaluationJob* job)
{
    if (!job)
        return;
    connectJob(job);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (job->isReadyForEvaluation())
        startJob(job);
    else
        m_waiting.insert(job->id(), job);
}

void EvaluationPool::startJob(EvaluationJob* job)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    {
        std::lock_guard<std::mutex> active(m_activeLock);
        // Both counts must be zero before progress starts over. A 5-step job started while a
        // 10-step one is under way makes the total 15 and keeps the steps already done.
        if (m_active == 0 && m_runningCount == 0) {
            m_stepsDone.store(0, std::memory_order_relaxed);
            m_stepsTotal.store(0, std::memory_order_relaxed);
        }
        // Counted before the job is handed to Qt, so that waitForIdle cannot see zero between the
        // start and the worker's first step. m_activeLock is taken inside m_lock here; keep that
        // order wherever both are needed.
        ++m_active;
    }
    m_stepsTotal.fetch_add(job->stepCount(), std::memory_order_relaxed);
    ++m_runningCount;
    job->setThread(m_runningCount);
    // Entered before the start below, since jobCompleted ignores a job it does not find here.
    m_running.insert(job->id(), job);
    job->markStarted();
    QThreadPool::globalInstance()->start(job, 0);
}

void EvaluationPool::beginJobs()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    QVector<QUuid> started;
    for (auto it = m_waiting.constBegin(); it != m_waiting.constEnd(); ++it) {
        if (!it.value()->isReadyForEvaluation())
            continue;
        startJob(it.value());
        started.append(it.key());
        m_currentLog = EvaluationLog();
    }
    // Removed only now, because taking entries out during the loop would invalidate its iterator.
    for (const QUuid& id : qAsConst(started))
        m_waiting.remove(id);
}

void EvaluationPool::waitingJobReady(QUuid id)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    EvaluationJob* job = m_waiting.value(id);
    // The signal may arrive late: by then beginJobs may have started the job or a cancel disposed
    // of it, and the lookup finds nothing.
    if (!job || !job->isReadyForEvaluation())
        return;
    m_waiting.remove(id);
    startJob(job);
}

void EvaluationPool::jobCompleted(EvaluationJob* job)
{
    if (!job)
        return;
    // Acquires what the run wrote; the queued call alone is not an
    // ordering the thread checker can see.
    const bool ended = job->hasFinished();
    Q_UNUSED(ended)
    bool publish = false;
    const QUuid id = job->id();
    const bool wasCancelled = job->isCancelled();
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // Lets each started job be handled once; a repeated completion would otherwise lower the
        // count and dispose of the job again.
        if (m_running.remove(id) == 0)
            return;
        job->writeToLog(m_currentLog);
        --m_runningCount;
        // With two jobs running and none waiting, the first completion leaves the count at 1 and
        // publishes nothing; the second brings it to 0 and publishes both.
        if (m_runningCount == 0 && m_waiting.isEmpty()) {
            m_currentLog.timeStamp = QDateTime::currentDateTime();
            m_publishedLog = m_currentLog;
            publish = true;
        }
    }
    job->releaseForDisposal();
    // Deleted later, not here: for a job run by runUnstarted on the pool's own thread, this slot
    // is called from within its run().
    job->deleteLater();
    emit jobFinished(id, wasCancelled);
    if (publish)
        emit logUpdated();
}

void EvaluationPool::updateEvaluation(QUuid id)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    EvaluationJob* job = m_waiting.value(id);
    if (!job)
        return;
    job->updatePool(this);
    beginJobs();
}

// Started jobs are not searched, so a job found here was still waiting at the time of the search.
EvaluationJob* EvaluationPool::findJobForCache(NodeCache* cache, EvaluationData::EvaluationMode mode) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (EvaluationJob* job : m_waiting)
        if (EvaluationJob* found = job->findJobForCache(cache, mode))
            return found;
    return nullptr;
}

void EvaluationPool::addJobToLog(EvaluationJob* job)
{
    if (!job)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    job->writeToLog(m_currentLog);
}

EvaluationLog EvaluationPool::log() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_publishedLog;
}

int EvaluationPool::runningCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_runningCount;
}

int EvaluationPool::waitingCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_waiting.size();
}

QVector<EvaluationJob*> EvaluationPool::takeBackCancelled()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    QVector<EvaluationJob*> taken;
    // tryTake comes last because it removes the job from Qt's queue: a job not cancelled must stay
    // there. It succeeds only for a job no thread has begun. One taken back stays in m_running and
    // still counts as active until it is run.
    for (EvaluationJob* job : qAsConst(m_running))
        if (job->isCancelled() && !job->hasFinished() && QThreadPool::globalInstance()->tryTake(job))
            taken.append(job);
    return taken;
}

void EvaluationPool::runUnstarted(const QVector<EvaluationJob*>& jobs)
{
    // A cancelled run skips every step, hands its caches back and completes
    // as a worker's would; it costs next to nothing, and done here nobody
    // waits for a thread that renders may hold for a long time.
    for (EvaluationJob* job : jobs)
        job->run();
}

void EvaluationPool::cancelAllJobs()
{
    emit cancelled();
    qCDebug(lcEvaluation) << "Cancel";
    QVector<QUuid> disposed;
    QVector<EvaluationJob*> unstarted;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // Directly as well: a queued cancel would arrive after the close.
        for (EvaluationJob* job : qAsConst(m_running))
            job->cancelEvaluation();
        unstarted = takeBackCancelled();
        for (EvaluationJob* job : qAsConst(m_waiting)) {
            disposed.append(job->id());
            job->releaseForDisposal();
            job->deleteLater();
        }
        m_waiting.clear();
    }
    runUnstarted(unstarted);
    // Whoever waits for a job that will never run is told it is over.
    for (const QUuid& id : qAsConst(disposed))
        emit jobFinished(id, true);
}

// Does not emit cancelled(), which is connected to the jobs of every client. The owner is only
// compared as an address.
void EvaluationPool::cancelJobs(const void* owner)
{
    QVector<QUuid> disposed;
    QVector<EvaluationJob*> unstarted;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        for (EvaluationJob* job : qAsConst(m_running))
            if (job->owner() == owner)
                job->cancelEvaluation();
        unstarted = takeBackCancelled();
        for (auto it = m_waiting.begin(); it != m_waiting.end();) {
            if (it.value()->owner() == owner) {
                disposed.append(it.key());
                it.value()->releaseForDisposal();
                it.value()->deleteLater();
                // erase returns the next entry, so only the other branch advances.
                it = m_waiting.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Outside the lock and the loops, as a completion handled directly removes the job from
    // m_running.
    runUnstarted(unstarted);
    for (const QUuid& id : qAsConst(disposed))
        emit jobFinished(id, true);
}

void EvaluationPool::evaluationComplete()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // Jobs nobody will start any more are disposed of.
        for (EvaluationJob* job : qAsConst(m_waiting)) {
            job->releaseForDisposal();
            job->deleteLater();
        }
        m_waiting.clear();
    }
    emit evaluationCompleted();
}

void EvaluationPool::projectWillClose(Project* project)
{
    // Jobs are not told apart by project: closing one cancels them all.
    Q_UNUSED(project)
    cancelAllJobs();
    waitForIdle();
}

bool EvaluationPool::waitForIdle(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_activeLock);
    if (milliseconds < 0) {
        // The predicate is tested under m_activeLock, which guards against spurious wakeups and
        // against missing a run that ends just before the wait.
        m_activeChanged.wait(lock, [this] { return m_active == 0; });
        return true;
    }
    return m_activeChanged.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_active == 0; });
}

void EvaluationPool::jobRunEnded()
{
    std::lock_guard<std::mutex> lock(m_activeLock);
    --m_active;
    // Notified with the lock held, so a destructor waiting for idle cannot go on to destroy the
    // condition variable during this call.
    m_activeChanged.notify_all();
}

void EvaluationPool::noteStepDone()
{
    // fetch_add returns the value before the addition; adding 1 gives each worker its own step
    // number.
    const int done = m_stepsDone.fetch_add(1, std::memory_order_relaxed) + 1;
    const int total = m_stepsTotal.load(std::memory_order_relaxed);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 last = m_lastProgress.load(std::memory_order_relaxed);
    if (done < total) {
        if (now - last < kProgressInterval)
            return;
        // If progress was last told at 1000, a step at 1030 returns above. Two workers at 1045
        // both get here, but only one swaps 1000 for 1045 and emits.
        if (!m_lastProgress.compare_exchange_strong(last, now, std::memory_order_relaxed))
            return;
    } else {
        // The last step skips the interval, so the final count is told. Jobs started later can
        // raise the total again, for example from 10 of 10 to 11 of 15.
        m_lastProgress.store(now, std::memory_order_relaxed);
    }
    emit progress(done, total);
}

} // namespace krel
