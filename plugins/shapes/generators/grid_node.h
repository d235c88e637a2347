#pragma once
// The grid generator: a rectangle divided into rows and columns of cells by
// straight lines, with its four corner handles on the canvas.

#include "plugins/shapes/generators/corner_handles_layer.h"
#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"
#include "studio/viewport/node_gizmo_layer.h"

namespace krel::shapes {

class GridNode : public SheetGeneratorNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        CornerParameter = 5,
        WidthParameter = 6,
        HeightParameter = 7,
        ColumnsParameter = 8,
        RowsParameter = 9,
    };

    GridNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext& context) const override;
    NodeGizmoLayer* createGizmoLayer(SceneNodeCache* cache) override;
};

// The grid node's corner handles, A (top left), B, C and D (bottom right);
// a drag keeps the opposite corner. The viewport's own grid layer is
// another class, outside this plug-in.
class GridNodeLayer : public CornerHandlesLayer
{
    Q_OBJECT
public:
    explicit GridNodeLayer(SceneNodeCache* cache);

    void layoutGizmos() override;
    void gizmoModified(GizmoMouseEvent* event) override;
};

} // namespace krel::shapes
