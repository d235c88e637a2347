#pragma once
// The rectangle generator: a rectangle from a corner (or its centre, or two
// corners) and a size, with rounded corners and subdivided sides, and its
// four corner handles on the canvas.

#include "plugins/shapes/generators/corner_handles_layer.h"
#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"
#include "studio/viewport/node_gizmo_layer.h"

namespace krel::shapes {

class RectangleNode : public ParameterSheetNode<GraphicGeneratorNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        ModeParameter = 5,
        OriginParameter = 6,
        WidthParameter = 7,
        HeightParameter = 8,
        CountParameter = 9,
        Point2Parameter = 10,
        RadiusParameter = 11,
    };
    enum Mode : int { CornerMode = 0, CentreMode = 1, TwoPointMode = 2 };

    RectangleNode();

    void addOwnParameters() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext& context) const override;
    NodeGizmoLayer* createGizmoLayer(SceneNodeCache* cache) override;
};

// Corner handles A (the origin), B, C and D (the far corner); B and C only
// show in the corner mode.
class RectangleLayer : public CornerHandlesLayer
{
    Q_OBJECT
public:
    explicit RectangleLayer(SceneNodeCache* cache);

    void layoutGizmos() override;
    void gizmoModified(GizmoMouseEvent* event) override;
};

} // namespace krel::shapes
