#include "plugins/pixels/nodes/transform_pixels_node.h"

#include "plugins/pixels/nodes/masked_alpha.h"
#include "plugins/pixels/nodes/transform_pixels_scaling.h"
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
#include "kernel/raster/pixel_buffer.h"
#include "kernel/raster/raster.h"

#include <QPainter>
#include <QRgba64>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace krel::pixels {

const QByteArray TransformPixelsNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.transform_pixels");

namespace {

std::atomic<bool> overPaintingOnly {false};
std::atomic<bool> premultiplyByQtOnly {false};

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

// The word of each pixel at `from` words into pixels of `fromStep` words,
// put at `to` words into pixels of `toStep` words. The rows are different
// buffers: saying so lets the compiler move the words in vector registers
// instead of reading again after every store.
template <class T, std::size_t FromStep, std::size_t From, std::size_t ToStep, std::size_t To>
void moveWords(const unsigned char* __restrict s, unsigned char* __restrict d, unsigned width)
{
    for (unsigned x = 0; x < width; ++x)
        std::memcpy(d + (std::size_t(x) * ToStep + To) * sizeof(T), s + (std::size_t(x) * FromStep + From) * sizeof(T),
                    sizeof(T));
}

// A clear raster of `format`, the size and place of `in`, whose pixels take
// the word at `From` of `in`'s pixels at their word `To`; the words are 16
// bits wide where `wide` says so, else 8.
template <std::size_t FromStep, std::size_t From, std::size_t ToStep, std::size_t To>
Raster* withWordsMoved(const Raster& in, bool wide, PixelFormat format)
{
    // Made clear: only the moved words are written below.
    auto* out = new Raster(in.width(), in.height(), format, Color(false));
    out->position = in.position;
    if (!in.pixelData() || !out->pixelData())
        return out;
    for (unsigned y = 0; y < in.height(); ++y) {
        const unsigned char* s = in.pixelData() + std::size_t(y) * in.scanWidth();
        unsigned char* d = out->pixelData() + std::size_t(y) * out->scanWidth();
        if (wide)
            moveWords<std::uint16_t, FromStep, From, ToStep, To>(s, d, in.width());
        else
            moveWords<std::uint8_t, FromStep, From, ToStep, To>(s, d, in.width());
    }
    return out;
}

// A grey raster as a colour raster of the same depth whose alpha carries
// the grey value: painting then moves grey values the way it moves alpha.
Raster* grayAsAlpha(const Raster& gray)
{
    const bool wide = gray.format() == Gray16;
    return withWordsMoved<1, 0, 4, 3>(gray, wide, wide ? RGBA16 : RGBA8);
}

// Back from grayAsAlpha: the alpha becomes the grey value.
Raster* alphaAsGray(const Raster& colour)
{
    const bool wide = colour.format() == RGBA16;
    return withWordsMoved<4, 3, 1, 0>(colour, wide, wide ? Gray16 : Gray8);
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

// Qt paints a straight 16-bit image by premultiplying each of the four
// source pixels it gathers for every output pixel, and writes a straight
// 16-bit image by unpremultiplying every output pixel with a division;
// both with QRgba64's own arithmetic, one pixel at a time. Premultiplying
// each source pixel once beforehand, painting onto premultiplied words and
// unpremultiplying them afterwards through a table of the same reciprocals
// gives the same words for a fraction of the work.
QImage premultipliedWords(const QImage& straight)
{
    QImage out(straight.width(), straight.height(), QImage::Format_RGBA64_Premultiplied);
    if (out.isNull())
        return out;
    for (int y = 0; y < straight.height(); ++y) {
        const uchar* from = straight.constScanLine(y);
        uchar* to = out.scanLine(y);
        for (int x = 0; x < straight.width(); ++x) {
            QRgba64 p;
            std::memcpy(&p, from + std::size_t(x) * 8, 8);
            p = p.premultiplied();
            std::memcpy(to + std::size_t(x) * 8, &p, 8);
        }
    }
    return out;
}

// QRgba64::unpremultiplied's factor for each alpha.
const std::uint64_t* unpremultiplyFactors()
{
    static const std::vector<std::uint64_t> table = [] {
        std::vector<std::uint64_t> t(65536, 0);
        for (std::uint64_t a = 1; a < 65536; ++a)
            t[a] = (Q_UINT64_C(0xffff00008000) + a / 2) / a;
        return t;
    }();
    return table.data();
}

// QRgba64::unpremultiplied in place over every pixel of an RGBA16 raster.
void unpremultiplyWords(Raster& r)
{
    const std::uint64_t* factor = unpremultiplyFactors();
    for (unsigned y = 0; y < r.height(); ++y) {
        unsigned char* row = r.pixelData() + std::size_t(y) * r.scanWidth();
        for (unsigned x = 0; x < r.width(); ++x) {
            std::uint64_t p;
            std::memcpy(&p, row + std::size_t(x) * 8, 8);
            const std::uint64_t a = p >> 48;
            if (a == 0 || a == 0xffff)
                continue;
            const std::uint64_t fa = factor[a];
            const std::uint64_t red = quint16(((p & 0xffff) * fa + 0x80000000) >> 32);
            const std::uint64_t green = quint16((((p >> 16) & 0xffff) * fa + 0x80000000) >> 32);
            const std::uint64_t blue = quint16((((p >> 32) & 0xffff) * fa + 0x80000000) >> 32);
            p = red | green << 16 | blue << 32 | a << 48;
            std::memcpy(row + std::size_t(x) * 8, &p, 8);
        }
    }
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
// 16-bit rasters painted in Source mode are premultiplied and
// unpremultiplied here rather than by Qt (premultipliedWords).
void paintTransformed(Raster& destination, const Raster& source, const trans_affine& m, bool clearDestination)
{
    const bool sourceMode = clearDestination && !overPaintingOnly.load(std::memory_order_relaxed);
    const bool words = sourceMode && source.format() == RGBA16 && destination.format() == RGBA16
        && !destination.isPremultiplied() && !premultiplyByQtOnly.load(std::memory_order_relaxed);
    if (words)
        destination.setIsPremultiplied(true);
    QImage target = destination.toQImage();
    QImage image = source.toQImage();
    if (words && !source.isPremultiplied() && !image.isNull())
        image = premultipliedWords(image);
    if (target.isNull() || image.isNull()) {
        if (words)
            destination.setIsPremultiplied(false);
        return;
    }
    const trans_affine local = m * trans_affine::translation(-destination.position.x, -destination.position.y);
    const QTransform transform(local.sx, local.shy, local.shx, local.sy, local.tx, local.ty);
    const QPoint at(detail::truncToInt(source.position.x), detail::truncToInt(source.position.y));
    QPainter painter(&target);
    if (sourceMode)
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setTransform(transform, false);
    painter.drawImage(at, image);
    painter.end();
    if (words) {
        unpremultiplyWords(destination);
        destination.setIsPremultiplied(false);
    }
}

// A scale alone of a straight 8-bit raster painted by the scaling kernel
// into an output whose pixels it sets itself (no clearing first, which a
// 4K output would spend milliseconds on); null where the kernel declines.
Raster* scaledStraight(const Raster& input, const trans_affine& m, const bounds_i& d, unsigned w, unsigned h)
{
    if (input.format() != RGBA8 || input.isPremultiplied() || m.shx != 0.0 || m.shy != 0.0 || !(m.sx > 0.0)
        || !(m.sy > 0.0) || w == 0 || h == 0 || overPaintingOnly.load(std::memory_order_relaxed))
        return nullptr;
    std::unique_ptr<Raster> out(new Raster(newPixelBuffer(std::size_t(w) * h * 4), w, h, RGBA8, false));
    out->setIsPremultiplied(false);
    out->position = point_d(d.x1, d.y1);
    QImage target = out->toQImage();
    const QImage image = input.toQImage();
    if (target.isNull() || image.isNull() || target.format() != QImage::Format_ARGB32)
        return nullptr;
    const trans_affine local = m * trans_affine::translation(-out->position.x, -out->position.y);
    const QTransform transform(local.sx, local.shy, local.shx, local.sy, local.tx, local.ty);
    const QPoint at(detail::truncToInt(input.position.x), detail::truncToInt(input.position.y));
    if (!paintScaledStraight(target, image, transform, at, TargetPixels::Unset))
        return nullptr;
    return out.release();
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
        const unsigned w = unsigned(std::clamp<std::int64_t>(std::int64_t(d.x2) - d.x1, 0, Raster::MaxDimension));
        const unsigned h = unsigned(std::clamp<std::int64_t>(std::int64_t(d.y2) - d.y1, 0, Raster::MaxDimension));
        if (Raster* scaled = scaledStraight(input, m, d, w, h))
            return scaled;
        destination.reset(new Raster(w, h, input.format(), Color(false)));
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

void forceQtPremultipliedWords(bool force)
{
    premultiplyByQtOnly.store(force, std::memory_order_relaxed);
}

TransformPixelsNode::TransformPixelsNode() : SceneNode(IdType, RasterInput | AcceptsRasterMask) {}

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
    addIdsGroup(cache, layout, IdType, {PositionParameter, PivotParameter, RotationParameter, ScaleParameter});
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
