#pragma once
// The self-intersect node splits the spans of a graphic wherever the
// graphic crosses itself, so that every crossing becomes a shared point;
// optionally the dangling spans left over are removed.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/scene_node.h"

namespace krel::shapes {

class SelfIntersectVirudiNode : public ParameterSheetNode<SceneNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { InputPort = 0, OutputPort = 1 };
    enum : unsigned int { RemoveStumpsParameter = 2 };

    SelfIntersectVirudiNode();

    void addOwnParameters() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
};

} // namespace krel::shapes
