#pragma once
// A pass-through raster node: a copy of what is connected, or an empty
// raster when nothing is. Linked duplicates stand on it.

#include "studio/nodes/scene_node.h"
#include "studio/plugins/node_information.h"

namespace krel::pixels {

class NullRaster : public SceneNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { InputPort = 0, OutputPort = 1 };

    NullRaster();
    static NodeInformation info();

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
};

} // namespace krel::pixels
