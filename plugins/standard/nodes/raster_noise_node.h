#pragma once
// A raster generator: grey noise, one value per pixel, the size of the
// connected input or, without one, of the mask or of the scene. The raster
// modifier frame prepares the output and applies the mask; the hooks fill
// the pixels in parallel strips that all read one configured generator.
//
// Threading: the hooks run on an evaluation worker and wait for their
// strips; nothing outlives a hook call.

#include "plugins/standard/nodes/raster_noise_kind.h"
#include "studio/nodes/raster_modifier_node.h"
#include "studio/plugins/node_information.h"

namespace krel::standard {

class RasterNoiseNode : public RasterNoiseKind
{
public:
    static const QByteArray IdType;

    RasterNoiseNode();
    static NodeInformation info();

    void init() override;
    Raster* generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const override;
    void evaluateRaster(NodeCache* cache, Raster* source, const bounds_base<int>& sourceRegion, Raster* destination,
                        const bounds_base<int>& destinationRegion, const EvaluationContext& context) const override;
    void evaluateBGRA8(NodeCache* cache, boost::gil::bgra8_view_t& source, const bounds_base<int>& sourceRegion,
                       boost::gil::bgra8_view_t& destination, const bounds_base<int>& destinationRegion,
                       const EvaluationContext& context) const override;
    void evaluateGRAY8(NodeCache* cache, boost::gil::gray8_view_t& source, const bounds_base<int>& sourceRegion,
                       boost::gil::gray8_view_t& destination, const bounds_base<int>& destinationRegion,
                       const EvaluationContext& context) const override;
    // 16-bit outputs get the same noise as 16-bit values.
    void evaluateBGRA16(NodeCache* cache, boost::gil::bgra16_view_t& source, const bounds_base<int>& sourceRegion,
                        boost::gil::bgra16_view_t& destination, const bounds_base<int>& destinationRegion,
                        const EvaluationContext& context) const override;
    void evaluateGRAY16(NodeCache* cache, boost::gil::gray16_view_t& source, const bounds_base<int>& sourceRegion,
                        boost::gil::gray16_view_t& destination, const bounds_base<int>& destinationRegion,
                        const EvaluationContext& context) const override;
};

} // namespace krel::standard
