#pragma once
// The line generator: a straight line or a cubic curve between two points,
// its curve handles either on the chord or placed by hand, with its end and
// control handles on the canvas.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"
#include "studio/viewport/node_gizmo_layer.h"

namespace krel {
class LineGizmo;
class PointGizmo;
} // namespace krel

namespace krel::shapes {

class LineNode : public ParameterSheetNode<GraphicGeneratorNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        PointAParameter = 5,
        PointBParameter = 6,
        ControlInParameter = 7,
        ControlOutParameter = 8,
        CountParameter = 9,
        ModeParameter = 10,
        CustomControlPointsParameter = 11,
    };
    enum Mode : int { StraightMode = 0, CurveMode = 1 };

    LineNode();

    void addOwnParameters() override;
    // Writing the mode or the custom-handles switch, even with its current
    // value, first puts both handles back on the chord.
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext& context) const override;
    NodeGizmoLayer* createGizmoLayer(SceneNodeCache* cache) override;
};

// The end points and, for a curve with custom handles, the two control
// points with a line from each to the end point it belongs to.
class LineLayer : public NodeGizmoLayer
{
    Q_OBJECT
public:
    explicit LineLayer(SceneNodeCache* cache);

    void layoutGizmos() override;
    void gizmoModified(GizmoMouseEvent* event) override;

    LineGizmo* inLine = nullptr;
    LineGizmo* outLine = nullptr;
    PointGizmo* a = nullptr;
    PointGizmo* b = nullptr;
    PointGizmo* controlOut = nullptr;
    PointGizmo* controlIn = nullptr;
};

} // namespace krel::shapes
