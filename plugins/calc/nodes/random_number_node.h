#pragma once
// A seeded random number in a range, shaped by a curve; the same seeds give the same number on every frame.

#include "studio/graph/parameter_node.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/node_information.h"

namespace krel {
namespace calc {

class RandomNumberNode : public WithParameterRows<ParameterNode>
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
    static NodeInformation info();

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
};

} // namespace calc
} // namespace krel
