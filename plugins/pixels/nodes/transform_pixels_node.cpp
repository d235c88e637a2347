#include "plugins/pixels/nodes/transform_pixels_node.h"

#include "plugins/pixels/nodes/masked_alpha.h"
#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/evaluation/node_cache.h"
#include "studio/graph/port.h"
#include "studio/nodes/raster_modifier_node.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/layer_transform.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/parameters/unit_manager.h"

#include "kernel/raster/mask_blend.h"
#include "kernel/raster/raster.h"

#include <QPainter>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

namespace krel::pixels {

const QByteArray TransformPixelsNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.transform_pixels");

namespace {

std::atomic<bool> overPaintingOnly {false};

// Unit scale and no shear within 1e-14: a translation at most.
bool isPureTranslation(const trans_affine& m)
{
    constexpr double eps = 1e-14;
    return std::fabs(m.sx - 1.0) <= eps && std::fabs(m.shy) <= eps && std::fabs(m.shx) <= eps
        && std::fabs(m.sy - 1.0) <= eps;
}

bool isGrayFormat(PixelFormat f)
{
    return f == Gray8 || f == Gray16;
}

// A grey raster as a colour raster of the same depth whose alpha carries
// the grey value: painting then moves grey values the way it moves alpha.
Raster* grayAsAlpha(const Raster& gray)
{
    const bool wide = gray.format() == Gray16;
    auto* out = new Raster(gray.width(), gray.height(), wide ? RGBA16 : RGBA8, Color(false));
    out->clear();
    out->position = gray.position;
    if (!gray.pixelData() || !out->pixelData())
        return out;
    for (unsigned y = 0; y < gray.height(); ++y) {
        const unsigned char* s = gray.pixelData() + std::size_t(y) * gray.scanWidth();
        unsigned char* d = out->pixelData() + std::size_t(y) * out->scanWidth();
        for (unsigned x = 0; x < gray.width(); ++x) {
            if (wide)
                std::memcpy(d + std::size_t(x) * 8 + 6, s + std::size_t(x) * 2, 2);
            else
                d[std::size_t(x) * 4 + 3] = s[x];
        }
    }
    return out;
}

// Back from grayAsAlpha: the alpha becomes the grey value.
Raster* alphaAsGray(const Raster& colour)
{
    const bool wide = colour.format() == RGBA16;
    auto* out = new Raster(colour.width(), colour.height(), wide ? Gray16 : Gray8, Color(false));
    out->clear();
    out->position = colour.position;
    if (!colour.pixelData() || !out->pixelData())
        return out;
    for (unsigned y = 0; y < colour.height(); ++y) {
        const unsigned char* s = colour.pixelData() + std::size_t(y) * colour.scanWidth();
        unsigned char* d = out->pixelData() + std::size_t(y) * out->scanWidth();
        for (unsigned x = 0; x < colour.width(); ++x) {
            if (wide)
                std::memcpy(d + std::size_t(x) * 2, s + std::size_t(x) * 8 + 6, 2);
            else
                d[x] = s[std::size_t(x) * 4 + 3];
        }
    }
    return out;
}

// The corners of `r` mapped, each coordinate truncated into the int range.
bounds_i mapTruncated(const trans_affine& m, const bounds_i& r)
{
    if (!r.isValid())
        return bounds_i();
    return RasterModifierNode::truncatedRegion(m.mapBounds(bounds_d(r.x1, r.y1, r.x2, r.y2)));
}

bounds_i floorCeil(const bounds_d& b)
{
    return RasterModifierNode::outwardRegion(b);
}

// Draws `source` onto `destination` through the scene transform `m`.
// `clearDestination` when every destination pixel is transparent: the
// image is then painted over it in Source mode, which gives the bytes
// SourceOver gives on transparent pixels (Qt composes both at word
// precision, and a partly covered source pixel is weighed by its coverage
// either way) but skips reading and converting the destination wherever a
// run of pixels is fully covered. Painting premultiplied images instead is
// no help: onto premultiplied bytes Qt interpolates bytes, not words, and
// the bytes differ; premultiplied words were slower on large rasters.
void paintTransformed(Raster& destination, const Raster& source, const trans_affine& m, bool clearDestination)
{
    QImage target = destination.toQImage();
    const QImage image = source.toQImage();
    if (target.isNull() || image.isNull())
        return;
    const trans_affine local = m * trans_affine::translation(-destination.position.x, -destination.position.y);
    QPainter painter(&target);
    if (clearDestination && !overPaintingOnly.load(std::memory_order_relaxed))
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setTransform(QTransform(local.sx, local.shy, local.shx, local.sy, local.tx, local.ty), false);
    painter.drawImage(QPoint(detail::truncToInt(source.position.x), detail::truncToInt(source.position.y)), image);
    painter.end();
}

// The work on a raster of four channels with alpha.
Raster* transformColour(const Raster& input, const Raster* mask, const trans_affine& m, const point_d& position)
{
    // Mask bounds outward; with no mask the whole plane.
    const bounds_d ib = input.bounds();
    bounds_i r;
    if (mask) {
        const bounds_i mb = floorCeil(mask->bounds());
        if (!mb.isValid() || !(mb.x1 <= ib.x2 && ib.x1 <= mb.x2 && mb.y1 <= ib.y2 && ib.y1 <= mb.y2))
            return new Raster(input);
        const bounds_d cut(std::max<double>(mb.x1, ib.x1), std::max<double>(mb.y1, ib.y1),
                           std::min<double>(mb.x2, ib.x2), std::min<double>(mb.y2, ib.y2));
        r = RasterModifierNode::truncatedRegion(cut);
    } else {
        r = RasterModifierNode::truncatedRegion(ib);
    }

    std::unique_ptr<Raster> destination;
    std::unique_ptr<Raster> selection;
    const Raster* source = &input;
    if (!mask) {
        if (isPureTranslation(m)) {
            auto* moved = new Raster(input);
            moved->position = point_d(input.position.x + position.x, input.position.y + position.y);
            return moved;
        }
        r = floorCeil(ib);
        const bounds_i d = mapTruncated(m, r);
        destination.reset(new Raster(unsigned(std::clamp<std::int64_t>(std::int64_t(d.x2) - d.x1, 0, Raster::MaxDimension)),
                                     unsigned(std::clamp<std::int64_t>(std::int64_t(d.y2) - d.y1, 0, Raster::MaxDimension)),
                                     input.format(), Color(false)));
        // Made transparent by its constructor already.
        destination->setIsPremultiplied(false);
        destination->position = point_d(d.x1, d.y1);
    } else {
        const bounds_i d = mapTruncated(m, r);
        std::unique_ptr<Raster> copy(new Raster(input));
        copy->demultiply();
        selection.reset(r.isValid() ? copy->subRaster(r) : new Raster());
        bounds_d grown = copy->bounds();
        if (d.isValid())
            grown.include(bounds_d(d.x1, d.y1, d.x2, d.y2));
        destination.reset(copy->resizedBounds(RasterModifierNode::truncatedRegion(grown)));
        copy.reset();
        if (r.isValid())
            weighAlphaByMask(*selection, r, *mask, MaskWeighting::Selected);
        weighAlphaByMask(*destination, destination->integerBounds(), *mask, MaskWeighting::Unselected);
        source = selection.get();
    }
    paintTransformed(*destination, *source, m, !mask);
    return destination.release();
}

} // namespace

Raster* transformPixels(const Raster& input, const Raster* mask, const point_d& position, const point_d& pivot,
                        double rotation, const point_d& scale)
{
    if (mask && mask->colorDepth() != input.colorDepth())
        return new Raster(input);
    if (input.isNull() || !input.pixelData())
        return new Raster(input);

    LayerTransform transform;
    transform.tx = position.x;
    transform.ty = position.y;
    transform.sx = scale.x / 100.0;
    transform.sy = scale.y / 100.0;
    transform.rot = rotation;
    transform.px = -pivot.x;
    transform.py = -pivot.y;
    const trans_affine m = transform.matrix();

    // Rasters without alpha are painted through one: colour ones gain an
    // opaque channel, grey ones carry their value in it. Rasters with alpha
    // are read where they are.
    std::unique_ptr<Raster> working;
    if (isGrayFormat(input.format()))
        working.reset(grayAsAlpha(input));
    else if (Raster* wide = withAlphaChannel(input))
        working.reset(wide);
    else if (input.format() != RGBA8 && input.format() != RGBA16)
        return new Raster(input);
    if (working)
        working->position = input.position;

    std::unique_ptr<Raster> out(transformColour(working ? *working : input, mask, m, position));
    if (isGrayFormat(input.format())) {
        std::unique_ptr<Raster> gray(alphaAsGray(*out));
        gray->colorSpace = input.colorSpace;
        return gray.release();
    }
    return out.release();
}

void forceOverTransformPainting(bool force)
{
    overPaintingOnly.store(force, std::memory_order_relaxed);
}

TransformPixelsNode::TransformPixelsNode() : SceneNode(IdType, RasterInput | AcceptsRasterMask) {}

NodeInformation TransformPixelsNode::info()
{
    return rasterNodeInfo(IdType, [] { return new TransformPixelsNode(); }, NodeInformation::NodeCategoryIds::Edit);
}

void TransformPixelsNode::init()
{
    SceneNode::init();
    addDataPort(portWithEmptyData(DataRaster, InputPort, QStringLiteral("Input"), InputDirection));
    addDataPort(portWithEmptyData(DataRaster, OutputPort, QStringLiteral("Output"), OutputDirection));
    addDataPort(portWithEmptyData(DataRaster, MaskInputPort, QStringLiteral("Mask Input"), InputDirection,
                                  Port::Optional | Port::MaskInput));
    addParameter(new PointDParameter(PositionParameter, point_d(0.0, 0.0), 0x82));
    addParameter(new PointDParameter(PivotParameter, point_d(0.0, 0.0), 0x82));
    addParameter(new DoubleParameter(RotationParameter, 0.0, 0x82));
    addParameter(new PointDParameter(ScaleParameter, point_d(100.0, 100.0), 0x82));
}

QVariant TransformPixelsNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    using namespace krel::rows;
    static const ParameterRow rows[] = {
        {PositionParameter, plain("Position")},
        {PivotParameter, plain("Pivot")},
        {RotationParameter, plain("Rotation")},
        {ScaleParameter, plain("Scale"), int(Percent) | int(Decimal)},
    };
    const QVariant answer = rowData(rows, id, role);
    return answer.isValid() ? answer : SceneNode::parameterData(id, role);
}

void TransformPixelsNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    addNodeGroup(cache, layout, IdType, {PositionParameter, PivotParameter, RotationParameter, ScaleParameter});
}

void TransformPixelsNode::evaluate(NodeCache* cache, const EvaluationContext&) const
{
    if (!cache)
        return;
    const auto* input = static_cast<const Raster*>(cache->data(InputPort, 0));
    if (!input) {
        cache->setData(OutputPort, new Raster(), true, 0);
        return;
    }
    const auto* mask = static_cast<const Raster*>(cache->data(MaskInputPort, 0));
    if (!cache->isDataInputConnected(MaskInputPort))
        mask = nullptr;
    cache->setData(OutputPort,
                   transformPixels(*input, mask, cache->pointValue(PositionParameter),
                                   cache->pointValue(PivotParameter), cache->doubleValue(RotationParameter),
                                   cache->pointValue(ScaleParameter)),
                   true, 0);
}

} // namespace krel::pixels
