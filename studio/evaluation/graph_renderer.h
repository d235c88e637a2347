#pragma once
// Renders a graph's output (as a rule a scene) into rasters outside the
// interactive cycle, for plug-ins that export pictures: one raster per
// selected scene channel per frame, for one frame or a frame sequence,
// optionally passed through raster process plug-ins. The work is done
// asynchronously by a GraphRenderWaiter the renderer owns; results arrive
// through a callback and signals.
//
// Threading: GUI thread. The raster handed to the callback and the signals
// lives only during the call: connect directly and copy what you keep.

#include "studio/evaluation/evaluation_context.h"

#include "kernel/geometry/primitives.h"

#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QVariant>

#include <functional>

namespace krel {

class EvaluationPool;
class Graph;
class GraphRenderWaiter;
class ProcessRasterPlugin;
class Raster;

using RasterPtr = Raster*;

class GraphRenderer : public QObject
{
    Q_OBJECT
public:
    struct RenderContext
    {
        bounds_base<double> bounds;
        quint32 channel = 1;
        EvaluationTarget target = DefaultTarget;
        EvaluationQuality quality = FullQuality;
        double frame = 0.0;
    };

    // `pool` null: the application's pool.
    explicit GraphRenderer(Graph* graph, EvaluationPool* pool = nullptr);
    ~GraphRenderer() override;

    void cancel();
    // The waiter owns the plug-in from here on.
    void addProcessPlugin(ProcessRasterPlugin* plugin, const QHash<unsigned int, QVariant>& parameters);
    void setRenderChannels(const unsigned int& channels);
    unsigned int renderChannels() const;
    void setBounds(const bounds_base<double>& bounds);
    bounds_base<double> bounds() const;
    void setTarget(EvaluationTarget target);
    EvaluationTarget target() const;
    void setQuality(EvaluationQuality quality);
    EvaluationQuality quality() const;
    void setFrame(double frame);
    double frame() const;
    // Channels of the last render times its frame span in steps; 0 before
    // the first render and for a single frame.
    int totalFrames() const;
    int progress() const;

    // Replaces the callback and renders again with the frame range as it is.
    void render(const std::function<void(Raster*, RenderContext)>& callback);
    // The current frame alone.
    void render();
    // start, start + step, ... while not past end; a step that is not
    // positive does nothing.
    void renderSequence(double start, double end, double step);

    GraphRenderWaiter* waiter() const { return m_waiter; }

signals:
    void renderComplete();
    void renderRasterComplete(RasterPtr raster, const GraphRenderer::RenderContext& context);
    void renderFrameComplete(RasterPtr raster, const GraphRenderer::RenderContext& context);

private:
    GraphRenderWaiter* m_waiter = nullptr;
};

} // namespace krel

Q_DECLARE_METATYPE(krel::GraphRenderer::RenderContext)
