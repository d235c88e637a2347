#pragma once
// A mathematical constant times a multiplier.

#include "studio/graph/parameter_node.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/node_information.h"

namespace krel {
namespace calc {

class MathConstantsNode : public WithParameterRows<ParameterNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        ModeParameter = 2,
        MultiplierParameter = 3,
        OutputParameter = 4,
    };

    MathConstantsNode();
    static NodeInformation info();

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
};

} // namespace calc
} // namespace krel
