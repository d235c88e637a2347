#pragma once
// The align points node puts the selected points on one common line: in a
// frame turned by an angle, every selected point takes the smallest, mean
// or largest coordinate of the selection along one axis and keeps the
// other. Points of all selected graphics align together, each measured
// through its own graphic's transform.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class AlignPointsNode : public SheetModifierNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { ModeParameter = 4, AngleParameter = 5 };
    // Top, vertical centre, bottom, left, horizontal centre, right.
    enum Mode : int { AlignTop, AlignMiddle, AlignBottom, AlignLeft, AlignCentre, AlignRight };

    AlignPointsNode();

    void addOwnParameters() override;
    // Aligns in the frame of the upstream node's placement.
    void initDefaultConnection(void* upstream, NodeCache* cache) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

} // namespace krel::shapes
