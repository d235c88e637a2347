#pragma once
// The spiral generator: a curve whose radius and angle change linearly from
// a first radius and angle to a second, around a centre, with its centre
// and radius handles on the canvas.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "plugins/shapes/generators/centre_handles_layer.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class SpiralGeneratorNode : public SheetGeneratorNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        Radius1Parameter = 5,
        Radius2Parameter = 6,
        Angle1Parameter = 7,
        Angle2Parameter = 8,
        CentreParameter = 9,
        CountParameter = 10,
        ModeParameter = 11,
    };
    enum Mode : int { CurveMode = 0, LineMode = 1 };

    SpiralGeneratorNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext& context) const override;
    NodeGizmoLayer* createGizmoLayer(SceneNodeCache* cache) override;
};

// A centre crosshair with the first radius upwards and the second to the
// right of it.
class SpiralLayer : public CentreHandlesLayer
{
    Q_OBJECT
public:
    explicit SpiralLayer(SceneNodeCache* cache);

    PointGizmo* radius1 = nullptr;
    PointGizmo* radius2 = nullptr;

protected:
    void layoutHandles(SceneNodeCache& values) override;
    void handleDragged(SceneNodeCache& values, ToolGizmo* handle, GizmoMouseEvent& event) override;
};

} // namespace krel::shapes
