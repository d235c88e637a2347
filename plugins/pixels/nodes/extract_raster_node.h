#pragma once
// Splits a raster by a mask into the selected pixels ("Extracted") and
// the rest ("Output"), without resampling.

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/nodes/scene_node.h"

namespace krel::pixels {

class ExtractRasterNode : public GroupedRowsNode<SceneNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { InputPort = 0, OutputPort = 1, MaskInputPort = 2, ExtractedPort = 3 };
    enum : unsigned int { KeepOriginalParameter = 2 };

    ExtractRasterNode();

    void init() override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
};

} // namespace krel::pixels
