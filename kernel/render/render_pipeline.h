#pragma once
// The fill and stroke pipeline for one graphic (no children, no layers),
// one template over the pixel kind. Internal to the renderer.

#include "kernel/graphic/graphic.h"
#include "kernel/render/graphic_renderer.h"
#include "kernel/render/render_types.h"

namespace krel::render_detail {

// Rounds each channel of the colour, premultiplied first when asked, to the
// kind's scale (halves away from zero).
template <class ColorT>
ColorT preparedColor(const Color& color, bool premultiply)
{
    Color c = color;
    if (premultiply)
        c.premultiply();
    c = c.convertedTo(Color::RGB);
    const double scale = double(ColorT::base_mask);
    auto channel = [scale](double v) {
        const double scaled = std::round(v * scale);
        if (!(scaled > 0.0))
            return typename ColorT::value_type(0);
        if (scaled >= scale)
            return typename ColorT::value_type(ColorT::base_mask);
        return typename ColorT::value_type(scaled);
    };
    ColorT out;
    out.r = channel(c.red());
    out.g = channel(c.green());
    out.b = channel(c.blue());
    out.a = channel(c.alpha());
    return out;
}

// Tests hold every stroke to the rasteriser and its sorted cell list with
// this, to compare the closed forms and the strokes' cell grid with it;
// the outline is then also made by the general stroker chain and goes
// through the clipper, to compare the constant-width stroker with them.
void rasteriseAllStrokes(bool on);

// Draws one graphic with the kind's blending. `materialOverride`, when
// given, replaces the graphic's material (and the inherited one).
template <class Kind>
void renderGraphicBody(row_accessor<unsigned char>& rows, const Graphic& graphic, bounds_d clip,
                       const trans_affine& transform, const GraphicRenderer& renderer,
                       const Material* materialOverride);

} // namespace krel::render_detail
