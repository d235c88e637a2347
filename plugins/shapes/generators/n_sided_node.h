#pragma once
// The regular polygon generator: n equal sides around a centre, turned by a
// rotation, with its centre, radius and rotation handles on the canvas.

#include "plugins/shapes/generators/centre_handles_layer.h"
#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class NSidedNode : public SheetGeneratorNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        CentreParameter = 5,
        RadiusParameter = 6,
        RotationParameter = 7,
        SidesParameter = 8,
        CountParameter = 9,
    };

    NSidedNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext& context) const override;
    NodeGizmoLayer* createGizmoLayer(SceneNodeCache* cache) override;
};

// A crosshair turned with the polygon; the radius handle sits on the first
// vertex and the rotation handle at right angles to it.
class NSidedLayer : public CentreHandlesLayer
{
    Q_OBJECT
public:
    explicit NSidedLayer(SceneNodeCache* cache);

    void interactionBegan(ToolGizmo* gizmo) override;

    PointGizmo* radius = nullptr;
    PointGizmo* rotation = nullptr;

protected:
    void layoutHandles(SceneNodeCache& values) override;
    void handleDragged(SceneNodeCache& values, ToolGizmo* handle, GizmoMouseEvent& event) override;

private:
    // The rotation, in degrees, when the rotation handle was pressed.
    double m_rotationAtPress = 0.0;
};

} // namespace krel::shapes
