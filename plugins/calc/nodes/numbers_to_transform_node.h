/*
 * Declares a cached, computed parameter node that turns position, scale, rotation and pivot into
 * one output. The four inputs and the output are told apart by the ids 2 to 6, and three overrides
 * add, lay out and evaluate them.
 */
#pragma once
// A layer transform from its position, scale, rotation and pivot.

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/graph/parameter_node.h"
#include "studio/parameters/parameter_rows.h"

namespace krel {
namespace calc {

class NumbersToTransformNode : public CacheComputedNode<WithParameterRows<ParameterNode>>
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

    void addOwnParameters() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateValues(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
