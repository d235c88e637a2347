#pragma once
// Maps a number from one range onto another through a curve.

#include "studio/graph/parameter_node.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/node_information.h"

namespace krel {
namespace calc {

class RemapNumberNode : public WithParameterRows<ParameterNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        InputParameter = 2,
        InputLowerParameter = 3,
        InputUpperParameter = 4,
        OutputLowerParameter = 5,
        OutputUpperParameter = 6,
        RemapCurveParameter = 7,
        OutputParameter = 8,
    };

    RemapNumberNode();
    static NodeInformation info();

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
};

} // namespace calc
} // namespace krel
