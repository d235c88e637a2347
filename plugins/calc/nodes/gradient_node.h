#pragma once
// The colour of a gradient at a location along it.

#include "studio/graph/parameter_node.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/node_information.h"

namespace krel {
namespace calc {

class GradientNode : public WithParameterRows<ParameterNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        InputGradientParameter = 2,
        LocationParameter = 3,
        OutputColorParameter = 4,
    };

    GradientNode();
    static NodeInformation info();

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
};

} // namespace calc
} // namespace krel
