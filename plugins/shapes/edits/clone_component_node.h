#pragma once
// The clone component node duplicates the selected points, spans, segments
// or paths, moves the duplicates by its offset and merges them into the
// graphic; the duplicates are the output selection. Its modifier, made by
// the edit tools for a drag in clone mode, turns the drag into the offset.

#include "plugins/shapes/edits/drawing_support.h"

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

#include "kernel/geometry/trans_affine.h"

namespace krel::shapes {

class CloneComponentNode : public SheetModifierNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { OffsetParameter = 4, KindParameter = 5 };
    enum CloneKind : int { ClonePoints = 0, CloneSpans = 1, CloneSegments = 2, ClonePaths = 3 };

    CloneComponentNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

class CloneComponentModifier : public DrawingModifier
{
public:
    using DrawingModifier::DrawingModifier;

    int mousePressEvent(const ToolContext& context) override;
    void mouseMoveEvent(const ToolContext& context) override;

private:
    trans_affine m_transform;
    point_d m_grabOffset {0.0, 0.0};
};

} // namespace krel::shapes
