#pragma once
// The star generator: points alternating between two radii around a
// centre, with its centre and two radius handles on the canvas. The gear's
// handles behave the same way and reuse the star's layer.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "plugins/shapes/generators/centre_handles_layer.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class StarNode : public SheetGeneratorNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        CentreParameter = 5,
        Radius1Parameter = 6,
        Radius2Parameter = 7,
        PointCountParameter = 8,
        CountParameter = 9,
        RotationParameter = 10,
    };

    StarNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext& context) const override;
    NodeGizmoLayer* createGizmoLayer(SceneNodeCache* cache) override;
};

// A centre crosshair (never rotated) with radius 1 to the right and radius 2
// below it, each laid out at its value rounded to a whole number. The centre
// and both radii are parameters 5, 6 and 7.
class StarLayer : public CentreHandlesLayer
{
    Q_OBJECT
public:
    explicit StarLayer(SceneNodeCache* cache);

    PointGizmo* radius1 = nullptr;
    PointGizmo* radius2 = nullptr;

protected:
    void layoutHandles(SceneNodeCache& values) override;
    void centreDragged(const point_d& position) override;
    void handleDragged(SceneNodeCache& values, ToolGizmo* handle, GizmoMouseEvent& event) override;
};

} // namespace krel::shapes
