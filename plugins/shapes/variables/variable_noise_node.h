#pragma once
// The variable noise node: fills a per-component variable with noise
// sampled at each selected component's position, as numbers straight from
// the noise generator or as colours that the noise value picks from a
// gradient.

#include "studio/nodes/variable_generator_node.h"

#include "kernel/raster/color.h"

#include <array>

namespace krel {
class Gradient;
} // namespace krel

namespace krel::shapes {

class VariableNoiseNode : public VirudiVariableGeneratorNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        NoiseBase = 8,
        GradientParameterId = 23,
    };
    // Colours are picked from this many steps of the gradient.
    static constexpr int PaletteSize = 256;
    using Palette = std::array<Color, PaletteSize>;

    // The gradient's colours in RGB at the positions i / 255.
    static Palette palette(const Gradient& gradient);
    // The entry a noise value picks: clamped to the palette, then truncated.
    static int paletteIndex(double noise);

    VariableNoiseNode();

    void init() override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;
};

} // namespace krel::shapes
