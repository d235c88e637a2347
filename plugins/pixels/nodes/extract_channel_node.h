#pragma once
// Turns one channel of a raster into a grey raster of the same size and
// position.

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/nodes/scene_node.h"

namespace krel {

class Raster;

} // namespace krel

namespace krel::pixels {

// A grey raster (16-bit for 16-bit input) holding channel `channel` of
// every pixel in memory order (0 blue, 1 green, 2 red, 3 alpha), copied as
// stored. A grey input is copied as it is; a three-channel input has a
// full alpha; a channel outside 0..3 gives zeros. The caller owns it.
Raster* extractChannel(const Raster& input, int channel);

class ExtractChannelNode : public GroupedRowsNode<SceneNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { InputPort = 0, OutputPort = 1 };
    enum : unsigned int { ChannelParameter = 2 };

    ExtractChannelNode();

    void init() override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
};

} // namespace krel::pixels
