#pragma once
// Adds, subtracts, multiplies, divides or takes the remainder of two numbers.

#include "studio/graph/parameter_node.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/node_information.h"

namespace krel {
namespace calc {

class ArithmeticNode : public WithParameterRows<ParameterNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        ModeParameter = 2,
        InputAParameter = 3,
        InputBParameter = 4,
        OutputParameter = 5,
    };

    ArithmeticNode();
    static NodeInformation info();

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
};

} // namespace calc
} // namespace krel
