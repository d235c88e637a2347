#pragma once
// The filled region of a graphic as the boolean operation judges it: the
// even-odd rule over the graphic's closed outlines, tested against the
// curves themselves rather than a flattening, so that a point a hair's
// breadth from an outline still lands on the right side of it. Defined
// beside the boolean operation, its one user.

#include "kernel/geometry/primitives.h"

#include <cstdint>
#include <algorithm>
#include <vector>

namespace krel {

class Graphic;

class BooleanRegion {
public:
    BooleanRegion() = default;
    // Closed segments count, and open ones whose two ends both join other
    // segments (outlines that an earlier split left in pieces). Free-ended
    // lines bound nothing.
    explicit BooleanRegion(const Graphic& graphic);

    bool contains(const point_d& p) const;
    bool isEmpty() const { return m_pieces.empty(); }
    const bounds_d& bounds() const { return m_bounds; }
    // Hands the lists' capacity to the thread's spares; the region is
    // empty afterwards.
    void recycle();

private:
    // A piece of a span along which y only rises or only falls, by its
    // control points; the extents the band scan compares are kept apart
    // (m_extents), packed for the scan.
    struct Piece {
        point_d p[4];
        double yLow() const { return std::min(p[0].y, p[3].y); }
        double yHigh() const { return std::max(p[0].y, p[3].y); }
        double xLow() const { return std::min(std::min(p[0].x, p[1].x), std::min(p[2].x, p[3].x)); }
        double xHigh() const { return std::max(std::max(p[0].x, p[1].x), std::max(p[2].x, p[3].x)); }
    };
    void addCubic(const point_d& p0, const point_d& p1, const point_d& p2, const point_d& p3);
    void addMonotone(const point_d (&p)[4]);
    void buildBands();
    void sortBands();
    bool crosses(const Piece& piece, const point_d& q) const;

    std::vector<Piece> m_pieces;
    bounds_d m_bounds;
    // Horizontal bands of equal height over the bounds, each listing the
    // pieces reaching into it, so that a test looks only at the pieces
    // near its height.
    double m_bandTop = 0.0;
    double m_bandHeight = 0.0;
    std::vector<std::uint32_t> m_bandStart; // into m_bandPieces, one more than the bands
    std::vector<std::uint32_t> m_bandPieces;
    // The extents of each piece, parallel to the pieces; the right edge as
    // a sort key (NaN counting as +infinity).
    struct Extent {
        double rightKey;
        double xLow;
        double yLow;
        double yHigh;
    };
    std::vector<Extent> m_extents;
};

} // namespace krel
