#pragma once
// An offset of every colour channel, then a stretch around a pivot level
// measured from the image before the offset.

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/nodes/raster_modifier_node.h"

#include "kernel/raster/strips.h"

namespace krel::pixels {

// Offsets each colour channel of a strip by truncate(brightness * 255),
// clamped to 0..255, and returns the sum of the channel values read
// before the offset (a grey pixel counts as three equal channels).
double brightness(const bgra8_view& strip, double brightness);
double brightness(const gray8_view& strip, double brightness);
// Brightness (a fraction, -1..1) then contrast (a factor) around the
// pivot: one third of the image's mean channel level before the offset.
// Strip sums are weighed by their pixel counts, so the pivot does not
// depend on how the image was cut.
void evalBrightnessContrast(const bgra8_view& view, double brightness, double contrast);
void evalBrightnessContrast(const gray8_view& view, double brightness, double contrast);

class BrightnessContrastNode : public EightBitViewsNode<BrightnessContrastNode, GroupedRowsNode<RasterModifierNode>>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { BrightnessParameter = 2, ContrastParameter = 3 };

    BrightnessContrastNode();

    void addOwnParameters() override;
    // The eight-bit colour and grey passes.
    template <class View>
    void evaluateView(NodeCache* cache, View& source, View& destination) const;
};

} // namespace krel::pixels
