#pragma once
// The variable from pixel node: samples a raster where the components of a
// vector graphic are shown and writes the colour found, or one channel of
// it scaled onto a range, into a per-component variable.

#include "studio/nodes/variable_generator_node.h"
#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

#include "kernel/geometry/primitives.h"

namespace krel {
class Raster;
} // namespace krel

namespace krel::shapes {

class VariableFromPixel : public ParameterSheetNode<MaskedVirudiModifierNode>, public IVirudiVariableGeneratorNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        RasterInputPort = 2,
        TypeParameter = 4,
        ComponentParameter = 5,
        NameParameter = 6,
        ConversionParameter = 7,
        MinimumParameter = 8,
        MaximumParameter = 9,
        // Cache only: the raster node's global transform, taken with the
        // raster when the pass hands the input over.
        RasterTransformValue = 900,
    };
    enum Conversion : int { Brightness = 0, Red = 1, Green = 2, Blue = 3, Alpha = 4 };

    VariableFromPixel();

    void init() override;
    // A new variable type re-lays the parameters.
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;
    void prepareCache(NodeCache* cache, int flags) const override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;

    // The chosen channel of the colour under the point, in 0 to 1, mapped
    // onto minimum to maximum; 0 for a conversion outside 0 to 4.
    double scalarAtPoint(const Raster& raster, const point_d& point, int conversion, double minimum,
                         double maximum) const;

    void createVariable(const GraphicMask& mask, const QString& name, Component component,
                        VariableType type) override;
};

} // namespace krel::shapes
