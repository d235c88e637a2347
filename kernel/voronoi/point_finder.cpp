#include "kernel/voronoi/point_finder.h"

#include "kernel/graphic/graphic.h"

#include <cmath>

namespace krel {

namespace {

constexpr double kFinderTolerance = 0.1;
// Twice the tolerance: two positions within it fall in the same or in
// neighbouring cells even after the rounding of the division.
constexpr double kFinderCell = 0.2;
// Beyond this the cell numbers would not fit; such positions are searched
// by walking the points.
constexpr double kFinderReach = 1e15;

bool finderMatches(const point_d& p, const point_d& q)
{
    return std::fabs(p.x - q.x) < kFinderTolerance && std::fabs(p.y - q.y) < kFinderTolerance;
}

bool finderIndexable(const point_d& p, double reach)
{
    return std::fabs(p.x) < reach && std::fabs(p.y) < reach; // false for NaN
}

std::uint64_t finderKey(std::int64_t cx, std::int64_t cy)
{
    // Cells that share a key only share a chain; every candidate is tested.
    return std::uint64_t(cx) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(cy);
}

std::int64_t finderCell(double v)
{
    return std::int64_t(std::floor(v / kFinderCell));
}

} // namespace

PointFinder::PointFinder(Graphic& graphic, std::size_t expected) : m_graphic(graphic)
{
    m_previous.reserve(graphic.points.size() + expected);
    m_cells.reserve(graphic.points.size() + expected);
    for (std::uint32_t i = 0; i < graphic.points.size(); ++i)
        index(i);
}

void PointFinder::index(std::uint32_t point)
{
    m_previous.push_back(NoIndex);
    const point_d& p = m_graphic.points[point];
    // A point off the grid (not finite, or too far out) is only found by
    // walking; a NaN or infinite one is never within the tolerance anyway.
    if (!finderIndexable(p, kFinderReach))
        return;
    bool added = false;
    std::uint32_t& last = m_cells.insert(finderKey(finderCell(p.x), finderCell(p.y)), point, added);
    if (!added) {
        m_previous[point] = last;
        last = point;
    }
}

std::uint32_t PointFinder::scan(const point_d& position) const
{
    for (std::size_t i = 0; i < m_graphic.points.size(); ++i)
        if (finderMatches(m_graphic.points[i], position))
            return std::uint32_t(i);
    return NoIndex;
}

std::uint32_t PointFinder::findOrInsert(const point_d& position)
{
    std::uint32_t found = NoIndex;
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) {
        // Nothing is within the tolerance of a NaN or infinite position.
    } else if (!finderIndexable(position, kFinderReach - 1.0)) {
        found = scan(position);
    } else {
        const std::int64_t cx = finderCell(position.x);
        const std::int64_t cy = finderCell(position.y);
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const std::uint32_t last = m_cells.find(finderKey(cx + dx, cy + dy));
                for (std::uint32_t i = last; i != NoIndex; i = m_previous[i])
                    if (i < found && finderMatches(m_graphic.points[i], position))
                        found = i;
            }
        }
    }
    if (found != NoIndex)
        return found;
    const std::uint32_t added = m_graphic.addPoint(position);
    index(added);
    return added;
}

} // namespace krel
