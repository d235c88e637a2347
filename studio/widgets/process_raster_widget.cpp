/*
 * Runs a raster through an optional processing stage and shows the result. The constructor, and
 * later each change the stage reports, call recalcRaster, which always starts from the untouched
 * source. The result arrives in rasterProcessed, either through the stage's callback or directly
 * when there is no stage, and that method stores it and refreshes the picture and the info text.
 * finish waits for a run under way before handing out the stored result.
 */
#include "studio/widgets/process_raster_widget.h"

#include "studio/core/core.h"
#include "studio/core/settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace krel {

RasterProcessStage::~RasterProcessStage() = default;

static ProcessRasterWidget::StageMaker& processStageMaker()
{
    // One maker is shared by all pages and is read only while a page is constructed, so installing
    // another leaves existing pages with the stage they have.
    static ProcessRasterWidget::StageMaker maker;
    return maker;
}

void ProcessRasterWidget::installStageMaker(StageMaker maker)
{
    processStageMaker() = std::move(maker);
}

struct ProcessRasterWidget::Impl {
    Raster source;
    Raster processed;
    // Owned here and destroyed with Impl, before the QWidget base class deletes the page's child
    // widgets. The raw pointers below belong to their Qt parents.
    std::unique_ptr<RasterProcessStage> stage;
    QWidget* preview = nullptr;
    QLabel* picture = nullptr;
    QLabel* info = nullptr;
};

ProcessRasterWidget::ProcessRasterWidget(const Raster& raster, RasterInputDialog* dialog)
    : RasterInputPage(dialog), d(std::make_unique<Impl>())
{
    d->source = raster;
    // Until a first result arrives, the processed raster equals the source, so processedRaster()
    // and finish() have something to return.
    d->processed = raster;
    if (processStageMaker())
        d->stage.reset(processStageMaker()(this));

    auto* layout = new QHBoxLayout(this);
    // The maker may also return null, or a stage without a preview; either way the page falls back
    // to its own label.
    QWidget* preview = d->stage ? d->stage->previewWidget() : nullptr;
    if (!preview) {
        d->picture = new QLabel(this);
        d->picture->setAlignment(Qt::AlignCenter);
        d->picture->setMinimumSize(200, 200);
        preview = d->picture;
    }
    d->preview = preview;
    layout->addWidget(preview, 1);
    auto* side = new QWidget(this);
    auto* sideLayout = new QVBoxLayout(side);
    if (d->stage && d->stage->stackWidget())
        sideLayout->addWidget(d->stage->stackWidget());
    sideLayout->addStretch();
    d->info = new QLabel(side);
    sideLayout->addWidget(d->info);
    layout->addWidget(side);

    if (d->stage) {
        // The page may be gone before a background run reports back: the
        // stage is the page's, so its callbacks end with it.
        d->stage->modified = [this] { recalcRaster(); };
        d->stage->processed = [this](const Raster& result) { rasterProcessed(result); };
    }
    if (dialog)
        dialog->setAllowFinish(true);
    // Must come last: without a stage, the result is shown within this call and needs d->info, and
    // a stage needs its callbacks set before it starts.
    recalcRaster();
}

ProcessRasterWidget::~ProcessRasterWidget()
{
    // Cleared first, so that a stage reporting while it is being destroyed cannot call into a page
    // that is going away.
    if (d->stage) {
        d->stage->modified = nullptr;
        d->stage->processed = nullptr;
    }
}

const Raster& ProcessRasterWidget::sourceRaster() const { return d->source; }
// The reference lasts as long as the page, but its contents are replaced by each new result.
const Raster& ProcessRasterWidget::processedRaster() const { return d->processed; }
QLabel* ProcessRasterWidget::infoLabel() const { return d->info; }
QWidget* ProcessRasterWidget::preview() const { return d->preview; }
RasterProcessStage* ProcessRasterWidget::stage() const { return d->stage.get(); }

QString ProcessRasterWidget::infoText(const Raster& raster)
{
    // The division drops the remainder, so 40500 bytes read as 40Kb and anything below 1000 as
    // 0Kb.
    return QString::number(raster.width()) + QStringLiteral(" x ") + QString::number(raster.height())
        + QStringLiteral("px   Memory: ") + QString::number(raster.memoryUsage() / 1000u) + QStringLiteral("Kb");
}

void ProcessRasterWidget::recalcRaster()
{
    if (d->stage)
        d->stage->beginProcessing(d->source);
    else
        rasterProcessed(d->source);
}

void ProcessRasterWidget::waitForProcessing()
{
    if (d->stage && d->stage->isProcessing())
        d->stage->waitForProcessing();
}

void ProcessRasterWidget::rasterProcessed(const Raster& raster)
{
    d->processed = raster;
    QImage shown(int(raster.width()), int(raster.height()), QImage::Format_ARGB32_Premultiplied);
    // An empty raster gives a null image. Painting and scaling are then skipped, and the label
    // gets an empty pixmap.
    if (!shown.isNull()) {
        QPainter painter(&shown);
        Settings* settings = core::settings();
        painter.fillRect(shown.rect(), settings ? settings->alphaBackgroundBrush() : QBrush(Qt::white));
        painter.drawImage(0, 0, raster.toQImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    // Transparent areas have already been flattened onto the background brush for display only;
    // d->processed keeps its alpha.
    if (d->stage && d->stage->previewWidget())
        d->stage->showPreview(shown);
    else if (d->picture)
        d->picture->setPixmap(QPixmap::fromImage(shown.isNull() ? shown : shown.scaled(
                                                     d->picture->size().expandedTo(QSize(1, 1)), Qt::KeepAspectRatio,
                                                     Qt::SmoothTransformation)));
    d->info->setText(infoText(raster));
}

Raster ProcessRasterWidget::finish()
{
    // Relies on the stage delivering through its callback before the wait returns, so that
    // d->processed holds the latest run.
    waitForProcessing();
    return d->processed;
}

} // namespace krel
