/*
 * Carries evaluation steps from the thread that builds a job to the worker that runs it, and
 * reports the end through one completion signal. While the job is built, each step is stored with
 * a note of what the log and the run need from its node; `m_steps` and `m_notes` are parallel
 * lists and must change together. `run` takes the steps in order, stops at a cancel or a missing
 * node, hands the caches back and ends in `finishRun`. Three atomics mark the stages started,
 * finished and left. A job completing counts down the jobs that wait for it, and the last
 * countdown emits `readyForEvaluation`.
 */
#include "studio/evaluation/evaluation_job.h"

#include "studio/core/logging.h"
#include "studio/evaluation/evaluation_pool.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QEvent>

#include <thread>

namespace krel {

EvaluationData::EvaluationData(NodeCache* c, EvaluationMode m) : cache(c), node(c ? c->node() : nullptr), mode(m) {}

EvaluationJob::EvaluationJob(const QString& description, QObject* parent)
    : QObject(parent), m_id(QUuid::createUuid()), m_description(description)
{
    // The pool disposes of finished jobs.
    setAutoDelete(false);
}

EvaluationJob::~EvaluationJob() = default;

void EvaluationJob::run()
{
    beginRun();
    finishRun();
}

bool EvaluationJob::event(QEvent* event)
{
    if (event->type() == QEvent::DeferredDelete) {
        waitUntilRunLeft();
        (void)m_disposal.load(std::memory_order_acquire);
    }
    return QObject::event(event);
}

// Spins until the worker has stored `m_left`. A job never marked started returns at once, because
// nothing would ever set the flag; a job marked started must therefore really be run, or its
// deletion hangs here.
void EvaluationJob::waitUntilRunLeft() const
{
    if (!m_started.load(std::memory_order_acquire))
        return;
    while (!m_left.load(std::memory_order_acquire))
        std::this_thread::yield();
}

void EvaluationJob::finishRun()
{
    // Stored before the emit, so that a handler that sees `hasFinished` also sees all the run
    // wrote.
    m_finished.store(true, std::memory_order_release);
    // Copied while the job is certain to exist: once `m_left` is set, a waiting deletion may go
    // ahead and the member can no longer be read.
    EvaluationPool* pool = m_pool;
    emit evaluationCompleted(this);
    m_left.store(true, std::memory_order_release);
    // Nothing of the job may be touched from here on.
    if (pool)
        pool->jobRunEnded();
}

void EvaluationJob::updatePool(EvaluationPool* pool)
{
    Q_UNUSED(pool)
}

void EvaluationJob::writeToLog(EvaluationLog& log)
{
    Q_UNUSED(log)
}

EvaluationJob* EvaluationJob::findJobForCache(NodeCache* cache, EvaluationData::EvaluationMode mode)
{
    Q_UNUSED(cache)
    Q_UNUSED(mode)
    return nullptr;
}

void EvaluationJob::addPrerequisite(EvaluationJob* other)
{
    if (!other)
        return;
    // The completion is emitted once per run, so `other` must not have completed yet, or this
    // count never comes down.
    connect(other, &EvaluationJob::evaluationCompleted, this, &EvaluationJob::prereqCompleted);
    m_prerequisites.fetch_add(1, std::memory_order_acq_rel);
}

void EvaluationJob::prereqCompleted()
{
    if (m_prerequisites.load(std::memory_order_acquire) <= 0)
        return;
    // `fetch_sub` returns the count before the subtraction. With two prerequisites the first
    // completion gets 2 and stays silent, the second gets 1 and announces the job. The check above
    // keeps a stray call from taking the count below zero.
    if (m_prerequisites.fetch_sub(1, std::memory_order_acq_rel) == 1)
        emit readyForEvaluation(m_id);
}

// Only raises a flag, which the run reads before each step and again after the step's cache is
// prepared. A node hook already at work is not interrupted.
void EvaluationJob::cancelEvaluation()
{
    m_cancelled.store(true, std::memory_order_release);
}

void EvaluationJob::modifyEvaluation()
{
    emit updateEvaluation(m_id);
}

// ---- Graph evaluation job ----

GraphEvaluationJob::GraphEvaluationJob(const QString& description, QObject* parent)
    : EvaluationJob(description, parent)
{
}

// Takes steps as they are: unlike `addEvaluationData` it neither prepares the caches nor counts
// the steps in them, which suits steps that another job has already added.
GraphEvaluationJob::GraphEvaluationJob(const QVector<EvaluationData>& steps, const QString& description,
                                       QObject* parent)
    : EvaluationJob(description, parent)
{
    for (const EvaluationData& step : steps) {
        if (step.cache)
            step.cache->setEvaluationJob(this);
        m_steps.append(step);
        noteStep(step);
    }
}

void GraphEvaluationJob::noteStep(const EvaluationData& step)
{
    StepNote note;
    if (step.cache) {
        note.name = step.cache->nodeName();
        const QByteArray type = step.cache->nodeType();
        // The type is cut at its first zero byte, so the bytes "Blur", zero, "Filter" are logged
        // as "Blur".
        const int zero = type.indexOf('\0');
        note.type = QString::fromLatin1(zero < 0 ? type : type.left(zero));
    }
    // Read here, on the thread that owns the node: the run reads no link.
    note.canEvaluate = step.node ? step.node->canEvaluate() : true;
    m_notes.append(note);
}

void GraphEvaluationJob::addEvaluationData(const EvaluationData& step)
{
    if (!step.cache)
        return;
    if (step.mode != EvaluationData::AfterChildren)
        step.cache->prepareForEvaluation();
    step.cache->setEvaluationJob(this);
    step.cache->noteStepAdded();
    m_steps.append(step);
    noteStep(step);
}

void GraphEvaluationJob::clearData()
{
    m_steps.clear();
    m_notes.clear();
}

EvaluationJob* GraphEvaluationJob::findJobForCache(NodeCache* cache, EvaluationData::EvaluationMode mode)
{
    for (const EvaluationData& step : qAsConst(m_steps))
        if (step.cache == cache && step.mode == mode)
            return this;
    return nullptr;
}

// With steps A, B, C, D and a split at C, this job keeps A and B and the new one gets C and D. It
// edits the lists that `run` walks, so it must come before the start. The new job has no parent
// and belongs to the caller.
GraphEvaluationJob* GraphEvaluationJob::splitJobAtCache(NodeCache* cache, EvaluationData::EvaluationMode mode)
{
    int at = -1;
    for (int i = 0; i < m_steps.size(); ++i) {
        if (m_steps[i].cache == cache && m_steps[i].mode == mode) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return nullptr;
    auto* split = new GraphEvaluationJob(m_steps.mid(at), QStringLiteral("Split ") + description());
    // The cut steps keep the notes taken when they were added.
    split->m_notes = m_notes.mid(at);
    // The moved steps count in the caches' pass as steps of the new job.
    m_steps.resize(at);
    m_notes.resize(at);
    split->addPrerequisite(this);
    return split;
}

void GraphEvaluationJob::updatePool(EvaluationPool* pool)
{
    for (const EvaluationData& step : qAsConst(m_steps))
        if (step.cache)
            step.cache->updateEvaluation(pool, this);
}

void GraphEvaluationJob::writeToLog(EvaluationLog& log)
{
    for (int i = 0; i < m_steps.size(); ++i) {
        NodeEvaluationLog entry;
        // Nanoseconds; stays 0 for a step that was skipped or whose node could not evaluate.
        entry.time = m_steps[i].elapsed;
        entry.name = m_notes.value(i).name;
        entry.type = m_notes.value(i).type;
        entry.mode = m_steps[i].mode;
        entry.thread = thread();
        log.entries.append(entry);
    }
}

void GraphEvaluationJob::trace() const
{
    qCDebug(lcEvaluation).noquote() << "Begin Job";
    for (const EvaluationData& step : m_steps) {
        qCDebug(lcEvaluation).noquote()
            << QStringLiteral("eval %1: %2  %3")
                   .arg(int(step.mode))
                   .arg(step.cache ? QString::fromLatin1(step.cache->nodeType()) : QString())
                   .arg(step.cache ? step.cache->nodeUniqueId().toString() : QString());
    }
    qCDebug(lcEvaluation).noquote() << "Remaining prereqs: " + QString::number(prerequisites());
    qCDebug(lcEvaluation).noquote() << "End Job.";
}

// The step names the render node's cache; the hook is its layer's.
void GraphEvaluationJob::runLayerAfterRenderNode(NodeCache* renderCache)
{
    if (NodeCache* layerCache = renderCache->layerCache())
        if (auto* layer = dynamic_cast<Layer*>(layerCache->node()))
            layer->evaluateAfterRenderNode(layerCache, m_context);
}

// Setting `stop` ends the job and leaves this step among the skipped ones. Returning without it
// counts the step as run, even when the node could not evaluate or had nothing dirty.
void GraphEvaluationJob::runStep(EvaluationData& step, const StepNote& note, bool& stop)
{
    NodeCache* cache = step.cache;
    Node* node = cache ? cache->node() : nullptr;
    if (!node) {
        stop = true;
        return;
    }
    if (!note.canEvaluate) {
        cache->clearData();
        // The layer still takes what its render node shows now, which is
        // nothing: skipped, it would go on compositing the picture the node
        // made while its input was connected.
        if (step.mode == EvaluationData::AfterRenderNode)
            runLayerAfterRenderNode(cache);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    node->prepareCache(cache, m_alwaysUpdateParameters ? 2 : 0);
    // Draft needs all three: a draft context, the attribute bit on the node, and draft dirt in
    // this pass. Otherwise the step runs at full quality.
    const bool draft = m_context.quality == DraftQuality && (cache->nodeAttributes() & 0x200000)
                       && (cache->washingDirtyType() & NodeCache::DirtyDraft);
    cache->setQuality(draft ? DraftQuality : FullQuality);
    if (isCancelled()) {
        stop = true;
        return;
    }
    switch (step.mode) {
    case EvaluationData::Evaluate:
        // A disabled node gets its hook whether dirty or not; an enabled one is evaluated only
        // when its evaluation is dirty.
        if (!cache->isEnabled())
            node->disabledEvaluate(cache, m_context);
        else if (cache->washingDirtyType() & NodeCache::DirtyEvaluate)
            node->evaluate(cache, m_context);
        break;
    case EvaluationData::BeforeChildren:
        node->evaluateBeforeChildren(this, cache, m_context);
        break;
    case EvaluationData::AfterChildren:
        node->evaluateAfterChildren(cache, m_context);
        break;
    case EvaluationData::AfterRenderNode:
        runLayerAfterRenderNode(cache);
        break;
    default:
        break;
    }
    step.elapsed = timer.nsecsElapsed();
    // Whole milliseconds, rounded down: 2,500,000 ns is stored as 2.
    cache->setLastEvaluationDuration(int(step.elapsed / 1000000));
    cache->setLastEvaluationTime(QDateTime::currentMSecsSinceEpoch());
}

void GraphEvaluationJob::run()
{
    beginRun();
    EvaluationPool* pool = this->pool();
    for (int i = 0; i < m_steps.size(); ++i) {
        if (isCancelled())
            break;
        bool stop = false;
        runStep(m_steps[i], m_notes.at(i), stop);
        if (stop)
            break;
        m_steps[i].cache->noteStepRun();
        // Counts from the first step: a cancel seen before index 3 of 5 leaves 3 here, and
        // `skippedSteps` returns the last two.
        m_stepsRun.store(i + 1, std::memory_order_release);
        if (pool)
            pool->noteStepDone();
    }
    // Covers the skipped steps too, and comes before `finishRun`, after which the job and its step
    // list may be gone.
    for (const EvaluationData& step : qAsConst(m_steps))
        if (step.cache)
            step.cache->releaseToOwner();
    finishRun();
}

// ---- Library evaluation job ----

LibraryEvaluationJob::LibraryEvaluationJob(LibraryItem* item) : EvaluationJob(QString(), nullptr), m_item(item) {}

void LibraryEvaluationJob::run()
{
    beginRun();
    // Needed even without work: it sets `m_left`, which the deletion of a started job waits for.
    finishRun();
}

} // namespace krel
