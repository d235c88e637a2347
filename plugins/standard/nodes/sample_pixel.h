#pragma once
// Publishes the colour of one pixel of the input raster as the value of its
// colour parameter, for other nodes' colour parameters to take; the raster
// passes through unchanged.

#include "studio/nodes/scene_node.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/node_information.h"

#include "kernel/raster/color.h"

namespace krel {
class Raster;
} // namespace krel

namespace krel::standard {

class SamplePixel : public WithParameterRows<SceneNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { PositionParameter = 2, ColorParameter = 3 };
    enum : unsigned int { InputPort = 0, OutputPort = 1 };

    SamplePixel();
    static NodeInformation info();

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;

    // The colour of pixel (x, y) read in the raster's own format: 16-bit
    // channels over 65535, grey as equal red, green and blue, alpha 1 for
    // formats without one. Outside the raster, or for a raster without
    // pixels, transparent; `found` tells which.
    static Color colorAt(const Raster* raster, int x, int y, bool* found = nullptr);
};

} // namespace krel::standard
