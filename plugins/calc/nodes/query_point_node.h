#pragma once
// The position of the first point the mask selects, read from the graphicn// on the input, which is handed on unchanged
// with its mask.

#include "studio/nodes/vector_node_bases.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/node_information.h"

namespace krel {
namespace calc {

class QueryPointNode : public WithParameterRows<MaskedVirudiModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        PointParameter = 4,
    };

    QueryPointNode();
    static NodeInformation info();

    void init() override;
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

} // namespace calc
} // namespace krel
