#pragma once
// What one evaluation asks of every node it evaluates.
//
// Scaffolding: an empty request; bounds, quality and target come with the
// evaluation jobs.

namespace krel {

class EvaluationContext
{
public:
    EvaluationContext() = default;
};

} // namespace krel
