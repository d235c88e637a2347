#pragma once
// The offset component node makes offset copies of the selected spans:
// they are moved sideways along their normals by a distance and merged
// into the graphic. "Clone" keeps the selected spans, "Join" closes each
// selected run's open ends to the matching ends of its offset with straight
// spans. The offsets are the output selection. Its modifier turns a drag
// across the span under the press into the distance.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"
#include "studio/tools/node_tool_modifier.h"

#include "kernel/graphic/span.h"

#include <vector>

namespace krel {
class Node;
} // namespace krel

namespace krel::shapes {

class OffsetComponentNode : public ParameterSheetNode<MaskedVirudiModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        DistanceParameter = 4,
        CloneParameter = 5,
        JoinParameter = 6,
        SubdivideModeParameter = 8,
        SubdivisionsParameter = 9,
    };
    enum SubdivideChoice : int { Adaptive = 0, Fixed = 1 };

    OffsetComponentNode();

    void addOwnParameters() override;
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

// Selects in `selection`'s entry for `g` every span of `g` whose ends lie
// within 0.01 (in x and in y) of the ends of one of `offsets`, in either
// direction. Spans are found through an index of their start positions,
// so a large graphic is not compared span by span with every offset.
void selectMatchingSpans(Graphic& g, const std::vector<Span>& offsets, GraphicMask& selection);

// Drives an offset component node: the drag's projection on the normal of
// the span under the press is the distance; Shift keeps it to steps of 5.
class OffsetModifier : public NodeToolModifier
{
public:
    OffsetModifier(NodeTool* tool, Node* node);

    int mousePressEvent(const ToolContext& context) override;
    void mouseMoveEvent(const ToolContext& context) override;
    int mouseReleaseEvent(const ToolContext& context) override;

    double referenceAngle() const { return m_angle; }

private:
    // Only the tool's first step drags the distance.
    bool laterStep() const;

    Node* m_node = nullptr;
    // The direction, in radians, whose travel counts as positive: the normal
    // of the pressed span turned back by a quarter turn. Without a graphic
    // under the press it stays 0.
    double m_angle = 0.0;
};

} // namespace krel::shapes
