#pragma once
// The move along normals node offsets the selected spans in place,
// sideways along their normals by a signed distance.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class MoveAlongNormalsNode : public SheetModifierNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { DistanceParameter = 4 };

    MoveAlongNormalsNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

} // namespace krel::shapes
