#pragma once
// Levels on a raster's histogram: an input black point, white point and
// mid-tone map every colour channel onto an output range, and the node
// stores the luminance histogram it counted with the five numbers.

#include "plugins/pixels/nodes/histogram_data.h"
#include "plugins/pixels/plugin/pixel_node_support.h"
#include "studio/nodes/raster_modifier_node.h"

#include "kernel/raster/strips.h"

#include <array>
#include <cstdint>

namespace krel::pixels {

// The five levels numbers reduced to bytes once, and the curve they give.
struct HistogramLevels {
    std::uint8_t lo = 0;
    std::uint8_t hi = 255;
    std::uint8_t m = 127;
    std::uint8_t outLo = 0;
    std::uint8_t outHi = 255;

    static HistogramLevels fromData(const HistogramData& data);
    std::uint8_t curve(int v) const;
};

// Applies the levels to the view in place and returns the 256 counts of
// the input luminance; transparent BGRA pixels are neither counted nor
// changed. Strips count apart and are added after the map.
std::array<qint64, 256> evalHistogram(const bgra8_view& view, const HistogramData& data);
std::array<qint64, 256> evalHistogram(const gray8_view& view, const HistogramData& data);

class HistogramNode : public EightBitViewsNode<HistogramNode, RasterModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        ValueMinParameter = 2,
        ValueMaxParameter = 3,
        MinParameter = 4,
        MidParameter = 5,
        MaxParameter = 6,
        HistogramParameterId = 7
    };

    HistogramNode();

    void addOwnParameters() override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    ParameterView* createParameterView(const unsigned int& id, ParameterViewTarget target,
                                       AbstractParameterModel* model, int flags) override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    // The eight-bit colour and grey passes.
    template <class View>
    void evaluateView(NodeCache* cache, View& source, View& destination) const;
};

} // namespace krel::pixels
