#pragma once
// Bounds with stroke widths, as the renderer culls and sizes its layers.
// The widest stroke is the largest "thickness" point value when the graphic
// carries that variable, else none for an unpainted stroke, else the
// stroke's own reach. Reading never creates a variable.

#include "kernel/geometry/primitives.h"

namespace krel {

class Graphic;

namespace render_detail {

double maxStrokeWidth(const Graphic& g);
// The graphic's bounds (children included) grown by its widest stroke.
bounds_d boundsWithStroke(const Graphic& g);
// Its own geometry only, grown by its widest stroke.
bounds_d selfBoundsWithStroke(const Graphic& g);
// `boundsWithStroke` joined with every child's, each mapped by the child's
// placement and grown by the child's own stroke.
bounds_d childrenBoundsWithStroke(const Graphic& g);

} // namespace render_detail
} // namespace krel
