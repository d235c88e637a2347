#pragma once
// The application's one scheduler of evaluation jobs: it makes jobs for a
// cache, keeps the jobs not yet started by id, starts the ready ones on the
// global thread pool, counts those running, cancels on request, collects
// the finished jobs' log lines and publishes the log of a whole evaluation
// once it is idle.
//
// Threading: the pool lives on the evaluation thread; the GUI thread calls
// setContext, createJob, beginJobs and the cancels directly. Everything the
// pool holds is guarded by one recursive std:: lock (a cache asked for its
// steps inside createJob may call back). Cancelling sets the jobs' flags at
// once, from whichever thread asks; closing a project also waits until no
// job runs, so caches can be deleted right after it returns.

#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/evaluation_data.h"
#include "studio/evaluation/evaluation_job.h"

#include <QHash>
#include <QObject>
#include <QUuid>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace krel {

class NodeCache;
class Project;

class EvaluationPool : public QObject
{
    Q_OBJECT
public:
    explicit EvaluationPool(QObject* parent = nullptr);
    ~EvaluationPool() override;

    // The application's pool, for services made without one; set by the
    // application object.
    static EvaluationPool* applicationPool();
    static void setApplicationPool(EvaluationPool* pool);

    // The application object connects its project's closing to
    // projectWillClose, directly, so the close waits for running jobs.
    void init() {}
    EvaluationContext context() const;
    void setContext(const EvaluationContext& context);
    EvaluationJob* findJobForCache(NodeCache* cache, EvaluationData::EvaluationMode mode) const;
    void addJobToLog(EvaluationJob* job);
    EvaluationLog log() const;
    int runningCount() const;
    int waitingCount() const;
    // Blocks until no job's run is in progress (a negative timeout waits
    // for good); false when the time ran out.
    bool waitForIdle(int milliseconds = -1);
    // Cancels the jobs of one client only: its running jobs stop at their
    // next step and still complete, its waiting jobs are disposed of unrun.
    // A started job no worker has picked up yet completes, unrun, before
    // either cancel returns, so a wait for idle never waits for a thread.
    void cancelJobs(const void* owner);

    // Called by running jobs from their workers.
    void noteStepDone();
    void jobRunEnded();

signals:
    void cancelled();
    void evaluationCompleted();
    void logUpdated();
    // Steps run of the steps started since the pool was last idle; at most
    // every few tens of milliseconds, and always for the last step.
    void progress(int done, int total);
    // A job's completion, told by id: a later job may reuse the address.
    // Waiting jobs disposed of by a cancel are told too (cancelled, unrun).
    void jobFinished(QUuid id, bool cancelled);

public slots:
    GraphEvaluationJob* createJob(const QString& description = QString());
    GraphEvaluationJob* createJob(krel::NodeCache* cache);
    void addJob(krel::EvaluationJob* job);
    void addJobAndStart(krel::EvaluationJob* job);
    void cancelAllJobs();
    void evaluationComplete();
    void waitingJobReady(QUuid id);
    void beginJobs();
    void jobCompleted(krel::EvaluationJob* job);
    void updateEvaluation(QUuid id);
    void projectWillClose(krel::Project* project);

private:
    void connectJob(EvaluationJob* job);
    void startJob(EvaluationJob* job);
    // Started jobs that are cancelled and that no worker has picked up yet,
    // taken back from Qt's pool; runUnstarted runs them on the asking
    // thread, outside the lock.
    QVector<EvaluationJob*> takeBackCancelled();
    static void runUnstarted(const QVector<EvaluationJob*>& jobs);

    mutable std::recursive_mutex m_lock;
    QHash<QUuid, EvaluationJob*> m_waiting;
    // Started jobs whose completion the pool has not handled yet.
    QHash<QUuid, EvaluationJob*> m_running;
    EvaluationLog m_currentLog;
    EvaluationLog m_publishedLog;
    EvaluationContext m_context;
    int m_runningCount = 0;

    std::mutex m_activeLock;
    std::condition_variable m_activeChanged;
    int m_active = 0;

    std::atomic<int> m_stepsDone{0};
    std::atomic<int> m_stepsTotal{0};
    std::atomic<qint64> m_lastProgress{0};
};

} // namespace krel
