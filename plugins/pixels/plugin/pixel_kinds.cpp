/*
 * Lists the raster node kinds as registration records, which the plug-in's initialize walks from
 * first to last. A kind with the common record goes through rasterKindInfo, which takes the id and
 * the default constructor from the class and adds the category given here. The perspective deform,
 * fill and null raster kinds supply their record through their own info function instead.
 */
#include "plugins/pixels/plugin/pixel_kinds.h"

#include "plugins/pixels/deforms/perspective_raster_deform_node.h"
#include "plugins/pixels/nodes/black_and_white_node.h"
#include "plugins/pixels/nodes/brightness_contrast_node.h"
#include "plugins/pixels/nodes/color_space_convert_node.h"
#include "plugins/pixels/nodes/delete_pixels_node.h"
#include "plugins/pixels/nodes/extract_channel_node.h"
#include "plugins/pixels/nodes/extract_raster_node.h"
#include "plugins/pixels/nodes/fill_pixels_node.h"
#include "plugins/pixels/nodes/gradient_map.h"
#include "plugins/pixels/nodes/histogram_node.h"
#include "plugins/pixels/nodes/invert_channel_node.h"
#include "plugins/pixels/nodes/null_raster.h"
#include "plugins/pixels/nodes/offset_pixels_node.h"
#include "plugins/pixels/nodes/pixelate_node.h"
#include "plugins/pixels/nodes/raster_multiply_node.h"
#include "plugins/pixels/nodes/resize_raster_bounds.h"
#include "plugins/pixels/nodes/swap_raster_channel_node.h"
#include "plugins/pixels/nodes/tint_node.h"
#include "plugins/pixels/nodes/transform_pixels_node.h"
#include "plugins/pixels/nodes/trim_raster_node.h"
#include "plugins/pixels/nodes/wipe_transition_node.h"
#include "plugins/pixels/plugin/pixel_node_support.h"

namespace krel::pixels {

// Builds a new list on each call, so a caller may keep or change its copy without affecting later
// calls.
QVector<NodeInformation> pixelNodeInfos()
{
    // Most kinds have the common record and differ only in their category;
    // the others make their own.
    using C = NodeInformation::NodeCategoryIds;
    // The position in this list is the registration order, so a new kind belongs where it should
    // appear. The entries are not strictly grouped by category: PixelateNode has the Channel
    // category but follows the Edit kinds, and sorting would move it.
    return {
        rasterKindInfo<BlackAndWhiteNode>(C::Color),
        rasterKindInfo<BrightnessContrastNode>(C::Color),
        rasterKindInfo<ColorSpaceConvertNode>(C::Color),
        rasterKindInfo<GradientMap>(C::Color),
        rasterKindInfo<HistogramNode>(C::Color),
        rasterKindInfo<TintNode>(C::Color),
        rasterKindInfo<ExtractChannelNode>(C::Channel),
        rasterKindInfo<InvertChannelNode>(C::Channel),
        rasterKindInfo<RasterMultiplyNode>(C::Channel),
        rasterKindInfo<SwapRasterChannelNode>(C::Channel),
        PerspectiveRasterDeformNode::info(),
        rasterKindInfo<DeletePixelsNode>(C::Edit),
        rasterKindInfo<ExtractRasterNode>(C::Edit),
        rasterKindInfo<ResizeRasterBounds>(C::Edit),
        rasterKindInfo<OffsetPixelsNode>(C::Edit),
        rasterKindInfo<TransformPixelsNode>(C::Edit),
        rasterKindInfo<TrimRasterNode>(C::Edit),
        rasterKindInfo<PixelateNode>(C::Channel),
        FillPixelsNode::info(),
        NullRaster::info(),
        rasterKindInfo<WipeTransitionNode>(C::Transition),
    };
}

} // namespace krel::pixels
