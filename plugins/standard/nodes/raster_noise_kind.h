#pragma once
// What the raster kinds driven by the shared noise parameters have in
// common (the noise fill and the noise deformer): the fifteen noise
// parameters from id 2, their names and units, their "Noise" group after
// the base's rows, and their part of a record.

#include "studio/nodes/raster_modifier_node.h"

namespace krel::standard {

class RasterNoiseKind : public RasterModifierNode
{
public:
    enum : unsigned int { NoiseBase = 2 };

    void addOwnParameters() override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;

protected:
    using RasterModifierNode::RasterModifierNode;
};

} // namespace krel::standard
