#pragma once
// The text node: a text laid out in a font and turned into vector outlines,
// either as one outline for the whole block or one child graphic per glyph.

#include "studio/nodes/vector_node_bases.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/node_information.h"

namespace krel {
namespace lettering {

class TextNode : public WithParameterRows<GraphicGeneratorNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        TextParameter = 5,
        PositionParameter = 6,
        FontParameter = 7,
        FontSizeParameter = 8,
        LeadingParameter = 9,
        SpacingParameter = 10,
        VerticalAlignmentParameter = 12,
        HorizontalAlignmentParameter = 13,
        SeparateCharactersParameter = 14,
    };

    TextNode();
    static NodeInformation info();

    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    NodeCache* createCache(NodeCache* parent) override;
    NodeGizmoLayer* createGizmoLayer(SceneNodeCache* cache) override;
    void evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext& context) const override;
};

} // namespace lettering
} // namespace krel
