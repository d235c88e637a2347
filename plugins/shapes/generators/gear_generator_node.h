#pragma once
// The gear generator: teeth of parallel flanks between a root circle and a
// tip circle, their gaps narrowed by an inset, with the star's centre and
// radius handles on the canvas.

#include "plugins/shapes/generators/star_node.h"

namespace krel::shapes {

class GearGeneratorNode : public SheetGeneratorNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        CentreParameter = 5,
        Radius1Parameter = 6,
        Radius2Parameter = 7,
        InsetParameter = 8,
        TeethParameter = 9,
        CountParameter = 10,
        RotationParameter = 11,
    };

    GearGeneratorNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext& context) const override;
    NodeGizmoLayer* createGizmoLayer(SceneNodeCache* cache) override;
};

// The gear's centre and radii are the same parameters as the star's.
class GearLayer : public StarLayer
{
    Q_OBJECT
public:
    explicit GearLayer(SceneNodeCache* cache);
};

} // namespace krel::shapes
