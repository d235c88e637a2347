/*
 * Draws a premultiplied copy of the input along chosen segments of a graphic with AGG's image line
 * renderer. generateRaster sizes the output from the graphic on the path port; evaluateRaster then
 * resolves the segment mask, builds the pattern through patternRaster and patternMatrix, and
 * strokes each chosen segment with a scale of its own. The destination is premultiplied for the
 * drawing and turned back to straight alpha afterwards. initialConnect fills the mask from the
 * current segment selection when a graphic is connected to the port.
 */
#include "plugins/pixels/deforms/path_raster_deform_node.h"

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/port.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/parameter_rows.h"

#include "kernel/geometry/vertex_path.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_mask.h"
#include "kernel/graphic/segment.h"
#include "kernel/raster/raster.h"
#include "kernel/render/path_converter.h"

#include <agg_conv_curve.h>
#include <agg_pattern_filters_rgba.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_outline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_outline_image.h>

#include <cmath>

namespace krel::pixels {

const QByteArray PathRasterDeformNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.path_deform");

namespace {

// The pattern raster as AGG's line pattern reads it: premultiplied colours.
class PathPatternSource
{
public:
    // Holds a reference, so the raster must outlive this object.
    explicit PathPatternSource(const Raster& raster) : m_raster(raster) {}
    unsigned width() const { return m_raster.width(); }
    unsigned height() const { return m_raster.height(); }
    agg::rgba8 pixel(int x, int y) const
    {
        // The bytes lie as blue, green, red, alpha while agg::rgba8 takes red first, hence the
        // order 2, 1, 0, 3. The coordinates are not checked, so callers must stay inside width and
        // height.
        const unsigned char* p = m_raster.pixelData() + std::size_t(y) * m_raster.scanWidth() + std::size_t(x) * 4;
        return agg::rgba8(p[2], p[1], p[0], p[3]);
    }

private:
    const Raster& m_raster;
};

GraphicMask pathMaskValue(const QVariant& value)
{
    // A value that holds no mask falls back to a default mask on segments, so callers can use the
    // result without a test.
    return value.canConvert<GraphicMask>() ? value.value<GraphicMask>() : GraphicMask(SegmentComponent);
}

} // namespace

using namespace krel::rows;

const ParameterRow PathRasterDeformNodeRows[] = {
    {PathRasterDeformNode::MaskParameterId, common(2)},
    {PathRasterDeformNode::StartParameter, common(3), 3072},
    {PathRasterDeformNode::SideOffsetParameter, common(34), 3072},
    {PathRasterDeformNode::ScaleParameter, key("krel.plugin.node.path_deformer.scale"), 3072},
    {PathRasterDeformNode::AxisParameter, common(35)},
    {PathRasterDeformNode::FlipXParameter, key("krel.plugin.node.path_deformer.flip_x")},
    {PathRasterDeformNode::FlipYParameter, key("krel.plugin.node.path_deformer.flip_y")},
};

PathRasterDeformNode::PathRasterDeformNode()
    : WithParameterRows(PathRasterDeformNodeRows, IdType, 0, StraightAlpha, MaskExtract)
{
}

void PathRasterDeformNode::addOwnParameters()
{
    addDataPort(portWithEmptyData(DataGraphic, PathPort, translateString("krel.plugin.node.path_deformer.path"),
                                  InputDirection));
    addParameter(new MaskParameter(MaskParameterId, PathPort, SegmentComponent, 0x82));
    // Start is a percentage of the pattern's width: evaluateRaster multiplies it by patternWidth /
    // 100, so the limits of 200 allow a shift of two patterns either way.
    addParameter(DoubleParameter::createBounded(StartParameter, QVariant(0.0), -200.0, 200.0, 0x82));
    addParameter(DoubleParameter::createBounded(SideOffsetParameter, QVariant(0.0), -500.0, 500.0, 0x82));
    addParameter(DoubleParameter::createBounded(ScaleParameter, QVariant(100.0), 0.01, 2000.0, 0x82));
    addParameter(DoubleParameter::createBoundedMin(GapParameter, QVariant(0.0), 0.0, 0x82));
    addParameter(new OptionParameter(AxisParameter, {QStringLiteral("X"), QStringLiteral("Y")}, AxisX, 0x82, 1,
                                     DataOption));
    addParameter(new BoolParameter(FlipXParameter, false, 0x82));
    addParameter(new BoolParameter(FlipYParameter, false, 0x82));
}

bool PathRasterDeformNode::setParameterValue(const unsigned int& id, const QVariant& value)
{
    return Node::setParameterValue(id, value);
}

void PathRasterDeformNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    addIdsGroup(cache, layout, IdType,
                 {MaskParameterId, StartParameter, SideOffsetParameter, ScaleParameter, AxisParameter, FlipXParameter,
                  FlipYParameter});
    RasterModifierNode::layoutParameters(cache, layout);
}

// Connects as the base does and, for the path port, also sets the mask from what is selected on
// the upstream node. A mask in ActiveSelectionMask mode is left alone, as are the other ports.
void PathRasterDeformNode::initialConnect(Port* port)
{
    GraphicMask mask = pathMaskValue(parameterValue(MaskParameterId));
    if (mask.maskMode == GraphicMask::ActiveSelectionMask || !port || port->id() != PathPort) {
        Node::initialConnect(port);
        return;
    }
    SelectionManager* selection = core::selection();
    Port* far = port->firstConnection();
    if (selection && far && far->node()) {
        GraphicMask taken = selection->retrieveComponentSelection(far->node(), SegmentComponent);
        // The stored selection counts only if it has content and the user is in segment mode.
        // Otherwise the mask is switched to all segments, so a new connection draws along the
        // whole graphic.
        if (taken.hasSelection() && selection->selectionMode() == SegmentComponent) {
            mask = taken;
            if (mask.maskMode != GraphicMask::AllMask)
                mask.maskMode = GraphicMask::CustomMask;
        } else {
            mask = taken;
            mask.component = SegmentComponent;
            mask.maskMode = GraphicMask::AllMask;
        }
    } else {
        mask.component = SegmentComponent;
        mask.maskMode = GraphicMask::AllMask;
    }
    Node::initialConnect(port);
    // Set after the base has made the connection; the same mask is then stored as this node's own
    // segment selection.
    setParameterValue(MaskParameterId, QVariant::fromValue(mask));
    if (selection)
        selection->storeComponentSelection(this, mask);
}

Raster* PathRasterDeformNode::generateRaster(Raster* input, NodeCache* cache, const EvaluationContext&) const
{
    const auto* graphic = cache ? static_cast<const Graphic*>(cache->data(PathPort, 0)) : nullptr;
    if (!input || !graphic || !graphic->bounds.isValid() || input->isNull())
        return new Raster();
    // The margin leaves room for the pattern's thickness beside the path: an input 50 px high
    // expands the bounds by 30.
    const bounds_d grown = graphic->bounds.expanded(0.6 * input->height());
    // Written as negated comparisons so that a NaN size is refused too. This runs before the casts
    // to unsigned, which need a value in range.
    if (!(grown.width() < double(Raster::MaxDimension)) || !(grown.height() < double(Raster::MaxDimension)))
        return new Raster();
    auto* out = new Raster(unsigned(grown.width()), unsigned(grown.height()), input->format(), Color(false));
    out->position = point_d(grown.x1, grown.y1);
    return out;
}

trans_affine PathRasterDeformNode::patternMatrix(bool flipX, bool flipY, bool alongY)
{
    // Mirrors apply before the turn, which sends (x, y) to (-y, x). With alongY alone (1, 0)
    // becomes (0, 1); with flipX as well it first becomes (-1, 0) and ends at (0, -1).
    trans_affine m = trans_affine::scaling(flipX ? -1.0 : 1.0, flipY ? -1.0 : 1.0);
    if (alongY)
        m = m * trans_affine(0.0, 1.0, -1.0, 0.0, 0.0, 0.0);
    return m;
}

Raster* PathRasterDeformNode::patternRaster(const Raster& input, bool flipX, bool flipY, bool alongY, double gap)
{
    auto* pattern = new Raster(input);
    // Premultiplying comes before the smooth transform, so the filter does not mix the colour of
    // transparent pixels into the edges.
    pattern->premultiply();
    pattern->transform(patternMatrix(flipX, flipY, alongY), Raster::SmoothTransform);
    if (gap > 0.0 && !pattern->isNull()) {
        const bounds_i b = pattern->integerBounds();
        // The width is capped at MaxDimension and the edge is cut to a whole pixel below. Bounds
        // 0..40 with a gap of 10.7 give 50, so 10 columns are added; a gap under 1 adds none.
        const double right = std::min(double(b.x2) + gap, double(b.x1) + double(Raster::MaxDimension));
        Raster* spaced = pattern->resizedBounds(bounds_i(b.x1, b.y1, int(right), b.y2));
        // The resized raster holds the same premultiplied pixels and is marked so. It is a
        // separate object, so the earlier pattern is deleted here.
        spaced->setIsPremultiplied(true);
        delete pattern;
        pattern = spaced;
    }
    return pattern;
}

void PathRasterDeformNode::evaluateRaster(NodeCache* cache, Raster* source, const bounds_i&, Raster* destination,
                                          const bounds_i&, const EvaluationContext&) const
{
    if (!cache || !source || !destination || destination->isNull() || destination->format() != RGBA8
        || source->format() != RGBA8 || source->isNull())
        return;
    auto* graphic = static_cast<Graphic*>(cache->data(PathPort, 0));
    if (!graphic)
        return;
    auto* maskParameter = dynamic_cast<MaskParameter*>(parameter(MaskParameterId));
    GraphicMask resolved = maskParameter
                               ? maskParameter->initializeMask(pathMaskValue(cache->parameterValue(MaskParameterId)),
                                                               graphic)
                               : GraphicMask(SegmentComponent);
    // The resolved mask is written back to the cache, so later readers of this parameter there get
    // the mask matched to this graphic.
    cache->setValue(MaskParameterId, QVariant::fromValue(resolved));

    std::unique_ptr<Raster> pattern(patternRaster(*source, cache->boolValue(FlipXParameter),
                                                  cache->boolValue(FlipYParameter),
                                                  cache->integerValue(AxisParameter) == AxisY,
                                                  std::max(0.0, cache->doubleValue(GapParameter))));
    if (!pattern || pattern->isNull() || pattern->format() != RGBA8)
        return;

    GraphicMask segments = resolved.converted(*graphic, SegmentComponent);
    if (segments.component != SegmentComponent)
        return;
    std::vector<unsigned int> chosen;
    const unsigned int count = unsigned(graphic->segments.size());
    // A filled mask means every segment and is expanded to the full index list; otherwise the mask
    // supplies its own indices.
    if (segments.filled) {
        for (unsigned int i = 0; i < count; ++i)
            chosen.push_back(i);
    } else {
        chosen = segments.maskForGraphic(*graphic).toVector(count);
    }

    using Pixfmt = agg::pixfmt_bgra32_pre;
    agg::row_accessor<agg::int8u> buffer(destination->pixelData(), destination->width(), destination->height(),
                                         int(destination->scanWidth()));
    Pixfmt format(buffer);
    agg::renderer_base<Pixfmt> base(format);
    destination->premultiply();

    using Filter = agg::pattern_filter_bilinear_rgba8;
    Filter filter;
    agg::line_image_pattern<Filter> linePattern(filter);
    PathPatternSource patternSource(*pattern);
    linePattern.create(patternSource);
    agg::renderer_outline_image<agg::renderer_base<Pixfmt>, agg::line_image_pattern<Filter>> renderer(base,
                                                                                                       linePattern);
    agg::rasterizer_outline_aa<decltype(renderer)> rasterizer(renderer);

    const double patternWidth = double(pattern->width());
    // At 100 percent one pattern spans a segment. A segment 300 long and a pattern 100 wide give
    // scaleX 3; at 50 percent scaleX is 1.5 and the pattern appears twice. The width includes the
    // gap columns.
    const double scale = cache->doubleValue(ScaleParameter) / 100.0;
    // Takes the graphic's own coordinates to global ones, then moves the destination's position to
    // the origin so that the path lands in its pixels.
    const trans_affine placement =
        graphic->globalTransform() * trans_affine::translation(-destination->position.x, -destination->position.y);
    for (unsigned int index : chosen) {
        // Guards the array access below against a mask index beyond the graphic's segments.
        if (index >= count)
            continue;
        const Segment& segment = graphic->segments[index];
        // The renderer divides by its scale: a segment without length has
        // nothing to lay the pattern on.
        const double scaleX = segment.length / patternWidth * scale;
        if (!(scaleX > 0.0) || !std::isfinite(scaleX))
            continue;
        VertexPath path;
        PathConverter::segmentToAgg(segment, path, placement, 0.0);
        // Turns curve commands into short lines, since the outline rasterizer works on straight
        // pieces.
        agg::conv_curve<VertexPath> curve(path);
        renderer.scale_x(scaleX);
        renderer.start_x(patternWidth * cache->doubleValue(StartParameter) / 100.0);
        // add_path draws at once, so scale and start must be set before it. Each segment is added
        // alone and therefore begins the pattern afresh.
        rasterizer.add_path(curve);
    }
    destination->demultiply();
}

} // namespace krel::pixels
