#pragma once
// The raster input dialog's processing page works on a process stack and a
// zoomable preview through its `RasterProcessStage` seam, since the stack
// lays out parameter groups and so sits above the dialog's folder. This is
// that stage, made of the framework's `RasterProcessStackWidget` and
// `RasterViewport`; `installRasterProcessStage` makes every page use it.
//
// Threading: GUI thread only.

#include "studio/widgets/process_raster_widget.h"

#include <QMetaObject>

namespace krel {

class RasterProcessStackWidget;
class RasterViewport;

class RasterProcessStackStage : public RasterProcessStage
{
public:
    explicit RasterProcessStackStage(QWidget* parent);
    ~RasterProcessStackStage() override;

    QWidget* stackWidget() override;
    QWidget* previewWidget() override;
    void showPreview(const QImage& image) override;
    void beginProcessing(const Raster& source) override;
    bool isProcessing() const override;
    void waitForProcessing() override;

    RasterProcessStackWidget* stack() const { return m_stack; }
    RasterViewport* viewport() const { return m_viewport; }

private:
    // Made here, placed and owned by the page.
    RasterProcessStackWidget* m_stack;
    RasterViewport* m_viewport;
    QMetaObject::Connection m_connections[2];
};

void installRasterProcessStage();

} // namespace krel
