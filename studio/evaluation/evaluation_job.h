#pragma once
// Background evaluation work: an ordered list of steps over node caches,
// run on a worker of the global thread pool, with prerequisites, a log and
// cancellation between steps.
//
// Threading: a job lives on the thread that made it (the GUI thread). Its
// steps, context and options are written before it starts and only read
// by `run`, which writes the steps' timings and the step caches' data.
// The start is handed over with an atomic release/acquire pair and so is
// the end: whoever handles the completion acquires the job's writes
// (`hasFinished`) before reading them, whatever carried the signal.
// A job cancelled at any point still completes; it knows which of its
// steps it did not run.

#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/evaluation_data.h"

#include <QDateTime>
#include <QObject>
#include <QRunnable>
#include <QString>
#include <QUuid>
#include <QVector>

#include <atomic>

namespace krel {

class EvaluationPool;
class LibraryItem;
class NodeCache;

struct NodeEvaluationLog
{
    qint64 time = 0;
    QString name;
    QString type;
    qint32 mode = 0;
    qint32 thread = 0;
};

struct EvaluationLog
{
    QDateTime timeStamp;
    QVector<NodeEvaluationLog> entries;
};

class EvaluationJob : public QObject, public QRunnable
{
    Q_OBJECT
public:
    explicit EvaluationJob(const QString& description, QObject* parent = nullptr);
    ~EvaluationJob() override;

    void run() override;
    // A deferred deletion waits until a started run has left the job; the
    // completion it answers can arrive while the worker's emit returns.
    bool event(QEvent* event) override;
    void waitUntilRunLeft() const;
    // Called by whoever disposes of the job, after its last use of it and
    // before deleteLater: the deletion then acquires those uses.
    void releaseForDisposal() { m_disposal.fetch_add(1, std::memory_order_release); }
    virtual void updatePool(EvaluationPool* pool);
    virtual void writeToLog(EvaluationLog& log);
    virtual EvaluationJob* findJobForCache(NodeCache* cache, EvaluationData::EvaluationMode mode);
    // The steps the job holds (0 for a job without steps).
    virtual int stepCount() const { return 0; }

    void addPrerequisite(EvaluationJob* other);
    int prerequisites() const { return m_prerequisites.load(std::memory_order_acquire); }
    bool isReadyForEvaluation() const { return prerequisites() == 0; }
    void modifyEvaluation();
    void setThread(int number) { m_thread = number; }
    int thread() const { return m_thread; }
    QUuid id() const { return m_id; }
    QString description() const { return m_description; }
    EvaluationPool* pool() const { return m_pool; }
    void setPool(EvaluationPool* pool) { m_pool = pool; }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    // The client whose work this is (a cache, a renderer); lets the pool
    // cancel one client's jobs without touching another's.
    void setOwner(const void* owner) { m_owner = owner; }
    const void* owner() const { return m_owner; }

    // Called by the pool just before the job goes to a worker.
    void markStarted() { m_started.store(true, std::memory_order_release); }
    // True once `run` has ended; acquires everything the run wrote.
    bool hasFinished() const { return m_finished.load(std::memory_order_acquire); }

signals:
    void evaluationCompleted(krel::EvaluationJob* job);
    void readyForEvaluation(QUuid id);
    void updateEvaluation(QUuid id);

public slots:
    void cancelEvaluation();
    void prereqCompleted();

protected:
    // Acquires what was written before the start.
    void beginRun() { (void)m_started.load(std::memory_order_acquire); }
    // Publishes the run's writes and emits the completion. The job may be
    // disposed of as soon as this returns, so it must be the last thing
    // `run` does.
    void finishRun();

private:
    std::atomic<bool> m_cancelled{false};
    // Changed on the job's thread, read by the pool's.
    std::atomic<int> m_prerequisites{0};
    QUuid m_id;
    QString m_description;
    EvaluationPool* m_pool = nullptr;
    int m_thread = 0;
    const void* m_owner = nullptr;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_finished{false};
    // Set once the worker no longer touches the job: the completion can be
    // handled (and the job disposed of) while the emit is still returning.
    std::atomic<bool> m_left{false};
    std::atomic<int> m_disposal{0};
};

class GraphEvaluationJob : public EvaluationJob
{
    Q_OBJECT
public:
    explicit GraphEvaluationJob(const QString& description, QObject* parent = nullptr);
    GraphEvaluationJob(const QVector<EvaluationData>& steps, const QString& description, QObject* parent = nullptr);

    void run() override;
    void updatePool(EvaluationPool* pool) override;
    void writeToLog(EvaluationLog& log) override;
    EvaluationJob* findJobForCache(NodeCache* cache, EvaluationData::EvaluationMode mode) override;
    int stepCount() const override { return m_steps.size(); }

    void setContext(const EvaluationContext& context) { m_context = context; }
    const EvaluationContext& context() const { return m_context; }
    // Prepares the step's cache (except for after-children steps) on the
    // calling thread and notes what the log and the run need of its node.
    void addEvaluationData(const EvaluationData& step);
    void clearData();
    void setAlwaysUpdateParameters(bool on) { m_alwaysUpdateParameters = on; }
    bool alwaysUpdateParameters() const { return m_alwaysUpdateParameters; }
    const QVector<EvaluationData>& steps() const { return m_steps; }
    // A new job holding the step (cache, mode) and every step after it,
    // to run after this one; null when there is no such step.
    GraphEvaluationJob* splitJobAtCache(NodeCache* cache, EvaluationData::EvaluationMode mode);
    void trace() const;

    // After the completion: how many steps ran (from the first), and the
    // steps that did not.
    int stepsRun() const { return m_stepsRun.load(std::memory_order_acquire); }
    QVector<EvaluationData> skippedSteps() const { return m_steps.mid(stepsRun()); }

private:
    struct StepNote
    {
        QString name;
        QString type;
        bool canEvaluate = true;
    };
    void noteStep(const EvaluationData& step);
    void runStep(EvaluationData& step, const StepNote& note, bool& stop);
    void runLayerAfterRenderNode(NodeCache* renderCache);

    EvaluationContext m_context;
    QVector<EvaluationData> m_steps;
    QVector<StepNote> m_notes;
    bool m_alwaysUpdateParameters = false;
    std::atomic<int> m_stepsRun{0};
};

// A job for a library item: it has no steps and completes at once.
class LibraryEvaluationJob : public EvaluationJob
{
    Q_OBJECT
public:
    explicit LibraryEvaluationJob(LibraryItem* item);
    void run() override;
    LibraryItem* item() const { return m_item; }

private:
    LibraryItem* m_item = nullptr;
};

} // namespace krel
