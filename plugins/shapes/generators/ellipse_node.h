#pragma once
// The ellipse generator: a circle or an ellipse around a centre, its
// quarter curves made rounder or flatter and subdivided, and its centre
// and radius handles on the canvas.

#include "plugins/shapes/generators/centre_handles_layer.h"
#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class EllipseNode : public ParameterSheetNode<GraphicGeneratorNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        CentreParameter = 5,
        RadiusParameter = 6,
        WidthRadiusParameter = 7,
        HeightRadiusParameter = 8,
        ModeParameter = 9,
        RoundnessParameter = 10,
        CountParameter = 11,
    };
    enum Mode : int { CircleMode = 0, EllipseMode = 1 };
    static constexpr unsigned int FormatVersion = 3;

    EllipseNode();

    void addOwnParameters() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext& context) const override;
    NodeGizmoLayer* createGizmoLayer(SceneNodeCache* cache) override;
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;

private:
    // Adds each own parameter the node does not have yet, at its default.
    void addMissingParameters();
};

// A centre crosshair with a horizontal radius handle and, for ellipses, a
// vertical one, both relative to the centre. The torus numbers the same
// parameters alike and reuses the layer.
class EllipseLayer : public CentreHandlesLayer
{
    Q_OBJECT
public:
    explicit EllipseLayer(SceneNodeCache* cache);

    PointGizmo* horizontal = nullptr;
    PointGizmo* vertical = nullptr;

protected:
    // `tooltips`: the handles name themselves.
    EllipseLayer(SceneNodeCache* cache, bool tooltips);

    void layoutHandles(SceneNodeCache& values) override;
    void centreDragged(const point_d& position) override;
    void handleDragged(SceneNodeCache& values, ToolGizmo* handle, GizmoMouseEvent& event) override;

    // What a drag of the centre to `drag`, or of a radius to `length`,
    // shows.
    virtual void showCentreFeedback(const point_d& drag);
    virtual void showRadiusFeedback(double length);
};

} // namespace krel::shapes
