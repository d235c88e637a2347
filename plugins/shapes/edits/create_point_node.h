#pragma once
// The create point node adds one free point at a stored position and makes
// it the point a drawing continues from; its modifier writes the pointer's
// position into the node while the mouse is down.

#include "plugins/shapes/edits/drawing_support.h"

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class CreatePointNode : public SheetModifierNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { PositionParameter = 4 };

    CreatePointNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

class CreatePointModifier : public DrawingModifier
{
public:
    using DrawingModifier::DrawingModifier;

    int mousePressEvent(const ToolContext& context) override;
    void mouseMoveEvent(const ToolContext& context) override;
};

} // namespace krel::shapes
