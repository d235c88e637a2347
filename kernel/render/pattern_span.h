#pragma once
// Pattern paint for the renderer: the matrix from target pixels to tile
// pixels, the tile brought to the pass's channel depth, and the pixel-format
// views the image span generators read the tile through.

#include "kernel/paint/pattern.h"
#include "kernel/raster/raster.h"
#include "kernel/render/render_types.h"

#include <agg_pixfmt_rgba.h>

#include <type_traits>

namespace krel {

// The read-only view of a four-channel tile in the pass's colour type.
template <class ColorT>
struct PatternTileView;
template <>
struct PatternTileView<rgba8> {
    using type = agg::pixfmt_bgra32;
    static constexpr PixelFormat format = RGBA8;
};
template <>
struct PatternTileView<rgba16> {
    using type = agg::pixfmt_bgra64;
    static constexpr PixelFormat format = RGBA16;
};

// Maps target pixels to tile pixels. `paintInverse` maps object space to
// unit pattern space (the fill transform inverted), `deviceInverse` target
// pixels to object space. In `Texture` mode the fill transform's scale is
// divided out and the pattern's own put back, so a tile pixel keeps its
// size in object units whatever the shape's size; every other mode makes
// one unit of the fill space one tile width.
trans_affine patternSamplingMatrix(const trans_affine& paintInverse, const trans_affine& deviceInverse,
                                   const Pattern& pattern);

// The tile as four channels of `format` (RGBA8 or RGBA16): `tile` itself
// when it already is, else a converted copy in `storage`. Null for a tile
// without texels (a zero side) or of an unknown format.
const Raster* patternTileInFormat(const Raster& tile, PixelFormat format, Raster& storage);

} // namespace krel
