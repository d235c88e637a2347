#pragma once
// Glyph outlines converted into graphics once and moved into place.
//
// Converting a placed outline measures every curve (flattening it), traces
// its paths and finds its holes, and a text repeats the same few glyphs at
// ever other places. A glyph's graphic is kept per font, glyph, tolerance
// and kind of place, and a later copy is the kept one moved, where moving
// it is sure to give, bit for bit, what converting the outline there gives:
// every coordinate of the outline there is the kept one's plus one offset,
// and on each axis either nothing moved at all or all the coordinates of
// both lie between the same two powers of two (one spacing of doubles), on
// one side of zero, with the offset a multiple of that spacing. Then each
// sum, mean and difference the conversion works out is the kept one's moved
// (or the same), so flattening takes the same steps and the bounds and
// lengths follow. Elsewhere the caller converts the outline itself.

#include "kernel/graphic/graphic.h"

#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <memory>

namespace krel {
namespace lettering {

namespace glyph_graphics {

struct Converted;

// A kept glyph graphic and the offset that moves it to one place.
struct Placement
{
    std::shared_ptr<const Converted> source;
    double dx = 0.0;
    double dy = 0.0;

    explicit operator bool() const { return bool(source); }
};

// The kept graphic for `outline` (a glyph at the origin, named by `glyph`,
// which must tell apart every font and glyph) placed by
// `glyph_outlines::placed(outline, px, py)` and then, when `ox` or `oy` is
// not 0, translated by (ox, oy) as `QPainterPath::translate` does, and
// converted by `PathConverter::painterPathIntoGraphic` with `tolerance`.
// Where a kept graphic cannot be moved there exactly, the graphic is kept
// for that very place (unmoved). Empty while keeping is off or for
// coordinates too large to keep: the caller converts the outline itself.
Placement find(const QString& glyph, const QPainterPath& outline, double px, double py, double ox, double oy,
               double tolerance);

// The converted graphic at the placement, with `id` as its id.
Graphic graphicAt(const Placement& placement, const GraphicId& id);

// `parent.addChild(graphicAt(placement, id), t)`, copying the kept graphic
// straight into its place; the parent's bounds are left for the caller to
// rebuild (`Graphic::rebuildBounds`).
Graphic& addChildAt(Graphic& parent, const Placement& placement, const GraphicId& id, const trans_affine& t);

// The kept graphic and its offset as a piece of `Graphic::assemble`, which
// moving it by the offset exactly (see above) lets take over its paths.
Graphic::AssemblyPiece pieceAt(const Placement& placement);

// The kept outline's `QPainterPath::boundingRect` moved: within a few
// units in the last place of the placed outline's own (which works out
// curve extremes in other roundings).
QRectF nearBounds(const Placement& placement);

// Whether `find` keeps and moves graphics at all (on unless a test turns it
// off to compare against converting every outline).
void setKeeping(bool keeping);
bool isKeeping();

// Forgets every kept graphic (tests; the store also starts again on its own
// when it grows large).
void clear();

} // namespace glyph_graphics

} // namespace lettering
} // namespace krel
