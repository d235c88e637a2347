#pragma once
// The point grid generator: a rectangular or hexagonal lattice of points
// between two corners, with its two corner handles on the canvas.

#include "plugins/shapes/generators/point_handles_layer.h"
#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel {
class PointGizmo;
} // namespace krel

namespace krel::shapes {

class PointGridNode : public ParameterSheetNode<GraphicGeneratorNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        TopLeftParameter = 5,
        BottomRightParameter = 6,
        ModeParameter = 7,
        RowsParameter = 8,
        ColumnsParameter = 9,
        RadiusParameter = 10,
        ReverseParameter = 11,
    };
    enum Mode : int { RowsAndColumnsMode = 0, HoneycombMode = 1 };

    PointGridNode();

    void addOwnParameters() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext& context) const override;
    NodeGizmoLayer* createGizmoLayer(SceneNodeCache* cache) override;
};

class PointGridLayer : public PointHandlesLayer
{
    Q_OBJECT
public:
    explicit PointGridLayer(SceneNodeCache* cache);

    PointGizmo* topLeft = nullptr;
    PointGizmo* bottomRight = nullptr;
};

} // namespace krel::shapes
