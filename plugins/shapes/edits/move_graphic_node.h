#pragma once
// The move graphic node adds one offset to the translations of the
// selected child graphics; its modifier writes the offset during a drag.

#include "plugins/shapes/edits/drawing_support.h"

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class MoveGraphicNode : public SheetModifierNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { OffsetParameter = 4 };

    MoveGraphicNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

class MoveGraphicModifier : public DrawingModifier
{
public:
    using DrawingModifier::DrawingModifier;

    int mousePressEvent(const ToolContext& context) override;
    void mouseMoveEvent(const ToolContext& context) override;

private:
    point_d m_grabOffset {0.0, 0.0};
};

} // namespace krel::shapes
