#pragma once
// A colour part way from one colour towards another, in RGB.

#include "plugins/calc/nodes/calc_node_support.h"

namespace krel {
namespace calc {

class BlendColorNode : public RowsGroupParameterNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        ColorAParameter = 2,
        ColorBParameter = 3,
        BlendParameter = 4,
        OutputParameter = 5,
    };

    BlendColorNode();

    void addOwnParameters() override;
    void evaluateValues(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
