#pragma once
// The point disk generator: points on a sunflower spiral, each turned by
// the golden angle from the one before, with its centre handle on the
// canvas.

#include "plugins/shapes/generators/point_handles_layer.h"
#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel {
class CrosshairGizmo;
} // namespace krel

namespace krel::shapes {

// Point `index` of the spiral around `centre`: radius spacing × √index, at
// index × 137.508° × angleFactor − 90°.
point_d describeFermatPoint(const point_d& centre, std::int64_t index, double spacing, double angleFactor);

class PointDiskNode : public SheetGeneratorNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        CentreParameter = 5,
        PointCountParameter = 6,
        OffsetParameter = 7,
        DeltaParameter = 8,
        SpacingParameter = 9,
        ReverseParameter = 10,
    };

    PointDiskNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext& context) const override;
    NodeGizmoLayer* createGizmoLayer(SceneNodeCache* cache) override;
};

// A crosshair on the centre.
class DiskLayer : public PointHandlesLayer
{
    Q_OBJECT
public:
    explicit DiskLayer(SceneNodeCache* cache);

    CrosshairGizmo* centre = nullptr;
};

} // namespace krel::shapes
