#pragma once
// Cuts selected corner points off a graphic: every span meeting a selected
// point is cut at a distance from it; then the corner either stays, with
// the cut points beside it, or is dissolved and the span joining the cut
// points is shaped straight, rounded or as a circular arc. The points made
// are reported as a point mask.

#include "kernel/graphic/graphic_mask.h"

#include <cstdint>
#include <string>

namespace krel {

class Graphic;

class GraphicChamfer {
public:
    enum Shape : std::int32_t { Straight = 0, Rounded = 1, Arc = 2 };

    explicit GraphicChamfer(Graphic& graphic) : graphic(&graphic) {}

    // Per-point amounts from the double point variable `variableName` (a
    // missing one is created with default 0). The mask may be of any kind;
    // its point conversion is chamfered. `result` may be null.
    void chamfer(GraphicMask mask, std::string variableName, GraphicMask* result);
    // One amount for every selected corner; an amount at or below 0 changes
    // nothing and leaves `result` alone.
    void chamfer(GraphicMask mask, double amount, GraphicMask* result);

    Graphic* graphic; // root of the hierarchy the masks address; not owned
    // 1: amounts are lengths along a span; otherwise fractions of a span's parameter.
    std::int32_t amountMode = 0;
    // Shape of the span replacing a dissolved corner; unknown values act as Straight.
    std::int32_t mode = Straight;
    // True keeps the corner points; false dissolves every chamfered corner.
    bool keepPoints = false;
};

} // namespace krel
