#pragma once
// The move nodes hold one drag of the user's selection and replay it on
// every evaluation: the move component node moves the points of the
// selected components, the move graphic node the selected child graphics.
// Their modifiers turn the drag into the node's offset.

#include "plugins/shapes/edits/drawing_support.h"

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

#include "kernel/geometry/trans_affine.h"

#include <vector>

namespace krel::shapes {

class MoveComponentNode : public SheetModifierNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { OffsetParameter = 4 };

    MoveComponentNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

// Drives a move component node, or the point of a draw span node.
class MoveComponentModifier : public DrawingModifier
{
public:
    using DrawingModifier::DrawingModifier;

    int mousePressEvent(const ToolContext& context) override;
    void mouseMoveEvent(const ToolContext& context) override;
    void snap(const point_d& point, QVector<SnapResult>& results, ViewportController* controller) override;
    // A drag that ends where it began leaves no node behind: the node's
    // creation is withdrawn from the undo history together with it.
    void commitModifier() override;

    const std::vector<point_d>& neighbours() const { return m_neighbours; }

private:
    trans_affine m_transform;
    std::vector<point_d> m_neighbours;
    point_d m_pressed {0.0, 0.0};
    point_d m_grabOffset {0.0, 0.0};
};

} // namespace krel::shapes
