#pragma once
// The angle, in degrees, under which one point sees another.

#include "studio/graph/parameter_node.h"
#include "studio/plugins/node_information.h"

namespace krel {
namespace calc {

class LookAtNode : public ParameterNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        OriginParameter = 2,
        TargetParameter = 3,
        RotationParameter = 4,
    };

    LookAtNode();
    static NodeInformation info();

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
};

} // namespace calc
} // namespace krel
