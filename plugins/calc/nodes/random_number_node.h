#pragma once
// A seeded random number in a range, shaped by a curve; the same seeds give the same number on every frame.

#include "plugins/calc/nodes/calc_node_support.h"

namespace krel {
namespace calc {

class RandomNumberNode : public RowsGroupParameterNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        SeedParameter = 2,
        GlobalSeedParameter = 3,
        MinParameter = 4,
        MaxParameter = 5,
        ProbabilityParameter = 6,
        OutputParameter = 7,
    };

    RandomNumberNode();

    void addOwnParameters() override;
    void evaluateValues(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
