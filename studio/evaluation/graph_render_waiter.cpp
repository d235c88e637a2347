/*
 * Drives a loop of channels within frames, where each turn is one pool job and its completion
 * starts the next. startRender fixes the channel list, startNextRender prepares the cache and
 * begins the job, and completeJob turns the output into a raster, delivers it and moves on to the
 * next channel or frame. m_rendering stays set across the whole loop, while m_jobId is set only as
 * long as a job's completion is awaited.
 */
#include "studio/evaluation/graph_render_waiter.h"

#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/evaluation_pool.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/graph_render_utils.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/graph.h"
#include "studio/parameters/data_type.h"
#include "studio/plugins/process_raster_plugin.h"

#include "kernel/raster/raster.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace krel {

GraphRenderWaiter::GraphRenderWaiter(Graph* graph, EvaluationPool* pool)
    : m_graph(graph), m_pool(pool ? pool : EvaluationPool::applicationPool())
{
    if (m_graph)
        m_cache = m_graph->createCache(nullptr);
    // Queued, so a completion runs from the event loop of the waiter's thread and not inside the
    // pool's own emit.
    if (m_pool)
        connect(m_pool, &EvaluationPool::jobFinished, this, &GraphRenderWaiter::jobFinished, Qt::QueuedConnection);
}

GraphRenderWaiter::~GraphRenderWaiter()
{
    // A job id that is not null means a job may still be using the cache, so it is cancelled and
    // the pool waited for before the cache is deleted below.
    if (m_cache && !m_jobId.isNull() && m_pool) {
        m_pool->cancelJobs(m_cache);
        m_pool->waitForIdle();
        m_cache->finishPass();
        m_cache->setIsEvaluating(false);
    }
    for (auto& entry : m_plugins)
        delete entry.first;
    if (m_cache) {
        m_cache->destroy();
        delete m_cache;
    }
}

void GraphRenderWaiter::addProcessPlugin(ProcessRasterPlugin* plugin, const QHash<unsigned int, QVariant>& parameters)
{
    if (plugin)
        m_plugins.append({plugin, parameters});
}

int GraphRenderWaiter::totalFrames() const
{
    if (!(m_step > 0.0))
        return 0;
    const double frames = double(m_channels.size()) * (m_end - m_start) / m_step;
    if (!std::isfinite(frames))
        return 0;
    // Two channels over 0 to 10 in steps of 4 give 2 * 10 / 4 = 5. The clamp precedes the cast
    // because converting a double outside the range of int is undefined.
    return int(std::clamp(std::trunc(frames), -2147483648.0, 2147483647.0));
}

void GraphRenderWaiter::startFrameRender(double frame)
{
    if (m_rendering)
        return;
    m_sequence = false;
    m_start = m_end = m_current = m_frame = frame;
    m_step = 1.0;
    startRender();
}

void GraphRenderWaiter::startRenderSequence(double start, double end, double step)
{
    if (m_rendering)
        return;
    m_sequence = true;
    m_start = start;
    m_end = end;
    m_step = step;
    m_current = m_frame = start;
    startRender();
}

void GraphRenderWaiter::startRender()
{
    // One chain of jobs at a time: a second would evaluate the same cache
    // beside the first.
    if (m_rendering)
        return;
    m_channels.clear();
    m_channelIndex = 0;
    // A mask of 5 gives the channels 1 and 4; bits above 8 are ignored.
    for (unsigned int bit : {1u, 2u, 4u, 8u})
        if (m_renderChannels & bit)
            m_channels.append(bit);
    // With nothing to render the end is still signalled, here before the call returns, so a caller
    // waiting for it is not left hanging.
    if (m_channels.isEmpty() || !m_cache || !m_pool || !(m_step > 0.0)) {
        emit renderComplete();
        return;
    }
    m_rendering = true;
    m_cancelled = false;
    startNextRender();
}

void GraphRenderWaiter::startNextRender()
{
    if (!m_cache || !m_pool || m_channels.isEmpty())
        return;
    m_cache->setFrame(m_frame);
    m_channel = m_channels.at(std::clamp(m_channelIndex, 0, int(m_channels.size()) - 1));
    if (m_graph && (m_graph->attributes() & Node::SceneAttribute)) {
        if (auto* sceneCache = dynamic_cast<SceneCache*>(m_cache)) {
            sceneCache->setChannelId(m_channel);
            sceneCache->markAllDirty(0x100);
        }
    }
    m_cache->markWashing();
    // The context belongs to the pool, which others use too: it is replaced just while this job is
    // created and begun, then put back.
    const EvaluationContext saved = m_pool->context();
    m_pool->setContext(EvaluationContext(bounds_base<double>(), m_quality, m_target));
    GraphEvaluationJob* job = m_pool->createJob(m_cache);
    m_job = job;
    m_jobId = job ? job->id() : QUuid();
    m_cache->setIsEvaluating(true);
    m_pool->beginJobs();
    m_pool->setContext(saved);
}

void GraphRenderWaiter::renderJobComplete(EvaluationJob* job)
{
    if (!job || job != m_job)
        return;
    completeJob(job->isCancelled());
}

void GraphRenderWaiter::jobFinished(QUuid id, bool cancelled)
{
    // m_jobId is null between jobs, so without the first check a null id would match it.
    if (id.isNull() || id != m_jobId)
        return;
    completeJob(cancelled);
}

void GraphRenderWaiter::cancel()
{
    if (!m_rendering || m_jobId.isNull() || !m_pool)
        return;
    // The job may have finished already, with its completion still queued as not cancelled;
    // completeJob then discards the output because of this flag.
    m_cancelled = true;
    // Only this render's job: the interactive evaluation goes on.
    m_pool->cancelJobs(m_cache);
}

void GraphRenderWaiter::completeJob(bool cancelled)
{
    // With both handles cleared, a second report of the same job through renderJobComplete or
    // jobFinished is ignored.
    m_job = nullptr;
    m_jobId = QUuid();
    if (!m_cache)
        return;
    m_cache->acquireFromJob();
    if (cancelled || m_cancelled) {
        m_cache->finishPass();
        m_cache->setIsEvaluating(false);
        finishRender();
        return;
    }
    m_cache->setIsEvaluating(false);
    // The output becomes a raster of its own before markClean, so the delivery does not depend on
    // what the cache still holds.
    std::unique_ptr<Raster> raster(outputRaster());
    m_cache->markClean();
    if (raster)
        deliver(raster.get());
    raster.reset();
    ++m_progress;
    ++m_channelIndex;
    if (m_channelIndex < m_channels.size()) {
        startNextRender();
        return;
    }
    m_channelIndex = 0;
    m_current += m_step;
    m_frame += m_step;
    if (m_sequence && m_current <= m_end) {
        startNextRender();
        return;
    }
    finishRender();
}

void GraphRenderWaiter::finishRender()
{
    // Reset before the signal, so that a directly connected slot can start another render.
    m_rendering = false;
    m_cancelled = false;
    emit renderComplete();
}

Raster* GraphRenderWaiter::outputRaster()
{
    switch (m_cache->defaultOutputDataType(0)) {
    case DataRaster: {
        auto* source = static_cast<const Raster*>(m_cache->defaultOutputData(0));
        if (!source)
            return nullptr;
        if (m_bounds.isValid() && !isUnsetRenderBounds(m_bounds)) {
            const double w = std::clamp(std::trunc(m_bounds.x2 - m_bounds.x1), 0.0, double(Raster::MaxDimension));
            const double h = std::clamp(std::trunc(m_bounds.y2 - m_bounds.y1), 0.0, double(Raster::MaxDimension));
            return source->scaledToFit(size_i(int(w), int(h)));
        }
        return new Raster(*source);
    }
    case DataGraphic:
        return renderGraphicOutput(m_cache, m_bounds, RGBA8);
    default:
        // Nothing a raster can show: the delivery is skipped.
        return nullptr;
    }
}

void GraphRenderWaiter::deliver(Raster* raster)
{
    // Each enabled plug-in gets the result of the one before it. The callback and then the signal
    // receive this same copy, so a change the callback makes reaches the slots.
    Raster working(*raster);
    for (auto& entry : m_plugins)
        if (entry.first && entry.first->isEnabled())
            working = entry.first->process(working, entry.second);
    const GraphRenderer::RenderContext context{m_bounds, m_channel, m_target, m_quality, m_frame};
    if (m_callback)
        m_callback(&working, context);
    if (m_sequence)
        emit renderFrameComplete(&working, context);
    else
        emit renderRasterComplete(&working, context);
}

} // namespace krel
