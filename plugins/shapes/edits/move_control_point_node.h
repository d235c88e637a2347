#pragma once
// The move control point node holds one drag of a span's Bezier handle as
// an offset in the local space of the graphic holding the span, and on
// every evaluation moves that handle of each selected span by it, turning
// the handle across the point with it when Link Handles is on. In "Temp"
// mode it offsets the pending handles of the selected points instead. Its
// modifier turns the drag into the node's parameters.

#include "plugins/shapes/edits/drawing_support.h"

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

#include "kernel/geometry/trans_affine.h"

namespace krel::shapes {

class MoveControlPointNode : public SheetModifierNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        OffsetParameter = 4,
        HandleTypeParameter = 5,
        LinkParameter = 6,
    };

    MoveControlPointNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

class MoveControlPointModifier : public KeyedDrawingModifier
{
public:
    using KeyedDrawingModifier::KeyedDrawingModifier;

    int mousePressEvent(const ToolContext& context) override;
    void mouseMoveEvent(const ToolContext& context) override;

    void processMouseEvent(const ToolContext& context);

private:
    trans_affine m_toScene;
    point_d m_anchor {0.0, 0.0};
    point_d m_grabOffset {0.0, 0.0};
    point_d m_pressed {0.0, 0.0};
};

} // namespace krel::shapes
