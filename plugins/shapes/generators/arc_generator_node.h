#pragma once
// The arc generator: a circular arc through two end points, bulging a
// signed distance from the middle of their chord, optionally closed along
// the chord, with its two end handles on the canvas.

#include "plugins/shapes/generators/point_handles_layer.h"
#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel {
class PointGizmo;
} // namespace krel

namespace krel::shapes {

class ArcGeneratorNode : public SheetGeneratorNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        PointAParameter = 5,
        PointBParameter = 6,
        BulgeParameter = 7,
        CountParameter = 8,
        ModeParameter = 9,
        ClosedParameter = 10,
    };
    enum Mode : int { CurveMode = 0, LineMode = 1 };

    ArcGeneratorNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext& context) const override;
    NodeGizmoLayer* createGizmoLayer(SceneNodeCache* cache) override;
};

// The two end points.
class ArcLayer : public PointHandlesLayer
{
    Q_OBJECT
public:
    explicit ArcLayer(SceneNodeCache* cache);

    PointGizmo* a = nullptr;
    PointGizmo* b = nullptr;
};

} // namespace krel::shapes
