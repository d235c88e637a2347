#pragma once
// The position of the first point the mask selects, read from the graphicn// on the input, which is handed on unchanged
// with its mask.

#include "studio/nodes/vector_node_bases.h"
#include "studio/plugins/node_information.h"

namespace krel {
namespace calc {

class QueryPointNode : public MaskedVirudiModifierNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        PointParameter = 4,
    };

    QueryPointNode();
    static NodeInformation info();

    void init() override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

} // namespace calc
} // namespace krel
