#pragma once
// The fill-material node gives the paths its mask selects a fill of their
// own (a colour, a gradient, a pattern, none, or the graphic's material)
// and a placement for it, through the per-path variables "fill" and
// "transform" that the renderer reads when it paints each path. The
// graphic's material itself is left alone.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class FillMaterialNode : public ParameterSheetNode<MaskedVirudiModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        ColorParameterId = 4,
        GradientParameterId = 5,
        PatternParameterId = 6,
        ModeParameter = 7,
        TransformParameterId = 8,
        ResetTransformsParameter = 9,
        InheritParameter = 10,
    };
    // The mode's index is the fill type it writes.
    enum Mode : int { ColorMode = 0, GradientMode = 1, PatternMode = 2, NoneMode = 3 };

    FillMaterialNode();

    void addOwnParameters() override;
    // Switching to "Pattern" while the pattern has no picture gives it the
    // program's default pattern.
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

} // namespace krel::shapes
