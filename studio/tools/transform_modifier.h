#pragma once
// Drags one of the transform-points node's transform parameters in the
// viewport: translate, scale or rotate, each measured from the press about
// the node's pivot, in the space of the layer that was hit. A new drag
// replaces the previous value rather than adding to it.

#include "studio/tools/node_tool_modifier.h"

#include "kernel/geometry/trans_affine.h"

namespace krel {

class TransformPointsNode;

class TransformModifier : public NodeToolModifier
{
public:
    enum ModifierMode : int { TranslateMode = 0, ScaleMode = 1, RotateMode = 2 };

    TransformModifier(TransformPointsNode* node, ModifierMode mode, NodeTool* tool);
    ~TransformModifier() override;

    int mousePressEvent(const ToolContext& context) override;
    void mouseMoveEvent(const ToolContext& context) override;
    int mouseReleaseEvent(const ToolContext& context) override;

    point_d pivot() const { return m_pivot; }
    point_d startVector() const { return m_startVector; }

private:
    TransformPointsNode* m_node = nullptr;
    trans_affine m_frame;
    point_d m_pivot {0.0, 0.0};
    point_d m_startVector {0.0, 0.0};
    double m_startAngle = 0.0;
    ModifierMode m_mode = TranslateMode;
};

} // namespace krel
