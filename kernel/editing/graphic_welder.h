#pragma once
// Joins pairs of points of one graphic into single points: each pair is
// welded at the midpoint of its two positions, the first point moving there
// and taking over every span of the second, which is removed. Segments are
// re-joined afterwards.

#include "kernel/geometry/primitives.h"

#include <cstdint>
#include <vector>

namespace krel {

class Graphic;

class GraphicWelder {
public:
    struct WeldTarget {
        std::uint32_t firstIndex = 0;  // the point that stays
        std::uint32_t secondIndex = 0; // the point merged into the first and removed
        point_d firstPosition {0.0, 0.0};  // positions before the weld; zero until welded
        point_d secondPosition {0.0, 0.0};
        point_d weldedPosition {0.0, 0.0};
    };

    explicit GraphicWelder(Graphic* graphic) : m_graphic(graphic) {}

    // Each point is listed at most once as a second index, and never also
    // as a first index.
    void addTargets(std::uint32_t first, std::uint32_t second);
    // Welds every pair whose indices name points of the graphic; indices
    // refer to the graphic as it was before the call.
    void weld();

    std::vector<WeldTarget> targets;

private:
    Graphic* m_graphic;
};

} // namespace krel
