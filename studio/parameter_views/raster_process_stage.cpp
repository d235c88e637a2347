#include "studio/parameter_views/raster_process_stage.h"

#include "studio/parameter_views/raster_process_stack_widget.h"
#include "studio/widgets/raster_viewport.h"

#include <QCoreApplication>
#include <QPointer>

namespace krel {

RasterProcessStackStage::RasterProcessStackStage(QWidget* parent)
    : m_stack(new RasterProcessStackWidget(parent))
    , m_viewport(new RasterViewport(parent))
{
    // The page may replace the callbacks at any time, so they are looked up
    // when the signals arrive.
    m_connections[0] = QObject::connect(m_stack, &RasterProcessStackWidget::stackModified, m_stack, [this] {
        if (modified)
            modified();
    });
    m_connections[1] = QObject::connect(m_stack, &RasterProcessStackWidget::processingComplete, m_stack,
                     [this](const Raster& raster) {
                         if (processed)
                             processed(raster);
                     });
}

// The widgets are the page's and outlive the stage: nothing they report
// may reach it once it is gone.
RasterProcessStackStage::~RasterProcessStackStage()
{
    for (const QMetaObject::Connection& connection : m_connections)
        QObject::disconnect(connection);
}

QWidget* RasterProcessStackStage::stackWidget()
{
    return m_stack;
}

QWidget* RasterProcessStackStage::previewWidget()
{
    return m_viewport;
}

void RasterProcessStackStage::showPreview(const QImage& image)
{
    m_viewport->setImage(image);
}

void RasterProcessStackStage::beginProcessing(const Raster& source)
{
    m_stack->beginProcessing(source);
}

bool RasterProcessStackStage::isProcessing() const
{
    return m_stack->isProcessing();
}

void RasterProcessStackStage::waitForProcessing()
{
    // Results come back as queued calls: turn the event loop, without the
    // user's input, until the run under way (and any it queued) delivered.
    QPointer<RasterProcessStackWidget> stack(m_stack);
    while (stack && stack->isProcessing())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 50);
}

void installRasterProcessStage()
{
    ProcessRasterWidget::installStageMaker([](QWidget* parent) { return new RasterProcessStackStage(parent); });
}

} // namespace krel
