#pragma once
// The extract component node copies the selected points, spans, segments,
// paths or child graphics of its input into a graphic of their own on the
// "Extracted Graphic" port, and by default removes them from the graphic
// that passes through. The extract-to-layer command feeds a new layer from
// that port.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class ExtractComponentNode : public ParameterSheetNode<MaskedVirudiModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { ExtractedPort = 2 };
    enum : unsigned int {
        KindParameter = 4,
        TransformParameterId = 5,
        DeleteOriginalParameter = 6,
    };
    enum Kind : int { PointKind = 0, SpanKind = 1, SegmentKind = 2, PathKind = 3, ChildKind = 4 };

    ExtractComponentNode();

    // The component a kind option stands for; 0 for anything else.
    static Component componentOfKind(int kind);
    // Takes the components of `kind` that `mask` selects out of `graphic`.
    static void removeComponents(Graphic& graphic, const GraphicMask& mask, int kind);

    void addOwnParameters() override;
    void initialConnect(Port* port) override;
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

} // namespace krel::shapes
