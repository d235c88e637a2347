#pragma once
// The torus generator: a ring, or a sector of one, of a given thickness
// around a circle or an ellipse, with the ellipse's centre and radius
// handles on the canvas.

#include "plugins/shapes/generators/ellipse_node.h"
#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"
#include "studio/viewport/node_gizmo_layer.h"

namespace krel::shapes {

class TorusNode : public ParameterSheetNode<GraphicGeneratorNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        CentreParameter = 5,
        RadiusParameter = 6,
        WidthRadiusParameter = 7,
        HeightRadiusParameter = 8,
        ModeParameter = 9,
        StartParameter = 10,
        EndParameter = 11,
        ThicknessParameter = 12,
        CountParameter = 13,
        // Kept in records for their sake; nothing reads it.
        DistanceParameter = 14,
    };
    enum Mode : int { CircleMode = 0, EllipseMode = 1 };

    TorusNode();

    void addOwnParameters() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext& context) const override;
    NodeGizmoLayer* createGizmoLayer(SceneNodeCache* cache) override;
};

// The ellipse's handles without tooltips, their drags shown as plain text.
class TorusLayer : public EllipseLayer
{
    Q_OBJECT
public:
    explicit TorusLayer(SceneNodeCache* cache);

protected:
    void showCentreFeedback(const point_d& drag) override;
    void showRadiusFeedback(double length) override;
};

} // namespace krel::shapes
