#pragma once
// The angle, in degrees, under which one point sees another.

#include "plugins/calc/nodes/calc_node_support.h"

namespace krel {
namespace calc {

class LookAtNode : public RowsGroupParameterNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        OriginParameter = 2,
        TargetParameter = 3,
        RotationParameter = 4,
    };

    LookAtNode();

    void addOwnParameters() override;
    void evaluateValues(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
