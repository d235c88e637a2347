#pragma once
// The remove point node takes the selected points out of their graphics:
// deleting them with the spans attached to them, which opens a path there,
// or dissolving them, which joins the two spans meeting at a point into one
// so the path stays connected.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class RemovePointNode : public SheetModifierNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { ModeParameter = 4 };
    enum RemoveModes : int { DeleteMode = 0, DissolveMode = 1 };

    RemovePointNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

} // namespace krel::shapes
