#pragma once
// Selects the points at which an outline turns by more than a threshold
// angle, judged along each path in its direction of travel. Paths marked
// interior are passed over.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

#include "kernel/geometry/primitives.h"

#include <cstdint>
#include <vector>

namespace krel {
class Path;
} // namespace krel

namespace krel::shapes {

// One on-curve point met while walking a path.
struct AngleData
{
    point_d position;
    std::uint32_t pointIndex = 0;
};

class MaskAngleNode : public ParameterSheetNode<VirudiMaskGeneratorNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { ThresholdParameter = 5 };

    MaskAngleNode();

    void addOwnParameters() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, NodeCache* cache, GraphicMask& mask,
                         const EvaluationContext& context) const override;

    // The on-curve points of `path` in the order it travels them, the
    // closing repeat of a contour's first point still at the end.
    static std::vector<AngleData> collectPoints(const Graphic& graphic, const Path& path);
    // Selects in `mask` the entries of the ring whose turn exceeds
    // `threshold` radians.
    static void selectTurns(const std::vector<AngleData>& ring, double threshold, ComponentMask& mask);
};

} // namespace krel::shapes
