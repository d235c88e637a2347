#pragma once
// The detach path node gives the first selected path of each graphic its
// own points and segments, apart from what it shared with the rest of the
// graphic, and moves it by its offset; the detached paths are the output
// selection. Its modifier turns the detach path tool's drag into the
// offset.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"
#include "studio/tools/node_tool_modifier.h"

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"

namespace krel {
class Node;
} // namespace krel

namespace krel::shapes {

class DetachPathNode : public SheetModifierNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { OffsetParameter = 4 };

    DetachPathNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

class DetachPathModifier : public NodeToolModifier
{
public:
    DetachPathModifier(NodeTool* tool, Node* node);

    int mousePressEvent(const ToolContext& context) override;
    void mouseMoveEvent(const ToolContext& context) override;
    int mouseReleaseEvent(const ToolContext& context) override;

private:
    Node* m_node = nullptr;
    trans_affine m_transform;
    point_d m_origin {0.0, 0.0};
};

} // namespace krel::shapes
