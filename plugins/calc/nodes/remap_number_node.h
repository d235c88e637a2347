#pragma once
// Maps a number from one range onto another through a curve.

#include "plugins/calc/nodes/calc_node_support.h"

namespace krel {
namespace calc {

class RemapNumberNode : public RowsGroupParameterNode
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

    void addOwnParameters() override;
    void evaluateValues(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
