#pragma once
// A point from two numbers.

#include "studio/graph/parameter_node.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/node_information.h"

namespace krel {
namespace calc {

class NumbersToPointNode : public WithParameterRows<ParameterNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        XParameter = 2,
        YParameter = 3,
        PointParameter = 4,
    };

    NumbersToPointNode();
    static NodeInformation info();

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
};

} // namespace calc
} // namespace krel
