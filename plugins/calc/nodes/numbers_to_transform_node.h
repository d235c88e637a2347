#pragma once
// A layer transform from its position, scale, rotation and pivot.

#include "studio/graph/parameter_node.h"
#include "studio/plugins/node_information.h"

namespace krel {
namespace calc {

class NumbersToTransformNode : public ParameterNode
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
    static NodeInformation info();

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
};

} // namespace calc
} // namespace krel
