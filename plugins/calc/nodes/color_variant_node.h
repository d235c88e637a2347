#pragma once
// A seeded random variation of a colour in hue, saturation, lightness and
// alpha. Each channel draws from a generator of its own seed, so changing
// one width never moves the others.

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/graph/parameter_node.h"
#include "studio/parameters/parameter_rows.h"

namespace krel {
namespace calc {

class ColorVariantNode : public CacheComputedNode<WithParameterRows<ParameterNode>>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        SeedParameter = 2,
        InputColorParameter = 3,
        HueParameter = 4,
        SaturationParameter = 5,
        LightnessParameter = 6,
        AlphaParameter = 7,
        OutputParameter = 8,
    };

    ColorVariantNode();

    void addOwnParameters() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateValues(NodeCache* cache) const override;

    // The offset in [-width, width) that channel `channel` (0 hue,
    // 1 saturation, 2 lightness, 3 alpha) draws under `seed`.
    static double offset(qint32 seed, int channel, double width);
};

} // namespace calc
} // namespace krel
