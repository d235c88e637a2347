#pragma once
// Expresses the incoming selection in another component kind.

#include "studio/nodes/vector_node_bases.h"
#include "studio/plugins/node_information.h"

namespace krel::shapes {

class ConvertMaskNode : public VirudiMaskModifierNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { TargetKindParameter = 5 };

    ConvertMaskNode();
    static NodeInformation info();

    void init() override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, NodeCache* cache, GraphicMask& mask,
                         const EvaluationContext& context) const override;
};

} // namespace krel::shapes
