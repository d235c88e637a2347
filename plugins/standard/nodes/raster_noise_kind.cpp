/*
 * Splices the shared noise parameters, numbered from NoiseBase, into the raster modifier's hooks
 * for adding, describing, laying out and reading parameters.
 */
#include "plugins/standard/nodes/raster_noise_kind.h"

#include "studio/nodes/noise_node_features.h"

namespace krel::standard {

void RasterNoiseKind::addOwnParameters()
{
    NoiseNodeFeatures::init(NoiseBase, this);
}

QVariant RasterNoiseKind::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    // The flag decides, not the variant: the shared code's answer for an id it handles is final,
    // even an invalid variant.
    bool handled = false;
    const QVariant shared = NoiseNodeFeatures::parameterData(NoiseBase, id, role, &handled);
    return handled ? shared : RasterModifierNode::parameterData(id, role);
}

void RasterNoiseKind::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    RasterModifierNode::layoutParameters(cache, layout);
    NoiseNodeFeatures::layoutParameters(NoiseBase, cache, layout);
}

void RasterNoiseKind::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    RasterModifierNode::readFromStream(stream, info);
    NoiseNodeFeatures::readData(NoiseBase, this, info);
}

} // namespace krel::standard
