#pragma once
// Views over a region of a raster for the plug-in's kernels, clipped to the
// raster's own pixels so that no kernel can reach past its memory.

#include "kernel/raster/mask_blend.h"
#include "kernel/raster/raster.h"
#include "kernel/raster/strips.h"

namespace krel::pixels {

// The pixels of `raster` inside `region` (document coordinates); an empty
// view when they do not meet. The pixel type must match the raster's
// format; the caller checks.
template <class View>
View regionViewOf(Raster& raster, const bounds_i& region)
{
    const bounds_i clipped = mask_blend_detail::clipRegion(region, {&raster});
    if (!clipped.isValid())
        return View();
    return mask_blend_detail::regionView<View, typename View::x_iterator>(raster, clipped);
}

// Every pixel of a raster.
template <class View>
View wholeViewOf(Raster& raster)
{
    if (raster.isNull() || !raster.pixelData())
        return View();
    return rasterView<View>(raster);
}

} // namespace krel::pixels

namespace krel::pixels {

// Runs `fn(strip)` over the strips of a view (the strip rule, no overlap)
// and returns when every strip is done.
template <class View, class Fn>
void forEachStrip(const View& view, Fn fn)
{
    QList<View> strips = subdivideViews(view, 0);
    blockingStripMap(strips, [&fn](View& strip) { fn(strip); });
}

// Views of the same size over the part of the two regions that both
// rasters hold: empty views when there is none.
template <class SourceView, class DestinationView>
void pairedViews(Raster& source, const bounds_i& sourceRegion, Raster& destination,
                 const bounds_i& destinationRegion, SourceView* s, DestinationView* d)
{
    bounds_i r;
    if (sourceRegion.isValid() && destinationRegion.isValid())
        r = bounds_i(std::max(sourceRegion.x1, destinationRegion.x1), std::max(sourceRegion.y1, destinationRegion.y1),
                     std::min(sourceRegion.x2, destinationRegion.x2), std::min(sourceRegion.y2, destinationRegion.y2));
    r = mask_blend_detail::clipRegion(r, {&source, &destination});
    if (!r.isValid()) {
        *s = SourceView();
        *d = DestinationView();
        return;
    }
    *s = mask_blend_detail::regionView<SourceView, typename SourceView::x_iterator>(source, r);
    *d = mask_blend_detail::regionView<DestinationView, typename DestinationView::x_iterator>(destination, r);
}

} // namespace krel::pixels
