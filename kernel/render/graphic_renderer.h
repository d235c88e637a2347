#pragma once
// Draws a vector graphic hierarchy into a pixel buffer that the caller owns.
//
// `format` is the buffer's pixel format. Four-channel buffers (memory
// order blue, green, red, alpha, of 8 or 16 bits) are drawn into directly;
// grey buffers and colour buffers without alpha are drawn through a
// four-channel layer of their depth, as opaque colour: grey takes the
// colour's grey value. `render` draws into straight-alpha buffers,
// `render_pre` into premultiplied ones.
// The transform maps the root's parent space to buffer pixels; the clip is
// in buffer pixels, and a clip with x1 >= x2 and y1 >= y2 (the empty bounds
// among them) means the whole buffer.
//
// Where a graphic blends, fades or clips its children by its own shape, it
// and its children are drawn into an intermediate layer, which is then
// composited onto the buffer. Each single graphic is filled and stroked with
// its material (or `material`, when its own is marked inherited).
//
// A renderer is a plain value: configure it with the setters and call an
// entry point. A render rewrites `premultiply`, so one renderer serves one
// render at a time; graphics are only read. Between calls a renderer keeps
// only working storage (rasteriser cells, scan lines, span buffers), so
// that steady rendering allocates nothing; a copy starts with none.
// Nothing is reported: what cannot be drawn is left out.
//
// A render can be stopped from another thread through a `RenderCancel` the
// caller hands the renderer: the render looks at it before each graphic,
// each fill path and each stroke (and before compositing a layer) and,
// once it is set, draws nothing more and returns. The pixels are then
// incomplete; the caller drops them.

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"
#include "kernel/geometry/vertex_path.h"
#include "kernel/paint/material.h"
#include "kernel/raster/pixel_format.h"
#include "kernel/raster/raster.h"
#include "kernel/render/axis_rect_fill.h"
#include "kernel/render/constant_width_stroke_scratch.h"
#include "kernel/render/render_types.h"

#include <atomic>
#include <functional>
#include <memory>

namespace krel {

class Graphic;

// The working storage of one render: the rasteriser with its cells, the
// scan line, the span buffers, the vertices of a fill path, the covers of
// axis-aligned rectangles, the lists of the constant-width stroker and the
// last gamma table.
struct RenderScratch {
    RasterizerDbl rasterizer;
    VertexPath path;
    ScanlineU8 scanline;
    agg::span_allocator<rgba8> spans8;
    agg::span_allocator<rgba16> spans16;
    render_detail::AxisRectScratch rects;
    ConstantWidthStrokeScratch strokes;
    double gamma = 0.0;
    bool gammaSet = false;
};

// Holds a renderer's storage between renders. A render takes it out and
// gives it back, so a render started inside another gets storage of its
// own; copies of a renderer share nothing.
class RenderScratchSlot {
public:
    RenderScratchSlot() = default;
    RenderScratchSlot(const RenderScratchSlot&) {}
    RenderScratchSlot& operator=(const RenderScratchSlot&) { return *this; }

    std::unique_ptr<RenderScratch> take() const
    {
        if (!m_scratch)
            return std::make_unique<RenderScratch>();
        return std::move(m_scratch);
    }
    void give(std::unique_ptr<RenderScratch> scratch) const { m_scratch = std::move(scratch); }

private:
    mutable std::unique_ptr<RenderScratch> m_scratch;
};

// A request to stop the renders that look at it. Any thread may set it;
// it carries no data, only the request. A render asks `isCancelled` at
// each place it can stop (before a graphic, a fill path, a stroke, a
// layer's composite); a kind of request that decides otherwise than by the
// flag (after so many places, say) overrides it.
class RenderCancel {
public:
    virtual ~RenderCancel() = default;
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    virtual bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_cancelled {false};
};

class GraphicRenderer {
public:
    GraphicRenderer();

    void setGamma(double value) { gamma = value; }
    void setScaleStrokes(bool on) { scaleStrokes = on; }
    void setPremultiply(bool on) { premultiply = on; }
    void setFormat(PixelFormat value) { format = value; }
    void setMaterial(const Material& value) { material = value; }
    void setFillTransform(const trans_affine& t) { fillTransform = t; }
    void setStrokeTransform(const trans_affine& t) { strokeTransform = t; }
    // The request the renders look at (null: none, a render runs to its
    // end). The caller keeps it alive while it renders.
    void setCancel(const RenderCancel* request) { cancel = request; }
    // Whether the request is set: a render that saw it returned early.
    bool isCancelled() const { return cancel && cancel->isCancelled(); }

    // Straight-alpha and premultiplied entry points.
    void render(row_accessor<unsigned char>& buffer, Graphic* graphic, const trans_affine& transform, bounds_d clip);
    void render_pre(row_accessor<unsigned char>& buffer, Graphic* graphic, const trans_affine& transform,
                    bounds_d clip);

    // Draws the graphic and its descendants; the transform maps the
    // graphic's parent space to buffer pixels. An unset clip draws nothing.
    void renderLayer(row_accessor<unsigned char>& buffer, Graphic* graphic, const trans_affine& transform,
                     bounds_d clip, bool premultiplied);
    // Draws one graphic alone (no children, no layer) with its complete
    // device transform.
    void renderToBuffer(row_accessor<unsigned char>& buffer, Graphic* graphic, const trans_affine& transform,
                        bounds_d clip, bool premultiplied);
    // Whether the graphic needs premultiplied blending even inside a
    // straight-alpha render.
    bool graphicRequiresPremult(Graphic* graphic) const;

    // Selection outlines: the path, mapped by the transform and snapped to
    // pixel centres, stroked with `width` pixels in a straight colour into
    // 8-bit rows, solid or dashed (dashes and gaps of 4 * width). Settings of
    // the renderer do not apply. The path is non-const only because reading
    // moves its read position.
    void renderAggPath(row_accessor<unsigned char>& target, VertexPath& path, const trans_affine& transform,
                       const rgba8& color, double width);
    void renderDashedAggPath(row_accessor<unsigned char>& target, VertexPath& path, const trans_affine& transform,
                             const rgba8& color, double width);

    // Settings (read by the pipeline; there are no getters).
    double gamma = 0.5;
    bool scaleStrokes = false;
    bool premultiply = true;
    PixelFormat format = RGBA8;
    Material material;
    trans_affine fillTransform;
    trans_affine strokeTransform;

    // Working storage reused from render to render.
    RenderScratchSlot scratch;
    // The stop request, or null.
    const RenderCancel* cancel = nullptr;

private:
    // One layer of a blended, faded or clipping graphic over the region R
    // (whole pixels, at most 16384 a side) and its composite.
    void renderLayerTile(row_accessor<unsigned char>& buffer, Graphic& graphic, const trans_affine& transform,
                         const bounds_d& region, bool emptyLayer, PixelFormat layerFormat, bool premultiplied,
                         bool conversion);
    // Draws into a buffer of a format without four channels (grey, or
    // colour without alpha) through a four-channel layer of the same depth
    // over the clip: the layer takes the buffer's pixels as opaque colour,
    // `draw` draws into it, and its pixels go back into the buffer.
    void drawThroughColourLayer(row_accessor<unsigned char>& buffer, const bounds_d& clip,
                                const std::function<void(row_accessor<unsigned char>&, const trans_affine&,
                                                         const bounds_d&)>& draw);
    // renderToBuffer with an optional material in place of the graphic's.
    void renderGraphic(row_accessor<unsigned char>& buffer, const Graphic& graphic, const trans_affine& transform,
                       const bounds_d& clip, bool premultiplied, const Material* materialOverride);
};

} // namespace krel
