/*
 * Declares a parameter node with one point input and two number outputs, whose ids are shared by
 * the row table, the parameters and the evaluation.
 */
#pragma once
// A point's two coordinates.

#include "plugins/calc/nodes/calc_node_support.h"

namespace krel {
namespace calc {

class PointToNumbers : public RowsGroupParameterNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        InputParameter = 2,
        XParameter = 3,
        YParameter = 4,
    };

    PointToNumbers();

    void addOwnParameters() override;
    void evaluateValues(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
