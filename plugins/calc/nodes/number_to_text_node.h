#pragma once
// A number written out as an integer or a decimal.

#include "plugins/calc/nodes/calc_node_support.h"

namespace krel {
namespace calc {

class NumberToTextNode : public RowsGroupParameterNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        NumberParameter = 2,
        ModeParameter = 3,
        PrecisionParameter = 4,
        OutputParameter = 5,
    };

    NumberToTextNode();

    void addOwnParameters() override;
    void evaluateValues(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
