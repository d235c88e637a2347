/*
 * Puts a public front on one owned waiter, which holds all the state: settings and queries pass
 * straight through, and its signals are relayed. The render calls differ in the range they hand
 * on: the callback form keeps the last one, the plain form takes the current frame, and
 * renderSequence sets a new one.
 */
#include "studio/evaluation/graph_renderer.h"

#include "studio/evaluation/graph_render_waiter.h"

namespace krel {

GraphRenderer::GraphRenderer(Graph* graph, EvaluationPool* pool) : m_waiter(new GraphRenderWaiter(graph, pool))
{
    // Registered under the name the signals spell, which Qt looks up when such an argument has to
    // be queued.
    qRegisterMetaType<krel::GraphRenderer::RenderContext>("GraphRenderer::RenderContext");
    connect(m_waiter, SIGNAL(renderComplete()), this, SIGNAL(renderComplete()));
    connect(m_waiter, SIGNAL(renderRasterComplete(RasterPtr, const GraphRenderer::RenderContext&)), this,
            SIGNAL(renderRasterComplete(RasterPtr, const GraphRenderer::RenderContext&)));
    connect(m_waiter, SIGNAL(renderFrameComplete(RasterPtr, const GraphRenderer::RenderContext&)), this,
            SIGNAL(renderFrameComplete(RasterPtr, const GraphRenderer::RenderContext&)));
}

GraphRenderer::~GraphRenderer() { delete m_waiter; }

void GraphRenderer::cancel() { m_waiter->cancel(); }

void GraphRenderer::addProcessPlugin(ProcessRasterPlugin* plugin, const QHash<unsigned int, QVariant>& parameters)
{
    m_waiter->addProcessPlugin(plugin, parameters);
}

// The channels are read once, as a render starts; bounds, target and quality are read again for
// each job, so changing them during a sequence affects its remaining rasters.
void GraphRenderer::setRenderChannels(const unsigned int& channels) { m_waiter->setRenderChannels(channels); }
unsigned int GraphRenderer::renderChannels() const { return m_waiter->renderChannels(); }
void GraphRenderer::setBounds(const bounds_base<double>& bounds) { m_waiter->setBounds(bounds); }
bounds_base<double> GraphRenderer::bounds() const { return m_waiter->bounds(); }
void GraphRenderer::setTarget(EvaluationTarget target) { m_waiter->setTarget(target); }
EvaluationTarget GraphRenderer::target() const { return m_waiter->target(); }
void GraphRenderer::setQuality(EvaluationQuality quality) { m_waiter->setQuality(quality); }
EvaluationQuality GraphRenderer::quality() const { return m_waiter->quality(); }
void GraphRenderer::setFrame(double frame) { m_waiter->setFrame(frame); }
double GraphRenderer::frame() const { return m_waiter->frame(); }
int GraphRenderer::totalFrames() const { return m_waiter->totalFrames(); }
int GraphRenderer::progress() const { return m_waiter->progress(); }

void GraphRenderer::render(const std::function<void(Raster*, RenderContext)>& callback)
{
    // Checked before the callback is replaced, so a render in flight keeps the one it started
    // with.
    if (m_waiter->isRendering())
        return;
    m_waiter->setCallback(callback);
    m_waiter->startRender();
}

void GraphRenderer::render() { m_waiter->startFrameRender(m_waiter->frame()); }

void GraphRenderer::renderSequence(double start, double end, double step)
{
    // The negated test also refuses a NaN step; no signal is emitted then.
    if (!(step > 0.0))
        return;
    m_waiter->startRenderSequence(start, end, step);
}

} // namespace krel
