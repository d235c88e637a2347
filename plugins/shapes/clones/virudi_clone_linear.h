#pragma once
// The linear clone node: copies of its input placed along the straight line
// from a start position to an end position, each copy's transform blended
// from a start transform to an end transform, with a crosshair at each end
// of the line.

#include "plugins/shapes/generators/point_handles_layer.h"
#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel {
class CrosshairGizmo;
struct LayerTransform;
} // namespace krel

namespace krel::shapes {

class VirudiCloneLinear : public ParameterSheetNode<SceneNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { InputPort = 0, OutputPort = 1 };
    enum : unsigned int {
        StartPositionParameter = 2,
        EndPositionParameter = 3,
        PreTransformParameter = 4,
        CountParameter = 5,
        StartTransformParameter = 6,
        EndTransformParameter = 7,
        MergeParameter = 8,
        ReverseParameter = 9,
    };

    VirudiCloneLinear();

    void addOwnParameters() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    // `upstream` is the graphic on the first input.
    void initDefaultConnection(void* upstream, NodeCache* cache) override;
    NodeGizmoLayer* createGizmoLayer(SceneNodeCache* cache) override;

    // Each of the seven numbers at start + t * (end - start).
    static LayerTransform blend(const LayerTransform& start, const LayerTransform& end, double t);
};

// A crosshair at each end of the line: the start and end positions.
class VirudiCloneLinearLayer : public PointHandlesLayer
{
    Q_OBJECT
public:
    explicit VirudiCloneLinearLayer(SceneNodeCache* cache);

    CrosshairGizmo* start = nullptr;
    CrosshairGizmo* end = nullptr;
};

} // namespace krel::shapes
