#pragma once
// A vector deformer: the selected points of the incoming graphic move by a
// two-field noise displacement, sampled where each point lies after its
// graphic's transform and added in the graphic's own coordinates, scaled
// per point by an optional per-point variable.
//
// Threading: `evaluateGraphic` runs on an evaluation worker on the frame's
// private copy of the graphic.

#include "studio/nodes/vector_node_bases.h"
#include "studio/plugins/node_information.h"

namespace krel::standard {

class NoiseDeformNode : public MaskedVirudiModifierNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { NoiseBase = 4, AmountVariableParameter = 19 };

    NoiseDeformNode();
    static NodeInformation info();

    void init() override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

} // namespace krel::standard
