#pragma once
// The raster deforms laid around a centre (lens, polar). What they share:
// parameter 3 is the centre and starts at the middle of the first raster
// connected; a value is stored as given, past the raster modifier's own
// handling; the output is the input with a transparent border of 5 pixels.

#include "studio/nodes/raster_modifier_node.h"
#include "studio/parameters/parameter_rows.h"

namespace krel::pixels {

class CentredRasterDeformNode : public WithParameterRows<RasterModifierNode>
{
public:
    // Each kind lists the centre among its own parameters under this name.
    enum : unsigned int { CenterParameter = 3 };

    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    // "Center" to the middle of the connected raster.
    void initDefaultConnection(void* upstream, NodeCache* cache) override;
    // The input with a transparent border of 5 pixels.
    Raster* generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const override;

protected:
    template <std::size_t N>
    CentredRasterDeformNode(const ParameterRow (&rows)[N], const QByteArray& type)
        : WithParameterRows(rows, type, 0, StraightAlpha, MaskExtract)
    {
    }
};

} // namespace krel::pixels
