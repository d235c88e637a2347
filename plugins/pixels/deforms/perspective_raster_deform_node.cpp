/*
 * Warps a source box of the input onto a four-cornered target with AGG's perspective transform.
 * evaluate grows the input to hold the target, premultiplies it, moves the corners into that
 * raster's pixels, and then either takes a whole-pixel shortcut or renders from a copy through the
 * inverse transform. evalPerspectiveColor picks the pixel depth, perspectiveByDepth handles the
 * mask, and perspectiveRender runs the AGG pipeline. Seeding, button actions and viewport handles
 * share one set of parameter ids. In source editing mode evaluation ends before an output is set.
 */
#include "plugins/pixels/deforms/perspective_raster_deform_node.h"

#include "plugins/pixels/commands/append_perspective_command.h"
#include "plugins/pixels/deforms/masked_span_interpolator_trans.h"
#include "plugins/pixels/deforms/premultiplied_words_blender.h"
#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/core/logging.h"
#include "studio/document/scene.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/port.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/button_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/nodes/perspective_corners.h"
#include "studio/viewport/perspective_graphic_layer.h"
#include "studio/viewport/pixel_selection_layer.h"

#include "plugins/pixels/plugin/bounds_debug.h"
#include "kernel/raster/raster.h"
#include "kernel/render/scanline_rasterizer.h"

#include <agg_image_accessors.h>
#include <agg_image_filters.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_image_filter_rgba.h>
#include <agg_span_interpolator_trans.h>
// AGG defines some of the perspective transform's members outside its class:
// this is the one file of the plug-in that may include it.
#include <agg_trans_perspective.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace krel::pixels {

const QByteArray PerspectiveRasterDeformNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.perspective_deform");

namespace {

// Where the corners and the mode live, for the handles and the corner edits.
constexpr PerspectiveParameterIds kRasterPerspectiveIds {PerspectiveRasterDeformNode::SourceAParameter,
                                                         PerspectiveRasterDeformNode::TargetAParameter,
                                                         PerspectiveRasterDeformNode::OverlayModeParameter,
                                                         PerspectiveRasterDeformNode::EditSource};

// Renders through one AGG pipeline; Pixfmt fixes the depth, Interpolator
// whether (and how) a mask weighs the transform.
template <class Pixfmt, class Interpolator>
void perspectiveRender(Raster* dst, const Raster* src, perspective_path& path, Interpolator& interpolator)
{
    agg::image_filter_lut filter;
    // The bilinear weights as they are, not normalised: the table's sums
    // are left to the filter's own rounding.
    filter.calculate(agg::image_filter_bilinear(), false);

    agg::row_accessor<agg::int8u> dstBuffer(dst->pixelData(), dst->width(), dst->height(), int(dst->scanWidth()));
    Pixfmt dstFormat(dstBuffer);
    agg::renderer_base<Pixfmt> base(dstFormat);

    // AGG's row accessor wants a writable pointer, hence the const_cast; the pipeline only reads
    // through this buffer. src and dst must not share pixels, because samples are read while dst
    // is being written.
    agg::row_accessor<agg::int8u> srcBuffer(const_cast<unsigned char*>(src->pixelData()), src->width(),
                                            src->height(), int(src->scanWidth()));
    Pixfmt srcFormat(srcBuffer);
    using Accessor = agg::image_accessor_clip<Pixfmt>;
    // Samples outside the source read as transparent black, so the edges of the raster fade out
    // instead of repeating their last pixels.
    Accessor accessor(srcFormat, typename Pixfmt::color_type(0, 0, 0, 0));

    using Generator = agg::span_image_filter_rgba_2x2<Accessor, Interpolator>;
    Generator generator(accessor, interpolator, filter);
    agg::span_allocator<typename Pixfmt::color_type> allocator;
    agg::scanline_u8 scanline;
    // AGG's own rasteriser shifts the negative covers of one of the two
    // windings left; the kernel's behaves the same without doing that.
    ScanlineRasterizer<> rasterizer;
    // Limits the scan conversion to dst, since the quad may reach past it.
    rasterizer.clip_box(0, 0, dst->width(), dst->height());
    rasterizer.add_path(path);
    // The path decides which output pixels are touched and how much of each is covered; the
    // generator asks the interpolator where in the source each of them samples.
    agg::render_scanlines_aa(rasterizer, scanline, base, allocator, generator);
}

template <class Pixfmt>
void perspectiveByDepth(Raster* dst, const Raster* src, const Raster* mask, perspective_path& path,
                        const agg::trans_perspective& T)
{
    // Without a mask the whole of dst is emptied and only the quad is drawn. This loses nothing,
    // because the samples come from src, a separate copy.
    if (!mask || mask->isNull()) {
        dst->clear();
        // AGG's interpolator takes its transform by non-const reference.
        agg::trans_perspective transform(T);
        agg::span_interpolator_trans<agg::trans_perspective, 8> interpolator(transform);
        perspectiveRender<Pixfmt>(dst, src, path, interpolator);
        return;
    }
    const bounds_d m = mask->bounds();
    const bounds_d s = src->bounds();
    // A mask that is empty or lies beside the source returns before the clear, so dst keeps the
    // pixels it arrived with.
    if (!m.isValid() || !s.isValid() || m.width() <= 0 || m.height() <= 0 || s.width() <= 0 || s.height() <= 0
        || !(m.x1 < s.x2 && s.x1 < m.x2 && m.y1 < s.y2 && s.y1 < m.y2))
        return;
    const bounds_d d = dst->bounds();
    // Only the part of dst under the mask is emptied, so the picture stays in place elsewhere.
    // With dst spanning 0..200 and a mask 150..300 in x, the columns 150..200 are cleared.
    const bounds_d under(std::max(m.x1, d.x1), std::max(m.y1, d.y1), std::min(m.x2, d.x2), std::min(m.y2, d.y2));
    dst->clear(bounds_i(detail::truncToInt(under.x1), detail::truncToInt(under.y1), detail::truncToInt(under.x2),
                        detail::truncToInt(under.y2)));

    // View coordinates are dst-local pixels: the view starts at the mask
    // pixel under dst's origin, which may lie outside the mask; only
    // lookups inside the mask's pixels read it.
    const std::ptrdiff_t startX = std::ptrdiff_t(detail::truncToInt(d.x1 - mask->position.x));
    const std::ptrdiff_t startY = std::ptrdiff_t(detail::truncToInt(d.y1 - mask->position.y));
    // The argument carries only its type: it selects the mask's pixel reader at compile time, so
    // the format is not tested again for each pixel.
    auto render = [&](auto pixel) {
        using Pixel = decltype(pixel);
        // The view is cut to the mask's pixels: dst-local (x, y) reads the
        // mask pixel (x + startX, y + startY) when that exists.
        struct ShiftedView {
            MaskGreyView<Pixel> inner;
            std::ptrdiff_t dx = 0;
            std::ptrdiff_t dy = 0;
            std::ptrdiff_t width = 0;
            std::ptrdiff_t height = 0;
            // The interpolator passes the already transformed point, so the mask is looked up
            // where the pixel would sample, not where it is drawn.
            double at(double tx, double ty) const
            {
                // The sign is tested before the cast, because truncation would turn -0.5 into
                // column 0. Written this way the test also refuses NaN.
                if (!(tx >= 0.0) || !(ty >= 0.0) || tx >= double(width) || ty >= double(height))
                    return 0.0;
                return inner.at(double(std::ptrdiff_t(tx) + dx), double(std::ptrdiff_t(ty) + dy));
            }
        } view;
        view.inner.origin = mask->pixelData();
        view.inner.width = std::ptrdiff_t(mask->width());
        view.inner.height = std::ptrdiff_t(mask->height());
        view.inner.stride = std::ptrdiff_t(mask->scanWidth());
        view.dx = startX;
        view.dy = startY;
        view.width = std::ptrdiff_t(dst->width());
        view.height = std::ptrdiff_t(dst->height());
        // The interpolator keeps a pointer to T and a copy of the view, so T and the mask's pixels
        // must stay valid until the render below is done.
        masked_span_interpolator_trans<agg::trans_perspective, ShiftedView> interpolator(T, view);
        perspectiveRender<Pixfmt>(dst, src, path, interpolator);
    };
    if (mask->format() == RGBA8)
        render(MaskBgra8());
    else if (mask->format() == Gray8)
        render(MaskGrey8());
}

// The quad is the source box itself, on whole pixels: the transform is the
// identity and every pixel of the box is fully covered.
bool isWholePixelIdentity(const point_d (&quad)[4], const point_d& lo, const point_d& hi)
{
    // The corners must match in order as well as in place: a mirrored or turned quad covers the
    // same box but is not the identity.
    const bool corners = quad[0] == lo && quad[1] == point_d(hi.x, lo.y) && quad[2] == hi && quad[3] == point_d(lo.x, hi.y);
    // Whole coordinates matter because a box edge at 10.5 would leave pixels half covered, which
    // the shortcut does not reproduce.
    const auto whole = [](double v) { return std::isfinite(v) && std::floor(v) == v; };
    return corners && whole(lo.x) && whole(lo.y) && whole(hi.x) && whole(hi.y);
}

// What the bilinear 2 x 2 filter above gives for a transform that maps
// every pixel centre onto itself: each sample weighs its own pixel and its
// right, lower and diagonal neighbours by the table's weights at offsets 0
// and 1 (transparent past the raster), then clamps colour to alpha. Pixels
// outside the box turn transparent. In place: a pixel reads only itself and
// later pixels, so walking the rows forward reads every one before it is
// written.
template <class Word>
void identityByFilter(Raster* dst, const point_d& lo, const point_d& hi)
{
    constexpr std::uint64_t top = std::numeric_limits<Word>::max();
    constexpr std::size_t pixelBytes = 4 * sizeof(Word);
    agg::image_filter_lut filter;
    filter.calculate(agg::image_filter_bilinear(), false);
    // With a diameter of 2 the offset is 0. AGG fills entry 256 with the full weight 16384 and
    // copies the last entry into entry 0, which is 1/256 of full scale, or 64. The far neighbours
    // therefore still count a little.
    const agg::int16* weights = filter.weight_array() + ((filter.diameter() / 2 - 1) << agg::image_subpixel_shift);
    // Multiplies two weights and rounds back to 14 bits. Near with near gives 16384, far with near
    // gives 64, and far with far gives (4096 + 8192) >> 14 = 0.
    const auto pair = [](int a, int b) {
        return std::uint64_t((a * b + agg::image_filter_scale / 2) >> agg::image_filter_shift);
    };
    const int near = weights[agg::image_subpixel_scale];
    const int far = weights[0];
    const std::uint64_t w00 = pair(near, near);
    const std::uint64_t w10 = pair(far, near);
    const std::uint64_t w01 = pair(near, far);
    const std::uint64_t w11 = pair(far, far);

    const std::int64_t width = std::int64_t(dst->width());
    const std::int64_t height = std::int64_t(dst->height());
    // Clamping to the raster keeps the row and column offsets below inside the buffer. The caller
    // has checked that the box is finite and on whole pixels, so the casts drop no fraction.
    const std::int64_t x1 = std::int64_t(std::clamp(lo.x, 0.0, double(width)));
    const std::int64_t x2 = std::int64_t(std::clamp(hi.x, 0.0, double(width)));
    const std::int64_t y1 = std::int64_t(std::clamp(lo.y, 0.0, double(height)));
    const std::int64_t y2 = std::int64_t(std::clamp(hi.y, 0.0, double(height)));
    const std::size_t scan = dst->scanWidth();
    // Stands in for a neighbour past the right or lower edge; it is exactly one pixel long, as the
    // copies below need.
    const Word none[4] = {0, 0, 0, 0};
    for (std::int64_t y = 0; y < height; ++y) {
        unsigned char* row = dst->pixelData() + std::size_t(y) * scan;
        if (y < y1 || y >= y2 || x1 >= x2) {
            std::memset(row, 0, std::size_t(width) * pixelBytes);
            continue;
        }
        // This row has not been changed yet, because rows are handled from top to bottom. Walking
        // upwards would read pixels that were already filtered.
        const unsigned char* below = y + 1 < height ? row + scan : nullptr;
        std::memset(row, 0, std::size_t(x1) * pixelBytes);
        for (std::int64_t x = x1; x < x2; ++x) {
            unsigned char* at = row + std::size_t(x) * pixelBytes;
            const bool right = x + 1 < width;
            Word p00[4];
            Word p10[4];
            Word p01[4];
            Word p11[4];
            // All four neighbours are copied out before anything is written. memcpy also avoids
            // reading 16-bit words through a byte pointer.
            std::memcpy(p00, at, pixelBytes);
            std::memcpy(p10, right ? at + pixelBytes : reinterpret_cast<const unsigned char*>(none), pixelBytes);
            std::memcpy(p01, below ? below + std::size_t(x) * pixelBytes : reinterpret_cast<const unsigned char*>(none),
                        pixelBytes);
            std::memcpy(p11, below && right ? below + std::size_t(x + 1) * pixelBytes
                                            : reinterpret_cast<const unsigned char*>(none),
                        pixelBytes);
            // The weights sum to 16512, slightly over 16384, so flat areas rise a little: 128
            // becomes 129 in 8 bits. A flat 255 becomes 256, which would wrap to 0 if alpha were
            // not capped before the cast.
            std::uint64_t fg[4];
            for (int c = 0; c < 4; ++c)
                fg[c] = (w00 * p00[c] + w10 * p10[c] + w01 * p01[c] + w11 * p11[c]) >> agg::image_filter_shift;
            fg[3] = std::min(fg[3], top);
            Word out[4];
            // Premultiplied colour may not exceed its alpha, so the colours are limited by the
            // alpha that was just capped.
            for (int c = 0; c < 3; ++c)
                out[c] = Word(std::min(fg[c], fg[3]));
            out[3] = Word(fg[3]);
            std::memcpy(at, out, pixelBytes);
        }
        // Must follow the loop: the last pixel of the box reads its right neighbour at x2, which
        // this clears.
        std::memset(row + std::size_t(x2) * pixelBytes, 0, std::size_t(width - x2) * pixelBytes);
    }
}

bool perspectiveFinite(const point_d& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

void evalPerspectiveColor(Raster* dst, const Raster* src, const Raster* mask, perspective_path& path,
                          const agg::trans_perspective& T)
{
    // Source and destination must agree in format and size, since both share one pixel grid. If
    // they differ, or the format is neither RGBA8 nor RGBA16, dst is left as it came.
    if (!dst || !src || dst->isNull() || src->format() != dst->format() || src->width() != dst->width()
        || src->height() != dst->height())
        return;
    if (dst->format() == RGBA8)
        perspectiveByDepth<agg::pixfmt_bgra32_pre>(dst, src, mask, path, T);
    else if (dst->format() == RGBA16)
        perspectiveByDepth<pixfmt_bgra64_pre_unsigned>(dst, src, mask, path, T);
}

using namespace krel::rows;

const ParameterRow PerspectiveRasterDeformNodeRows[] = {
    {PerspectiveRasterDeformNode::SourceAParameter, key("krel.plugin.node.perspective_deform.source_a")},
    {PerspectiveRasterDeformNode::SourceBParameter, key("krel.plugin.node.perspective_deform.source_b")},
    {PerspectiveRasterDeformNode::TargetAParameter, key("krel.plugin.node.perspective_deform.target_a")},
    {PerspectiveRasterDeformNode::TargetBParameter, key("krel.plugin.node.perspective_deform.target_b")},
    {PerspectiveRasterDeformNode::TargetCParameter, key("krel.plugin.node.perspective_deform.target_c")},
    {PerspectiveRasterDeformNode::TargetDParameter, key("krel.plugin.node.perspective_deform.target_d")},
    {PerspectiveRasterDeformNode::OverlayModeParameter, key("krel.plugin.node.perspective_deform.overlay_mode")},
    {PerspectiveRasterDeformNode::FitToBoundsParameter, key("krel.plugin.node.perspective_deform.fit_to_bounds")},
    {PerspectiveRasterDeformNode::ResetParameter, key("krel.plugin.node.perspective_deform.reset")},
};

PerspectiveRasterDeformNode::PerspectiveRasterDeformNode()
    : WithParameterRows(PerspectiveRasterDeformNodeRows, IdType, 0, StraightAlpha, MaskExtract)
{
}

NodeInformation PerspectiveRasterDeformNode::info()
{
    NodeInformation record = rasterNodeInfo(
        IdType, [] { return new PerspectiveRasterDeformNode(); }, NodeInformation::NodeCategoryIds::Deformer);
    // Replaces the plain way of adding the node with a command of its own, which also seeds the
    // corners.
    record.commandFactory = [](CommandContainer* container) { return new AppendPerspectiveCommand(container); };
    return record;
}

void PerspectiveRasterDeformNode::addOwnParameters()
{
    // Two opposite corners describe the source box, while the target needs all four, in the order
    // top left, top right, bottom right, bottom left. The defaults describe the same square, so an
    // unseeded node starts as the identity.
    addParameter(new PointDParameter(SourceAParameter, point_d(0, 0), 0x82));
    addParameter(new PointDParameter(SourceBParameter, point_d(100, 100), 0x82));
    addParameter(new PointDParameter(TargetAParameter, point_d(0, 0), 0x82));
    addParameter(new PointDParameter(TargetBParameter, point_d(100, 0), 0x82));
    addParameter(new PointDParameter(TargetCParameter, point_d(100, 100), 0x82));
    addParameter(new PointDParameter(TargetDParameter, point_d(0, 100), 0x82));
    QStringList modes = translateStringList("krel.plugin.node.perspective_deform.modes");
    if (modes.size() < 2)
        // Without the language file the option still needs both entries.
        modes = QStringList {QStringLiteral("Source"), QStringLiteral("Target")};
    addParameter(new OptionParameter(OverlayModeParameter, modes, EditTarget, 0x40082));
    addParameter(new ButtonParameter(FitToBoundsParameter, 0x82));
    addParameter(new ButtonParameter(ResetParameter, 0x82));
}

bool PerspectiveRasterDeformNode::setParameterValue(const unsigned int& id, const QVariant& value)
{
    // The two buttons carry no value to store: their ids trigger an action on the corner
    // parameters, and the value passed in is ignored. Other ids go to the base.
    if (id == ResetParameter) {
        resetPerspectiveTarget(this, kRasterPerspectiveIds);
        return true;
    }
    if (id == FitToBoundsParameter) {
        fitPerspectiveSource(this, kRasterPerspectiveIds);
        return true;
    }
    return RasterModifierNode::setParameterValue(id, value);
}

void PerspectiveRasterDeformNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (layout) {
        auto* group = new ParameterViewGroup(cache, translateString(IdType));
        group->addParameter(OverlayModeParameter);
        // The rows depend on the mode, so only the corners being edited are shown. Without a cache
        // the layout falls back to the target corners.
        const int mode = cache ? cache->integerValue(OverlayModeParameter) : int(EditTarget);
        const QList<unsigned int> rows = mode != EditSource
                                             ? QList<unsigned int> {TargetAParameter, TargetBParameter,
                                                                    TargetCParameter, TargetDParameter, ResetParameter}
                                             : QList<unsigned int> {SourceAParameter, SourceBParameter,
                                                                    FitToBoundsParameter};
        for (unsigned int row : rows)
            group->addParameter(row);
        layout->addWidget(group);
    }
    RasterModifierNode::layoutParameters(cache, layout);
}

void PerspectiveRasterDeformNode::seedFromBounds(const bounds_d& b)
{
    seedPerspective(this, kRasterPerspectiveIds, b);
}

// Seeds the corners from the raster that has just been connected, so that the first picture is
// unwarped. The untyped pointer is matched against the data on the upstream output ports, and it
// is cast to a raster only if the matching port has data type 1.
void PerspectiveRasterDeformNode::initDefaultConnection(void* upstream, NodeCache* cache)
{
    // Only a raster is read as one: a vector layer's graphic arrives here
    // too, and the append command seeds from its bounds itself.
    if (!upstream || !cache || !cache->node())
        return;
    bool isRaster = false;
    for (Port* port : cache->node()->dataOutputPorts())
        if (port && cache->data(port->id(), 0) == upstream)
            isRaster = port->dataType() == 1;
    if (!isRaster)
        return;
    bounds_d b = static_cast<const Raster*>(upstream)->bounds();
    qCDebug(lcNodes) << b;

    Scene* owner = scene();
    KrelCore* app = KrelCore::instance();
    if (owner && owner->hasPixelSelection() && app && core::selection()
        && int(core::selection()->selectionMode()) == PixelSelectionLayer::PixelSelectionMode) {
        // Narrows the box to the part of the raster under the pixel selection: a raster 0..200 and
        // a selection 50..300 leave 50..200.
        const bounds_i s = owner->pixelSelectionBounds();
        b = bounds_d(std::max(b.x1, double(s.x1)), std::max(b.y1, double(s.y1)), std::min(b.x2, double(s.x2)),
                     std::min(b.y2, double(s.y2)));
    }
    // Empty bounds (a raster not evaluated yet, or a selection beside it)
    // would seed the corners with the empty box's extreme values.
    if (!b.isValid() || !(b.width() <= 32000.0) || !(b.height() <= 32000.0))
        return;
    seedFromBounds(b);
}

// Returns the input resized to cover both its own bounds and the target corners, or null when the
// corners or the joint size are out of range. The caller owns the result.
Raster* PerspectiveRasterDeformNode::generateRaster(Raster* input, NodeCache* cache, const EvaluationContext&) const
{
    if (!input || !cache)
        return nullptr;
    const point_d corners[4] = {cache->pointValue(TargetAParameter), cache->pointValue(TargetBParameter),
                                cache->pointValue(TargetCParameter), cache->pointValue(TargetDParameter)};
    // Corners come from stored files: one that is not finite or far off
    // the limit ends the pass as a degenerate quad does, before any of it
    // is made an integer.
    const double limit = double(Raster::MaxDimension);
    // The factor of 4 still admits corners well outside the raster while keeping the casts to
    // 64-bit integers in range; the true size limit is tested further down.
    for (const point_d& p : corners)
        if (!perspectiveFinite(p) || std::fabs(p.x) > 4.0 * limit || std::fabs(p.y) > 4.0 * limit)
            return nullptr;
    std::int64_t x1 = std::int64_t(corners[0].x);
    std::int64_t y1 = std::int64_t(corners[0].y);
    std::int64_t x2 = x1;
    std::int64_t y2 = y1;
    for (const point_d& p : corners) {
        x1 = std::min<std::int64_t>(x1, std::int64_t(p.x));
        y1 = std::min<std::int64_t>(y1, std::int64_t(p.y));
        x2 = std::max<std::int64_t>(x2, std::int64_t(p.x));
        y2 = std::max<std::int64_t>(y2, std::int64_t(p.y));
    }
    const bounds_i own = input->integerBounds();
    // The input's own box is included because evaluate samples from a copy of this raster, so
    // pixels cut off here could not be warped. An input without area leaves the corners alone to
    // decide.
    if (own.isValid() && own.width() > 0 && own.height() > 0) {
        x1 = std::min<std::int64_t>(x1, own.x1);
        y1 = std::min<std::int64_t>(y1, own.y1);
        x2 = std::max<std::int64_t>(x2, own.x2);
        y2 = std::max<std::int64_t>(y2, own.y2);
    }
    if (x2 - x1 > std::int64_t(Raster::MaxDimension) || y2 - y1 > std::int64_t(Raster::MaxDimension))
        return nullptr;
    return input->resizedBounds(bounds_i(int(x1), int(y1), int(x2), int(y2)));
}

// Produces the warped raster for the output port. Each early return leaves that port unset by this
// call, and the guards below free the mask and the working raster on every path.
void PerspectiveRasterDeformNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    if (!cache)
        return;
    bool maskOwned = false;
    Raster* mask = generateMask(cache, maskOwned);
    // Deletes the mask on leaving the function, but only if generateMask reported it as owned;
    // otherwise it belongs to someone else.
    struct MaskRelease {
        Raster* mask;
        bool owned;
        ~MaskRelease()
        {
            if (owned)
                delete mask;
        }
    } release {mask, maskOwned};
    if (cache->integerValue(OverlayModeParameter) == EditSource)
        return;

    auto* arrived = static_cast<Raster*>(cache->data(InputPort, 0));
    // Stands in for a missing input, so generateRaster gets a valid pointer and takes its size
    // from the corners.
    Raster none;
    std::unique_ptr<Raster> dst(generateRaster(arrived ? arrived : &none, cache, context));
    if (!dst)
        return;
    // Filtering and blending work on premultiplied colour. This comes before the copy into src, so
    // both rasters are in the same form.
    dst->premultiply();

    // From here on positions are relative to the raster's own origin: with the raster at (-20, 0),
    // a corner at (30, 10) becomes (50, 10).
    const point_d o = dst->position;
    auto local = [&](unsigned int id) {
        const point_d p = cache->pointValue(id);
        return point_d(p.x - o.x, p.y - o.y);
    };
    const point_d A = local(TargetAParameter);
    const point_d B = local(TargetBParameter);
    const point_d C = local(TargetCParameter);
    const point_d D = local(TargetDParameter);
    const point_d sa = cache->pointValue(SourceAParameter);
    const point_d sb = cache->pointValue(SourceBParameter);
    // The two source corners may be given in either order: (80, 10) and (20, 50) give the box (20,
    // 10) to (80, 50).
    point_d lo(std::min(sa.x, sb.x), std::min(sa.y, sb.y));
    point_d hi(std::max(sa.x, sb.x), std::max(sa.y, sb.y));
    // A box without area in either direction has no inverse transform: it
    // draws nothing, like an empty one.
    if (!(lo.x < hi.x) || !(lo.y < hi.y))
        return;
    // Each sum is twice the signed area of a corner triangle: (0, 0), (100, 0), (100, 100) give
    // -10000. A value near 0 means three corners on one line, for which the transform cannot be
    // inverted. NaN fails the test as well.
    const double abc = A.x * (C.y - B.y) + B.x * (A.y - C.y) + C.x * (B.y - A.y);
    const double bcd = D.x * (C.y - B.y) + B.x * (D.y - C.y) + C.x * (B.y - D.y);
    if (!(std::fabs(abc) >= 1e-8) || !(std::fabs(bcd) >= 1e-8))
        return;
    lo = point_d(lo.x - o.x, lo.y - o.y);
    hi = point_d(hi.x - o.x, hi.y - o.y);

    perspective_path path;
    path.move_to(A.x, A.y);
    path.line_to(B.x, B.y);
    path.line_to(C.x, C.y);
    path.line_to(D.x, D.y);
    path.close_polygon();

    const point_d corners[4] = {A, B, C, D};
    const bool deep = dst->format() == RGBA16;
    // The shortcut filters in place, without a copy or a rasterizer. It needs an absent or empty
    // mask, because a mask would limit the change to part of the raster.
    if ((!mask || mask->isNull()) && (deep || dst->format() == RGBA8) && isWholePixelIdentity(corners, lo, hi)) {
        if (deep)
            identityByFilter<std::uint16_t>(dst.get(), lo, hi);
        else
            identityByFilter<std::uint8_t>(dst.get(), lo, hi);
        dst->demultiply();
        cache->setData(OutputPort, dst.release(), true, 0);
        return;
    }

    // The copy must be taken before rendering, since that clears dst and then draws into it.
    const Raster src(*dst);
    const double quad[8] = {A.x, A.y, B.x, B.y, C.x, C.y, D.x, D.y};
    agg::trans_perspective T;
    // The matrix is built from box to quad, with the corners in the order A, B, C, D, and then
    // inverted, because the renderer starts from an output pixel and needs its source point.
    T.rect_to_quad(lo.x, lo.y, hi.x, hi.y, quad);
    T.invert();

    evalPerspectiveColor(dst.get(), &src, mask, path, T);
    dst->demultiply();
    // Back to straight alpha first; release then gives up the pointer, so dst must not be used
    // after this line.
    cache->setData(OutputPort, dst.release(), true, 0);
}

NodeGizmoLayer* PerspectiveRasterDeformNode::createGizmoLayer(SceneNodeCache* cache)
{
    // The handles get the same ids as the button actions and the seeding, so all of them edit the
    // same corners.
    return new PerspectiveGraphicLayer(cache, kRasterPerspectiveIds);
}

} // namespace krel::pixels
