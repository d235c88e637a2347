#pragma once
// The distribute points node spaces the selected points evenly along one
// axis: the two extreme points stay, the others follow each other at equal
// steps in their order along the axis. The other coordinate is left alone,
// and each point keeps to the space of the graphic holding it.

#include "kernel/geometry/primitives.h"

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

#include <functional>

namespace krel::shapes {

class DistributePointsNode : public SheetModifierNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { AxisParameter = 4 };
    enum Axis : int { Horizontal = 0, Vertical = 1 };

    // One point of the distribution: the stored point itself, so writing
    // through the entry moves it.
    struct PointData
    {
        std::reference_wrapper<point_d> point;
    };

    DistributePointsNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

} // namespace krel::shapes
