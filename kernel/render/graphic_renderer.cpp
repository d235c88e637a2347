/*
 * Draws a tree of graphics into a pixel buffer, each graphic placed by its own transform followed
 * by its parent's. Both entry points lead to renderLayer, which recurses through the children and
 * either draws straight onto the buffer or, for blending, opacity, clipping or alpha conversion,
 * builds a temporary layer and composites it. Buffers that are not four-channel are first copied
 * into a colour layer, drawn there by the same code and copied back. The members format and
 * premultiply describe the buffer currently being drawn into, so they are switched while a layer
 * of another kind is the target and put back afterwards.
 */
#include "kernel/render/graphic_renderer.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster_utilities.h"
#include "kernel/render/render_pipeline.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace krel {

namespace {

// Both axes must be empty or reversed: (0, 0, 0, 0) is unset, but (5, 0, 5, 10) is not, since its
// height is real. The entry points replace an unset clip by the whole buffer, while renderLayer
// draws nothing for one.
bool isUnset(const bounds_d& clip)
{
    return clip.x1 >= clip.x2 && clip.y1 >= clip.y2;
}

// Layers are always four-channel; a grey target depth takes the colour
// format of the same depth. Formats without alpha get no layers at all
// (nothing can be drawn into them).
PixelFormat layerFormatFor(PixelFormat f)
{
    switch (f) {
    case RGBA8:
    case Gray8: return RGBA8;
    case RGBA16:
    case Gray16: return RGBA16;
    default: return PixelFormat(0);
    }
}

bounds_d intersected(const bounds_d& a, const bounds_d& b)
{
    return bounds_d(std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2));
}

// A layer side in pixels, within the raster's limit.
unsigned layerSide(double extent)
{
    // Written as a negated comparison so that NaN also gives 0 and never reaches the cast to
    // unsigned.
    if (!(extent > 0.0))
        return 0;
    return unsigned(std::min(std::trunc(extent), double(Raster::MaxDimension)));
}

// new alpha = trunc(alpha * mask alpha / max), colour channels untouched.
template <class Word>
void multiplyAlphaByMask(Raster& layer, const Raster& mask)
{
    // The complement is computed as an int, so it is cast back to Word before widening: 255 for
    // 8-bit words, 65535 for 16-bit ones.
    constexpr double maxValue = double(Word(~Word(0)));
    const unsigned w = std::min(layer.width(), mask.width());
    const unsigned h = std::min(layer.height(), mask.height());
    for (unsigned y = 0; y < h; ++y) {
        Word* lr = reinterpret_cast<Word*>(layer.pixelData() + std::size_t(y) * layer.scanWidth());
        const Word* mr = reinterpret_cast<const Word*>(mask.pixelData() + std::size_t(y) * mask.scanWidth());
        for (unsigned x = 0; x < w; ++x) {
            Word& a = lr[x * 4 + 3];
            // With 8-bit words, alpha 200 under mask alpha 128 gives 200 * (128 / 255) = 100.39,
            // stored as 100. Mask 255 keeps the alpha and mask 0 clears it. As colour stays put,
            // the layer must hold straight alpha at this point.
            a = Word(std::trunc(double(a) * (double(mr[x * 4 + 3]) / maxValue)));
        }
    }
}

bool drawnDirectly(PixelFormat f)
{
    return f == RGBA8 || f == RGBA16;
}

// The four-channel format a buffer of another format is drawn through.
PixelFormat colourLayerFormatFor(PixelFormat f)
{
    switch (f) {
    case RGB8:
    case Gray8: return RGBA8;
    case RGB16:
    case Gray16: return RGBA16;
    default: return PixelFormat(0);
    }
}

// Moves pixels between a buffer of `format` (rows from `origin`) and the
// four-channel layer: into the layer as opaque colour, back out as colour
// over black (the grey of it for grey buffers, weighted as the raster
// model's grey conversion weighs).
template <class Word>
void exchangeWithLayer(row_accessor<unsigned char>& buffer, PixelFormat format, point_i origin, Raster& layer,
                       bool intoLayer)
{
    constexpr std::uint64_t full = Word(~Word(0));
    const bool grey = format == Gray8 || format == Gray16;
    const unsigned channels = grey ? 1u : 3u;
    const bool premultiplied = layer.isPremultiplied();
    for (unsigned y = 0; y < layer.height(); ++y) {
        Word* l = reinterpret_cast<Word*>(layer.pixelData() + std::size_t(y) * layer.scanWidth());
        // The origin's x counts pixels, so it is scaled by the channels per pixel; row_ptr is in
        // bytes and is cast to Word before that offset is added.
        Word* b = reinterpret_cast<Word*>(buffer.row_ptr(int(origin.y + int(y)))) + std::size_t(origin.x) * channels;
        for (unsigned x = 0; x < layer.width(); ++x, l += 4, b += channels) {
            if (intoLayer) {
                l[0] = b[0];
                l[1] = grey ? b[0] : b[1];
                l[2] = grey ? b[0] : b[2];
                // Full alpha makes straight and premultiplied colour the same, so the way in needs
                // no case for either.
                l[3] = Word(full);
                continue;
            }
            std::uint64_t c[3] = {l[0], l[1], l[2]};
            // Premultiplied colours already carry their alpha and are taken as they are. Straight
            // ones are scaled with rounding: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
            if (!premultiplied && std::uint64_t(l[3]) != full)
                for (std::uint64_t& v : c)
                    v = (v * l[3] + full / 2) / full;
            if (grey) {
                // The weights add up to 16384, which is 1 << 14, and 8192 is half of that for
                // rounding. Equal channels therefore come back unchanged: 100 gives (1638400 +
                // 8192) >> 14 = 100.
                b[0] = Word((4915 * c[2] + 9667 * c[1] + 1802 * c[0] + 8192) >> 14);
            } else {
                b[0] = Word(c[0]);
                b[1] = Word(c[1]);
                b[2] = Word(c[2]);
            }
        }
    }
}

} // namespace

GraphicRenderer::GraphicRenderer() = default;

// Runs draw on four-channel copies of the clipped part of the buffer, tile by tile, and writes
// each tile back. The callback gets the tile's pixels, the shift from buffer to tile coordinates
// and the clip in tile coordinates. It must append the shift to its own transform, or every tile
// would show the same corner. Formats with no matching layer format draw nothing.
void GraphicRenderer::drawThroughColourLayer(
    row_accessor<unsigned char>& buffer, const bounds_d& clip,
    const std::function<void(row_accessor<unsigned char>&, const trans_affine&, const bounds_d&)>& draw)
{
    const PixelFormat target = format;
    const PixelFormat layerFormat = colourLayerFormatFor(target);
    if (layerFormat == PixelFormat(0) || !buffer.buf())
        return;
    // The rows must hold the pixels the format says; shorter rows are not
    // what the caller said they are.
    const std::int64_t pitch = pixelFormatInfo(target).pitch();
    if (std::int64_t(buffer.stride()) < std::int64_t(buffer.width()) * pitch)
        return;
    // The region is rounded outwards to whole pixels and kept inside the buffer, because the
    // exchange below indexes rows without checks of its own. A clip from 10.4 to 20.2 copies
    // columns 10 to 20, while draw still gets the exact edges, here 0.4 and 10.2.
    const double x1 = std::max(0.0, std::floor(clip.x1));
    const double y1 = std::max(0.0, std::floor(clip.y1));
    const double x2 = std::min(double(buffer.width()), std::ceil(clip.x2));
    const double y2 = std::min(double(buffer.height()), std::ceil(clip.y2));
    if (!(x1 < x2 && y1 < y2))
        return;
    const double side = double(Raster::MaxDimension);
    // A region 20000 pixels wide becomes one tile of 16384 and one of 3616.
    for (double ty = y1; ty < y2; ty += side) {
        for (double tx = x1; tx < x2; tx += side) {
            const point_i at {int(tx), int(ty)};
            Raster layer(unsigned(std::min(side, x2 - tx)), unsigned(std::min(side, y2 - ty)), layerFormat,
                         Color(0.0, 0.0, 0.0, 0.0, 0.0));
            if (!layer.pixelData())
                continue;
            layer.setIsPremultiplied(premultiply);
            const bool wide = layerFormat == RGBA16;
            // The existing pixels go in first, so that blending sees what is already in the buffer
            // and untouched pixels survive the copy back.
            if (wide)
                exchangeWithLayer<std::uint16_t>(buffer, target, at, layer, true);
            else
                exchangeWithLayer<std::uint8_t>(buffer, target, at, layer, true);
            // The callbacks test format again. Without this switch they would find the old format
            // and come straight back here without end.
            format = layerFormat;
            draw(layer.buffer(), trans_affine::translation(-tx, -ty),
                 bounds_d(clip.x1 - tx, clip.y1 - ty, clip.x2 - tx, clip.y2 - ty));
            format = target;
            if (wide)
                exchangeWithLayer<std::uint16_t>(buffer, target, at, layer, false);
            else
                exchangeWithLayer<std::uint8_t>(buffer, target, at, layer, false);
        }
    }
}

// Draws with straight alpha. The clip is in buffer coordinates, and an unset one means the whole
// buffer.
void GraphicRenderer::render(row_accessor<unsigned char>& buffer, Graphic* graphic, const trans_affine& transform,
                             bounds_d clip)
{
    if (isUnset(clip))
        clip = bounds_d(0.0, 0.0, double(buffer.width()), double(buffer.height()));
    renderLayer(buffer, graphic, transform, clip, false);
}

// The counterpart of render for buffers whose colours are already multiplied by alpha; the flag is
// handed down to every child.
void GraphicRenderer::render_pre(row_accessor<unsigned char>& buffer, Graphic* graphic,
                                 const trans_affine& transform, bounds_d clip)
{
    premultiply = true;
    if (isUnset(clip))
        clip = bounds_d(0.0, 0.0, double(buffer.width()), double(buffer.height()));
    renderLayer(buffer, graphic, transform, clip, true);
}

// Draws one graphic and its children. The transform is the parent's, the clip is in the
// coordinates of the buffer passed in, and premultiplied must match how that buffer stores colour.
// Children come back through here, so each gets its own culling, cancellation check and, if
// needed, its own layer.
void GraphicRenderer::renderLayer(row_accessor<unsigned char>& buffer, Graphic* graphic,
                                  const trans_affine& transform, bounds_d clip, bool premultiplied)
{
    premultiply = premultiplied;
    if (!graphic || isUnset(clip) || isCancelled())
        return;
    // Taken at most once per tree: inside the callback format is already four-channel, so the
    // whole subtree is drawn on the colour layer.
    if (!drawnDirectly(format)) {
        drawThroughColourLayer(buffer, clip, [&](row_accessor<unsigned char>& rows, const trans_affine& shift,
                                                 const bounds_d& c) {
            renderLayer(rows, graphic, transform * shift, c, premultiplied);
        });
        return;
    }
    Graphic& g = *graphic;
    const trans_affine T = g.m_transform * transform;
    const bounds_d G = T.mapBounds(g.boundsWithStroke());
    if (clip.x2 < clip.x1 || clip.y2 < clip.y1)
        return;
    if (!G.isValid() || !(G.x2 >= G.x1 && G.y2 >= G.y1))
        return;
    // Leaving here skips the children too, so boundsWithStroke has to cover them. Bounds that only
    // touch the clip's edge are still drawn.
    if (G.x1 > clip.x2 || G.x2 < clip.x1 || G.y1 > clip.y2 || G.y2 < clip.y1)
        return;
    const PixelFormat layerFormat = layerFormatFor(format);
    if (layerFormat == PixelFormat(0))
        return;

    // Some fills and strokes have to be drawn premultiplied. In a straight-alpha render that alone
    // forces a layer, even for an opaque, unclipped graphic.
    const bool needs = !premultiplied && graphicRequiresPremult(graphic);
    const bool conversion = !premultiplied && needs;
    // The fuzzy comparison keeps an opacity that misses 1.0 by rounding error from costing a
    // layer.
    const bool withLayer =
        g.blendingMode != BlendingModes::SourceOver || !qFuzzyCompare(g.opacity, 1.0) || g.clipMode != ClipMode::NoClip || conversion;

    auto drawChildren = [&](row_accessor<unsigned char>& target, const trans_affine& t, const bounds_d& c) {
        for (Graphic& child : g.children)
            renderLayer(target, &child, t, c, premultiplied);
    };

    if (!withLayer) {
        // Whatever is drawn last ends up on top, so a graphic above its children draws them first.
        if (g.renderOrder == RenderOrder::AboveChildren)
            drawChildren(buffer, T, clip);
        renderToBuffer(buffer, graphic, T, clip, premultiplied);
        if (g.renderOrder == RenderOrder::BelowChildren)
            drawChildren(buffer, T, clip);
        return;
    }

    // The layer covers the clip, cut to the children when they are clipped,
    // rounded out to whole pixels.
    bounds_d R = clip;
    // Clip 0 to 100 against children at 150 to 200 intersects to 150 to 100. The swaps below would
    // turn that gap into a real region, so its emptiness is recorded before them.
    bool emptyLayer = false;
    if (g.clipMode != ClipMode::NoClip) {
        R = intersected(R, T.mapBounds(g.childrenBoundsWithStroke()));
        emptyLayer = !(R.x1 <= R.x2 && R.y1 <= R.y2);
    }
    if (R.x1 > R.x2)
        std::swap(R.x1, R.x2);
    if (R.y1 > R.y2)
        std::swap(R.y1, R.y2);
    // Whole-pixel edges line layer pixels up with buffer pixels: 3.2 to 7.5 becomes 3 to 8, five
    // pixels. They also let tiles meet without gap or overlap.
    if (!std::isnan(R.x1))
        R.x1 = std::floor(R.x1);
    if (!std::isnan(R.y1))
        R.y1 = std::floor(R.y1);
    if (!std::isnan(R.x2))
        R.x2 = std::ceil(R.x2);
    if (!std::isnan(R.y2))
        R.y2 = std::ceil(R.y2);

    // The graphic's own drawing under clipped children goes straight onto
    // the buffer, before the layer: nothing drawn into the layer reads the
    // buffer, so the order is the one of drawing it in between.
    if (g.clipMode == ClipMode::ClipAndDraw)
        renderToBuffer(buffer, graphic, T, intersected(clip, T.mapBounds(g.selfBoundsWithStroke())), premultiplied);

    // A layer is a raster, at most 16384 pixels a side: a wider region is
    // drawn and composited in tiles of that size.
    const double side = double(Raster::MaxDimension);
    const bool tiled = !emptyLayer && (R.x2 - R.x1 > side || R.y2 - R.y1 > side);
    if (!tiled) {
        renderLayerTile(buffer, g, T, R, emptyLayer, layerFormat, premultiplied, conversion);
        return;
    }
    for (double ty = R.y1; ty < R.y2 && !isCancelled(); ty += side)
        for (double tx = R.x1; tx < R.x2 && !isCancelled(); tx += side)
            renderLayerTile(buffer, g, T, bounds_d(tx, ty, std::min(tx + side, R.x2), std::min(ty + side, R.y2)),
                            false, layerFormat, premultiplied, conversion);
}

// Renders and composites one whole-pixel region R of a graphic that needs a layer. renderLayer has
// already diverted other formats, so layerFormat equals format here and children can draw into the
// layer directly. For clipped graphics the children fill the layer and the graphic itself goes
// into a mask of the same size.
void GraphicRenderer::renderLayerTile(row_accessor<unsigned char>& buffer, Graphic& g, const trans_affine& T,
                                      const bounds_d& R, bool emptyLayer, PixelFormat layerFormat,
                                      bool premultiplied, bool conversion)
{
    Graphic* graphic = &g;
    auto drawChildren = [&](row_accessor<unsigned char>& target, const trans_affine& t, const bounds_d& c) {
        for (Graphic& child : g.children)
            renderLayer(target, &child, t, c, premultiplied);
    };
    const unsigned w = emptyLayer ? 0u : layerSide(R.x2 - R.x1);
    const unsigned h = emptyLayer ? 0u : layerSide(R.y2 - R.y1);
    const Color transparent(0.0, 0.0, 0.0, 0.0, 0.0);
    Raster layer(w, h, layerFormat, transparent);
    layer.setIsPremultiplied(premultiplied);
    Raster mask;
    if (g.clipMode != ClipMode::NoClip) {
        mask = Raster(w, h, layerFormat, transparent);
        mask.setIsPremultiplied(premultiplied);
    }
    const bool hasPixels = !layer.isNull() && layer.pixelData();
    // Moves the corner of R to the layer's origin: with R.x1 = 3, a point at x 7.5 lands at 4.5.
    const trans_affine Tl = T * trans_affine::translation(-R.x1, -R.y1);
    const bounds_d layerClip = layer.bounds();

    if (g.renderOrder == RenderOrder::AboveChildren && hasPixels)
        drawChildren(layer.buffer(), Tl, layerClip);

    if (g.clipMode != ClipMode::NoClip) {
        if (hasPixels) {
            // The override replaces the graphic's material with one that has no stroke, so the
            // stroke does not widen the clip. In the other clip modes the mask is the graphic as
            // it normally draws. Only the mask's alpha is used later, not its colour.
            if (g.clipMode == ClipMode::ClipByShape) {
                Material shapeOnly;
                shapeOnly.setStrokeFill(NoFill);
                renderGraphic(mask.buffer(), g, Tl, mask.bounds(), premultiplied, &shapeOnly);
            } else {
                renderToBuffer(mask.buffer(), graphic, Tl, mask.bounds(), premultiplied);
            }
        }
    } else if (conversion) {
        // Conversion is set only when the surrounding render uses straight alpha, so the result is
        // demultiplied again for compositeBuffer.
        layer.setIsPremultiplied(true);
        premultiply = true;
        if (hasPixels)
            renderToBuffer(layer.buffer(), graphic, Tl, layerClip, true);
        premultiply = premultiplied;
        layer.demultiply();
    } else if (hasPixels) {
        renderToBuffer(layer.buffer(), graphic, Tl, layerClip, premultiplied);
    }

    if (g.renderOrder == RenderOrder::BelowChildren && hasPixels)
        drawChildren(layer.buffer(), Tl, layerClip);

    // Waits until the children are in the layer, whichever order they were drawn in. Scaling the
    // alpha of premultiplied pixels alone would leave colour above alpha, such as 200 over 100,
    // hence the detour through straight alpha.
    if (g.clipMode != ClipMode::NoClip && hasPixels) {
        if (premultiplied)
            layer.demultiply();
        if (layerFormat == RGBA16)
            multiplyAlphaByMask<std::uint16_t>(layer, mask);
        else
            multiplyAlphaByMask<std::uint8_t>(layer, mask);
        if (premultiplied)
            layer.premultiply();
    }
    mask = Raster();

    // A stopped render leaves the layer half drawn: it is not shown.
    if (hasPixels && !isCancelled()) {
        // The edges of R are whole numbers by now, so the truncation loses nothing.
        const point_i offset(detail::truncToInt(R.x1), detail::truncToInt(R.y1));
        if (premultiplied)
            RasterUtilities::compositeBuffer_pre(buffer, layer.buffer(), unsigned(g.blendingMode), offset, g.opacity,
                                                 layerFormat);
        else
            RasterUtilities::compositeBuffer(buffer, layer.buffer(), unsigned(g.blendingMode), offset, g.opacity,
                                             layerFormat);
    }
}

// Draws the graphic alone, without its children; the transform must already include the graphic's
// own.
void GraphicRenderer::renderToBuffer(row_accessor<unsigned char>& buffer, Graphic* graphic,
                                     const trans_affine& transform, bounds_d clip, bool premultiplied)
{
    if (!graphic)
        return;
    if (!drawnDirectly(format)) {
        drawThroughColourLayer(buffer, clip, [&](row_accessor<unsigned char>& rows, const trans_affine& shift,
                                                 const bounds_d& c) {
            renderGraphic(rows, *graphic, transform * shift, c, premultiplied, nullptr);
        });
        return;
    }
    renderGraphic(buffer, *graphic, transform, clip, premultiplied, nullptr);
}

// Picks the drawing body compiled for the channel depth and alpha kind. The buffer's pixels must
// match both format and premultiplied, as nothing here converts them. Other formats draw nothing.
void GraphicRenderer::renderGraphic(row_accessor<unsigned char>& buffer, const Graphic& graphic,
                                    const trans_affine& transform, const bounds_d& clip, bool premultiplied,
                                    const Material* materialOverride)
{
    using namespace render_detail;
    switch (format) {
    case RGBA8:
    case Gray8:
        if (premultiplied)
            renderGraphicBody<PixelKind8Pre>(buffer, graphic, clip, transform, *this, materialOverride);
        else
            renderGraphicBody<PixelKind8Plain>(buffer, graphic, clip, transform, *this, materialOverride);
        break;
    case RGBA16:
    case Gray16:
        if (premultiplied)
            renderGraphicBody<PixelKind16Pre>(buffer, graphic, clip, transform, *this, materialOverride);
        else
            renderGraphicBody<PixelKind16Plain>(buffer, graphic, clip, transform, *this, materialOverride);
        break;
    default:
        break;
    }
}

// Tells renderLayer whether a straight-alpha render must draw this graphic premultiplied in a
// layer of its own. A null graphic needs none.
bool GraphicRenderer::graphicRequiresPremult(Graphic* graphic) const
{
    if (!graphic)
        return false;
    if (graphic->flags & HasJunctions)
        return true;
    // A graphic that inherits its material is judged by the renderer's.
    const Material& m = graphic->material.inherit() ? material : graphic->material;
    if (m.fill() == PatternFill || m.strokeFill() == PatternFill)
        return true;
    if (material.strokeFill() == GradientFill) {
        const qint32 type = material.strokeFillData().gradient.type;
        if (type == Gradient::AlongStroke || type == Gradient::AcrossStroke)
            return true;
    }
    if (material.strokeFill() == PatternFill) {
        const Pattern::ScaleMode mode = material.strokePattern().scaleMode();
        if (mode == Pattern::AlongStroke || mode == Pattern::AcrossStroke)
            return true;
    }
    return false;
}

} // namespace krel
