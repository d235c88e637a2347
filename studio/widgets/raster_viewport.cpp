/*
 * Stacks a scrolling image area above a tool bar and keeps the zoom label in step with the image's
 * scale. The tool bar's actions go straight to the content widget. Its `scaleWasSet` signal comes
 * back through `viewportDidZoom`, which writes the label's percentage.
 */
#include "studio/widgets/raster_viewport.h"

#include "studio/widgets/advanced_scroll_bar.h"
#include "studio/widgets/viewport_content.h"
#include "studio/widgets/viewport_scroll_area.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

namespace krel {

// These pointers do not own their widgets: `setLayout` makes the viewport the parent of the scroll
// area and the tool bar, and Qt deletes them with it.
struct RasterViewport::Impl
{
    QToolBar* toolBar = nullptr;
    QLabel* zoomLabel = nullptr;
    ViewportScrollArea* scrollArea = nullptr;
    ViewportContent* content = nullptr;
};

RasterViewport::RasterViewport(QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>())
{
    d->content = new ViewportContent();
    d->scrollArea = new ViewportScrollArea(d->content);
    d->toolBar = new QToolBar();
    d->zoomLabel = new QLabel(QStringLiteral("Zoom"));
    d->toolBar->addWidget(d->zoomLabel);
    ViewportContent* content = d->content;
    // Passing the content as context ends the connection when it is destroyed, so the lambda never
    // runs on a dead pointer.
    d->toolBar->addAction(QStringLiteral("Fit"), content, [content] { content->zoomToFit(); });
    d->toolBar->addAction(QStringLiteral("Center"), content, [content] { content->setOffset(point_d(0, 0)); });
    d->toolBar->addAction(QStringLiteral("1:1"), content, [content] { content->setScale(1.0); });
    auto* layout = new QVBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(d->scrollArea);
    layout->addWidget(d->toolBar);
    setLayout(layout);
    connect(d->content, &ViewportContent::scaleWasSet, this, &RasterViewport::viewportDidZoom);
}

RasterViewport::~RasterViewport() = default;

ViewportContent* RasterViewport::content() const
{
    return d->content;
}

ViewportScrollArea* RasterViewport::scrollArea() const
{
    return d->scrollArea;
}

QToolBar* RasterViewport::toolBar() const
{
    return d->toolBar;
}

QLabel* RasterViewport::zoomLabel() const
{
    return d->zoomLabel;
}

void RasterViewport::setImage(const QImage& image)
{
    // A deep copy, so an image that wraps the caller's own buffer may lose that buffer afterwards.
    // The scroll bars are updated last, once both the new image and its scale are in place.
    d->content->setImage(image.copy());
    d->scrollArea->horizontalBar()->setValue(0);
    d->scrollArea->verticalBar()->setValue(0);
    d->content->setScale(1.0);
    d->scrollArea->updateScrollbars();
}

void RasterViewport::zoomToFit()
{
    d->content->zoomToFit();
}

void RasterViewport::center() {}

void RasterViewport::viewportDidZoom(double scale)
{
    // The cast cuts the fraction off: a scale of 0.125 gives 12.5 and reads "Zoom: 12%".
    d->zoomLabel->setText(QStringLiteral("Zoom: %1%").arg(int(scale * 100)));
}

} // namespace krel
