#pragma once
// The fill-colour node gives the paths its mask selects a colour of their
// own through the per-path variable "color", which the renderer reads in
// place of the material's fill colour.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class FillColorNode : public ParameterSheetNode<MaskedVirudiModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { ColorParameterId = 4 };

    FillColorNode();

    void addOwnParameters() override;
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

} // namespace krel::shapes
