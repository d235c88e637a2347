#pragma once
// Finds a graphic's first point within 0.1 of a position on both axes, or
// adds one there, without walking every point: points are kept in a hash of
// grid cells twice the tolerance wide, so a match lies in the cell of the
// position or in one of its eight neighbours. The answer is the one a walk
// over the points in order gives: the lowest matching index.
//
// The finder sees only the points it added and those the graphic had when
// it was made; nothing else may add points meanwhile.

#include "kernel/geometry/component.h"
#include "kernel/geometry/primitives.h"
#include "kernel/voronoi/flat_key_table.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace krel {

class Graphic;

class PointFinder
{
public:
    // `expected` is how many points are likely to be added: room for them
    // is made at once.
    explicit PointFinder(Graphic& graphic, std::size_t expected = 0);

    std::uint32_t findOrInsert(const point_d& position);

private:
    void index(std::uint32_t point);
    std::uint32_t scan(const point_d& position) const;

    Graphic& m_graphic;
    // The last point added to each cell, and for each point the one added
    // before it to the same cell (NoIndex ends the chain).
    FlatKeyTable m_cells;
    std::vector<std::uint32_t> m_previous;
};

} // namespace krel
