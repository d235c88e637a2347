#pragma once
// A layer transform from its position, scale, rotation and pivot.

#include "studio/graph/parameter_node.h"
#include "studio/parameters/parameter_rows.h"

namespace krel {
namespace calc {

class NumbersToTransformNode : public WithParameterRows<ParameterNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        PositionParameter = 2,
        ScaleParameter = 3,
        RotationParameter = 4,
        PivotParameter = 5,
        OutputParameter = 6,
    };

    NumbersToTransformNode();

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
};

} // namespace calc
} // namespace krel
