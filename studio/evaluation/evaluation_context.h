#pragma once
// What one evaluation asks of every node it evaluates: the area of
// interest, the quality and a target the node hooks interpret.

#include "kernel/geometry/primitives.h"

namespace krel {

enum EvaluationQuality : int { DraftQuality = 0, FullQuality = 2 };
enum EvaluationTarget : int { DefaultTarget = 0 };

class EvaluationContext
{
public:
    EvaluationContext() = default;
    EvaluationContext(const bounds_base<double>& bounds, EvaluationQuality quality, EvaluationTarget target)
        : bounds(bounds), quality(quality), target(target)
    {
    }

    // Empty by default: nothing limits the area.
    bounds_base<double> bounds;
    EvaluationQuality quality = FullQuality;
    EvaluationTarget target = DefaultTarget;
};

} // namespace krel
