#pragma once
// The weld points node merges selected points that lie closer together than
// a distance into single points at their centroid, so spans that met at
// separate points meet at one. Each group forms around a leader: the first
// point in index order not yet taken takes every untaken point strictly
// within the distance of its own position.

#include "kernel/geometry/primitives.h"

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

#include <cstdint>
#include <vector>

namespace krel::shapes {

// One selected point during a weld.
struct WeldData
{
    std::vector<std::uint32_t> absorbed;
    point_d position {0.0, 0.0};
    point_d positionSum {0.0, 0.0};
    std::uint32_t pointIndex = 0;
    bool welded = false;
};

class WeldPointsNode : public SheetModifierNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { DistanceParameter = 4 };

    WeldPointsNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;

    // Forms the groups of `records` (in index order) for the distance:
    // fills each leader's absorbed list and position sum and marks the
    // absorbed records welded.
    static void group(std::vector<WeldData>& records, double distance);
};

} // namespace krel::shapes
