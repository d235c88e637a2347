#pragma once
// Crops a raster to its visible content plus a margin.

#include "studio/nodes/scene_node.h"
#include "studio/parameters/parameter_rows.h"

namespace krel::pixels {

class TrimRasterNode : public WithParameterRows<SceneNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { InputPort = 0, OutputPort = 1 };
    enum : unsigned int { PaddingParameter = 2 };

    TrimRasterNode();

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
};

} // namespace krel::pixels
