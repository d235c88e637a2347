#pragma once
// Selects the points or spans of a graphic that lie inside a second
// graphic, the intersector, given on an optional input.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class MaskContainsNode : public SheetMaskNode<VirudiMaskGeneratorNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { IntersectorPort = 2 };
    enum : unsigned int { ComponentTypeParameter = 5, IntersectionModeParameter = 6 };
    // How a span counts as inside.
    enum IntersectionMode : int { WholeSpan = 0, SpanBounds = 1, BoundsCentre = 2 };

    MaskContainsNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, NodeCache* cache, GraphicMask& mask,
                         const EvaluationContext& context) const override;
};

} // namespace krel::shapes
