#pragma once
// The processing page of the "Pick Raster" dialog: the chosen raster runs
// through a stack of raster processes with a live preview, and Finish
// hands out the processed raster.
//
// The process stack and the preview are separate widgets; the page reaches
// them through `RasterProcessStage`, which their owner installs with
// `installStageMaker`. Without an installed stage the page processes
// nothing: the result is the raster itself, shown at once.
//
// Threading: GUI thread; a stage may process in the background and report
// back on the GUI thread.

#include "kernel/raster/raster.h"
#include "studio/widgets/raster_input_dialog.h"

#include <functional>
#include <memory>

class QLabel;

namespace krel {

// What the processing page needs of a process stack and its preview.
class RasterProcessStage
{
public:
    virtual ~RasterProcessStage();

    // The stack's widget, placed in the side panel; the page owns it.
    virtual QWidget* stackWidget() = 0;
    // The preview, placed left of the side panel; the page owns it. Null
    // lets the page show a plain picture.
    virtual QWidget* previewWidget() = 0;
    virtual void showPreview(const QImage& image) = 0;
    // Starts processing `source` with every process of the stack; the
    // result comes back through `processed`.
    virtual void beginProcessing(const Raster& source) = 0;
    virtual bool isProcessing() const = 0;
    // Blocks until a run under way has delivered its result.
    virtual void waitForProcessing() = 0;

    // Set by the page: the stack changed, and a run completed.
    std::function<void()> modified;
    std::function<void(const Raster&)> processed;
};

class ProcessRasterWidget : public RasterInputPage
{
    Q_OBJECT
public:
    using StageMaker = std::function<RasterProcessStage*(QWidget* parent)>;
    // Null uninstalls.
    static void installStageMaker(StageMaker maker);

    ProcessRasterWidget(const Raster& raster, RasterInputDialog* dialog);
    ~ProcessRasterWidget() override;

    const Raster& sourceRaster() const;
    const Raster& processedRaster() const;
    QLabel* infoLabel() const;
    // The preview widget: the stage's, or the page's own picture.
    QWidget* preview() const;
    RasterProcessStage* stage() const;
    void waitForProcessing();

    // "<w> x <h>px   Memory: <n>Kb".
    static QString infoText(const Raster& raster);

public slots:
    void recalcRaster();
    void rasterProcessed(const krel::Raster& raster);
    krel::Raster finish() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
