#pragma once
// Crops a raster to its visible content plus a margin.

#include "studio/nodes/scene_node.h"
#include "studio/plugins/node_information.h"

namespace krel::pixels {

class TrimRasterNode : public SceneNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { InputPort = 0, OutputPort = 1 };
    enum : unsigned int { PaddingParameter = 2 };

    TrimRasterNode();
    static NodeInformation info();

    void init() override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
};

} // namespace krel::pixels
