#pragma once
// A colour built from hue, saturation, value and alpha.

#include "plugins/calc/nodes/calc_node_support.h"

namespace krel {
namespace calc {

class ColorFromHSVNode : public RowsGroupParameterNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        HueParameter = 2,
        SaturationParameter = 3,
        ValueChannelParameter = 4,
        AlphaParameter = 5,
        OutputColorParameter = 6,
    };

    ColorFromHSVNode();

    void addOwnParameters() override;
    void evaluateValues(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
