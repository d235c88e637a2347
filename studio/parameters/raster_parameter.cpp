/*
 * Carries a Raster as a parameter's variant value and adds the raster's own size to the base's
 * memory figure.
 */
#include "studio/parameters/raster_parameter.h"

#include "studio/parameters/variant_value.h"

namespace krel {

// Starts with a default-made Raster, so the variant already has the raster type before a value is
// set.
RasterParameter::RasterParameter() : Parameter(0, QVariant::fromValue(Raster()), 0x82, 0, DataRaster) {}

RasterParameter::RasterParameter(const unsigned int& id, const Raster& value, unsigned int dirty)
    : Parameter(id, QVariant::fromValue(value), dirty, 0, DataRaster)
{
}

unsigned int RasterParameter::memoryUsage() const
{
    return Parameter::memoryUsage() + variantMemoryUsage<Raster>(value());
}

unsigned int RasterParameter::valueMemoryUsage(const QVariant& value) const
{
    return variantMemoryUsage<Raster>(value) + 16;
}

} // namespace krel
