#pragma once
// The worker behind GraphRenderer: owns a private cache of the graph and
// renders it through the evaluation pool one job at a time, one raster per
// selected scene channel (1, 2, 4, 8 in that order) per frame. Each job's
// completion arrives on the GUI thread, where the output is turned into a
// raster, passed through the process plug-ins, delivered and the next job
// started; after the last one `renderComplete` is emitted.
//
// A render call while a render is in flight is ignored. `cancel` stops the
// render: the job in flight is cancelled (only this waiter's jobs), nothing
// partly evaluated is delivered, and `renderComplete` ends the render.
//
// Threading: GUI thread; the jobs run on the pool and the waiter reads the
// cache only after their completion. Rasters handed to the callback and the
// signals live only during the call.

#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/graph_renderer.h"

#include <QHash>
#include <QObject>
#include <QUuid>
#include <QVariant>
#include <QVector>

#include <functional>
#include <utility>

namespace krel {

class EvaluationJob;
class EvaluationPool;
class Graph;
class NodeCache;
class ProcessRasterPlugin;
class Raster;

class GraphRenderWaiter : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(Raster*, GraphRenderer::RenderContext)>;

    // `pool` null: the application's pool.
    explicit GraphRenderWaiter(Graph* graph, EvaluationPool* pool = nullptr);
    ~GraphRenderWaiter() override;

    void addProcessPlugin(ProcessRasterPlugin* plugin, const QHash<unsigned int, QVariant>& parameters);
    void setCallback(Callback callback) { m_callback = std::move(callback); }
    void setRenderChannels(unsigned int channels) { m_renderChannels = channels; }
    unsigned int renderChannels() const { return m_renderChannels; }
    void setBounds(const bounds_base<double>& bounds) { m_bounds = bounds; }
    bounds_base<double> bounds() const { return m_bounds; }
    void setTarget(EvaluationTarget target) { m_target = target; }
    EvaluationTarget target() const { return m_target; }
    void setQuality(EvaluationQuality quality) { m_quality = quality; }
    EvaluationQuality quality() const { return m_quality; }
    void setFrame(double frame) { m_frame = frame; }
    double frame() const { return m_frame; }
    int progress() const { return m_progress; }
    int totalFrames() const;
    bool isRendering() const { return m_rendering; }
    NodeCache* cache() const { return m_cache; }

    void startFrameRender(double frame);
    void startRenderSequence(double start, double end, double step);
    void startRender();
    void startNextRender();
    void cancel();

signals:
    void renderComplete();
    void renderRasterComplete(RasterPtr raster, const GraphRenderer::RenderContext& context);
    void renderFrameComplete(RasterPtr raster, const GraphRenderer::RenderContext& context);

public slots:
    void renderJobComplete(krel::EvaluationJob* job);

private:
    void jobFinished(QUuid id, bool cancelled);
    void completeJob(bool cancelled);
    void finishRender();
    Raster* outputRaster();
    void deliver(Raster* raster);

    QVector<std::pair<ProcessRasterPlugin*, QHash<unsigned int, QVariant>>> m_plugins;
    Callback m_callback;
    bounds_base<double> m_bounds;
    unsigned int m_channel = 1;
    EvaluationTarget m_target = DefaultTarget;
    EvaluationQuality m_quality = FullQuality;
    double m_frame = 0.0;
    unsigned int m_renderChannels = 1;
    int m_progress = 0;
    Graph* m_graph = nullptr;
    NodeCache* m_cache = nullptr;
    EvaluationPool* m_pool = nullptr;
    QVector<unsigned int> m_channels;
    EvaluationJob* m_job = nullptr;
    QUuid m_jobId;
    int m_channelIndex = 0;
    double m_start = 0.0;
    double m_end = 0.0;
    double m_step = 1.0;
    double m_current = 0.0;
    bool m_sequence = false;
    bool m_rendering = false;
    bool m_cancelled = false;
};

} // namespace krel
